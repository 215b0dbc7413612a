#pragma once
// Alerts: a modal message with a short text, an informative text and buttons, shown above
// the program's overlay (at the maximum window level unless asked otherwise).
#include "platform/desktop/WindowLevel.h"

#include <memory>
#include <string>
#include <vector>

class QDialog;

namespace platform {

enum class AlertStyle { Informational, Warning, Critical };

struct AlertRequest {
    std::string messageText;           // the alert's title line
    std::string informativeText;       // the text under it; may be empty
    std::vector<std::string> buttons;  // first is the default button; empty: one "OK"
    AlertStyle style = AlertStyle::Warning;
    WindowLevel level = WindowLevel::Maximum;
};

class Alert {
public:
    virtual ~Alert() = default;

    // Shows the alert modally; answers the index of the button chosen (0 the first), or -1
    // when it was closed without a button. Main thread only.
    virtual int runModal(const AlertRequest& request) = 0;

    // QMessageBox.
    static std::unique_ptr<Alert> makeDefault();
};

// Runs a dialog modally at a window level of the program's window stack (so that it shows
// above the overlay) and answers QDialog::exec's result. Main thread only.
int execAtLevel(QDialog& dialog, WindowLevel level);

} // namespace platform
