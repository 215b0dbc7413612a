#pragma once
// A cell of the shell's button matrices: a checkable button drawn flat (bordered or not) with
// its icon or title, and, while on, a yellow rounded mark inside its frame.
#include <QAbstractButton>

namespace quillray {

class UWButtonCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit UWButtonCell(QWidget* parent = nullptr);

    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);

    QSize sizeHint() const override;

    // The mark drawn in the on state: the frame inset by 3, corner radius 5, line width 2.
    static constexpr double kMarkInset = 3.0;
    static constexpr double kMarkRadius = 5.0;
    static constexpr double kMarkWidth = 2.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool bordered_ = true;
};

} // namespace quillray
