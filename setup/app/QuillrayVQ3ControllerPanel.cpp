// The controller's settings panel: its layout for the edition (PanelLayout), the About logo and
// product label, opening, showing and hiding it, the language buttons' layout, the display
// buttons, the busy indicator and the wiring of the windows' controls (PanelWiring).
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/BusyIndicator.h"
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PanelLayout.h"
#include "setup/app/PanelWiring.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/app/minUI.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/MainThread.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStandardItemModel>

namespace tessivane {

namespace {

// Lays out, titles, opens and wires the settings panel, and fills the language window. tCLingOpen
// is the way in: it connects the controls once, shows the panel through SW_control and sets
// panelOpenedOnce. Until then Languagetouch titles and places the language buttons; afterwards it
// brings their window up instead. The frames are worked out for the edition by the panel functions
// and applied by placeAll. Showing the panel depends on two shared flags, panelMode and
// panelUnlocked, the second set by stopZrin. The methods that need a window return at once while
// it does not exist.
QString qs(const std::string& text) { return QString::fromStdString(text); }

void placeAll(SetupWindow& window, const panel::Frames& frames)
{
    // The frames are keyed by control name, so the layout functions need to know nothing of the
    // widgets.
    for (const auto& [name, frame] : frames)
        window.place(qs(name), frame);
}

} // namespace

// ---- Layout --------------------------------------------------------------------------------

void QuillrayVQ3Controller::UIFrame()
{
    if (!LightPanel_)
        return;
    const auto lists = ui::editionLists();
    // The frames are worked out from the panel's size at this moment; after a change of size they
    // have to be applied again.
    const platform::Size size{float(LightPanel_->width()), float(LightPanel_->height())};
    placeAll(*LightPanel_, panel::uiFrames(*lists, ui::editionIndex.load(), size));
    LightPanel_->placeFixedControls();
}

void QuillrayVQ3Controller::PopEnabled(bool enabled)
{
    if (!LightPanel_)
        return;
    const auto lists = ui::editionLists();
    // The frames are set on every call, whether the group is being enabled or disabled, because
    // they depend on the offer of automatic calibration, which may have changed since the last
    // one.
    placeAll(*LightPanel_, panel::calibrationGroupFrames(*lists, ui::editionIndex.load(),
                                                         ui::autoCalibrationOffered.load() != 0));
    // The choice and its start button are switched together. Start2Calibration is not among them
    // and keeps its state.
    for (const char* name : {"CalibrationPnambur", "StartCalibration"})
        if (auto* control = LightPanel_->control<QWidget>(name))
            control->setEnabled(enabled);
}

void QuillrayVQ3Controller::About_name_type()
{
    if (!LightPanel_)
        return;
    const auto lists = ui::editionLists();
    // The frames depend on the skin as well as the edition, so a change of either calls for this
    // layout again.
    placeAll(*LightPanel_, panel::aboutFrames(*lists, skinLetter(ui::editionIndex.load()),
                                              float(LightPanel_->height())));
}

void QuillrayVQ3Controller::titlePanelButtons()
{
    if (!LightPanel_)
        return;
    LightPanel& panel = *LightPanel_;
    const auto text = [this](std::string_view key) { return qs(localizedText(key)); };
    // A plain button of the skin with its title over it, in 14 points or smaller where a
    // language's title would not fit the button otherwise.
    const auto titled = [&](const char* name, std::string_view title) {
        if (auto* button = panel.control<QAbstractButton>(name)) {
            // Passing the button as target also sets its imageName property, which the branch
            // without automatic calibration has to clear again.
            icon_name_type("btn-ok-n", "png", button);
            const QString t = text(title);
            // The fit starts from the 14 point font and the button's present width, so the button
            // must already have its final width: retitlePanel calls UIFrame before this method.
            const double size =
                InfoWindow::fittedFont(setFontColor(Qt::AlignCenter, 14, Qt::white, t).font(), t, button->width())
                    .pointSizeF();
            applyTitle(*button, setFontColor(Qt::AlignCenter, size, Qt::white, t));
        }
    };
    const auto tip = [&](const char* name, const QString& toolTip) {
        if (auto* control = panel.control<QWidget>(name))
            control->setToolTip(toolTip);
    };
    // Joins the two translated texts with a colon, so a group "A" and a choice "B" give the tip
    // "A: B".
    const auto two = [&](std::string_view group, std::string_view choice) {
        return text(group) + QStringLiteral(": ") + text(choice);
    };

    // With automatic calibration offered: "Start" for the chosen way (not on hardware variant
    // 2) and "Manual" beside it. Without it the second start button is the whole calibration
    // picture, which says what it starts.
    // The titles follow the device's read-out, which may come after a first titling: the
    // button comes back when the read-out offers the automatic calibration.
    const bool automatic = ui::autoCalibrationOffered.load() != 0;
    // Set both ways on each call: the button shows only when automatic calibration is offered and
    // the variant is not 2, and a button hidden earlier comes back when that becomes true.
    if (auto* start = panel.control<QWidget>("StartCalibration"))
        start->setHidden(ui::hardwareVariant.load() == 2 || !automatic);
    if (automatic) {
        titled("Start2Calibration", texts::Manual);
    } else if (auto* start2 = panel.control<QAbstractButton>("Start2Calibration")) {
        // An earlier titling with the automatic way may have left a picture, its name and a title
        // on this button; all three are emptied so that they do not cover the calibration picture.
        start2->setIcon(QIcon());
        start2->setProperty("imageName", QString());
        start2->setText(QString());
    }
    // The heading names the group's ways.
    tip("Chelp3", automatic ? two(texts::Calibration, texts::Auto) + QStringLiteral(" / ") + text(texts::Manual)
                            : text(texts::Calibration));
    tip("StartCalibration", two(texts::Calibration, texts::Start));
    tip("Start2Calibration", two(texts::Calibration, texts::Manual));
    // This button is titled the same way in both cases, since the touch area's setting does not
    // depend on the calibration offer.
    titled("AutoTouchArea", texts::Auto);
    tip("AutoTouchArea", two(texts::TouchAreaSetting, texts::Auto));
    tip("Chelp2", two(texts::TouchAreaSetting, texts::Manual));
    tip("UVCCalibration", text(texts::CameraAssistedCalibration));
    tip("RestoreDefaults", text(texts::RestoreDefaults));
    tip("InstallerNotice", text(texts::InstallationMode));
    tip("TroubleshootingViewer1", text(texts::TroubleshootingViewer));
    tip("TroubleshootingViewer2", text(texts::TroubleshootingViewer));
}

// ---- Opening and showing -------------------------------------------------------------------

void QuillrayVQ3Controller::tCLingOpen(int)
{
    if (!LightPanel_)
        return;
    // Called at every opening; wirePanels itself makes sure that the connections are made only
    // once.
    wirePanels();
    if (ui::panelMode.load() != 0) {
        orderOut(LanguageWindow_.get());
        orderOut(AboutWindows_.get());
    }
    const int level = ui::editionLists()->backgroundLevel(skinLetter(ui::editionIndex.load()));
    // With hue and saturation at zero the level gives a pure grey: 5 becomes a brightness of 0.5,
    // 0 is black, and 10 or more is held at white by the clamp.
    LightPanel_->setBackgroundColour(QColor::fromHsvF(0, 0, std::clamp(float(level) / 10.0f, 0.0f, 1.0f)));
    SW_control(true);
    LightPanel_->setMovableByBackground(true);
    // The touch-area window's step texts lie over its picture.
    if (TouchAreaWindows_)
        for (const char* name : {"stpText", "stpText_1", "stpText_2"})
            if (auto* text = TouchAreaWindows_->control<QWidget>(name)) {
                // The label must not paint a background of its own, or it would cover the part of
                // the picture it lies on.
                text->setAutoFillBackground(false);
                text->setAttribute(Qt::WA_TranslucentBackground, true);
            }
    // Set last: from here on retitlePanel skips its preparations and Languagetouch shows its
    // window instead of laying it out.
    ui::panelOpenedOnce = 1;
}

void QuillrayVQ3Controller::SW_control(bool show)
{
    if (!LightPanel_)
        return;
    // Showing needs both flags, while hiding needs only panel mode. A request to show that comes
    // before stopZrin is dropped, not remembered, so the caller has to ask again.
    if (show) {
        if (ui::panelUnlocked.load() == 1 && ui::panelMode.load() != 0)
            platform::WindowStack::shared().orderFront(*LightPanel_);
    } else if (ui::panelMode.load() != 0) {
        orderOut(LightPanel_.get());
    }
}

void QuillrayVQ3Controller::LCopen(bool hidden)
{
    if (!LanguageWindow_)
        return;
    // The button names count from 1, so the loop includes the last number. The argument is passed
    // on as the hidden state: true hides the buttons.
    for (int k = 1; k <= int(panel::kLanguageButtons); ++k)
        if (auto* button = LanguageWindow_->control<QWidget>(LanguageWindow::buttonName(k)))
            button->setHidden(hidden);
}

void QuillrayVQ3Controller::ScreenHidden(bool hidden)
{
    if (!LightPanel_)
        return;
    // The two buttons make sense only as a pair and are hidden or shown together.
    for (const char* name : {"mainScreen_s", "extendedScreen_s"})
        if (auto* button = LightPanel_->control<QWidget>(name))
            button->setHidden(hidden);
}

void QuillrayVQ3Controller::Languagetouch(const QObject* sender)
{
    if (!LanguageWindow_)
        return;
    // Paired with the call at the end, which lets the indicator go. A return added between the two
    // would leave it running.
    startProgressBar(0);
    LanguagePopup(getStandDefautlts("Language Setting"));
    // Done on each call until the panel has been opened, so the titles follow the language while
    // the menu is being rebuilt; later calls leave titles and places as they are.
    if (ui::panelOpenedOnce.load() == 0) {
        const int edition = ui::editionIndex.load();
        const auto lists = ui::editionLists();
        const auto& supported = EditionConfig::entry(lists->systemSetting().get("Supported Language"), edition);
        // A setting that is not an array counts as no languages: every button then gets an empty
        // title.
        const std::size_t count = supported.isArray() ? supported.size() : 0;
        const auto frames = panel::languageButtonFrames(
            EditionConfig::entry(lists->systemSetting().get("Klanguage"), edition), count);
        const auto dict = languageDict_.value_or(std::map<std::string, std::string>{});
        // The loop runs over all the buttons and not just the supported languages, so a button
        // beyond the count loses any old title. It also takes a frame for each one, so the frames
        // must cover all the buttons.
        for (std::size_t j = 0; j < panel::kLanguageButtons; ++j) {
            auto* button = LanguageWindow_->control<QAbstractButton>(LanguageWindow::buttonName(int(j) + 1));
            if (!button)
                continue;
            QString title;
            if (j < count) {
                // The table names of the language: every key that maps to it, joined.
                std::string names;
                // The map is sorted by key, so the join is too: keys "A" and "B" of one language
                // give "AB", and that joined name is what localizedText looks up.
                for (const auto& [key, value] : dict)
                    if (value == supported.at(j).string())
                        names += key;
                title = qs(names.empty() ? std::string() : localizedText(names));
            }
            button->setText(title);
            LanguageWindow_->place(button->objectName(), frames[j]);
        }
    }
    // Only a click on a wired control passes a sender. The call from retitlePanel has none, so
    // preparing the buttons does not hide the panel.
    if (sender)
        SW_control(false);
    // Before the first opening the method only prepares the window; it is not brought to the
    // front.
    if (ui::panelOpenedOnce.load() == 1)
        platform::WindowStack::shared().orderFront(*LanguageWindow_);
    // Shows the buttons again, since retitlePanel leaves them hidden after each build in panel
    // mode.
    LCopen(false);
    startProgressBar(1);
}

void QuillrayVQ3Controller::aboutouch()
{
    startProgressBar(0);
    about();
    SW_control(false);
    // The end of the indicator is handed to afterDeviceWork and not called here, so that it stays
    // up while the device is still busy.
    afterDeviceWork([this] { startProgressBar(1); });
}

// Only lifts the lock: the panel appears at the next SW_control(true), not here.
void QuillrayVQ3Controller::stopZrin() { ui::panelUnlocked = 1; }

AttributedTitle QuillrayVQ3Controller::setPopUpButtonCellFontColor(Qt::Alignment alignment, double size,
                                                                     QComboBox* popup)
{
    // What is returned describes the last item. A missing or empty box gives the default title, so
    // the caller cannot take its text for granted.
    AttributedTitle last;
    if (!popup)
        return last;
    for (int i = 0; i < popup->count(); ++i) {
        // A size of zero or less stands for 14 points.
        last = AttributedTitle{popup->itemText(i), popup->palette().color(QPalette::Text), alignment,
                               size > 0 ? size : 14};
        // Font and alignment are stored in each item, so an item added later does not have them
        // until this runs again. The colour goes only into the returned title.
        popup->setItemData(i, last.font(), Qt::FontRole);
        popup->setItemData(i, QVariant::fromValue(int(alignment)), Qt::TextAlignmentRole);
    }
    return last;
}

// ---- The busy indicator --------------------------------------------------------------------

void QuillrayVQ3Controller::startProgressBar(int state)
{
    // The indicator is a widget matter, so a call from another thread is passed on with its state
    // and returns at once.
    if (!platform::isMainThread()) {
        onMain([this, state] { startProgressBar(state); });
        return;
    }
    // Made at the first call and kept. The panel's bar is attached only at that moment, so the
    // panel should exist before the first call.
    if (!busy_) {
        busy_ = std::make_unique<BusyIndicator>();
        if (LightPanel_)
            busy_->attach(LightPanel_->control<QProgressBar>("progress"));
    }
    // Zero starts the indicator and any other value ends it.
    if (state == 0) {
        busy_->start();
        incrementProgressBar();
        return;
    }
    // The indicator stays up for the pause before it goes, on a timer: the interface goes on.
    busy_->stopAfter(std::chrono::duration_cast<std::chrono::milliseconds>(sleepTwoTimeDuration(22.475)));
}

void QuillrayVQ3Controller::incrementProgressBar()
{
    // Does nothing until startProgressBar has made the indicator.
    if (busy_)
        busy_->increment();
}

// ---- Wiring --------------------------------------------------------------------------------

void QuillrayVQ3Controller::wirePanels()
{
    // A second pass would connect each control again and run its action twice per click. The flag
    // is set only once the panel exists, so an early call does not use up the one pass.
    if (panelsWired_ || !LightPanel_)
        return;
    panelsWired_ = true;
    // The connections hold the controller weakly, because the controller owns the windows whose
    // controls hold these handlers.
    std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
    const auto windowNamed = [this](std::string_view name) -> SetupWindow* {
        // Windows are matched by their object name, and those not yet made are passed over. As
        // there is just one pass, a window must exist at the first opening for its controls to be
        // connected.
        for (SetupWindow* w : std::initializer_list<SetupWindow*>{LightPanel_.get(), LanguageWindow_.get(),
                                                                 minUI_.get(), AboutWindows_.get(),
                                                                 PreviewPanel_.get(), TouchAreaWindows_.get()})
            if (w && w->objectName().toStdString() == name)
                return w;
        return nullptr;
    };
    for (const PanelWire& wire : panelWiring()) {
        SetupWindow* window = windowNamed(wire.window);
        QWidget* control = window ? window->control<QWidget>(QString::fromUtf8(wire.control.data(),
                                                                              qsizetype(wire.control.size())))
                                  : nullptr;
        // A wire whose window or control is absent is skipped without a message, which lets one
        // table serve all the windows; a misspelt name in the table goes unnoticed in the same
        // way.
        if (!control)
            continue;
        // The wire is copied into the handler. The bare control pointer can be kept because the
        // control is also the context of the connection, which ends with it.
        const auto run = [self, wire, control] {
            auto c = self.lock();
            if (!c)
                return;
            using A = PanelAction;
            // There is no default case, so an action added to the wiring table does nothing until
            // it has a line here.
            switch (wire.action) {
            case A::CalibrationSelect: c->CalibrationSelect(); break;
            case A::TroubleshootingViewer: c->TroubleshootingViewer(); break;
            case A::win_close_r_exit: c->win_close_r_exit(); break;
            case A::mainScreen_SW: c->mainScreen_SW(); break;
            case A::extendedScreen_SW: c->extendedScreen_SW(); break;
            case A::HDM1_SW: c->HDM1_SW(); break;
            case A::HDM2_SW: c->HDM2_SW(); break;
            case A::VGA1_SW: c->VGA1_SW(); break;
            case A::VGA2_SW: c->VGA2_SW(); break;
            case A::Source_HDMI3: c->Source_HDMI3(); break;
            case A::aboutouch: c->aboutouch(); break;
            // Passing the control as sender makes Languagetouch hide the panel, which a call
            // without one does not do.
            case A::Languagetouch: c->Languagetouch(control); break;
            case A::Win_minimize: c->Win_minimize(); break;
            case A::ManualTouchAreaAdjust: c->ManualTouchAreaAdjust(); break;
            case A::OperationMode: c->OperationMode(); break;
            case A::Chelp_A_8_adj: c->Chelp_A_8_adj(); break;
            case A::Chelp_A_8_1_adj: c->Chelp_A_8_1_adj(); break;
            case A::openMaxUI_SW: c->openMaxUI_SW(); break;
            case A::systemsetting: c->systemsetting(); break;
            case A::lb_n: c->lb_n(wire.argument); break;
            case A::aboutexit: c->aboutexit(); break;
            case A::Photo2ExposureAdj: c->Photo2ExposureAdj(control); break;
            case A::Photo2ExposureAdj_dark32: c->Photo2ExposureAdj_dark32(control); break;
            case A::Photo2ExposureAdj_light32: c->Photo2ExposureAdj_light32(control); break;
            case A::ManualCalibration: c->ManualCalibration(); break;
            case A::ManuUVC_Onecalibration: c->ManuUVC_Onecalibration(); break;
            case A::toggleAutoTouchArea: c->toggleAutoTouchArea(wire.argument); break;
            case A::USBReset: c->USBReset(); break;
            }
        };
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QObject::connect(button, &QAbstractButton::clicked, button, run);
        else if (auto* slider = qobject_cast<QSlider*>(control)) {
            // Every move sets the value: a click on the track, the arrow and page keys, the
            // wheel (each a new value), and a drag once the handle is let go.
            QObject::connect(slider, &QSlider::valueChanged, slider, [slider, run](int) {
                // While the handle is held, each step of the drag changes the value but is ignored
                // here; otherwise one drag would run the action many times.
                if (!slider->isSliderDown())
                    run();
            });
            // The value stands still when the handle is let go, so valueChanged does not report
            // the end of a drag and this signal has to.
            QObject::connect(slider, &QSlider::sliderReleased, slider, run);
        }
        else if (auto* field = qobject_cast<QLineEdit*>(control))
            QObject::connect(field, &QLineEdit::returnPressed, field, run);
    }
}

} // namespace tessivane
