/*
 * Stacks radio buttons in a vertical layout and registers them with a button group under
 * consecutive ids, so an id is also a row. Selection is set and read through the same ids, and the
 * group lets only one cell be checked at a time.
 */
#include "setup/app/RadioMatrix.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessivane {

RadioMatrix::RadioMatrix(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

QRadioButton* RadioMatrix::addCell(const QString& outletName)
{
    auto* cell = new QRadioButton(this);
    cell->setObjectName(outletName);
    // rows() is evaluated before the button joins the group, so the first cell gets 0 and the
    // third gets 2.
    group_->addButton(cell, rows());
    layout()->addWidget(cell);
    return cell;
}

void RadioMatrix::selectCellAtRow(int row)
{
    // A row with no cell gives a null button, and the selection stays as it was.
    if (auto* cell = group_->button(row))
        cell->setChecked(true);
}

int RadioMatrix::selectedRow() const { return group_->checkedId(); }

int RadioMatrix::rows() const { return static_cast<int>(group_->buttons().size()); }

} // namespace tessivane
