/*
 * Builds a canvas with its own undo manager and puts graphics on it for a test. Each added graphic
 * is settled at once, so the test starts with no undo actions left from the setup. While the
 * object lives, a bundle over the project's annotation resources overrides the one in Services.
 */
#pragma once
// A page with an undo manager and the program's own resources, for the editor tests.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include "tests/support/TestSupport.h"

#include <memory>

namespace editortest {

class TestPage {
public:
    explicit TestPage(platform::Size size = {400, 300})
        : bundle_(PROJECT_SOURCE_ROOT "/annotation/resources", temp_.path()), useBundle_(bundle_)
    {
        page = quillray::ZQCanvas::create(size);
        page->setUndoManager(undo);
    }

    template <class T = quillray::ZQGraphic>
    std::shared_ptr<T> add(const platform::Rect& frame)
    {
        auto g = quillray::ZQGraphic::create<T>(frame);
        page->contentGraphic()->addSubgraphic(g);
        settle();
        return g;
    }
    void endEvent() { undo->runLoopWillBlock(); }
    void settle()
    {
        endEvent();
        undo->removeAllActions();
    }

    std::shared_ptr<platform::UndoManager> undo = std::make_shared<platform::UndoManager>();
    std::shared_ptr<quillray::ZQCanvas> page;

private:
    // Declaration order matters: the bundle needs the folder's path and the override needs the
    // bundle, and destruction in reverse lifts the override first.
    testsupport::TempDir temp_;
    platform::Bundle bundle_;
    platform::Services::Override<platform::Bundle> useBundle_;
};

} // namespace editortest
