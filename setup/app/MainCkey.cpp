/*
 * Decodes the hidden key commands and collects key presses from the application's windows.
 * keyDown() has no memory but the caller's prefixArmed: the prefix key sets it, and the next other
 * key spends it and may yield a command. KeyPanelFilter matches a native window to one of the
 * widgets its callback lists, finds the receiver with keyReceiver() and calls the handler unless
 * takesText() holds. The list is asked for anew at each key press, so windows may come and go.
 */
#include "setup/app/MainCkey.h"

#include "platform/desktop/DesktopWindows.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>

namespace tessivane {

bool isPrefixKey(int qtKey) { return qtKey == Qt::Key_section || qtKey == Qt::Key_QuoteLeft; }

KeyOutcome keyDown(int qtKey, int& prefixArmed, int uiReady)
{
    KeyOutcome out;
    // Escape closes the popup whether or not the prefix is armed; after the prefix the same press
    // also carries Quit, so the caller gets both.
    out.closePopup = qtKey == Qt::Key_Escape;
    // Tested before the armed state, so pressing the prefix twice leaves it armed.
    if (isPrefixKey(qtKey)) {
        prefixArmed = 1;
        return out;
    }
    if (prefixArmed == 0)
        return out;
    // Spent before the lookup, so an unknown key or a command that is not ready ends the sequence
    // too. After the prefix, T with uiReady 0 gives None, and a second T does nothing until the
    // prefix is pressed again.
    prefixArmed = 0;

    struct Entry {
        int key;
        KeyCommand command;
        int argument;
        bool needsReady;
    };
    static constexpr Entry table[] = {
        {Qt::Key_Escape, KeyCommand::Quit, 0, false},
        {Qt::Key_T, KeyCommand::CameraProfile, 1, true},
        {Qt::Key_P, KeyCommand::CameraProfile, 2, true},
        {Qt::Key_M, KeyCommand::CameraProfile, 3, true},
        {Qt::Key_N, KeyCommand::CameraProfile, 4, true},
        {Qt::Key_H, KeyCommand::CameraProfile, 5, true},
        {Qt::Key_B, KeyCommand::DebugWindow, 0, true},
        {Qt::Key_C, KeyCommand::MountingPanel, 0, true},
        {Qt::Key_I, KeyCommand::TouchAndPen, 1, true},
        {Qt::Key_U, KeyCommand::TouchAndPen, 0, true},
        {Qt::Key_O, KeyCommand::Ready, 0, false},
        {Qt::Key_L, KeyCommand::LaserCurtainWindow, 0, false},
        {Qt::Key_R, KeyCommand::FactoryReset, 0, false},
    };
    const auto* entry = std::find_if(std::begin(table), std::end(table), [&](const Entry& e) { return e.key == qtKey; });
    if (entry == std::end(table) || (entry->needsReady && uiReady != 1))
        return out;
    out.command = entry->command;
    out.argument = entry->argument;
    return out;
}

MainKeyCtrol::MainKeyCtrol(QWidget* parent) : QWidget(parent)
{
    setObjectName("MainKeyCtrol");
    setAttribute(Qt::WA_NoSystemBackground);
}

MainCkey::MainCkey(const QRect& screen) : SetupWindow("MainCkey", QSize(kSide, kSide))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFocusPolicy(Qt::StrongFocus);
    view_ = new MainKeyCtrol(this);
    view_->setGeometry(rect());
    move(screen.topLeft());
}

void MainCkey::setIgnoresMouseEvents(bool ignores)
{
    ignoresMouse_ = ignores;
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    // Asking for the id makes Qt create the native window; without one windowHandle() is null and
    // the click-through could not be set.
    winId();
    if (QWindow* handle = windowHandle())
        platform::setClickThrough(*handle, ignores);
}

KeyPanelFilter::KeyPanelFilter(std::function<std::vector<QWidget*>()> windows, Handler handler)
    : windows_(std::move(windows)), handler_(std::move(handler))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyPanelFilter::~KeyPanelFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QWidget& keyReceiver(QWidget& window)
{
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return *grabber;
    if (QWidget* focus = window.focusWidget())
        return *focus;
    return window;
}

bool takesText(const QWidget& widget)
{
    // A read-only field or stepper takes no typing: its window's keys (Escape) still count.
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
        return !field->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget))
        return !text->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&widget)) {
        // The line edit inside a spin box can be read-only on its own, so both are asked; typing
        // counts only when neither is read-only.
        const auto* field = spin->findChild<const QLineEdit*>();
        return !spin->isReadOnly() && !(field && field->isReadOnly());
    }
    const auto* combo = qobject_cast<const QComboBox*>(&widget);
    return combo && combo->isEditable();
}

bool hasKeyControls(const QWidget& window)
{
    const auto children = window.findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(), [&](const QWidget* w) {
        // isVisibleTo() answers as if the window were shown, so the result also holds while the
        // window is still hidden.
        return w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(&window);
    });
}

bool KeyPanelFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The application filter sees one press at the native window and again at the widgets it is
    // passed to; taking only the QWindow keeps a press from being handled twice.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return false;
    for (QWidget* w : windows_())
        if (w && w->windowHandle() == window) {
            QWidget& receiver = keyReceiver(*w);
            if (!takesText(receiver))
                handler_(*w, receiver, static_cast<QKeyEvent*>(event)->key());
            break;
        }
    return false;
}

} // namespace tessivane
