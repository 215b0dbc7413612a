/*
 * Registers ZQURLGraphic by defining one namespace-scope object.
 */
#include "annotation/model/ZQURLGraphic.h"

#include "annotation/model/ZQClassRegistry.h"

namespace quillray {

namespace {

// The string matches xmlClassName().
const ZQClassRegistration<ZQURLGraphic> registration("url_graphic");

} // namespace

} // namespace quillray
