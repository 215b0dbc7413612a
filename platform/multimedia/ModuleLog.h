#pragma once
// The multimedia module's log lines go to the program's log through the function the
// program hands the module when it loads it; code of the module linked straight into a
// program or test without that writes them to standard error.
#include "platform/desktop/MultimediaModule.h"

#include <string>

namespace platform::multimedia {

void setLogFunction(MultimediaModule::LogFunction log);
void logInfo(const std::string& line);

} // namespace platform::multimedia
