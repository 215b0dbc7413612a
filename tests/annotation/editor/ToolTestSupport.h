#pragma once
// Fixtures of the tool and handle tests: an application delegate that records the region gate
// and hands out eraser widths, and a gesture run through the editor with a scripted source.
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQEventSource.h"

#include "tests/annotation/editor/EditorTestSupport.h"

#include <deque>
#include <vector>

namespace tooltest {

class RecordingApplication : public quillray::ZQApplicationDelegate {
public:
    RecordingApplication() : previous_(quillray::ZQApplicationDelegate::shared())
    {
        quillray::ZQApplicationDelegate::setShared(this);
    }
    ~RecordingApplication() override { quillray::ZQApplicationDelegate::setShared(previous_); }

    void setShouldGenerateFunctionEvent(bool open) override { gates.push_back(open); }
    float currentEraserWidth() const override
    {
        ++widthRequests;
        if (widths.empty())
            return lastWidth;
        lastWidth = widths.front();
        widths.pop_front();
        return lastWidth;
    }

    std::vector<bool> gates;
    mutable std::deque<float> widths;
    mutable float lastWidth = 10;
    mutable int widthRequests = 0;

private:
    quillray::ZQApplicationDelegate* previous_;
};

// Runs one press through the editor's routing (gesture bracket, handles, then the tool).
template <class Tool>
void runGesture(quillray::ZQCanvasEditor& editor, const std::shared_ptr<Tool>& tool,
                const std::shared_ptr<quillray::ZQScriptedEventSource>& source, const quillray::ZQEvent& down)
{
    tool->setEventSource(source);
    editor.mouseDownEventSourceTool(down, source.get(), tool);
}

} // namespace tooltest
