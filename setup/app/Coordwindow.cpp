#include "setup/app/Coordwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessivane {

Coordwindow::Coordwindow() : SetupWindow("Coordwindow", QSize(400, 120))
{
    setMovableByBackground(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Label of the next calibration-log rows"), this));
    column->addWidget(add<QLineEdit>("CoordTextField"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = add<QPushButton>("Save_Coord");
    save->setText(QStringLiteral("Save"));
    buttons->addWidget(save);
    auto* exit = add<QPushButton>("CoordExit");
    exit->setText(QStringLiteral("OK"));
    buttons->addWidget(exit);
    column->addLayout(buttons);
}

} // namespace tessivane
