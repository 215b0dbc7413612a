#pragma once
// The language window: one button per supported language, `lb_1` to `lb_18`; the current
// language's button carries the selection picture.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class LanguageWindow : public SetupWindow {
public:
    LanguageWindow();
    // The outlet name of button k (1 to 18).
    static QString buttonName(int k);
};

} // namespace tessivane
