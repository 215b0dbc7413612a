#pragma once
// The key panel: a small frameless window on the chosen screen that takes the keys while a
// device is attached. It draws nothing and, once the device is set up, lets the mouse through.
// A full-screen translucent window would show black where no compositing manager runs, so the
// panel is a few pixels only; the keys pressed in those of the controller's other windows that
// have no controls taking keys reach the same decoder through KeyPanelFilter.
//
// The keys: Escape closes the message popup and every secondary window. The prefix key §
// (Qt::Key_section; Qt::Key_QuoteLeft, the key left of "1", on layouts without §) followed by
// one command key runs a hidden maintenance command (see keyDown()).
#include "setup/app/SetupWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace tessivane {

// The hidden commands of the key panel.
enum class KeyCommand {
    None,
    Quit,                // Escape: the program ends with status 0
    CameraProfile,       // T, P, M, N, H: the link's closeTouchPriview with the command's type
    DebugWindow,         // B
    MountingPanel,       // C
    TouchAndPen,         // I (1), U (0)
    Ready,               // O
    LaserCurtainWindow,  // L
    FactoryReset,        // R
};

struct KeyOutcome {
    bool closePopup = false;   // Escape's own action (offInfoWindow), before the command
    KeyCommand command = KeyCommand::None;
    int argument = 0;          // the camera profile's type, the touch-and-pen value
    bool operator==(const KeyOutcome&) const = default;
};

// Whether the key is the prefix.
bool isPrefixKey(int qtKey);

// Decodes one key press (a Qt::Key). `prefixArmed` is the prefix state, changed in place; a
// command that needs the ready state comes out as None when `uiReady` is not 1 (its prefix is
// spent all the same).
KeyOutcome keyDown(int qtKey, int& prefixArmed, int uiReady);

// The panel's content view. It draws nothing.
class MainKeyCtrol : public QWidget {
public:
    explicit MainKeyCtrol(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override {}
};

class MainCkey : public SetupWindow {
public:
    // On the screen frame (window-system coordinates, y down), at its top left corner.
    explicit MainCkey(const QRect& screen);
    MainKeyCtrol* view() const { return view_; }
    // Whether the panel lets mouse events through.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    // The panel's size: small enough that it never covers anything.
    static constexpr int kSide = 2;

protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    MainKeyCtrol* view_ = nullptr;
    bool ignoresMouse_ = false;
};

// The widget a key press for the window goes to: the keyboard grabber, else the window's focus
// widget, else the window itself.
QWidget& keyReceiver(QWidget& window);
// Whether the widget takes typed text: a line edit, a text view, a spin box or an editable
// combo box (read-only ones too: their keys move the cursor and select).
bool takesText(const QWidget& widget);
// Whether the window has controls of its own that take the keyboard (a button, a slider, a
// field, a choice; shown and enabled).
bool hasKeyControls(const QWidget& window);

// Hands the key presses of a set of windows to one handler (application-wide; it looks at the
// window an event is for, one level, not at each widget it passes), with the widget the key
// goes to. A key that goes to a widget taking text is that widget's text and is not handed on.
// The filter takes nothing away: the window still gets its key.
class KeyPanelFilter final : public QObject {
public:
    using Handler = std::function<void(QWidget& window, QWidget& receiver, int qtKey)>;
    KeyPanelFilter(std::function<std::vector<QWidget*>()> windows, Handler handler);
    ~KeyPanelFilter() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<std::vector<QWidget*>()> windows_;
    Handler handler_;
};

} // namespace tessivane
