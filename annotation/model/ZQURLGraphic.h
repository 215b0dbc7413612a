#pragma once
// ZQURLGraphic: the text graphic that shows a link; it cannot be edited in place.
#include "annotation/model/ZQTextGraphic.h"

namespace quillray {

class ZQURLGraphic : public ZQTextGraphic {
public:
    bool isEditable() const override { return false; }
    std::string xmlClassName() const override { return "url_graphic"; }
};

} // namespace quillray
