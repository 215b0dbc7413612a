#include "setup/app/PreviewPanel.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

namespace tessivane {

PreviewPanel::PreviewPanel() : SetupWindow("PreviewPanel", QSize(660, 420))
{
    auto* step = add<QLineEdit>("Photo2Exposure");
    step->setValidator(new QIntValidator(step));
    step->setAlignment(Qt::AlignCenter);
    step->setText(QStringLiteral("4"));
    add<QPushButton>("dark32")->setText(QStringLiteral("\u2212"));
    add<QPushButton>("light32")->setText(QStringLiteral("+"));
    placeFixedControls();
}

} // namespace tessivane
