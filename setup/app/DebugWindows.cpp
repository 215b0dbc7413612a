/*
 * Builds the debug window from tables that pair control names with titles; the constructor walks
 * them to create, title and place the controls. The stepper table also serves `fieldOf`,
 * `stepperOutlet` and `stepper`, so the lookups use the very names the controls were created with.
 * No signal is connected here. A table's order decides the place on screen, while the static name
 * lists at the end of the tables keep an order of their own.
 */
#include "setup/app/DebugWindows.h"

#include "setup/app/SetupTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessivane {

namespace {

// One stepped register: the name of its text field, the name of its spin box and the title shown
// beside them. The enum value is the index into the table, so moving a row without the enum would
// tie a stepper to another register's field.
struct StepperRow {
    const char* field;
    const char* stepper;
    std::string_view title;
};
// By RegisterStepper.
constexpr std::array<StepperRow, kRegisterStepperCount> kStepperRows{{
    {"ExposureTime", "ExposureTimeStepper", texts::ExposureTime},
    {"adgagc", "adgagcStepper", texts::ADGain},
    {"AWB", "AWBStepper", texts::AWB},
    {"SNR", "SNRStepper", texts::SNR},
    {"gainM", "gainMStepper", texts::MainGain},
    {"QS_T", "QS_TStepper", texts::FixedThreshold},
    {"QS_D", "QS_DStepper", texts::DynamicPercentage},
    {"PixelThreshold", "PixelThresholdStepper", texts::PixelThreshold},
}};

// The value fields without a stepper.
constexpr std::pair<const char*, std::string_view> kPlainFields[] = {
    {"QS_M", texts::DynamicMinimum}, {"BR_1", texts::BackgroundFrames}, {"PM_E", texts::PhotoExposure},
    {"PM_G", texts::PhotoGain},      {"smooth", texts::Smoothing},      {"Anti_IR", texts::AntiIR},
};

// Listed in screen order, which differs from `kSwitches`, so an index into one does not fit the
// other.
constexpr std::pair<const char*, std::string_view> kSwitchTitles[] = {
    {"QS_onoff", texts::Quantizer},   {"BR_onoff", texts::BackgroundRemoval},
    {"PM_onoff", texts::PhotoMode},   {"LCD_onoff", texts::LensCalibration},
    {"SW_onoff", texts::Shutter},     {"ExposureTrigger_onoff", texts::ExposureTrigger},
    {"RG_1onoff", texts::RegionGain}, {"CD_onoff", texts::Ceiling},
    {"FR_onoff", texts::Front},       {"MS_onoff", texts::Mask},
};

// The order fills the tool grid six to a row, except for `Command_Code_input_SW`, which the
// constructor places in the command line.
constexpr std::pair<const char*, std::string_view> kButtonTitles[] = {
    {"AllConrrol_SW", texts::SendAll},
    {"Save_SW", texts::Save},
    {"Reset_SW", texts::Reset},
    {"Preview_SW", texts::Preview},
    {"Regular_SW", texts::Regular},
    {"PvieDebugwWindow", texts::Camera},
    {"ReadGainTable_SW", texts::ReadGainTable},
    {"Writeregiongain", texts::WriteRegionGain},
    {"MeWriteregiongain", texts::WriteGainTable},
    {"Coordwindow", texts::LogLabel},
    {"ItemLaserWindows", texts::LaserCurtain},
    {"CurtainMeassage", texts::CurtainTest},
    {"Command_Code_input_SW", texts::Send},
};

} // namespace

// The same fourteen names as in the stepper and plain-field tables, in another order; a field
// added to a table needs an entry here too.
const char* const DebugWindows::kFields[] = {"adgagc", "AWB", "ExposureTime", "BR_1", "QS_T", "QS_D", "QS_M", "PM_E", "PM_G", "smooth", "SNR", "gainM", "PixelThreshold", "Anti_IR"};
const char* const DebugWindows::kSwitches[] = {"BR_onoff", "QS_onoff", "PM_onoff", "LCD_onoff", "SW_onoff", "ExposureTrigger_onoff", "RG_1onoff", "CD_onoff", "FR_onoff", "MS_onoff"};
const char* const DebugWindows::kButtons[] = {"AllConrrol_SW", "Save_SW", "Reset_SW", "Preview_SW", "Regular_SW",
                                              "PvieDebugwWindow", "ReadGainTable_SW", "Writeregiongain",
                                              "MeWriteregiongain", "Coordwindow", "ItemLaserWindows",
                                              "CurtainMeassage", "Command_Code_input_SW"};

// The index is not checked, so the value must be a real stepper and not the count.
const char* DebugWindows::fieldOf(RegisterStepper stepper) { return kStepperRows[std::size_t(stepper)].field; }
const char* DebugWindows::stepperOutlet(RegisterStepper stepper) { return kStepperRows[std::size_t(stepper)].stepper; }

// Finds the spin box by the name the constructor gave it.
QSpinBox* DebugWindows::stepper(RegisterStepper which) const { return control<QSpinBox>(stepperOutlet(which)); }

DebugWindows::DebugWindows() : SetupWindow("DebugWindows", QSize(980, 700))
{
    // Returns the label so that it can be created, titled and added to a layout in one expression.
    const auto titled = [this](QLabel* label, std::string_view english) {
        setTitle(label, english);
        return label;
    };
    setMovableByBackground(true);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(12, 10, 12, 10);
    top->setSpacing(8);

    top->addWidget(add<QLabel>("verDada"));

    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    // The registers: title, field and, for the stepped ones, the stepper.
    auto* registers = new QGroupBox(this);
    setTitle(registers, texts::Registers);
    auto* grid = new QGridLayout(registers);
    // Shared by both loops below, so the plain fields continue under the stepped ones: the
    // steppers take rows 0 to 7 and the first plain field row 8.
    int row = 0;
    for (const StepperRow& r : kStepperRows) {
        grid->addWidget(titled(new QLabel(registers), r.title), row, 0);
        auto* field = add<QLineEdit>(r.field);
        field->setMinimumWidth(64);
        grid->addWidget(field, row, 1);
        auto* stepper = add<QSpinBox>(r.stepper);
        stepper->setRange(0, kStepperRange);
        // Without wrapping, the down arrow would do nothing at the starting value 0. With it, a
        // step down from 0 lands on `kStepperRange`, and a step up from there returns to 0.
        stepper->setWrapping(true);
        stepper->setValue(0);
        // A stepper steps by its arrows (and the arrow keys): its count is no register value,
        // so its text takes no typing, and Enter (which would hand the same count on again)
        // steps nothing.
        if (auto* text = stepper->findChild<QLineEdit*>())
            text->setReadOnly(true);
        stepper->setKeyboardTracking(false);
        grid->addWidget(stepper, row, 2);
        ++row;
    }
    for (const auto& [name, title] : kPlainFields) {
        grid->addWidget(titled(new QLabel(registers), title), row, 0);
        auto* field = add<QLineEdit>(name);
        field->setMinimumWidth(64);
        grid->addWidget(field, row, 1);
        ++row;
    }
    columns->addWidget(registers);

    // The switches and the driverless-mode rows (modes 0, 1 and 3).
    auto* switches = new QGroupBox(this);
    setTitle(switches, texts::Switches);
    auto* switchColumn = new QVBoxLayout(switches);
    for (const auto& [name, title] : kSwitchTitles) {
        auto* box = add<QCheckBox>(name);
        setTitle(box, title);
        switchColumn->addWidget(box);
    }
    auto* driverless = add<QComboBox>("LCD_DL");
    // The row index is not the mode number: index 2 stands for mode 3.
    setItemTitles(driverless, {texts::LensMode0, texts::LensMode1, texts::LensMode3});
    switchColumn->addWidget(driverless);
    switchColumn->addStretch();
    columns->addWidget(switches);

    // The read-back grids, the region gains and the text view.
    auto* readBack = new QVBoxLayout;
    // The grid texts line up their columns with runs of spaces, which holds only when every
    // character has the same width.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const char* name : {"MS_1", "CP_1"}) {
        auto* grid = add<QLabel>(name);
        grid->setFont(fixed);
        // Lets the values be selected for copying, which a label does not allow by default.
        grid->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        readBack->addWidget(grid);
    }
    auto* regions = new QGroupBox(this);
    setTitle(regions, texts::RegionGains);
    auto* regionGrid = new QGridLayout(regions);
    for (int k = 0; k < kRegionFieldCount; ++k) {
        auto* field = add<QLineEdit>(QStringLiteral("Region%1").arg(k));
        field->setMaximumWidth(56);
        // Eight fields to a row: field 13 goes to row 1, column 5.
        regionGrid->addWidget(field, k / 8, k % 8);
    }
    readBack->addWidget(regions);
    // The stretch of 1 gives the text view the spare height, so the grids and region gains above
    // keep their natural size.
    readBack->addWidget(add<QPlainTextEdit>("sTextView"), 1);
    // The mask picture of the mask tools, which nothing opens.
    add<QLabel>("MaskImage")->hide();
    // Only this column has a stretch factor, so it takes the extra width when the window grows.
    columns->addLayout(readBack, 1);

    // The raw command and the last reply.
    auto* command = new QHBoxLayout;
    command->addWidget(titled(new QLabel(this), texts::Command));
    command->addWidget(add<QLineEdit>("Command_Code1"), 1);
    auto* echo = add<QLabel>("Command_Code2");
    echo->setFont(fixed);
    echo->setMinimumWidth(360);
    command->addWidget(echo, 1);
    top->addLayout(command);

    // The tools.
    auto* buttons = new QGridLayout;
    int k = 0;
    for (const auto& [name, title] : kButtonTitles) {
        auto* button = add<QPushButton>(name);
        setTitle(button, title);
        // Compares the text; a plain == on two `const char*` would compare addresses.
        if (QLatin1String(name) == QLatin1String("Command_Code_input_SW")) {
            // Position 2 lies between the input field and the reply label, already added as items
            // 1 and 2; the reply moves one place on.
            command->insertWidget(2, button);
            // Leaves `k` as it is, so the button taken out leaves no gap in the grid.
            continue;
        }
        // The twelve remaining buttons fill two rows of six; k = 7 gives row 1, column 1.
        buttons->addWidget(button, k / 6, k % 6);
        ++k;
    }
    top->addLayout(buttons);
}

} // namespace tessivane
