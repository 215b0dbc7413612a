// The controller's language buttons and display switch: the language window's eighteen
// buttons and the marking of the current language, the move of every window to the built-in
// or the extended display, and the vertical offset the device link asks for.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PanelLayout.h"
#include "setup/app/SetupImages.h"
#include "setup/app/SetupPlacement.h"
#include "setup/app/minUI.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/ScreenCoordinates.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <QAbstractButton>

namespace tessivane {

// ---- Languages -----------------------------------------------------------------------------

void QuillrayVQ3Controller::lb_n(int k)
{
    LanguagePopup(k - 1);
    WrideStandDefautlts("Language Setting", k - 1);
    setStatusMenu();
    SW_control(true);
}

void QuillrayVQ3Controller::LanguagePopup(int index)
{
    if (!LanguageWindow_)
        return;
    const std::string path = images::namedImagePath("select-bar-popup");
    for (int k = 1; k <= int(panel::kLanguageButtons); ++k) {
        auto* button = LanguageWindow_->control<QAbstractButton>(LanguageWindow::buttonName(k));
        if (!button)
            continue;
        const bool marked = k == index + 1 && !path.empty();
        // The selection picture lies under the button's title, stretched to its frame.
        button->setStyleSheet(marked ? QStringLiteral("QPushButton { border-image: url(\"%1\"); }")
                                           .arg(QString::fromStdString(path))
                                     : QString());
        button->setProperty("imageName", marked ? QStringLiteral("select-bar-popup") : QString());
    }
    orderOut(LanguageWindow_.get());
}

// ---- Displays ------------------------------------------------------------------------------

void QuillrayVQ3Controller::extendedScreen_SW()
{
    // The screen may have gone since the item was offered: with one screen left this is the
    // switch to the built-in display.
    if (platform::Services::get<platform::DesktopGeometry>().screenFrames().size() < 2) {
        mainScreen_SW();
        return;
    }
    switchDisplay(1);
}

void QuillrayVQ3Controller::mainScreen_SW() { switchDisplay(0); }

void QuillrayVQ3Controller::switchDisplay(int n)
{
    platform::log::info(n == 1 ? kToExtendedDisplay : kToBuiltInDisplay);
    const auto frames = platform::Services::get<platform::DesktopGeometry>().screenFrames();
    const platform::ScreenCoordinates coords(frames.empty() ? QRect() : frames.front());
    const std::size_t index = std::size_t(n);
    ui::with([&](ui::Tables& t) {
        t.screenList = frames;
        t.uiScreen = index < frames.size() ? frames[index] : QRect();
        t.uiScreenFrame = index < frames.size() ? coords.fromQt(frames[index]) : platform::Rect{};
    });
    ui::uiScreenIndex = n;
    ui::panelOpenedOnce = 0;
    if (LightPanel_) {
        placeWindows();
        placeMinUIOnScreen();
    }
    chackScreen();
    if (n == 1)
        WrideStandDefautlts("Extended", 1);
    else if (frames.size() > 1)
        WrideStandDefautlts("Extended", 0);
    setStatusMenu();
}

void QuillrayVQ3Controller::placeMinUIOnScreen()
{
    const auto tables = ui::snapshot();
    const platform::ScreenCoordinates coords(tables.screenList.empty() ? QRect() : tables.screenList.front());
    const platform::Size size{float(minUI_->width()), float(minUI_->height())};
    minUI_->setGeometry(coords.toQt(placement::minUIOnScreen(tables.uiScreenFrame, size)));
}

double QuillrayVQ3Controller::sreenNSpoint_()
{
    return ui::with([](ui::Tables& t) -> double {
        if (t.screenList.size() < 2 || t.uiScreenFrame.origin.y == 0)
            return 0;
        return double(t.screenList[0].height()) - double(t.screenList[1].height());
    });
}

} // namespace tessivane
