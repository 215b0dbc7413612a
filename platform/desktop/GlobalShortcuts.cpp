/*
 * Delivers the program's key chords through X11 when that backend opens, else through an event
 * filter on the Qt application object. The filter is installed on construction but lets everything
 * pass until setEnabled(true); from then on a key press reaching a window is compared with
 * chords_, and a match goes to handler_.
 */
#include "platform/desktop/GlobalShortcuts.h"

#include "platform/desktop/X11GlobalShortcuts.h"
#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWindow>

#include <algorithm>

namespace platform {

std::string keyChordText(const KeyChord& chord)
{
    const QKeySequence sequence(QKeyCombination(chord.modifiers, chord.key));
    return sequence.toString(QKeySequence::PortableText).toStdString();
}

namespace {

// Without a window system that grabs keys: the chords pressed in the program's own windows.
class QtGlobalShortcuts final : public GlobalShortcuts, public QObject {
public:
    QtGlobalShortcuts()
    {
        // The application object must exist by now: the filter is not installed at any later
        // point.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~QtGlobalShortcuts() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    std::string_view backendName() const override { return "Qt"; }
    void setChords(std::vector<KeyChord> chords, Handler handler) override
    {
        chords_ = std::move(chords);
        handler_ = std::move(handler);
    }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // One level: the window, not each widget the event passes on its way.
        if (!enabled_ || event->type() != QEvent::KeyPress || !qobject_cast<QWindow*>(watched))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Other modifier bits, such as the one Qt sets for keypad keys, are masked out, as they
        // would make the exact comparison with a chord fail.
        const KeyChord chord{static_cast<Qt::Key>(key->key()),
                             key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                                 | Qt::MetaModifier)};
        if (std::find(chords_.begin(), chords_.end(), chord) == chords_.end() || !handler_)
            return false;
        // Answering true consumes the press, so the focused widget does not act on it as well.
        handler_(chord);
        return true;
    }

private:
    std::vector<KeyChord> chords_;
    Handler handler_;
    bool enabled_ = false;
};

} // namespace

std::unique_ptr<GlobalShortcuts> GlobalShortcuts::makeDefault()
{
    if (auto x11 = X11GlobalShortcuts::open())
        return x11;
    log::info("Edit keys: not on X11; they work in the program's own windows only");
    return std::make_unique<QtGlobalShortcuts>();
}

} // namespace platform
