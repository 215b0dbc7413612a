#include "setup/app/DebugWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tessivane {

const char* const DebugWindows::kFields[] = {"adgagc", "AWB", "ExposureTime", "BR_1", "QS_T", "QS_D", "QS_M", "PM_E", "PM_G", "smooth", "SNR", "gainM", "PixelThreshold", "Anti_IR"};
const char* const DebugWindows::kSwitches[] = {"BR_onoff", "QS_onoff", "PM_onoff", "LCD_onoff", "SW_onoff", "ExposureTrigger_onoff", "RG_1onoff", "CD_onoff", "FR_onoff"};

DebugWindows::DebugWindows() : SetupWindow("DebugWindows", QSize(640, 520))
{
    add<QLabel>("Command_Code2");
    for (const char* field : kFields)
        add<QLineEdit>(field);
    for (const char* name : kSwitches)
        add<QCheckBox>(name);
    auto* driverless = add<QComboBox>("LCD_DL");
    driverless->addItems({"0", "1", "2"});
}

} // namespace tessivane
