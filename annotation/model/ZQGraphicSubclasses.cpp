/*
 * Fills a class registry with a factory for each concrete kind of graphic, keyed by the class id
 * used in the XML. A reader can then turn an id back into an object without knowing the classes.
 * The registry is passed in, and no state is kept here.
 */
#include "annotation/model/ZQGraphicSubclasses.h"

#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQEllipseGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQIsoscelesGraphic.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQParallelogramGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQPentagonGraphic.h"
#include "annotation/model/ZQRectGraphic.h"
#include "annotation/model/ZQRhombusGraphic.h"
#include "annotation/model/ZQRightTriangleGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"
#include "annotation/model/ZQTextGraphic.h"
#include "annotation/model/ZQURLGraphic.h"
#include "annotation/model/ZQVideoGraphic.h"

namespace quillray {

namespace {

// One throwaway T is built at registration just to ask for its id, so T needs a default
// constructor that can run this early. The stored factory captures nothing and makes a new object
// at every call.
template <class T>
void add(ZQClassRegistry& registry)
{
    // The class id is the one the class writes.
    registry.registerClass(T().xmlClassName(), [] { return std::make_shared<T>(); });
}

} // namespace

void ZQRegisterGraphicSubclasses(ZQClassRegistry& registry)
{
    // A new graphic class needs a line here to be made from its id through this registry.
    add<ZQGroupGraphic>(registry);
    add<ZQPathGraphic>(registry);
    add<ZQPenGraphic>(registry);
    add<ZQLineGraphic>(registry);
    add<ZQShapeGraphic>(registry);
    add<ZQEllipseGraphic>(registry);
    add<ZQIsoscelesGraphic>(registry);
    add<ZQParallelogramGraphic>(registry);
    add<ZQPentagonGraphic>(registry);
    add<ZQRectGraphic>(registry);
    add<ZQRhombusGraphic>(registry);
    add<ZQRightTriangleGraphic>(registry);
    add<ZQTextGraphic>(registry);
    add<ZQURLGraphic>(registry);
    add<ZQImageGraphic>(registry);
    add<ZQVideoGraphic>(registry);
    // The one exception to "a class id makes its own class": an audio graphic reads back as a
    // text graphic.
    registry.registerClass("audio_graphic", [] { return std::make_shared<ZQTextGraphic>(); });
}

} // namespace quillray
