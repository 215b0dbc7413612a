#pragma once
// The system sound on Qt Multimedia's default audio output: a short tick played through an
// audio sink. Part of the multimedia module (platform/desktop/MultimediaModule.h).
#include "platform/desktop/SystemSound.h"

#include <memory>

namespace platform {

// The click on the default audio output, or the silent one when there is no output or it
// takes no 16-bit mono sound (said in the log).
std::unique_ptr<SystemSound> makeQtSystemSound();

} // namespace platform
