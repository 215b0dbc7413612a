/*
 * Builds a small form top to bottom: the prompt, the label field and a button row that the leading
 * stretch pushes to the right. No signal is connected here; the three controls are known by the
 * names handed to `add`.
 */
#include "setup/app/Coordwindow.h"

#include "setup/app/SetupTexts.h"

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
    auto* prompt = new QLabel(this);
    setTitle(prompt, texts::LogLabelPrompt);
    column->addWidget(prompt);
    column->addWidget(add<QLineEdit>("CoordTextField"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = add<QPushButton>("Save_Coord");
    setTitle(save, texts::Save);
    buttons->addWidget(save);
    auto* exit = add<QPushButton>("CoordExit");
    setTitle(exit, texts::OK);
    buttons->addWidget(exit);
    column->addLayout(buttons);
}

} // namespace tessivane
