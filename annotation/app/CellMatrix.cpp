/*
 * Lays button cells out row by row and applies one size and border setting to them: the size is
 * remembered for later cells, but the border setting reaches only cells already added, so call it
 * after the last addCell.
 */
#include "annotation/app/CellMatrix.h"

#include "annotation/app/TextColor.h"

#include <QGridLayout>

namespace quillray {

CellMatrix::CellMatrix(int columns, QWidget* parent)
    : QWidget(parent), columns_(columns < 1 ? 1 : columns), layout_(new QGridLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
}

UWButtonCell* CellMatrix::addCell()
{
    auto* cell = new UWButtonCell(this);
    cell->setFixedSize(cellSize_);
    const int index = static_cast<int>(cells_.size());
    // With 4 columns, index 6 lands in row 1, column 2; the constructor's minimum of 1 keeps the
    // divisor from being zero.
    layout_->addWidget(cell, index / columns_, index % columns_);
    cells_.push_back(cell);
    return cell;
}

void CellMatrix::setCellSize(const QSize& size)
{
    cellSize_ = size;
    for (UWButtonCell* cell : cells_)
        cell->setFixedSize(size);
}

UWButtonCell* CellMatrix::selectedCell() const
{
    for (UWButtonCell* cell : cells_)
        if (cell->isChecked())
            return cell;
    return nullptr;
}

UWButtonCell* CellMatrix::cellNamed(const QString& name) const
{
    for (UWButtonCell* cell : cells_)
        if (cell->objectName() == name)
            return cell;
    return nullptr;
}

void CellMatrix::setCellsBordered(bool bordered)
{
    for (UWButtonCell* cell : cells_) {
        cell->setBordered(bordered);
        if (!bordered)
            setTextColor(*cell, platform::Color::white());
    }
}

} // namespace quillray
