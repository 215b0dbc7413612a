#pragma once
// ZQCanvasEditor: the editing view of a page. On top of the canvas view it keeps a selection
// (in selection order, no graphic twice), routes mouse presses to the handles of the selected
// graphics, then to the tool its delegate names, then to its own click, drag and lasso; it
// moves, reorders, deletes, groups and ungroups graphics, draws focus rings, handles, the
// lasso, the rubber band and the anchor marker over the page, and validates its commands.
//
// One gesture is one undo step: a mouse-down opens the undo manager's gesture bracket before
// handles and tools run and closes it when the gesture (tails included) has ended.
//
// Members are defined by topic: ZQCanvasEditor.cpp (selection, order, delegate, deletion),
// ZQCanvasEditorMouse.cpp (routing, moving, lasso, rubber band), ZQCanvasEditorDrawing.cpp
// (drawing, invalidation, cursor rectangles, validation), ZQCanvasEditorGrouping.cpp
// (grouping, anchor marker), ZQCanvasEditorClipboard.cpp (paste point, copy, cut, paste,
// duplicate, the import of foreign content, the selection commands and their keys),
// ZQCanvasEditorDrop.cpp (the drop destination), ZQCanvasEditorTextEditing.cpp (in-place text
// editing and the text commands on the selection), ZQCanvasEditorDragging.cpp (the picture a
// drag of a large selection moves).
#include "annotation/editor/ZQCanvasView.h"
#include "annotation/editor/ZQEvent.h"
#include "annotation/model/KeyValueAnnouncer.h"

#include "platform/foundation/NotificationCenter.h"

#include <QCursor>
#include <QPainterPath>
#include <QRect>
#include <QImage>

class QTextDocument;
class QUrl;

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace platform {
class Pasteboard;
class PasteboardRead;
class UndoManager;
}

namespace quillray {

class ZQAttributeConverter;
class ZQCanvasEditorTextView;
class ZQFontConverter;

// What a command learns of the control that sent it: a menu item has a state of its own;
// any other control answers the state of its selected cell.
class ZQCommandSender {
public:
    enum class State { Off, On, Mixed };
    virtual ~ZQCommandSender() = default;
    virtual bool isMenuItem() const { return false; }
    // A menu item's state.
    virtual State state() const { return State::Off; }
    virtual void setState(State) {}
    // Another control's selected cell.
    virtual State selectedCellState() const { return State::Off; }
};

class ZQCanvasEditorDelegate;
class ZQCanvasEditorTool;
struct ZQDraggingInfo;
class ZQEventSource;
class ZQGraphic;
class ZQBoxGraphicHandle;
class ZQGraphicHandle;

class ZQCanvasEditor : public ZQCanvasView {
    Q_OBJECT
public:
    static constexpr const char* SelectionWillChangeNotification =
        "ZQCanvasEditorSelectionWillChangeNotification";
    static constexpr const char* SelectionDidChangeNotification =
        "ZQCanvasEditorSelectionDidChangeNotification";
    // Key-value keys announced on keyValueAnnouncer().
    static constexpr const char* SelectedGraphicKey = "selectedGraphic";
    static constexpr const char* SelectedGraphicsKey = "selectedGraphics";
    static constexpr const char* EditingGraphicKey = "editingGraphic";

    // Pasteboard types the editor reads, in order of preference.
    static const std::vector<std::string>& pasteboardTypes();

    explicit ZQCanvasEditor(QWidget* parent = nullptr);
    ~ZQCanvasEditor() override;

    // ---- Page, delegate, undo ------------------------------------------------------------
    void setCanvas(const std::shared_ptr<ZQCanvas>& canvas) override;
    ZQCanvasEditorDelegate* delegate() const { return m_Delegate; }
    void setDelegate(ZQCanvasEditorDelegate* delegate);
    // The page's undo manager (the window's in the program).
    platform::UndoManager* undoManager() const;
    KeyValueAnnouncer& keyValueAnnouncer() const { return kvo_; }
    platform::Point currentPointForPaste() const { return CurrentPointForPaste_; }
    // A page point inside [0, width) x [0, height) becomes the paste point; any other point
    // puts it back at (5, 5).
    void setCurrentPointForPaste(platform::Point point);
    void advanceCurrentPointForPaste();
    bool useDefaultTrackingView() const { return m_UseDefaultTrackingView; }
    void setUseDefaultTrackingView(bool use) { m_UseDefaultTrackingView = use; }

    // ---- Selection queries ---------------------------------------------------------------
    const std::vector<std::shared_ptr<ZQGraphic>>& selectedGraphics() const
    {
        if (selectionHasGaps_)
            closeSelectionGaps();
        return m_SelectedGraphics;
    }
    ZQGraphic* selectedGraphic() const;
    // Sorted by place among the page's top-level graphics (back to front); others last.
    std::vector<std::shared_ptr<ZQGraphic>> orderedSelectedGraphics() const;
    bool isGraphicSelected(const ZQGraphic* graphic) const;
    template <class T>
    bool selectedGraphicsContainsClass() const
    {
        for (const auto& g : selectedGraphics())
            if (dynamic_cast<const T*>(g.get()))
                return true;
        return false;
    }
    // View point.
    ZQGraphic* graphicUnderPoint(platform::Point viewPoint);
    ZQGraphic* graphicUnderPointWithBoundingPath(platform::Point viewPoint, bool withBoundingPath);
    // Union of the drawing frames grown by 2; drawingFrameOfUnionrect grows by 10 more.
    platform::Rect unionRectForGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics) const;
    static platform::Rect drawingFrameOfUnionrect(const platform::Rect& rect);
    // unionRectForGraphics of the selection, carried on from the last answer while the
    // selection has only grown and nothing has moved (a lasso's steps add to thousands).
    platform::Rect unionRectOfSelection() const;
    // The same in view coordinates, of the graphics' drawing frames as the view shows them:
    // what the selection's outlines and handles are redrawn within, zoomed or not.
    platform::Rect unionRectOfSelectionInView() const;
    // A graphic's drawing frame as the view shows it.
    platform::Rect viewRectOfGraphic(const ZQGraphic& graphic) const;
    platform::Rect unionRectOfSelectedGraphics() const { return unionRectOfSelectedGraphics_; }

    // ---- Selection operations ------------------------------------------------------------
    void selectGraphicByExtendingSelection(ZQGraphic* graphic, bool extend);
    void selectGraphicExtend(ZQGraphic* graphic);
    void selectGraphicNoExtend(ZQGraphic* graphic);
    void unselectGraphic(ZQGraphic* graphic);
    void unselectAllGraphics();
    // Replaces the selection as given, without asking the delegate.
    void setSelectedGraphics(const std::vector<std::shared_ptr<ZQGraphic>>& graphics);
    void selectAllGraphics();
    void selectAll() { selectAllGraphics(); }
    // View rectangles.
    void selectGraphicInsideRectByExtendingSelection(const platform::Rect& viewRect, bool extend);
    void selectGraphicInRectByExtendingSelection(const platform::Rect& viewRect, bool extend);
    void updateSelectFontWithGraphic(ZQGraphic* graphic);
    void selectionWillChange();
    void selectionDidChange();
    // One user operation that may select or let go of many graphics: while one is open each
    // change still ends editing and posts its notifications, but the redraw round the
    // selection and the cursor rectangles follow once, when the outermost one ends (the old
    // selection's area at the first change, the new one's and that of every graphic selected
    // meanwhile at the end). Nested scopes join the outermost.
    class SelectionChanges {
    public:
        explicit SelectionChanges(ZQCanvasEditor& editor);
        ~SelectionChanges();
        SelectionChanges(const SelectionChanges&) = delete;
        SelectionChanges& operator=(const SelectionChanges&) = delete;

    private:
        CoalescedMarks marks_;
        ZQCanvasEditor& editor_;
    };

    // Gates with the delegate's answers and their defaults.
    bool shouldSelectGraphic(ZQGraphic* graphic);
    bool shouldDeleteGraphic(ZQGraphic* graphic);
    bool shouldGroupGraphic(ZQGraphic* graphic);
    bool shouldMoveGraphic(ZQGraphic* graphic);
    bool shouldDrawFocusRingOnGraphic(ZQGraphic* graphic);
    std::vector<std::shared_ptr<ZQGraphicHandle>> handlesForGraphic(ZQGraphic* graphic);

    // ---- Stacking order ------------------------------------------------------------------
    void bringGraphicsToFront(const std::vector<std::shared_ptr<ZQGraphic>>& graphics);
    void sendGraphicsToBack(const std::vector<std::shared_ptr<ZQGraphic>>& graphics);
    void bringSelectedGraphicsToFront();
    void bringSelectedGraphicsForward();
    void sendSelectedGraphicsToBack();
    void sendSelectedGraphicsBackward();

    // ---- Deletion and keys ---------------------------------------------------------------
    // The delete command ("delete:"): every selected graphic the delegate lets go, front to back.
    void delete_();
    void deleteAll();
    // A key typed; true when the editor took it (the delete character 127 with a selection).
    bool keyDown(int character);

    // ---- In-place text editing -----------------------------------------------------------
    static constexpr const char* UpdatePropertyPanelTextTabNotification =
        "HYUpdatePropertyPanelTextTabNotification";
    ZQGraphic* editingGraphic() const { return m_EditingGraphic.get(); }
    // The text view while a graphic is edited, else none.
    ZQCanvasEditorTextView* textEditor() const { return m_Editor; }
    // Lays the text view over the graphic. With trackingWidth the view's width follows the
    // text (one long line grows to the right); without it the text wraps at the graphic's
    // width and the graphic grows downwards. The event is not used.
    void startEditingGraphicWithEventTrackingWidth(ZQGraphic* graphic, const ZQEvent* event,
                                                   bool trackingWidth);
    void startEditingGraphicWithEvent(ZQGraphic* graphic, const ZQEvent* event);
    // The command: edits the first selected graphic (fixed width); nothing without a selection.
    void startEditingTextGraphic();
    void endEditing();
    void endEditingForGraphic(ZQGraphic* graphic);
    // The press that last ended an edit by taking the keyboard focus from the text view.
    const std::optional<ZQEvent>& endEditingEvent() const { return EndEditingEvent_; }
    // Fits the text view to the edited graphic (the page reported a change of it).
    void updateEditorSize();
    // The text view's frame changed: the graphic follows it, without undo.
    void editorDidChangeFrame();
    // The text view's delegate operations: the text changed; the view lost the keyboard
    // focus (event: the press that took it, if one did).
    void textDidChange();
    void textDidEndEditing(const std::optional<ZQEvent>& event);
    bool IsTextInEditorReallyChanged() const { return IsTextInEditorReallyChanged_; }
    void setIsTextInEditorReallyChanged(bool changed) { IsTextInEditorReallyChanged_ = changed; }
    // NO while a graphic is edited and the press hits a handle of a selected graphic: the
    // handle then works on the edited graphic without ending the edit.
    bool acceptsFirstResponder(const ZQEvent* currentEvent);

    // ---- Text commands on the selection ---------------------------------------------------
    void underline(ZQCommandSender& sender);
    void changeAttributes(const ZQAttributeConverter& sender);
    void changeFont(const ZQFontConverter& sender);
    // The stroke colour of every selected graphic, then the fill colour of every one.
    void changeColor(const std::optional<platform::Color>& color);

    // ---- Mouse ---------------------------------------------------------------------------
    // Asks the delegate for the tool and routes with the shared mouse source.
    void mouseDown(const ZQEvent& event);
    void mouseDownEventSourceTool(const ZQEvent& event, ZQEventSource* source,
                                  const std::shared_ptr<ZQCanvasEditorTool>& tool);
    bool trackMouseDownWithHandleEventSource(const ZQEvent& event, ZQEventSource* source);
    void mouseDragged(const ZQEvent& event);
    void mouseUp(const ZQEvent& event);
    // Graphics that may move are moved by the canvas distance (converted into each parent).
    void moveGraphicsBy(const std::vector<std::shared_ptr<ZQGraphic>>& graphics, platform::Size delta);
    platform::Point calculatePointFromEventOffset(const ZQEvent& event, platform::Size offset) const;
    // The lasso; the source is the feed of follow-up events (the shared mouse source when none).
    void beginSelectByFreehandWithEventEventSouece(const ZQEvent& event, ZQEventSource* source);
    void beginSelectByRectWithEventEventSource(const ZQEvent& event, ZQEventSource* source);
    bool acceptsFirstMouse() const { return true; }
    void setAcceptsFirstMouse(bool accepts) { m_AcceptsFirstMouse = accepts; }
    // Whether a press is being tracked now.
    bool isTrackingGesture() const { return gestureDepth_ > 0; }
    ZQGraphic* trackingGraphic() const;
    bool isTracking() const { return m_Tracking; }
    const std::optional<platform::BezierPath>& lassoPath() const { return lassoPath_; }
    platform::Rect marqueeRect() const { return MarqueeRect_; }

    // ---- Dragging a large selection (ZQCanvasEditorDragging.cpp) ---------------------------
    // While the selection tool drags a selection of at least draggedPictureMinimum graphics
    // that all lie on the page's top level above every graphic not selected, the selection
    // (graphics, outlines and handles) is drawn once into a picture that follows the tracking
    // graphic over the page drawn without them; ending it marks their area for an exact redraw.
    // beginDraggedPicture refuses (false) a selection it cannot show so.
    static constexpr std::size_t draggedPictureMinimum = 16;
    bool beginDraggedPicture(ZQGraphic& tracking);
    void endDraggedPicture();
    bool showsDraggedPicture() const { return dragged_ != nullptr; }
    bool drawsGraphic(const ZQGraphic* graphic) const override;

    // ---- Drawing, invalidation, commands -------------------------------------------------
    void drawRect(QPainter& painter, const platform::Rect& dirtyRect) override;
    // Selection highlights, handles, the marquee, the lasso and the anchor marker.
    void drawOverPage(QPainter& painter, const platform::Rect& dirtyRect) override;
    void drawSelectionHighlightForGraphic(QPainter& painter, ZQGraphic* graphic);
    // The clip of the last parent a highlight was drawn in, for the next graphic of the same.
    struct HighlightClip {
        const ZQGraphic* parent = nullptr;
        QPainterPath path;
        std::optional<QRectF> device; // the path in device pixels, when a rectangle along the axes
        std::optional<QRect> rect;    // the same in whole pixels, in the painter's coordinates
    };
    void drawSelectionHighlightForGraphic(QPainter& painter, ZQGraphic* graphic, HighlightClip& clip);
    void drawSelectionHighlightForAllSelectedGraphics(QPainter& painter);
    bool drawFocusRingOnSelectedGraphic() const { return m_DrawFocusRingOnSelectedGraphic; }
    void setDrawFocusRingOnSelectedGraphic(bool draw) { m_DrawFocusRingOnSelectedGraphic = draw; }
    void invalidateGraphicNotification(const platform::Notification& n) override;
    void invalidateGraphic(ZQGraphic* graphic) override;
    void invalidateSelectedGraphicsHighlight();
    void invalidateHighlight(ZQGraphic* graphic);
    void setScale(float scale) override;
    void setFrameSize(platform::Size size) override;
    // Discards the cursor rectangles; the handles give them again when they are next asked for
    // (cursorRects), as a window re-reads a view's cursor rectangles only when it needs them.
    void resetCursorRects();
    void addCursorRect(const platform::Rect& viewRect, const QCursor& cursor);
    struct CursorRect {
        platform::Rect rect;
        QCursor cursor;
    };
    const std::vector<CursorRect>& cursorRects() const;
    bool validateUserInterfaceItem(ZQUserInterfaceAction action) const override;
    // Whether the clipboard offers one of the editor's pasteboard types.
    virtual bool pasteboardHasGraphic() const;

    // ---- Clipboard and selection commands ------------------------------------------------
    // The copyable ordered selection onto the clipboard (ZQGraphicPboardType only); the paste
    // point becomes their union's origin + (20, 20).
    void copy();
    // Copy, then delete.
    void cut();
    // At the paste point, which then advances; graphics keep their layout with their union's
    // top-left corner on the point and are selected. The step is named "Paste". Another
    // program's clipboard is read without holding the interface on it: the paste happens when
    // its content has arrived (within the clipboard's deadline), and a paste asked meanwhile
    // replaces the one still waiting.
    void paste();
    // A copy of each copyable selected graphic 20 right and 20 down in its source's parent;
    // the copies become the selection.
    void duplicate();
    // The delegate's answer, else YES.
    bool shouldCopyGraphic(ZQGraphic* graphic);
    // Foreign content of one type (files, pictures, links, text) read into new graphics at the
    // page point; NO only for a type it does not handle (ZQGraphicPboardType among them), YES
    // for every other, whether or not a graphic was made. The clipboard (the pasteboard
    // service) is the general case; any other pasteboard is a drag's, which places pictures by
    // their bottom edge and texts differently.
    bool readDataFromPasteboardWithPboardTypeToPoint(const platform::Pasteboard& pasteboard,
                                                     const std::string& type, platform::Point point);
    // The largest graphic file (".zqg") the import reads.
    static constexpr std::size_t maximumGraphicFileSize = 64u * 1024u * 1024u;
    // Each adds one graphic on top of the page and selects it alone.
    // A picture of its pixel size with its bottom-left corner on the page point.
    void addImageGraphicWithImageAtPoint(const QImage& image, platform::Point point);
    // A text graphic of the text's natural size with its top-left corner on the point.
    void addTextGraphicWithStringAtPoint(const std::shared_ptr<QTextDocument>& string, platform::Point point);
    // An audio note captioned with the file's name, at the point when it fits strictly inside
    // the visible rectangle, else at (5, 5); nothing when the file does not load as a sound.
    void addAudioGraphicWithFileAtPoint(const std::string& path, platform::Point point);
    // The graphic of an archive file, centred on the point; nothing when the file is larger
    // than maximumGraphicFileSize, does not read or holds no graphic.
    void addZQGraphicWithFileAtPoint(const std::string& path, platform::Point point);
    void flippedHorizontally();
    void flippedVertically();
    void rotateBy90DegreesClockwise();
    void rotateBy90DegreesCounterClockwise();
    void rotateBy45DegreesClockwise();
    void rotateBy45DegreesCounterClockwise();
    // Opacity = tag / 100.
    void setTransparency(int tag);
    // Copy, Cut, Paste or Duplicate when validateUserInterfaceItem enables it; true when it ran.
    bool runClipboardCommand(ZQUserInterfaceAction action);
    // Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+D while the editor has the keyboard; true when one ran.
    bool clipboardKeyCommand(const QKeyEvent& event);

    // ---- Drop destination (ZQCanvasEditorDrop.cpp) ----------------------------------------
    // Operations are ZQDragOperation codes. Entering starts a new drag; both answer
    // draggingOperation.
    unsigned draggingEntered(const ZQDraggingInfo& sender);
    unsigned draggingUpdated(const ZQDraggingInfo& sender);
    // The drag left (or ended): its kept file-list answer goes.
    void draggingExited();
    // Graphics: copy with Alt, else move, within the source's mask (copy, then move, then
    // none). A file list: copy when a file is an image that loads, a sound, a movie or a graphic
    // file, whatever the mask (worked out once per drag), else none. Any other type the editor
    // reads: copy, else move, within the mask; none for the rest.
    unsigned draggingOperation(const ZQDraggingInfo& sender);
    bool prepareForDragOperation(const ZQDraggingInfo& sender);
    // NO off the visible page (nothing is read) and for graphics of which none was added (so a
    // moving source keeps them); dropped graphics keep their layout, their union's top-left
    // corner where the drag image's is, and the last of them is selected alone. Files go to the
    // pointer; other content to the drag image's place, through the import.
    bool performDragOperation(const ZQDraggingInfo& sender);

    // ---- Grouping and anchor marker ------------------------------------------------------
    void groupSelection();
    void ungroupSelection();
    // The group now holding the graphics, or none when nothing was grouped.
    std::shared_ptr<ZQGraphic> groupGraphicsWithGraphic(
        const std::vector<std::shared_ptr<ZQGraphic>>& graphics,
        const std::shared_ptr<ZQGraphic>& group);
    void ungroupGraphic(const std::shared_ptr<ZQGraphic>& group);
    platform::Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(platform::Point viewPoint);
    void clearAnchorPoint() { setAnchorPoint({-1, -1}); }
    platform::Rect anchorMarkerFrame() const;
    platform::Rect anchorMarkerInnerFrame() const;
    void drawAnchorMarker(QPainter& painter);

signals:
    void selectedFontChanged(const QFont& font, bool isMultiple);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class ZQCanvasEditorGesture;
    std::shared_ptr<ZQGraphic> sharedGraphic(ZQGraphic* graphic) const;
    void pasteGraphics(const QByteArray& bytes, platform::Point point);
    // The paste of what the read gave; `refusedForSize` when a format was dropped for its size.
    void pasteFrom(const platform::Pasteboard& board, bool refusedForSize);
    void addGraphicOnTopSelectedAlone(const std::shared_ptr<ZQGraphic>& graphic);
    // Dropped graphics with their union's bottom-left corner on the page point; NO when none
    // reads.
    bool dropGraphics(const QByteArray& bytes, platform::Point imageCorner);
    // A drag entered or moved over the editor: the event carries the answer.
    void answerDragOver(QDragMoveEvent& event, bool entered);
    // A link as a text graphic of its text, carrying it.
    void addURLGraphicWithLinkAtPoint(const QUrl& link, platform::Point point);
    void rotateSelectionBy(float degrees);
    void setHighlight(ZQGraphic* graphic, bool on);
    // Whether the graphic is (still) in this editor's page.
    bool stillOnPage(const ZQGraphic& graphic) const;
    void builtInClick(const ZQEvent& event, platform::Point viewPoint);
    void markLassoSegment(platform::Point from, platform::Point to);
    ZQEvent eventFromQt(const QMouseEvent* event, ZQEventType type, int clickCount) const;
    // The text view handed the keyboard focus to a press; the press decides (pressTakesFocus).
    friend class ZQCanvasEditorTextView;
    void textViewLostFocusToPress();
    void pressTakesFocus(const ZQEvent& event);
    // The graphic's frame (not its drawing frame) in view coordinates.
    platform::Rect editingFrameInView(const ZQGraphic& graphic) const;
    std::shared_ptr<ZQCanvasEditorTool> toolForEvent(const ZQEvent& event);

    // Drops the entries of graphics let go since the list was last read.
    void closeSelectionGaps() const;
    void addToSelection(const std::shared_ptr<ZQGraphic>& graphic);
    // Takes the graphic out of the selection; its entry in the list goes at the next read.
    void removeFromSelection(const ZQGraphic* graphic);
    void clearSelection();
    // Within a scope, before the first graphic is let go: the selection's area as it was.
    void markSelectionBeforeLettingGo();
    void endSelectionChanges();

    // The selection in selection order; selectedSet_ holds the same graphics for membership.
    // Graphics let go within a SelectionChanges scope leave gaps (entries no longer in the set)
    // that the next read or the scope's end closes, so that letting go of many graphics costs
    // one pass over the list; outside a scope the list has none.
    mutable std::vector<std::shared_ptr<ZQGraphic>> m_SelectedGraphics;
    std::unordered_set<const ZQGraphic*> selectedSet_;
    mutable bool selectionHasGaps_ = false;
    // The union of the first count selected graphics' drawing frames, and of their view
    // rectangles, at an arrangement serial and view transform.
    struct SelectionUnion {
        platform::Rect rect;
        platform::Rect inView;
        std::size_t count = 0;
        std::uint64_t serial = 0;
        platform::AffineTransform transform;
    };
    mutable std::optional<SelectionUnion> selectionUnion_;
    const SelectionUnion& foldSelectionUnion() const;
    int selectionChangesDepth_ = 0;
    bool selectionChangedInScope_ = false;
    // Within a scope: whether a graphic was let go (the selection's old area is then marked
    // once, before the first goes), the view area of the graphics selected meanwhile, and each
    // of their view rectangles (a scope that only adds marks just those).
    bool selectionShrankInScope_ = false;
    platform::Rect selectedInScope_;
    std::vector<platform::Rect> framesSelectedInScope_;
    std::weak_ptr<ZQGraphic> m_TrackingGraphic;
    platform::Point m_TrackingOffset;
    bool m_Tracking = false;
    ZQCanvasEditorDelegate* m_Delegate = nullptr;
    bool m_AcceptsFirstMouse = false;
    bool m_UseDefaultTrackingView = true;
    bool m_DrawFocusRingOnSelectedGraphic = false;
    std::shared_ptr<ZQGraphic> m_EditingGraphic;
    // In-place editing (ZQCanvasEditorTextEditing.cpp). The text view is a child widget.
    ZQCanvasEditorTextView* m_Editor = nullptr;
    std::shared_ptr<QTextDocument> TextStorage_;
    float SavedAngle_ = 0;
    bool SavedRotable_ = false;
    std::optional<ZQEvent> EndEditingEvent_;
    bool EditorShouldTrackingWidth_ = false;
    bool IsChangingEditorFrameFromGraphic_ = false;
    bool IsChangingGraphicFrameFromEditor_ = false;
    bool IsTextInEditorReallyChanged_ = false;
    bool focusGoneToPress_ = false;
    KeyValueAnnouncer::Token angleObserver_;
    platform::Rect MarqueeRect_;
    platform::Point CurrentPointForPaste_{5, 5};
    // The clipboard read of a paste that waits for another program; a later paste replaces it.
    std::unique_ptr<platform::PasteboardRead> pasteRead_;
    platform::Rect unionRectOfSelectedGraphics_;
    std::optional<platform::BezierPath> lassoPath_;
    platform::Point anchorPoint_{-1, -1};
    std::vector<CursorRect> cursorRects_;
    bool cursorRectsStale_ = false;
    // The cursor rectangles are given again when next asked for; what the handles reach is kept.
    void cursorRectsChanged();
    // For the first selected graphics, in selection order, the view area their outline and
    // box handles draw in (anywhere: a handle that may draw where it likes), so that a paint
    // passes over the graphics it does not meet without asking for their handles. Added to as
    // the selection grows; given again when a graphic is let go, a selected graphic or a group
    // changes, the transform changes or the cursor rectangles are reset from outside.
    // The squares of the box handles are kept with it, each with its handle (held, so that
    // the same address is the same handle), and the view rectangle of the graphic's drawing
    // frame, for the paints that draw them.
    struct OverlayReach {
        platform::Rect rect;
        bool anywhere = false;
        std::vector<std::pair<std::shared_ptr<ZQBoxGraphicHandle>, platform::Rect>> squares;
        platform::Rect frame;
    };
    std::vector<OverlayReach> overlayReach_;
    platform::AffineTransform overlayReachTransform_;
    OverlayReach overlayReachOfGraphic(ZQGraphic& graphic);
    // One selected graphic's outline and handles, as a paint of the area draws them; with its
    // reach, the box handles' squares kept there for the same handles.
    void drawOverlayOfGraphic(QPainter& painter, ZQGraphic& graphic, HighlightClip& clip,
                              const std::function<bool(const platform::Rect&)>& shows,
                              const OverlayReach* reach = nullptr);
    struct DraggedPicture {
        std::unordered_set<const ZQGraphic*> graphics;
        std::weak_ptr<ZQGraphic> tracking;
        // The tracking graphic's drawing frame origin in view coordinates when it was drawn.
        platform::Point start;
        QImage image;
        // What the picture covers (view coordinates) where it was drawn.
        platform::Rect reach;
        // Moved without telling the page's other observers: each graphic and its area (canvas
        // coordinates) before, told with the area it ends in when the picture ends.
        std::vector<std::pair<std::shared_ptr<ZQGraphic>, platform::Rect>> movedQuietly;
        bool movesQuietly = false;
    };
    std::unique_ptr<DraggedPicture> dragged_;
    // The view area the dragged picture covers where it is now.
    platform::Rect draggedPictureArea() const;
    void drawDraggedPicture(QPainter& painter, const platform::Rect& dirtyRect);
    std::vector<platform::ObserverToken> delegateObservers_;
    int gestureDepth_ = 0;
    // The file-list answer of the drag over the editor now.
    std::optional<unsigned> fileListOperation_;
    ZQEventSource* gestureSource_ = nullptr;
    mutable KeyValueAnnouncer kvo_;
};

} // namespace quillray
