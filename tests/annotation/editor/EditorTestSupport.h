#pragma once
// Fixtures of the editor tests: an editor showing a test page at scale 1 (view and canvas
// coordinates coincide when the editor has the page's size), and a recording delegate whose
// answers a test chooses.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQScriptedEventSource.h"
#include "tests/annotation/editor/PageFixture.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace editortest {

// A delegate that answers what the test switched on.
class TestDelegate : public quillray::ZQCanvasEditorDelegate {
public:
    using Op = quillray::ZQCanvasEditorDelegate::Operation;

    std::set<Op> answered;
    std::function<bool(quillray::ZQGraphic*)> shouldSelect = [](quillray::ZQGraphic*) { return true; };
    std::function<bool(quillray::ZQGraphic*)> shouldDelete = [](quillray::ZQGraphic*) { return true; };
    std::function<bool(quillray::ZQGraphic*)> shouldMove = [](quillray::ZQGraphic*) { return true; };
    std::shared_ptr<quillray::ZQCanvasEditorTool> tool;
    std::function<std::vector<std::shared_ptr<quillray::ZQGraphicHandle>>(quillray::ZQGraphic*)> handles;
    std::vector<quillray::ZQGraphic*> doubleClicked;
    int willChange = 0;
    int didChange = 0;

    bool answers(Op op) const override { return answered.count(op) != 0; }
    bool canvasEditorShouldSelectGraphic(quillray::ZQCanvasEditor&, quillray::ZQGraphic* g) override
    {
        return shouldSelect(g);
    }
    bool canvasEditorShouldDeleteGraphic(quillray::ZQCanvasEditor&, quillray::ZQGraphic* g) override
    {
        return shouldDelete(g);
    }
    bool canvasEditorShouldMoveGraphic(quillray::ZQCanvasEditor&, quillray::ZQGraphic* g) override
    {
        return shouldMove(g);
    }
    void canvasEditorGraphicDoubleClicked(quillray::ZQCanvasEditor&, quillray::ZQGraphic* g) override
    {
        doubleClicked.push_back(g);
    }
    std::shared_ptr<quillray::ZQCanvasEditorTool>
    canvasEditorGraphicToolForEvent(quillray::ZQCanvasEditor&, const quillray::ZQEvent&) override
    {
        return tool;
    }
    std::vector<std::shared_ptr<quillray::ZQGraphicHandle>>
    graphicHandlesInCanvasEditorForGraphic(quillray::ZQCanvasEditor&, quillray::ZQGraphic* g) override
    {
        return handles ? handles(g) : std::vector<std::shared_ptr<quillray::ZQGraphicHandle>>{};
    }
    void canvasEditorSelectionWillChange(const platform::Notification&) override { ++willChange; }
    void canvasEditorSelectionDidChange(const platform::Notification&) override { ++didChange; }
};

// An editor of the page's size showing it (so view and canvas points coincide).
inline std::unique_ptr<quillray::ZQCanvasEditor> makeEditor(TestPage& p)
{
    auto editor = std::make_unique<quillray::ZQCanvasEditor>();
    const platform::Size s = p.page->size();
    editor->resize(int(s.width), int(s.height));
    editor->setCanvas(p.page);
    return editor;
}

inline quillray::ZQEvent press(double x, double y, std::uint32_t modifiers = 0, int clicks = 1)
{
    return quillray::ZQEvent::make(quillray::ZQEventType::LeftMouseDown, QPointF(x, y), modifiers,
                                   clicks);
}

} // namespace editortest
