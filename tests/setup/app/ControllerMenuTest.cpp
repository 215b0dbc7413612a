// The status menu the controller sets on its status item: its texts in the chosen language,
// the language and sensitivity items, Exit, the rebuild from inside an action and from other
// threads, the tool tip and the status picture; with the shipped lists, the calibration entries
// of the editions without the settings panel, each starting its flow.
#include "tests/setup/app/ControllerTestSupport.h"

#include "platform/foundation/NotificationCenter.h"

#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/SetupTexts.h"
#include "setup/calibration/GainTableFiles.h"
#include "setup/calibration/GainTableState.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/calibration/UvcAnalysis.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/support/TestSupport.h"

#include "platform/foundation/MainThread.h"

#include <QAction>
#include <QCoreApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

namespace tessivane::testing {
namespace {

using platform::PropertyList;

PropertyList strings(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    PropertyList table = PropertyList::Dictionary{};
    for (const auto& [key, value] : entries)
        table.set(key, std::string(value));
    return table;
}

std::string fileContents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

// The item of the menu with that key (its object name).
QAction* action(const QMenu& m, const QString& objectName)
{
    for (QAction* a : m.actions())
        if (a->objectName() == objectName)
            return a;
    ADD_FAILURE() << "no item " << objectName.toStdString();
    return nullptr;
}

class ControllerMenuTest : public ControllerEnvironment {
protected:
    ControllerMenuTest()
    {
        // Three languages for every edition of the test build; "ja" has no table.
        PropertyList languages = PropertyList::Array{std::string("en"), std::string("de"), std::string("ja")};
        PropertyList map = PropertyList::Dictionary{};
        for (const char* code : {"en", "de", "ja"})
            map.set(code, std::string(code));
        systemSetting.set("Supported Language", PropertyList::Array{languages, languages, languages});
        systemSetting.set("Language - 2", PropertyList::Array{map, map, map});
        systemSetting.set("Language Setting", 0);
        writeLists();
        bundle.addPropertyList("de.strings", strings({{"Touch Sensitivity", "Berührungsempfindlichkeit"},
                                                      {"Exit", "Beenden"},
                                                      {"Calibration", "Kalibrierung"},
                                                      {"Camera-assisted calibration", "Kameragestützte Kalibrierung"},
                                                      {"Restore Defaults", "Standardwerte wiederherstellen"},
                                                      {"Language Setting", "Sprache"},
                                                      {"About", "Über"},
                                                      {"en", "English"},
                                                      {"de", "Deutsch"},
                                                      {"ja", "日本語"}}));
        bundle.addPropertyList("Localizable.strings",
                               strings({{"Glintmesh25", "Test Setup"}, {"Sub Menu", "Sub Menu"}}));
        // The status pictures of the test build's skin (edition 1: "b").
        for (const char* name : {"disconn.png", "pen.png"})
            bundle.addResource(std::string("icon/Tessivane/b/") + name,
                               fileContents(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/icon/Tessivane/b/" + name));
    }

    // Starts without a device, then as if a device were ready.
    void startReady()
    {
        controller().awakeFromNib();
        settle();
        ui::uiReady = 1;
        controller().setStatusMenu();
    }

    QMenu* menu() const { return statusBar.lastItem() ? statusBar.lastItem()->menu() : nullptr; }

    static std::vector<std::string> titles(const QMenu& m)
    {
        std::vector<std::string> out;
        for (const QAction* a : m.actions())
            out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
};

TEST_F(ControllerMenuTest, WithoutADeviceTheMenuOffersSensitivityAndExitUnderTheLocalizableTitle)
{
    controller().awakeFromNib();
    settle();
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(titles(*menu()), (std::vector<std::string>{"Touch Sensitivity", "Exit"}));
    EXPECT_EQ(statusBar.lastItem()->toolTip(), "Test Setup");
    EXPECT_EQ(menu()->title(), "Test Setup");
    EXPECT_FALSE(statusBar.lastItem()->icon().isNull());   // "disconn"
}

// The wait for the link may take seconds without a device: the status item shows the unplugged
// picture from its first moment, not only after that wait. The waits run on the device and
// monitor threads, so the picture is there when the start returns; a wait on the interface
// thread finds it there too.
TEST_F(ControllerMenuTest, TheStatusItemShowsTheUnpluggedPictureBeforeTheStartUpWait)
{
    class LookingSleeper final : public platform::Sleeper {
    public:
        LookingSleeper(platform::Sleeper& next, platform::testing::FakeStatusBar& bar) : next_(next), bar_(bar) {}
        void sleepFor(std::chrono::microseconds d) override
        {
            waited_ = true;
            // The status bar belongs to the interface thread: only there is it looked at.
            if (platform::isMainThread() && !lookedOnMain_) {
                lookedOnMain_ = true;
                iconAtFirstMainWait_ = bar_.lastItem() && !bar_.lastItem()->icon().isNull();
            }
            next_.sleepFor(d);
        }
        std::atomic<bool> waited_{false};
        bool lookedOnMain_ = false;
        bool iconAtFirstMainWait_ = false;

    private:
        platform::Sleeper& next_;
        platform::testing::FakeStatusBar& bar_;
    } looking(sleeper, statusBar);
    platform::Services::Override<platform::Sleeper> useLooking(looking);

    controller().awakeFromNib();
    ASSERT_NE(statusBar.lastItem(), nullptr);
    EXPECT_FALSE(statusBar.lastItem()->icon().isNull()) << "no picture when the start returns";
    settle();

    EXPECT_TRUE(looking.waited_);
    if (looking.lookedOnMain_) {
        EXPECT_TRUE(looking.iconAtFirstMainWait_);
    }
    // The controller's threads use the sleeper: they end before it does.
    shutDown();
}

TEST_F(ControllerMenuTest, TheLanguageSettingSelectsTheTableOfItsLanguage)
{
    defaults.set("Language Setting", PropertyList(1));
    startReady();
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(titles(*menu()),
              (std::vector<std::string>{"Kalibrierung", "Kameragestützte Kalibrierung", "Standardwerte wiederherstellen",
                                        "Berührungsempfindlichkeit", "Sprache", "Über", "Beenden"}));
    QAction* languages = action(*menu(), "Language Setting");
    ASSERT_TRUE(languages && languages->menu());
    EXPECT_EQ(titles(*languages->menu()), (std::vector<std::string>{"English", "Deutsch", "日本語"}));
    const auto actions = languages->menu()->actions();
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_EQ(actions[2]->data().toString(), "ja");
    EXPECT_EQ(controller().localizedText(texts::Exit), "Beenden");
}

TEST_F(ControllerMenuTest, AnOutOfRangeSettingShowsTheFirstLanguageAndIsStoredAsZero)
{
    defaults.set("Language Setting", PropertyList(30));
    startReady();
    EXPECT_EQ(defaults.integer("Language Setting"), 0);
    EXPECT_EQ(titles(*menu()).back(), "Exit");   // "en" has no table here: the English keys show
}

TEST_F(ControllerMenuTest, ChoosingALanguageStoresItsPlaceInTheEditionsListAndRebuildsTheMenu)
{
    defaults.set("Language Setting", PropertyList(1));
    startReady();
    QPointer<QMenu> old = menu();
    QAction* japanese = action(*old, "Language Setting")->menu()->actions()[2];

    japanese->trigger();

    EXPECT_EQ(defaults.string("Language"), "ja");
    // Its place among the edition's three languages, not among the 18 codes (9).
    EXPECT_EQ(defaults.integer("Language Setting"), 2);
    ASSERT_NE(menu(), old.data());
    EXPECT_EQ(titles(*menu()).back(), "Exit");   // "ja" has no table: English keys
    EXPECT_FALSE(controller().lightPanel()->isVisible());   // an edition without the panel
    // The old menu, whose action is still running, goes only when the event loop takes over.
    EXPECT_FALSE(old.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    controller().resetLanguageSetting();
    EXPECT_FALSE(defaults.persistentDomain().contains("Language"));
}

TEST_F(ControllerMenuTest, ASensitivityLevelIsStoredAndCheckedInTheNextMenu)
{
    startReady();
    QAction* sensitivity = action(*menu(), "Touch Sensitivity");
    ASSERT_TRUE(sensitivity && sensitivity->menu());
    EXPECT_TRUE(sensitivity->menu()->actions()[2]->isChecked());   // registered 3

    sensitivity->menu()->actions()[3]->trigger();
    settle();

    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 4);
    const auto levels = action(*menu(), "Touch Sensitivity")->menu()->actions();
    ASSERT_EQ(levels.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(levels[i]->isChecked(), i == 3) << i;
}

TEST_F(ControllerMenuTest, ExitStoresStartModeZeroAndEndsTheProgramWithStatusZero)
{
    defaults.set("StartMode", PropertyList(3));
    startReady();
    action(*menu(), "Exit")->trigger();
    EXPECT_EQ(exit.status(), 0);
    EXPECT_EQ(defaults.integer("StartMode"), 0);
}

TEST_F(ControllerMenuTest, ARebuildAskedFromAnotherThreadIsMadeOnTheMainThread)
{
    startReady();
    QPointer<QMenu> before = menu();
    mainThread.runPending();
    std::thread worker([this] { controller().setStatusMenu(); });
    worker.join();
    EXPECT_EQ(menu(), before.data());
    EXPECT_GE(mainThread.runPending(), 1u);
    EXPECT_NE(menu(), before.data());
}

TEST_F(ControllerMenuTest, TheStatusPictureComesFromTheEditionsSkin)
{
    controller().awakeFromNib();
    settle();
    const int changes = statusBar.lastItem()->iconChanges();
    controller().icon_name_type("pen", "png", nullptr);
    EXPECT_EQ(statusBar.lastItem()->iconChanges(), changes + 1);
    // A picture the skin lacks leaves the icon as it was, and says so.
    controller().icon_name_type("VQPen", "png", nullptr);
    EXPECT_EQ(statusBar.lastItem()->iconChanges(), changes + 1);
    EXPECT_TRUE(log.contains("VQPen.png"));
}

// The shipped lists (19 editions) and string tables, a simulated newer device, the windows made
// and the device ready; the menu built as the status item gets it.
class ShippedEditionMenuTest : public ControllerEnvironment {
protected:
    ShippedEditionMenuTest()
    {
        camera::resetCameraState();
        uvc::resetUvcAnalysisState();
        calib::resetGainTableState();
        const QString root = QString::fromStdString(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            bundle.addResource(QDir(root).relativeFilePath(file).toStdString(), testsupport::readFile(file.toStdString()));
        }
        link_ = &link();
        controller().makeWindows();
        ui::uiReady = 1;
        ui::sensorWidth = 1280;
        ui::sensorHeight = 720;
        ui::maskReadThisConnection = 1;
        ui::with([](ui::Tables& t) { t.uiScreen = QRect(0, 0, 1920, 1080); });
        // The gains the camera-assisted calibration weighs its spots with, already read.
        calib::gainTable().set(std::vector<std::uint32_t>(calib::kGainCells, 32));
    }
    void TearDown() override
    {
        controller().uvcAnalysis().join();
        controller().joinCalibrationEntry();
        mainThread.runPending();
        link_->setDelegate(nullptr);
        ControllerEnvironment::TearDown();
        camera::resetCameraState();
        uvc::resetUvcAnalysisState();
        calib::resetGainTableState();
    }

    // The menu of the edition as its device's read-out leaves the program.
    std::unique_ptr<QMenu> menuOf(int edition)
    {
        const auto lists = ui::editionLists();
        ui::editionIndex = edition;
        ui::hardwareVariant = static_cast<int>(lists->intAt("TessivaneType", edition));
        ui::autoCalibrationOffered = lists->boolAt("AutoCalibrationNo", edition) ? 1 : 0;
        return std::unique_ptr<QMenu>(controller().constructMenu());
    }

    static std::vector<std::string> keys(const QMenu& m)
    {
        std::vector<std::string> out;
        for (const QAction* a : m.actions())
            out.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
        return out;
    }

    // The calibration window is up and shows the first target's picture.
    void expectFirstTarget()
    {
        KVLCalibrationCenter* centre = controller().calibrationCenter();
        ASSERT_NE(centre, nullptr);
        EXPECT_TRUE(centre->calibrationWindow()->isVisible());
        EXPECT_TRUE(showsPicture(*centre->calibrationTarget(), "ins-ico-calibrate-p"));
        centre->calibrationWindow()->close();
    }

    SimulatedVQ3Device device{usb, 1280};
    EventGeneratorVQ3* link_ = nullptr;
};

TEST_F(ShippedEditionMenuTest, EditionsWithoutThePanelOfferTheCalibrationEntriesEachStartingItsFlow)
{
    using Keys = std::vector<std::string>;
    const Keys full{"Calibration", "Camera-assisted calibration", "Automatic touch area", "Restore Defaults",
                    "Touch Sensitivity", "Language Setting", "About", "Exit"};
    // Editions 17 and 18 have no automatic forms and their own short menu.
    const Keys special{"Calibration", "Camera-assisted calibration", "Restore Defaults", "Touch Sensitivity", "-",
                       "About....", "Exit"};
    const std::pair<int, const Keys*> editions[] = {{0, &full}, {16, &full}, {17, &special}, {18, &special}};
    for (const auto& [edition, expected] : editions) {
        SCOPED_TRACE(::testing::Message() << "edition " << edition);
        defaults.set("Language Setting", platform::PropertyList(0));
        auto menu = menuOf(edition);
        // The kit is one of the edition's: the camera-assisted entry reads it first.
        device.setFpgaMain(static_cast<int>(ui::editionLists()->intAt("fpgaVerMain", edition)));
        ASSERT_EQ(ui::panelMode.load(), 0);
        EXPECT_EQ(keys(*menu), *expected);
        const auto item = [&](std::string_view key) { return action(*menu, QString::fromUtf8(key.data(), qsizetype(key.size()))); };
        for (std::string_view key : {texts::CameraAssistedCalibration, texts::RestoreDefaults}) {
            EXPECT_EQ(item(key)->text().toStdString(), std::string(key));
            EXPECT_TRUE(item(key)->isEnabled());
        }

        // The manual calibration: its first target.
        item(texts::Calibration)->trigger();
        settle();
        expectFirstTarget();

        // The camera-assisted calibration: its first target, on the camera's run.
        item(texts::CameraAssistedCalibration)->trigger();
        controller().joinCalibrationEntry();
        settle();
        EXPECT_EQ(uvc::cameraAssistedRun.load(), 1);
        expectFirstTarget();
        controller().uvcAnalysis().join();
        settle();
        controller().TmessageInfo(0, 0, 0);   // the camera's missing: popup 301 closed
        // ... and its cancel: the calibration window the missing camera left goes.
        platform::postNotification("kCalibrationDidCanceled");
        settle();

        // The automatic touch area: its hint, popup 3.
        if (expected == &full) {
            ui::popupCode = 0;
            ui::mashAutoFlag = 0;
            item(texts::AutomaticTouchArea)->trigger();
            EXPECT_EQ(ui::popupCode.load(), 3);
            EXPECT_EQ(ui::mashAutoFlag.load(), 1);
            controller().TmessageInfo(0, 0, 0);
        }

        // Restore defaults: the quantizer, the AWB, the mask and the save, in this order; the
        // user defaults back to theirs.
        defaults.set("Touch Sensitivity", platform::PropertyList(5));
        defaults.set("StartMode", platform::PropertyList(2));
        device.hid().clearWrites();
        item(texts::RestoreDefaults)->trigger();
        settle();
        EXPECT_EQ(signatures(device.hid().writes()),
                  (std::vector<std::vector<int>>{{0x04, 0x01, 0x10},
                                                 {0x03, 0x31, ui::deviceSettingsBlock()[1] & 0xFF},
                                                 {0x04, 0x01, 0x04},
                                                 {0xFE, 0x01, 0x30}}));
        EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3);
        EXPECT_EQ(defaults.integer("StartMode"), 0);
        EXPECT_EQ(defaults.integer("Calibration"), 0);
        // The menu the status item has now checks the restored level, and the popup says the
        // restore is done.
        mainThread.runPending();
        QMenu* shown = controller().statusMenu();
        ASSERT_NE(shown, nullptr);
        QAction* sensitivity = action(*shown, QString::fromUtf8(texts::TouchSensitivity.data()));
        ASSERT_TRUE(sensitivity && sensitivity->menu());
        std::string checked;
        for (const QAction* level : sensitivity->menu()->actions())
            if (level->isChecked())
                checked += level->text().toStdString();
        EXPECT_EQ(checked, "3");
        EXPECT_EQ(ui::popupCode.load(), 21);
        EXPECT_TRUE(controller().infoWindow()->isVisible());
        controller().InfoExit();
    }
}

TEST_F(ShippedEditionMenuTest, TheEntriesNeedAReadyDeviceAndEditionsWithThePanelKeepTheirMenu)
{
    ui::uiReady = 0;
    EXPECT_EQ(keys(*menuOf(0)), (std::vector<std::string>{"Touch Sensitivity", "Exit"}));
    ui::uiReady = 1;
    for (const int edition : {1, 3, 8, 9, 13}) {
        SCOPED_TRACE(::testing::Message() << "edition " << edition);
        auto menu = menuOf(edition);
        ASSERT_EQ(ui::panelMode.load(), 1);
        EXPECT_EQ(keys(*menu), (std::vector<std::string>{"Setting"}));
    }
}

} // namespace
} // namespace tessivane::testing
