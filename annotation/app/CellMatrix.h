#pragma once
// A grid of button cells, filled row by row. Cells show the on state of the value they stand
// for; the matrix itself keeps no selection of its own: selectedCell() is the first cell that
// is on.
#include "annotation/app/UWButtonCell.h"

#include <QWidget>

#include <vector>

class QGridLayout;

namespace quillray {

class CellMatrix : public QWidget {
    Q_OBJECT
public:
    // columns: cells per row (1 for a vertical matrix).
    explicit CellMatrix(int columns, QWidget* parent = nullptr);

    // Appends a cell; the matrix owns it.
    UWButtonCell* addCell();

    const std::vector<UWButtonCell*>& cells() const { return cells_; }
    // The size every cell is given.
    QSize cellSize() const { return cellSize_; }
    void setCellSize(const QSize& size);
    // The first cell that is on, or null.
    UWButtonCell* selectedCell() const;
    // The cell whose object name is the name, or null.
    UWButtonCell* cellNamed(const QString& name) const;

    // Every cell bordered or not; borderless cells get white title text.
    void setCellsBordered(bool bordered);

private:
    int columns_;
    QSize cellSize_{40, 40};
    QGridLayout* layout_;
    std::vector<UWButtonCell*> cells_;
};

} // namespace quillray
