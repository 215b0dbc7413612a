/*
 * Shows a modal message box and reports which button closed it, as an index into the request's
 * titles. The box is built afresh for each call, then run through execAtLevel, which works for
 * other dialogs too. That function gives the dialog its window level before the blocking exec(),
 * and raises it from inside exec()'s event loop.
 */
#include "platform/desktop/Alert.h"

#include "platform/desktop/WindowStack.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace platform {

int execAtLevel(QDialog& dialog, WindowLevel level)
{
    WindowStack& stack = WindowStack::shared();
    stack.setLevel(dialog, level);
    // exec() shows the dialog; once it is shown the stack puts it on top of its level.
    QPointer<QDialog> guard(&dialog);
    // exec() blocks, so the raise is queued beforehand: a zero timer fires only when an event loop
    // runs, here the dialog's own.
    QTimer::singleShot(0, &dialog, [guard]() {
        if (guard && guard->isVisible())
            WindowStack::shared().orderFront(*guard);
    });
    return dialog.exec();
}

namespace {

class QtAlert final : public Alert {
public:
    int runModal(const AlertRequest& request) override
    {
        QMessageBox box;
        box.setText(QString::fromStdString(request.messageText));
        if (!request.informativeText.empty())
            box.setInformativeText(QString::fromStdString(request.informativeText));
        switch (request.style) {
        case AlertStyle::Informational:
            box.setIcon(QMessageBox::Information);
            break;
        case AlertStyle::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case AlertStyle::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        std::vector<std::string> titles = request.buttons;
        if (titles.empty())
            titles.push_back("OK");
        std::vector<QPushButton*> buttons;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            // The first button accepts, a later one rejects (Escape picks the last).
            const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
            buttons.push_back(box.addButton(QString::fromStdString(titles[i]), role));
        }
        // With one button, front and back are the same, so Return and Escape both answer 0; with
        // "Save" and "Cancel", Escape answers 1.
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
        execAtLevel(box, request.level);
        // exec()'s result is opaque for custom buttons, so the choice is found by comparing
        // pointers.
        QAbstractButton* chosen = box.clickedButton();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == chosen)
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

std::unique_ptr<Alert> Alert::makeDefault() { return std::make_unique<QtAlert>(); }

} // namespace platform
