#pragma once
// A column of radio cells, one of which is selected: row 0 at the top.
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

namespace tessivane {

class RadioMatrix : public QWidget {
public:
    explicit RadioMatrix(QWidget* parent = nullptr);

    // Adds a cell at the bottom, named after its outlet.
    QRadioButton* addCell(const QString& outletName);
    void selectCellAtRow(int row);
    // The selected row; -1 when none is.
    int selectedRow() const;
    int rows() const;

private:
    QButtonGroup* group_;
};

} // namespace tessivane
