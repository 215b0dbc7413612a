// Creation, copying and coding of a graphic, the undo support its setters share, and the
// hooks subclasses override.
#include "annotation/model/ZQGraphic.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQGraphicInternal.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/NumberText.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/UndoManager.h"

#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace quillray {

using platform::BezierPath;
using platform::Color;
using platform::Rect;
using platform::Size;

namespace {

constexpr Rect initFrame{{0, 0}, {10, 10}};

float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// "{{x, y}, {w, h}}" read leniently: the four numbers in order, a number that is not finite
// (or does not read) as 0. Anything without four numbers is the zero rectangle.
Rect rectFromArchiveText(const std::string& text)
{
    // The strict parser goes first; the tolerant scan below runs when it gives no rectangle.
    if (auto r = platform::parseRect(text))
        return *r;
    std::vector<float> numbers;
    std::string token;
    // Ends the current token. Empty tokens are ignored, so the run "}, {" between two numbers adds
    // nothing. If the strict parser rejects "{{5, x}, {20, 8}}", the tokens 5, x, 20 and 8 give
    // the rectangle (5, 0, 20, 8).
    auto flush = [&] {
        if (!token.empty()) {
            auto v = platform::numbers::parseFloat(token, true);
            numbers.push_back(v ? finiteOrZero(*v) : 0.0f);
            token.clear();
        }
    };
    for (char c : text) {
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n')
            flush();
        else
            token.push_back(c);
    }
    // Text may end without a separator: for "1 2 3 4" the 4 is still pending here, and without
    // this call only three numbers would be counted.
    flush();
    if (numbers.size() != 4)
        return Rect{};
    return platform::makeRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

} // namespace

// ============================================================================================
// Creation, copying, coding
// ============================================================================================

namespace {

// "frame" depends on "frameSize" and "frameOrigin"; one table for every graphic.
const std::shared_ptr<const KeyValueAnnouncer::Dependencies>& graphicDependencies()
{
    // Built once and shared, so a page with many graphics does not carry a table for each. A pair
    // names the changed key first, then the key that changes with it.
    static const auto table = std::make_shared<const KeyValueAnnouncer::Dependencies>(
        KeyValueAnnouncer::Dependencies{{"frameSize", "frame"}, {"frameOrigin", "frame"}});
    return table;
}

// A rich text of one run in one format.
ZQTextStorage textOfOneRun(const QString& string, const QTextCharFormat& format)
{
    auto text = std::make_shared<QTextDocument>();
    QTextCursor cursor(text.get());
    cursor.insertText(string, format);
    return text;
}

} // namespace

ZQGraphic::ZQGraphic() : kvo_(graphicDependencies()) {}

// Cuts the links by which longer-lived objects could still reach this graphic: undo steps aimed at
// it, its children's parent links and the audio player's delegate.
ZQGraphic::~ZQGraphic()
{
    CachedBoundingPath_.reset();
    const std::shared_ptr<platform::UndoManager> current = CachedUndoManager_.lock();
    if (current)
        current->removeAllActionsWithTarget(this);
    // Managers that are already gone fail to lock and are passed over. The current one was cleaned
    // above, and it can also be in this list if the graphic returned to a manager it had used
    // before.
    for (const auto& weak : earlierUndoManagers_)
        if (auto manager = weak.lock(); manager && manager != current)
            manager->removeAllActionsWithTarget(this);
    // The returned children are held in a local, so those with no other owner are destroyed when
    // the body ends, after the player has been detached.
    const auto children = removeSubgraphicsOnDealloc();
    if (AudioPlayer_) {
        if (AudioPlayer_->isPlaying())
            AudioPlayer_->stop();
        // The player is shared and may live on; its delegate must not point to a destroyed
        // graphic.
        AudioPlayer_->setDelegate(nullptr);
    }
}

// Goes through the virtual initWithFrame, so a subclass's own defaults apply here too.
void ZQGraphic::init() { initWithFrame(initFrame); }

void ZQGraphic::initWithFrame(const Rect& frame)
{
    // Frame, opacity and stroke width are written straight to their fields, so overrides of
    // setOpacity and setStrokeWidth do not run here. The stroke colour does go through its virtual
    // setter.
    m_Frame = frame;
    m_Opacity = 1.0f;
    m_Subgraphics.clear();
    // Child frames are cached against the arrangement serial, so a change to the list has to move
    // it or stale frames would count as current.
    noteArrangementChanged();
    setBackgroundColor(Color::clear());
    setStrokeColor(Color::clear());
    m_StrokeWidth = BezierPath::defaultLineWidth;
    setMovable(true);
    setResizable(true);
    setRotatable(true);
    setErasable(true);
    setClonerState(false);
    setDrawsStroke(true);
    setDrawsFill(false);
    setOpenURLByClickIcon(true);
    setPlayAudioByClickIcon(true);
    KeepsAspectRatio_ = false;
    URLDisplayName_.clear();
    setOwnerID(0);
}

// The lookup uses the virtual xmlClassName, so a subclass has to override it and register under
// the same id; with an inherited id its copies would be made as the base class. The result is in
// its zero state, and callers run init or initWithCoder on it.
std::shared_ptr<ZQGraphic> ZQGraphic::newInstance() const
{
    auto made = std::dynamic_pointer_cast<ZQGraphic>(ZQClassRegistry::shared().make(xmlClassName()));
    if (!made)
        PLATFORM_FAIL("class id is not registered: " + xmlClassName());
    return made;
}

// Starts from the defaults of init and then overwrites them through the setters. The copy is on no
// page yet, so none of this reaches an undo stack.
std::shared_ptr<ZQGraphic> ZQGraphic::copyWithZone() const
{
    std::shared_ptr<ZQGraphic> g = newInstance();
    g->init();
    g->setBackgroundColor(m_BackgroundColor);
    g->setDrawsBackground(drawsBackground());
    g->setStrokeColor(m_StrokeColor);
    g->setStrokeWidth(m_StrokeWidth);
    // Frame and angle go first, while the copy still has its default (unlocked) flags.
    g->setFrame(m_Frame);
    g->setAngle(m_Angle);
    g->setOpacity(m_Opacity);
    g->setFlippedHorizontally(flippedHorizontally());
    g->setFlippedVertically(flippedVertically());
    g->setHidden(hidden());
    g->setMovable(movable());
    g->setResizable(resizable());
    g->setRotatable(rotatable());
    g->setErasable(erasable());
    g->setClonerState(clonerState());
    // Reads the stored flag, not the virtual drawsStroke(), so that a subclass's fixed answer is
    // not written into the copy as state. The same holds for DrawsFill below.
    g->setDrawsStroke(hasFlag(DrawsStroke));
    g->setIdentifier(m_Identifier);
    g->setKeepsAspectRatio(KeepsAspectRatio_);
    g->setDrawsFill(hasFlag(DrawsFill));
    g->setLineStyleID(LineStyleID_);
    g->setFillColor(m_fillColor);
    g->setURL(URL_);
    g->setOpenURLByClickIcon(openURLByClickIcon());
    g->setAudioFile(AudioFile_);
    g->setPlayAudioByClickIcon(playAudioByClickIcon());
    g->setURLDisplayName(URLDisplayName_);
    g->setOwnerID(OwnerID_);
    // Copies the whole subtree. Children come back to front and addSubgraphic puts each on top, so
    // the z-order is kept.
    for (const auto& child : subgraphics())
        g->addSubgraphic(child->copyWithZone());
    return g;
}

void ZQGraphic::encodeWithCoder(KeyedEncoder& coder) const
{
    // Written as text, which initWithCoder reads back through rectFromArchiveText.
    coder.encodeString(platform::toString(m_Frame), "zqi_frame");
    // Whole degrees, halves away from zero.
    coder.encodeInt(static_cast<int>(std::lround(finiteOrZero(m_Angle))), "angle");
    coder.encodeFloat(m_Opacity, "opacity");
    coder.encodeBool(flippedHorizontally(), "flipped_horizontally");
    coder.encodeBool(flippedVertically(), "flipped_vertically");
    coder.encodeBool(drawsBackground(), "draws_background");
    // The stored flag is archived, not what an overriding drawsStroke() might answer; DrawsFill is
    // treated alike.
    coder.encodeBool(hasFlag(DrawsStroke), "draws_stroke");
    coder.encodeBool(hidden(), "hidden");
    coder.encodeBool(movable(), "movable");
    coder.encodeBool(resizable(), "resizable");
    coder.encodeBool(rotatable(), "rotatable");
    coder.encodeBool(erasable(), "erasable");
    coder.encodeBool(hasFlag(DrawsFill), "draws_fill");
    coder.encodeBool(openURLByClickIcon(), "open_url_by_click_icon");
    coder.encodeBool(playAudioByClickIcon(), "play_audio_by_click_icon");
    coder.encodeBool(clonerState(), "infinite_clone");
    std::vector<const ZQArchivable*> children;
    // The snapshot owns the children while the encoder works with the plain pointers taken from
    // it.
    const auto snapshot = subgraphics();
    for (const auto& child : snapshot)
        children.push_back(child.get());
    coder.encodeObjectArray(children, "zqi_graphic-list");
    coder.encodeColor(m_BackgroundColor, "zqi_background_color");
    coder.encodeColor(m_StrokeColor, "zqi_stroke_color");
    coder.encodeFloat(m_StrokeWidth, "stroke_width");
    coder.encodeString(m_Identifier, "zqi_identifier");
    // An empty link is written as no string, and reading then leaves the URL unset.
    coder.encodeString(URL_.isEmpty() ? std::nullopt
                                      : std::optional<std::string>(URL_.toString().toStdString()),
                       "zqi_link_URL");
    // The two forms are told apart on reading: text starting with a slash is taken as a path,
    // while other text is tried as a URL first.
    std::optional<std::string> audioPath;
    if (!AudioFile_.isEmpty()) // a local file as its path, anything else as its URL
        audioPath = (AudioFile_.isLocalFile() ? AudioFile_.toLocalFile() : AudioFile_.toString())
                        .toStdString();
    coder.encodeString(audioPath, "zqi_embedded_audio_URL");
    coder.encodeColor(m_fillColor, "zqi_fill_color");
    coder.encodeInt(LineStyleID_, "line_style");
    coder.encodeBool(KeepsAspectRatio_, "keeps_aspect_ratio");
    coder.encodeInt(OwnerID_, "zqi_owner_ID");
}

void ZQGraphic::initWithCoder(KeyedDecoder& coder)
{
    // No defaults apply: what is not read stays zero or none.
    m_Frame = rectFromArchiveText(coder.decodeString("zqi_frame").value_or(std::string()));
    // The archive holds whole degrees, so a fraction of the angle does not survive a save: 30.4
    // comes back as 30.
    m_Angle = static_cast<float>(coder.decodeInt("angle"));
    m_Opacity = finiteOrZero(coder.decodeFloat("opacity"));

    // The graphic is on no page while it is read, so the setters used from here on record no undo.
    setFlippedHorizontally(coder.decodeBool("flipped_horizontally"));
    setFlippedVertically(coder.decodeBool("flipped_vertically"));
    setDrawsBackground(coder.decodeBool("draws_background"));
    setDrawsStroke(coder.decodeBool("draws_stroke"));
    setHidden(coder.decodeBool("hidden"));
    setMovable(coder.decodeBool("movable"));
    setResizable(coder.decodeBool("resizable"));
    setRotatable(coder.decodeBool("rotatable"));
    setErasable(coder.decodeBool("erasable"));
    setClonerState(coder.decodeBool("infinite_clone"));
    setDrawsFill(coder.decodeBool("draws_fill"));
    setOpenURLByClickIcon(coder.decodeBool("open_url_by_click_icon"));
    setPlayAudioByClickIcon(coder.decodeBool("play_audio_by_click_icon"));
    setKeepsAspectRatio(coder.decodeBool("keeps_aspect_ratio"));
    setOwnerID(coder.decodeInt("zqi_owner_ID"));

    // The archive is outside input: a member that is not a graphic (a string, a page, ...)
    // or that is already placed elsewhere is skipped.
    for (const auto& member : coder.decodeObjectArray("zqi_graphic-list")) {
        auto child = std::dynamic_pointer_cast<ZQGraphic>(member);
        // A child listed twice is skipped the second time, because setSupergraphic below has
        // linked it by then. The last test refuses an ancestor of this graphic: as a child it
        // would close an ownership cycle, and walks up or down the tree would not end.
        if (!child || child.get() == this || child->supergraphic() || isDescendantOf(child.get()))
            continue;
        {
            // Held just for the change to the list; the calls that follow run outside it.
            std::lock_guard lock(ThreadSafeLock_);
            m_Subgraphics.push_back(child);
        }
        // Marks frames cached for the old list as out of date.
        noteArrangementChanged();
        child->setSupergraphic(this);
    }

    // Background and stroke are stored directly, so an override of setStrokeColor or
    // setStrokeWidth does not see the archived values. The fill colour at the end does go through
    // its virtual setter.
    m_BackgroundColor = coder.decodeColor("zqi_background_color");
    m_StrokeColor = coder.decodeColor("zqi_stroke_color");
    m_StrokeWidth = finiteOrZero(coder.decodeFloat("stroke_width"));

    const std::string link = coder.decodeString("zqi_link_URL").value_or(std::string());
    if (!link.empty()) {
        // Strict parsing turns malformed text into an invalid URL, which is dropped, leaving the
        // graphic without a link.
        QUrl url(QString::fromStdString(link), QUrl::StrictMode);
        if (url.isValid())
            setURL(url);
    }

    const std::string audio = coder.decodeString("zqi_embedded_audio_URL").value_or(std::string());
    if (!audio.empty()) {
        const QString text = QString::fromStdString(audio);
        const QUrl url(text, QUrl::StrictMode);
        // Tested before the URL form, so that a percent sign in a file name is taken literally:
        // "/notes/50%.wav" is that file and not a broken escape.
        if (text.startsWith(QLatin1Char('/'))) {
            // A local path, blanks and all, is the file it names.
            setAudioFile(QUrl::fromLocalFile(text));
        } else if (url.isValid() && url.scheme().size() > 1) {
            setAudioFile(url); // a one-letter scheme is a drive letter, not a URL
        } else {
            // A path written on another platform, or a bare name, keeps only its file name.
            const QString name = text.split(QLatin1Char('\\')).last();
            // "C:\notes\a.wav" splits at the backslashes and becomes the file "/a.wav". A bare
            // "a.wav" has nothing to split and ends the same way.
            setAudioFile(QUrl::fromLocalFile(QStringLiteral("/%1").arg(name)));
        }
    }

    setIdentifier(coder.decodeString("zqi_identifier"));
    setLineStyleID(coder.decodeInt("line_style"));
    setFillColor(coder.decodeColor("zqi_fill_color"));
}

// Each call builds a new document, so a caller may edit the result without touching other
// captions.
ZQTextStorage ZQGraphic::attributeStringForDisplayName(const std::string& name)
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::black));
    return textOfOneRun(QString::fromStdString(name), format);
}

ZQTextStorage ZQGraphic::attributeStringForURL(const QUrl& url)
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::blue));
    // Blue and underlined in looks alone: no anchor is set in the format, so the text itself
    // carries no link target.
    format.setFontUnderline(true);
    return textOfOneRun(url.toString(), format);
}

ZQTextStorage ZQGraphic::attributeStringForAudio(const std::string& caption)
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::blue));
    return textOfOneRun(QString::fromStdString(caption), format);
}

// ============================================================================================
// Support
// ============================================================================================

void graphic_internal::requireGraphic(const ZQGraphic* graphic)
{
    PLATFORM_ASSERT(graphic != nullptr, "graphic is nil");
}

// Asked of the page each time and not stored, so a manager swapped on the page takes effect at
// once. The pointer is borrowed.
platform::UndoManager* ZQGraphic::undoManager() const
{
    return m_Canvas ? m_Canvas->undoManager() : nullptr;
}

// Locking the weak pointer gives none, where shared_from_this would throw, for a graphic that no
// shared_ptr owns. That includes calls made while it is being constructed or destroyed.
std::shared_ptr<ZQGraphic> ZQGraphic::sharedSelf()
{
    return std::static_pointer_cast<ZQGraphic>(weak_from_this().lock());
}

std::shared_ptr<const ZQGraphic> ZQGraphic::sharedSelf() const
{
    return std::static_pointer_cast<const ZQGraphic>(weak_from_this().lock());
}

// Changes the bit alone; undo and redraw are left to the calling setter. With DrawsStroke and
// Movable set the flags are 0x28, and clearing Movable (0x20) leaves 0x08.
void ZQGraphic::storeFlag(Flag f, bool on)
{
    if (on)
        m_Flags |= f;
    else
        m_Flags &= ~static_cast<std::uint32_t>(f);
}

// Has to run before an action is registered, since the destructor cleans just the managers noted
// here. Going from manager A to B and back to A leaves A current and both A and B in the earlier
// list.
void ZQGraphic::rememberUndoManager(const std::shared_ptr<platform::UndoManager>& manager)
{
    const std::shared_ptr<platform::UndoManager> current = CachedUndoManager_.lock();
    if (!manager || manager == current)
        return;
    // A page may get another manager while this graphic is on it; every manager that holds
    // actions aimed at this graphic is cleaned when it goes away.
    if (current)
        earlierUndoManagers_.push_back(current);
    CachedUndoManager_ = manager;
}

// Tells whether a manager exists, not whether it accepts steps now; paused registration is tested
// later, when the step is about to be recorded.
bool ZQGraphic::recordsUndo() const { return m_Canvas && m_Canvas->sharedUndoManager(); }

void ZQGraphic::recordUndoNow(std::string_view actionName, std::function<void()> inverse)
{
    if (!m_Canvas || !m_Canvas->sharedUndoManager())
        return;
    // A shared copy, so the manager stays alive through the calls below even if the page changes
    // its own.
    const std::shared_ptr<platform::UndoManager> manager = m_Canvas->sharedUndoManager();
    // Registration paused (the later moves of a drag): nothing is kept, nor named.
    if (!manager->isUndoRegistrationEnabled())
        return;
    rememberUndoManager(manager);
    // The target is a plain pointer that does not keep the graphic alive, which is why the
    // destructor removes these actions.
    manager->registerUndo(this, std::move(inverse));
    // An inverse registered during an undo becomes the redo of that step, which already has its
    // name.
    if (!manager->isUndoing() && !manager->isRedoing())
        manager->setActionName(ZQLocalizedString(actionName));
}

// Works as recordUndoNow does but leaves the action name alone, so a name set by another call for
// the same step stands.
void ZQGraphic::registerUndoNow(std::function<void()> inverse)
{
    if (!m_Canvas || !m_Canvas->sharedUndoManager())
        return;
    const std::shared_ptr<platform::UndoManager> manager = m_Canvas->sharedUndoManager();
    if (!manager->isUndoRegistrationEnabled())
        return;
    rememberUndoManager(manager);
    manager->registerUndo(this, std::move(inverse));
}

// ============================================================================================
// Hooks
// ============================================================================================

void ZQGraphic::resizeSubgraphicsWithOldSize(Size oldSize)
{
    // Walks a snapshot, so a child's override may change the list during the loop. With the base
    // hook below, children keep their frames when the parent is resized.
    for (const auto& child : subgraphics())
        child->resizeWithOldSupergraphicSize(oldSize);
}

void ZQGraphic::resizeWithOldSupergraphicSize(Size) {}
void ZQGraphic::setTextStorage(const ZQTextStorage&) {}
// No storage tells callers that the graphic has no text; subclasses with text override this
// together with setTextStorage.
ZQTextStorage ZQGraphic::textStorage() const { return nullptr; }
void ZQGraphic::setImage(const QImage&) {}
QImage ZQGraphic::image() const { return QImage(); }
void ZQGraphic::beginEditing(ZQCanvasEditor*) {}
void ZQGraphic::endEditing() {}
void ZQGraphic::willBeDeleted() {}

} // namespace quillray
