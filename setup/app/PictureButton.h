#pragma once
// A settings-panel button drawn as its picture with its title over it: the picture fills the
// button when there is a title, and keeps its proportions, centred, when it stands alone. A
// button without a picture draws as a flat button with its title.
#include <QPushButton>

namespace tessivane {

class PictureButton final : public QPushButton {
public:
    explicit PictureButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessivane
