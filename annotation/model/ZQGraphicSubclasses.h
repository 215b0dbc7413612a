#pragma once
// Registers the class ids of the graphic subclasses of the drawing model (path, pen, line,
// group, shape, the fixed-outline shapes, text, link text, image and video; "audio_graphic"
// makes a text graphic) with the class registry. Each
// subclass also registers itself when its code is linked in; calling this makes sure an archive
// can name a class that no other code of the program uses (the fixed-outline shapes). Repeating
// it is harmless.
namespace quillray {

class ZQClassRegistry;

void ZQRegisterGraphicSubclasses(ZQClassRegistry& registry);

} // namespace quillray
