#pragma once
// The camera preview panel (the trouble-shooting viewer): the live image `Mask_Image` with the
// outline `Mask1_Image` over it, the buttons `Stop_Start` and `PreviewExit`, the help text
// `Chelp4_1`, the exposure step `Photo2Exposure` with its `dark32` and `light32` buttons and the
// register field `DigitalGain`; the full-screen form adds the background `t2A_image`, the slider
// `Chelp_A_8_1` and the button `Chelp8_1`. The controller lays it out (PPviewWindow) and
// connects the buttons.
#include "setup/app/SetupWindow.h"

namespace tessivane {

class CameraImageView;

class PreviewPanel : public SetupWindow {
public:
    PreviewPanel();

    CameraImageView* maskImage() const { return maskImage_; }
    CameraImageView* outlineImage() const { return outlineImage_; }

private:
    CameraImageView* maskImage_ = nullptr;
    CameraImageView* outlineImage_ = nullptr;
};

} // namespace tessivane
