// In-place text editing of the canvas editor and its text commands on the selection.
//
// The text view shows a copy of the edited graphic's text; every change of the copy goes to
// the graphic at once (the model records it as a "Change Text" step), and the graphic's frame
// follows the view's frame without undo. The view's own undo is the copy's, dropped with it
// at the end. While it is edited the graphic stands at angle 0 and cannot be rotated; its
// angle and rotatable flag come back at the end. The machinery's own changes (angle,
// rotatable flag, frame) record nothing.
#include "annotation/editor/ZQCanvasEditor.h"

#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQCanvasEditorTextView.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/foundation/FlagScope.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

namespace quillray {

using platform::Rect;
using platform::Size;

namespace {

using platform::FlagScope;

// Gives a graphic an angle whatever its rotatable flag, and then the flag; records nothing.
void setAngleAndRotatable(ZQGraphic& graphic, float angle, bool rotatable)
{
    platform::UndoRegistrationPause pause(graphic.undoManager());
    graphic.setRotatable(true);
    graphic.setAngle(angle);
    graphic.setRotatable(rotatable);
}

} // namespace

Rect ZQCanvasEditor::editingFrameInView(const ZQGraphic& graphic) const
{
    // The frame itself, not the drawing frame: the view and the graphic's text area then
    // map onto each other exactly in both directions.
    return transformRectFromCanvas(graphic.convertRectToGraphic(graphic.bounds(), nullptr));
}

void ZQCanvasEditor::startEditingGraphicWithEvent(ZQGraphic* graphic, const ZQEvent* event)
{
    startEditingGraphicWithEventTrackingWidth(graphic, event, false);
}

void ZQCanvasEditor::startEditingGraphicWithEventTrackingWidth(ZQGraphic* graphic, const ZQEvent*,
                                                               bool trackingWidth)
{
    if (!graphic || graphic == m_EditingGraphic.get())
        return;
    // Only an editable graphic of this editor's page; one without text edits an empty one.
    if (!graphic->isEditable() || !canvas() || graphic->canvas() != canvas())
        return;
    const std::shared_ptr<ZQGraphic> g = graphic->sharedSelf();
    if (!g)
        return;
    endEditing();

    EditorShouldTrackingWidth_ = trackingWidth;
    g->beginEditing(this);
    if (const ZQTextStorage own = g->textStorage()) {
        TextStorage_ = copyTextStorage(*own);
    } else {
        TextStorage_ = std::make_shared<QTextDocument>();
        ZQTextLayoutManager::prepare(*TextStorage_);
    }

    SavedAngle_ = g->angle();
    SavedRotable_ = g->rotatable();
    setAngleAndRotatable(*g, 0, false);

    const float s = scale();
    const Size inset = g->textContainerInset();
    const Rect r = platform::insetBy(editingFrameInView(*g), inset.width * s, inset.height * s);

    auto* view = new ZQCanvasEditorTextView(this);
    view->setTextStorage(TextStorage_, s);
    if (trackingWidth) {
        view->setHorizontallyResizable(true);
    } else {
        view->setContainerWidth(r.size.width);
        view->setHorizontallyResizable(false);
        view->setMinimumHeight(r.size.height);
    }

    {
        KeyValueAnnouncer::Scope scope(kvo_, EditingGraphicKey);
        m_EditingGraphic = g;
        m_Editor = view;
    }

    connect(view, &ZQCanvasEditorTextView::frameDidChange, this, [this, view] {
        if (view == m_Editor)
            editorDidChangeFrame();
    });
    view->selectAll();
    view->setDelegate(this);
    {
        // The view takes the graphic's place; the graphic's frame stays as it is.
        FlagScope guard(IsChangingEditorFrameFromGraphic_);
        view->setFrame(r);
    }
    view->show();
    view->raise();
    if (QWidget* top = window(); top && top->isVisible()) {
        // The overlay takes no keyboard focus by itself: lift that while the user types.
        if (QWindow* handle = top->windowHandle()) {
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            handle->requestActivate();
        }
        top->activateWindow();
    }
    view->setFocus(Qt::OtherFocusReason);

    ZQGraphic* edited = g.get();
    angleObserver_ = g->keyValueAnnouncer().addObserver(
        "angle", [this, edited](std::string_view, KeyValueAnnouncer::Phase phase) {
            if (phase == KeyValueAnnouncer::Phase::DidChange && m_EditingGraphic.get() == edited)
                endEditing();
        });
}

void ZQCanvasEditor::startEditingTextGraphic()
{
    if (selectedGraphics().empty())
        return;
    startEditingGraphicWithEvent(selectedGraphics().front().get(), nullptr);
}

void ZQCanvasEditor::endEditing()
{
    if (m_EditingGraphic)
        endEditingForGraphic(m_EditingGraphic.get());
}

void ZQCanvasEditor::endEditingForGraphic(ZQGraphic* graphic)
{
    if (!graphic || graphic != m_EditingGraphic.get())
        return;
    const std::shared_ptr<ZQGraphic> g = m_EditingGraphic; // alive until the end
    ZQCanvasEditorTextView* view = m_Editor;
    focusGoneToPress_ = false;

    EditorShouldTrackingWidth_ = false;
    const bool viewHadFocus = view && view->hasFocus();
    if (view) {
        disconnect(view, nullptr, this, nullptr);
        view->setDelegate(nullptr);
    }

    // A graphic without text that got none keeps having none.
    if (TextStorage_ && (g->textStorage() || !TextStorage_->isEmpty()))
        g->setTextStorage(TextStorage_);

    // The view's own undo steps go with the copy.
    if (TextStorage_)
        TextStorage_->clearUndoRedoStacks();
    TextStorage_.reset();

    angleObserver_.reset();
    {
        KeyValueAnnouncer::Scope scope(kvo_, EditingGraphicKey);
        m_EditingGraphic.reset();
        m_Editor = nullptr;
    }
    if (viewHadFocus)
        setFocus(Qt::OtherFocusReason);
    if (view) {
        setNeedsDisplayInRect(view->frame());
        view->hide();
        // It may be the one whose focus change ended the edit: it goes when that is over.
        view->deleteLater();
    }
    if (QWidget* top = window(); top && top->isVisible())
        if (QWindow* handle = top->windowHandle())
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, top->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    if (auto* text = dynamic_cast<ZQTextGraphic*>(g.get()))
        text->recordAttributes();
    g->endEditing();

    setAngleAndRotatable(*g, SavedAngle_, SavedRotable_);
}

void ZQCanvasEditor::updateEditorSize()
{
    if (!m_EditingGraphic || !m_Editor || IsChangingGraphicFrameFromEditor_)
        return;
    FlagScope guard(IsChangingEditorFrameFromGraphic_);
    ZQCanvasEditorTextView* view = m_Editor;
    setNeedsDisplayInRect(platform::insetBy(view->frame(), -4, -4));
    const float s = scale();
    const Size inset = m_EditingGraphic->textContainerInset();
    const Rect r = platform::insetBy(editingFrameInView(*m_EditingGraphic), inset.width * s, inset.height * s);
    // The graphic's width from now on, even when the width followed the text.
    view->setContainerWidth(r.size.width);
    view->setHorizontallyResizable(false);
    view->setMinimumHeight(r.size.height);
    view->setFrame(r);
    setNeedsDisplayInRect(platform::insetBy(view->frame(), -4, -4));
}

void ZQCanvasEditor::editorDidChangeFrame()
{
    if (!m_Editor || !m_EditingGraphic || IsChangingEditorFrameFromGraphic_)
        return;
    FlagScope guard(IsChangingGraphicFrameFromEditor_);
    ZQGraphic& g = *m_EditingGraphic;
    const Rect inCanvas = transformRectToCanvas(m_Editor->frame());
    const ZQGraphic* parent = g.supergraphic();
    const Rect inParent = parent ? parent->convertRectFromGraphic(inCanvas, nullptr) : Rect{};
    const Size inset = g.textContainerInset();
    platform::UndoRegistrationPause pause(g.undoManager());
    g.setFrame(platform::insetBy(inParent, -inset.width, -inset.height));
}

void ZQCanvasEditor::textDidChange()
{
    IsTextInEditorReallyChanged_ = true;
    if (!m_EditingGraphic || !TextStorage_)
        return;
    FlagScope guard(IsChangingGraphicFrameFromEditor_);
    m_EditingGraphic->setTextStorage(TextStorage_);
}

void ZQCanvasEditor::textDidEndEditing(const std::optional<ZQEvent>& event)
{
    EndEditingEvent_ = event;
    endEditing();
}

void ZQCanvasEditor::textViewLostFocusToPress()
{
    // The press arrives right after the focus moved: mousePressEvent decides. A press that
    // went to another widget leaves no decision; the edit ends when the event loop returns.
    focusGoneToPress_ = true;
    QTimer::singleShot(0, this, [this] {
        if (focusGoneToPress_)
            textDidEndEditing(std::nullopt);
    });
}

void ZQCanvasEditor::pressTakesFocus(const ZQEvent& event)
{
    if (!focusGoneToPress_)
        return;
    focusGoneToPress_ = false;
    if (!acceptsFirstResponder(&event)) {
        if (m_Editor)
            m_Editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    textDidEndEditing(event);
}

bool ZQCanvasEditor::acceptsFirstResponder(const ZQEvent* currentEvent)
{
    if (!m_EditingGraphic || !currentEvent || currentEvent->type != ZQEventType::LeftMouseDown)
        return true;
    const platform::Point p = convertPointFromWindow(currentEvent->locationInWindow);
    const auto selection = selectedGraphics();
    for (const auto& graphic : selection)
        for (const auto& handle : handlesForGraphic(graphic.get()))
            if (handle && handle->hitTestInViewForGraphic(p, *this, *graphic))
                return false;
    return true;
}

// ---- Text commands on the selection ---------------------------------------------------------

void ZQCanvasEditor::underline(ZQCommandSender& sender)
{
    using State = ZQCommandSender::State;
    State value;
    if (sender.isMenuItem()) {
        value = sender.state() == State::Off ? State::On : State::Off;
        sender.setState(value);
    } else {
        value = sender.selectedCellState();
    }
    const bool on = value != State::Off;
    const auto selection = selectedGraphics();
    for (const auto& g : selection)
        g->toggleTextStorageUnderline(on);
    platform::postNotification(UpdatePropertyPanelTextTabNotification, nullptr);
}

void ZQCanvasEditor::changeAttributes(const ZQAttributeConverter& sender)
{
    const auto selection = selectedGraphics();
    for (const auto& g : selection)
        g->changeAttributes(sender);
}

void ZQCanvasEditor::changeFont(const ZQFontConverter& sender)
{
    const auto selection = selectedGraphics();
    for (const auto& g : selection)
        g->changeFont(sender);
}

void ZQCanvasEditor::changeColor(const std::optional<platform::Color>& color)
{
    const auto selection = selectedGraphics();
    for (const auto& g : selection)
        g->setStrokeColor(color);
    for (const auto& g : selection)
        g->setFillColor(color);
}

} // namespace quillray
