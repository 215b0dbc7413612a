#pragma once
// ZQAudioGraphic: the older form of audio note, an image graphic showing the icon of its sound
// file. Archives still name it, but reading one gives a text graphic (the class registry makes
// a ZQTextGraphic for "audio_graphic"); nothing in the program makes one.
#include "annotation/model/ZQImageGraphic.h"

namespace quillray {

class ZQAudioGraphic : public ZQImageGraphic {
public:
    // The side of the file type's icon.
    static constexpr int iconSide = 32;

    // The icon of the file's type becomes the picture and the frame takes its size; then the
    // base setter ("Changes Audio").
    void setAudioFile(const QUrl& file) override;
    std::string xmlClassName() const override { return "audio_graphic"; }

    // The icon theme's icon of the file's type, else the program's "Object-Audio-Play.png",
    // at iconSide x iconSide.
    static QImage iconForFile(const QUrl& file);
};

} // namespace quillray
