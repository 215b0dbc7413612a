/*
 * Registers the pen stroke under the id pen_graphic and answers the same id as its XML class name.
 */
#include "annotation/model/ZQPenGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

namespace {
const ZQClassRegistration<ZQPenGraphic> registration("pen_graphic");
}

std::string ZQPenGraphic::xmlClassName() const
{
    return "pen_graphic";
}

} // namespace quillray
