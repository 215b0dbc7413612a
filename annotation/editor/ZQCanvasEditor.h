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
// duplicate, the selection commands and their keys).
#include "annotation/editor/ZQCanvasView.h"
#include "annotation/editor/ZQEvent.h"
#include "annotation/model/KeyValueAnnouncer.h"

#include "platform/foundation/NotificationCenter.h"

#include <QCursor>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Pasteboard;
class UndoManager;
}

namespace quillray {

class ZQCanvasEditorDelegate;
class ZQCanvasEditorTool;
class ZQEventSource;
class ZQGraphic;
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
        return m_SelectedGraphics;
    }
    ZQGraphic* selectedGraphic() const;
    // Sorted by place among the page's top-level graphics (back to front); others last.
    std::vector<std::shared_ptr<ZQGraphic>> orderedSelectedGraphics() const;
    bool isGraphicSelected(const ZQGraphic* graphic) const;
    template <class T>
    bool selectedGraphicsContainsClass() const
    {
        for (const auto& g : m_SelectedGraphics)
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

    // ---- In-place editing hooks ----------------------------------------------------------
    ZQGraphic* editingGraphic() const { return m_EditingGraphic.get(); }
    void endEditing();
    void endEditingForGraphic(ZQGraphic* graphic);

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

    // ---- Drawing, invalidation, commands -------------------------------------------------
    void drawRect(QPainter& painter, const platform::Rect& dirtyRect) override;
    void drawSelectionHighlightForGraphic(QPainter& painter, ZQGraphic* graphic);
    void drawSelectionHighlightForAllSelectedGraphics(QPainter& painter);
    bool drawFocusRingOnSelectedGraphic() const { return m_DrawFocusRingOnSelectedGraphic; }
    void setDrawFocusRingOnSelectedGraphic(bool draw) { m_DrawFocusRingOnSelectedGraphic = draw; }
    void invalidateGraphicNotification(const platform::Notification& n) override;
    void invalidateGraphic(ZQGraphic* graphic) override;
    void invalidateSelectedGraphicsHighlight();
    void invalidateHighlight(ZQGraphic* graphic);
    void setScale(float scale) override;
    void setFrameSize(platform::Size size) override;
    void resetCursorRects();
    void addCursorRect(const platform::Rect& viewRect, const QCursor& cursor);
    struct CursorRect {
        platform::Rect rect;
        QCursor cursor;
    };
    const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }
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
    // top-left corner on the point and are selected. The step is named "Paste".
    void paste();
    // A copy of each copyable selected graphic 20 right and 20 down in its source's parent;
    // the copies become the selection.
    void duplicate();
    // The delegate's answer, else YES.
    bool shouldCopyGraphic(ZQGraphic* graphic);
    // Foreign content of one type (files, pictures, links, text) read into new graphics at the
    // page point; NO for a type it does not handle.
    bool readDataFromPasteboardWithPboardTypeToPoint(const platform::Pasteboard& pasteboard,
                                                     const std::string& type, platform::Point point);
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

private:
    friend class ZQCanvasEditorGesture;
    std::shared_ptr<ZQGraphic> sharedGraphic(ZQGraphic* graphic) const;
    void pasteGraphics(const QByteArray& bytes, platform::Point point);
    void rotateSelectionBy(float degrees);
    void setHighlight(ZQGraphic* graphic, bool on);
    void builtInClick(const ZQEvent& event, platform::Point viewPoint);
    void markLassoSegment(platform::Point from, platform::Point to);
    ZQEvent eventFromQt(const QMouseEvent* event, ZQEventType type, int clickCount) const;
    std::shared_ptr<ZQCanvasEditorTool> toolForEvent(const ZQEvent& event);

    std::vector<std::shared_ptr<ZQGraphic>> m_SelectedGraphics;
    std::weak_ptr<ZQGraphic> m_TrackingGraphic;
    platform::Point m_TrackingOffset;
    bool m_Tracking = false;
    ZQCanvasEditorDelegate* m_Delegate = nullptr;
    bool m_AcceptsFirstMouse = false;
    bool m_UseDefaultTrackingView = true;
    bool m_DrawFocusRingOnSelectedGraphic = false;
    std::shared_ptr<ZQGraphic> m_EditingGraphic;
    platform::Rect MarqueeRect_;
    platform::Point CurrentPointForPaste_{5, 5};
    platform::Rect unionRectOfSelectedGraphics_;
    std::optional<platform::BezierPath> lassoPath_;
    platform::Point anchorPoint_{-1, -1};
    std::vector<CursorRect> cursorRects_;
    std::vector<platform::ObserverToken> delegateObservers_;
    int gestureDepth_ = 0;
    ZQEventSource* gestureSource_ = nullptr;
    mutable KeyValueAnnouncer kvo_;
};

} // namespace quillray
