#include "setup/app/DebugWindows.h"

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

struct StepperRow {
    const char* field;
    const char* stepper;
    const char* title;
};
// By RegisterStepper.
constexpr std::array<StepperRow, kRegisterStepperCount> kStepperRows{{
    {"ExposureTime", "ExposureTimeStepper", "Exposure time"},
    {"adgagc", "adgagcStepper", "AD gain"},
    {"AWB", "AWBStepper", "AWB"},
    {"SNR", "SNRStepper", "SNR"},
    {"gainM", "gainMStepper", "Main gain"},
    {"QS_T", "QS_TStepper", "Fixed threshold"},
    {"QS_D", "QS_DStepper", "Dynamic percentage"},
    {"PixelThreshold", "PixelThresholdStepper", "Pixel threshold"},
}};

// The value fields without a stepper.
constexpr std::pair<const char*, const char*> kPlainFields[] = {
    {"QS_M", "Dynamic minimum"}, {"BR_1", "Background frames"}, {"PM_E", "Photo exposure"},
    {"PM_G", "Photo gain"},      {"smooth", "Smoothing"},       {"Anti_IR", "Anti-IR"},
};

constexpr std::pair<const char*, const char*> kSwitchTitles[] = {
    {"QS_onoff", "Quantizer"},          {"BR_onoff", "Background removal"},
    {"PM_onoff", "Photo mode"},         {"LCD_onoff", "Lens calibration"},
    {"SW_onoff", "Shutter"},            {"ExposureTrigger_onoff", "Exposure trigger"},
    {"RG_1onoff", "Region gain"},       {"CD_onoff", "Ceiling"},
    {"FR_onoff", "Front"},              {"MS_onoff", "Mask"},
};

constexpr std::pair<const char*, const char*> kButtonTitles[] = {
    {"AllConrrol_SW", "Send All"},
    {"Save_SW", "Save"},
    {"Reset_SW", "Reset"},
    {"Preview_SW", "Preview"},
    {"Regular_SW", "Regular"},
    {"PvieDebugwWindow", "Camera"},
    {"ReadGainTable_SW", "Read Gain Table"},
    {"Writeregiongain", "Write Region Gain"},
    {"MeWriteregiongain", "Write Gain Table"},
    {"Coordwindow", "Log Label"},
    {"ItemLaserWindows", "Laser Curtain"},
    {"CurtainMeassage", "Curtain Test"},
    {"Command_Code_input_SW", "Send"},
};

} // namespace

const char* const DebugWindows::kFields[] = {"adgagc", "AWB", "ExposureTime", "BR_1", "QS_T", "QS_D", "QS_M", "PM_E", "PM_G", "smooth", "SNR", "gainM", "PixelThreshold", "Anti_IR"};
const char* const DebugWindows::kSwitches[] = {"BR_onoff", "QS_onoff", "PM_onoff", "LCD_onoff", "SW_onoff", "ExposureTrigger_onoff", "RG_1onoff", "CD_onoff", "FR_onoff", "MS_onoff"};
const char* const DebugWindows::kButtons[] = {"AllConrrol_SW", "Save_SW", "Reset_SW", "Preview_SW", "Regular_SW",
                                              "PvieDebugwWindow", "ReadGainTable_SW", "Writeregiongain",
                                              "MeWriteregiongain", "Coordwindow", "ItemLaserWindows",
                                              "CurtainMeassage", "Command_Code_input_SW"};

const char* DebugWindows::fieldOf(RegisterStepper stepper) { return kStepperRows[std::size_t(stepper)].field; }
const char* DebugWindows::stepperOutlet(RegisterStepper stepper) { return kStepperRows[std::size_t(stepper)].stepper; }

QSpinBox* DebugWindows::stepper(RegisterStepper which) const { return control<QSpinBox>(stepperOutlet(which)); }

DebugWindows::DebugWindows() : SetupWindow("DebugWindows", QSize(980, 700))
{
    setMovableByBackground(true);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(12, 10, 12, 10);
    top->setSpacing(8);

    top->addWidget(add<QLabel>("verDada"));

    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    // The registers: title, field and, for the stepped ones, the stepper.
    auto* registers = new QGroupBox(QStringLiteral("Registers"), this);
    auto* grid = new QGridLayout(registers);
    int row = 0;
    for (const StepperRow& r : kStepperRows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.title), registers), row, 0);
        auto* field = add<QLineEdit>(r.field);
        field->setMinimumWidth(64);
        grid->addWidget(field, row, 1);
        auto* stepper = add<QSpinBox>(r.stepper);
        stepper->setRange(0, kStepperRange);
        stepper->setWrapping(true);
        stepper->setValue(0);
        grid->addWidget(stepper, row, 2);
        ++row;
    }
    for (const auto& [name, title] : kPlainFields) {
        grid->addWidget(new QLabel(QString::fromLatin1(title), registers), row, 0);
        auto* field = add<QLineEdit>(name);
        field->setMinimumWidth(64);
        grid->addWidget(field, row, 1);
        ++row;
    }
    columns->addWidget(registers);

    // The switches and the driverless-mode rows (modes 0, 1 and 3).
    auto* switches = new QGroupBox(QStringLiteral("Switches"), this);
    auto* switchColumn = new QVBoxLayout(switches);
    for (const auto& [name, title] : kSwitchTitles) {
        auto* box = add<QCheckBox>(name);
        box->setText(QString::fromLatin1(title));
        switchColumn->addWidget(box);
    }
    auto* driverless = add<QComboBox>("LCD_DL");
    driverless->addItems({QStringLiteral("Lens mode 0"), QStringLiteral("Lens mode 1"), QStringLiteral("Lens mode 3")});
    switchColumn->addWidget(driverless);
    switchColumn->addStretch();
    columns->addWidget(switches);

    // The read-back grids, the region gains and the text view.
    auto* readBack = new QVBoxLayout;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const char* name : {"MS_1", "CP_1"}) {
        auto* grid = add<QLabel>(name);
        grid->setFont(fixed);
        grid->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        readBack->addWidget(grid);
    }
    auto* regions = new QGroupBox(QStringLiteral("Region gains"), this);
    auto* regionGrid = new QGridLayout(regions);
    for (int k = 0; k < kRegionFieldCount; ++k) {
        auto* field = add<QLineEdit>(QStringLiteral("Region%1").arg(k));
        field->setMaximumWidth(56);
        regionGrid->addWidget(field, k / 8, k % 8);
    }
    readBack->addWidget(regions);
    readBack->addWidget(add<QPlainTextEdit>("sTextView"), 1);
    // The mask picture of the mask tools, which nothing opens.
    add<QLabel>("MaskImage")->hide();
    columns->addLayout(readBack, 1);

    // The raw command and the last reply.
    auto* command = new QHBoxLayout;
    command->addWidget(new QLabel(QStringLiteral("Command"), this));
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
        button->setText(QString::fromLatin1(title));
        if (QLatin1String(name) == QLatin1String("Command_Code_input_SW")) {
            command->insertWidget(2, button);
            continue;
        }
        buttons->addWidget(button, k / 6, k % 6);
        ++k;
    }
    top->addLayout(buttons);
}

} // namespace tessivane
