// The calibration centre driven as a user drives it: offscreen, with a link on a simulated
// device whose pen reports at the displayed targets are taken by the points thread pass by
// pass. Each accepted point moves the target on and beeps, the ninth closes the window and the
// record reaches the device; the up arrow steps back and Escape cancels.
#include "setup/calibration/KVLCalibrationCenter.h"

#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/calibration/MenuCalibrationView.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"
#include "tests/support/TestSupport.h"

#include "platform/desktop/SystemSound.h"
#include "platform/foundation/MainThread.h"
#include "platform/testing/FakeSystemSound.h"
#include "platform/testing/QueuedMainThread.h"
#include "platform/testing/RecordingEventPoster.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tessivane::testing {
namespace {

platform::HidReport pen(int x, int y)
{
    return TouchReport::of(0x01, {{0, 7, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)}}).encode();
}

// The controller's part in a run: it closes the camera preview and has the centre show the
// current target again after a step back.
class FakeController final : public QuillrayVQ3CallbackProtocol {
public:
    explicit FakeController(std::vector<std::string>& log) : log_(log) {}
    void closePreview() override { log_.push_back("closePreview"); }
    void themTargetold() override
    {
        if (centre)
            centre->Targetold();
    }
    int GetStandDefautltsNumber(int n, int, int, EventGeneratorVQ3&) override { return n == 1 ? operationMode : 0; }
    KVLCalibrationCenter* centre = nullptr;
    int operationMode = 0;

private:
    std::vector<std::string>& log_;
};

std::string hex(const platform::HidReport& r, int n = 4)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += digits[r[static_cast<std::size_t>(i)] >> 4];
        s += digits[r[static_cast<std::size_t>(i)] & 15];
    }
    return s;
}

class KVLCalibrationCenterTest : public LinkEnvironment {
protected:
    KVLCalibrationCenterTest() : useMainThread_(mainThread), useSound_(sound), usePoster_(poster)
    {
        link::device.devicePid = 1280;
        link::device.linkSystemMajor = 10;
        link::device.linkSystemMinor = 15;
        link::setSelectedScreen({0, 0, double(screen.width()), double(screen.height()), true});
        l.refreshScreenGeometry();
        l.setInfoMessage(unowned(controller));
        for (const char* picture : {"ins-stp-6", "ins-stp-6-1"})
            bundle.addResource(std::string(picture) + ".png",
                               testsupport::readFile(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/" + picture + ".png"));
        // Nine targets of inset 10, shown moved by the edition's offsets.
        offsets = {{{2, 3}, {2, 0}, {2, 3}, {0, 3}, {0, 0}, {0, 3}, {2, 3}, {2, 0}, {2, 3}}};
        calib::calibrationTables().with([&](calib::CalibrationTables& t) {
            t.calibrationPointCount = 9;
            t.manualPatternInset = 10;
            t.manualTargetOffsets = offsets;
            const auto nominal = calib::nineTargets(10);
            const auto shown = calib::displayedTargets(10, offsets);
            std::copy(nominal.begin(), nominal.end(), t.manualTargetTable.begin());
            std::copy(shown.begin(), shown.end(), t.displayedTargetTable.begin());
        });
        centre = KVLCalibrationCenter::initWithModeBackgroundColorTargetBezelStyleScreen(0, Qt::white, 2, screen, &l);
        controller.centre = centre.get();
        centre->calibrationOfset(10, offsets[0]);
        centre->setTargetSize(QSize(48, 48));
        cancelled = platform::Services::get<platform::NotificationCenter>().addObserver(
            "kCalibrationDidCanceled", nullptr, [this](const platform::Notification&) { log.push_back("canceled"); });
        completed = platform::Services::get<platform::NotificationCenter>().addObserver(
            "kCalibrationCompleted", nullptr, [this](const platform::Notification& n) {
                EXPECT_EQ(n.sender, centre.get());
                log.push_back("completed");
            });
    }
    ~KVLCalibrationCenterTest() override
    {
        l.setDelegate(nullptr);
        l.setInfoMessage(nullptr);
    }

    // Starts a run on a link that is up, with the device's quiet period over.
    void start()
    {
        centre->setTotalPoints(9);
        centre->startCalibration(0);   // the centre is the delegate before the start: no link threads
        ASSERT_EQ(l.startHIDMode(), 0);
        state = l.beginPointsThread();
        for (int i = 0; i < 1001; ++i)
            l.pointsLoopPass(state, &queue);
        device->hid().clearWrites();
        device->setOnCommand([this](const platform::HidReport& c) {
            log.push_back(hex(c) + (l.delegate() ? "" : " (no delegate)"));
        });
    }
    // The device position of a displayed target: raw units, y from the top.
    static std::pair<int, int> devicePosition(const calib::PercentPoint& target)
    {
        return {static_cast<int>(target.x / 100 * 32767), static_cast<int>((100 - target.y) / 100 * 32767)};
    }
    // A pen tap held long enough for the points thread to take it; the main thread then runs
    // what the centre posted.
    void tap(int x, int y)
    {
        for (int i = 0; i < 30; ++i) {
            queue.push(pen(x, y));
            l.pointsLoopPass(state, &queue);
        }
        l.pointsLoopPass(state, &queue);
        mainThread.runPending();
    }
    void tapTarget(int i)
    {
        const auto [x, y] = devicePosition(displayed()[static_cast<std::size_t>(i)]);
        tap(x, y);
    }
    static calib::TargetTable displayed() { return calib::calibrationSnapshot().displayedTargetTable; }
    // Where target i's centre is in the window (y down), as the centre places it.
    QPoint pixelOf(const calib::PercentPoint& t) const
    {
        return QPoint(static_cast<int>(std::trunc(t.x / 100 * screen.width())),
                      screen.height() - static_cast<int>(std::trunc(t.y / 100 * screen.height())));
    }
    QPoint targetCentre() const
    {
        const QRect g = centre->calibrationTarget()->geometry();
        return QPoint(g.x() + g.width() / 2, g.y() + g.height() / 2);
    }
    void press(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(centre->calibrationWindow(), &event);
    }
    bool hintPainted()
    {
        const QImage shot = centre->hintView()->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qAlpha(shot.pixel(x, y)) != 0 && shot.pixel(x, y) != shot.pixel(0, 0))
                    return true;
        return false;
    }

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    platform::testing::QueuedMainThread mainThread;
    platform::testing::FakeSystemSound sound;
    platform::testing::RecordingEventPoster poster;
    std::unique_ptr<SimulatedVQ3Device> device = std::make_unique<SimulatedVQ3Device>(usb, 1280);
    std::vector<std::string> log;
    FakeController controller{log};
    EventGeneratorVQ3 l;
    std::array<calib::PercentPoint, 9> offsets{};
    std::shared_ptr<KVLCalibrationCenter> centre;
    platform::HidReportQueue queue{1};
    EventGeneratorVQ3::PointsThreadState state;
    platform::ObserverToken cancelled;
    platform::ObserverToken completed;

private:
    platform::Services::Override<platform::MainThread> useMainThread_;
    platform::Services::Override<platform::SystemSound> useSound_;
    platform::Services::Override<platform::EventPoster> usePoster_;
};

TEST_F(KVLCalibrationCenterTest, TheFirstTargetIsAtTheInsetMovedByTheFirstOffset)
{
    start();
    KVLCalibrationWindow* window = centre->calibrationWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(l.delegate().get(), centre.get());
    EXPECT_EQ(calib::calibrationStep.load(), 0);
    // (trunc((2 + 10) / 100 W), trunc(H (100 - (10 + 3)) / 100)), y from the bottom.
    const auto pixel = calib::calibrationWindowTables().snapshot().targetPixel;
    EXPECT_EQ(pixel, (calib::WindowPoint{std::trunc(0.12 * screen.width()), std::trunc(screen.height() * 0.87)}));
    EXPECT_EQ(targetCentre(), QPoint(int(pixel.x), screen.height() - int(pixel.y)));
    EXPECT_EQ(sound.clicks(), 0);
}

// Where the drawn target's centre is, in the window (y down): the middle of the red pixels of
// the button's own drawing, in pixel edges.
QPointF drawnCentre(KVLCalibrationTarget& target)
{
    const QImage shot = target.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qAlpha(c) > 128 && qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n == 0)
        return {-1, -1};
    return QPointF(target.x() + sx / n + 0.5, target.y() + sy / n + 0.5);
}

// A user taps what is drawn: on two screen sizes the drawn centre of every target is its
// calibration point to the pixel, whichever picture the target shows (the plain one, the pen's
// and the camera-assisted stages) and also while the button is held or under the pointer.
TEST_F(KVLCalibrationCenterTest, TheDrawnCentreOfEveryTargetIsItsPoint)
{
    std::vector<QPixmap> pictures;
    for (const char* name : {"ins-ico-calibrate-p", "ins-ico-calibrate-1", "ins-ico-calibrate-1-1",
                             "ins-ico-calibrate-1-2", "ins-ico-calibrate-2", "ins-ico-calibrate-2-1",
                             "ins-ico-calibrate-2-2", "ins-ico-calibrate-3", "ins-ico-calibrate-3-1",
                             "ins-ico-calibrate-3-2", "ins-ico-calibrate-4", "ins-ico-calibrate-4-1",
                             "ins-ico-calibrate-4-2"}) {
        pictures.emplace_back(QString::fromStdString(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/" + name + ".png"));
        ASSERT_FALSE(pictures.back().isNull()) << name;
    }
    for (const QRect frame : {QRect(0, 0, 1920, 1080), QRect(0, 0, 1280, 1024)}) {
        SCOPED_TRACE(::testing::Message() << frame.width() << "x" << frame.height());
        auto run = KVLCalibrationCenter::initWithModeBackgroundColorTargetBezelStyleScreen(0, Qt::white, 2, frame, &l);
        KVLCalibrationTarget& target = *run->calibrationTarget();
        target.setFlat(true);
        target.setEnabled(false);
        run->setTotalPoints(9);
        run->startCalibration(0);
        run->Cnumber_(9, displayed());
        for (int step = 0; step < 9; ++step) {
            if (step > 0)
                run->nextTarget();
            for (std::size_t p = 0; p < pictures.size(); ++p) {
                SCOPED_TRACE(::testing::Message() << "target " << step << ", picture " << p);
                // Styled as the controller styles it: the picture at its own size, placed again.
                target.setImage(pictures[p]);
                target.resize(pictures[p].size());
                run->Targetold();
                const auto pixel = calib::calibrationWindowTables().snapshot().targetPixel;
                const QPointF point(pixel.x, frame.height() - pixel.y);
                for (const bool held : {false, true}) {
                    target.setDown(held);
                    target.setAttribute(Qt::WA_UnderMouse, held);
                    const QPointF drawn = drawnCentre(target);
                    EXPECT_LE(std::abs(drawn.x() - point.x()), 0.5) << "held " << held << ": x " << drawn.x() << " for " << point.x();
                    EXPECT_LE(std::abs(drawn.y() - point.y()), 0.5) << "held " << held << ": y " << drawn.y() << " for " << point.y();
                }
                target.setDown(false);
                target.setAttribute(Qt::WA_UnderMouse, false);
            }
        }
        l.setDelegate(nullptr);
    }
}

TEST_F(KVLCalibrationCenterTest, NineTapsStepThroughTheTargetsAndWriteTheRecord)
{
    start();
    std::array<std::uint8_t, 60> expected{};
    constexpr std::array<int, 9> slotOfTap{0, 4, 2, 7, 6, 5, 1, 8, 3};
    const auto nominal = calib::nineTargets(10);
    for (int i = 0; i < 9; ++i) {
        const auto [x, y] = devicePosition(displayed()[static_cast<std::size_t>(i)]);
        const std::size_t at = 6 * static_cast<std::size_t>(slotOfTap[static_cast<std::size_t>(i)]);
        const auto& t = nominal[static_cast<std::size_t>(i)];
        const std::array<int, 6> slot{x & 0xFF, x >> 8, y & 0xFF, y >> 8, int(t.x), int(100 - t.y)};
        std::copy(slot.begin(), slot.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));

        tap(x, y);
        EXPECT_EQ(sound.clicks(), i + 1) << "tap " << i;
        EXPECT_EQ(centre->calibrationPoints().size(), std::size_t(i + 1));
        if (i < 8) {
            EXPECT_EQ(targetCentre(), pixelOf(displayed()[std::size_t(i + 1)])) << "tap " << i;
            EXPECT_TRUE(centre->calibrationWindow()->isVisible());
            EXPECT_EQ(std::count(log.begin(), log.end(), "completed"), 0);
        }
    }
    EXPECT_FALSE(centre->calibrationWindow()->isVisible());
    EXPECT_EQ(std::count(log.begin(), log.end(), "completed"), 1);
    EXPECT_EQ(l.delegate(), nullptr);

    const auto writes = device->hid().writes();
    const auto record = std::find_if(writes.begin(), writes.end(),
                                     [](const platform::HidReport& w) { return hex(w) == "FE 01 20 09"; });
    ASSERT_NE(record, writes.end());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record->begin() + 4));
    const auto mask = std::find_if(record, writes.end(), [](const platform::HidReport& w) { return hex(w) == "04 01 04 01"; });
    ASSERT_NE(mask, writes.end());
    const auto cells = link::tables().snapshot().maskTable;
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), mask->begin() + 4));
    EXPECT_EQ(device->recordBytes(), expected);
}

TEST_F(KVLCalibrationCenterTest, TheUpArrowStepsBackOnlyAfterTheFirstTarget)
{
    start();
    press(Qt::Key_Up);   // on the first target: nothing
    EXPECT_EQ(calib::calibrationStep.load(), 0);
    EXPECT_EQ(sound.clicks(), 0);

    for (int i = 0; i < 3; ++i)
        tapTarget(i);
    ASSERT_EQ(calib::calibrationStep.load(), 3);
    const auto before = calib::calibrationSnapshot().calibrationRecord;

    press(Qt::Key_Up);
    EXPECT_EQ(calib::calibrationStep.load(), 2);
    EXPECT_EQ(link::points.calibrationPointIndex.load(), 2);
    EXPECT_EQ(targetCentre(), pixelOf(displayed()[2]));   // the third target again
    EXPECT_EQ(sound.clicks(), 4);

    tap(5000, 25000);
    EXPECT_EQ(calib::calibrationStep.load(), 3);
    EXPECT_EQ(targetCentre(), pixelOf(displayed()[3]));
    const auto after = calib::calibrationSnapshot().calibrationRecord;
    // The third tap's slot (2) holds the new tap; the earlier ones stay.
    EXPECT_EQ(after[2], (calib::CalibrationRecordSlot{5000 & 0xFF, 5000 >> 8, 25000 & 0xFF, 25000 >> 8, 10, 90}));
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[4], before[4]);
}

TEST_F(KVLCalibrationCenterTest, EscapeRestoresTheLinkInOrderThenCancelsAndWritesNoRecord)
{
    start();
    tapTarget(0);
    l.SetmouseTest(1);
    log.clear();

    press(Qt::Key_Escape);
    mainThread.runPending();
    EXPECT_FALSE(centre->calibrationWindow()->isVisible());
    EXPECT_EQ(l.mouseEvents().mouseTest(), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "closePreview");
    const auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    const auto photoOff = at("03 F1 00 00");
    const auto readBack = at("FE 00 20 09");        // the link's start reads the calibration back
    const auto mask = at("04 01 04 01 (no delegate)");
    const auto canceled = at("canceled");
    EXPECT_LT(photoOff, readBack);
    EXPECT_LT(readBack, mask);
    EXPECT_LT(mask, canceled);
    EXPECT_EQ(canceled, std::ptrdiff_t(log.size()) - 1);
    for (const auto& entry : log)
        EXPECT_EQ(entry.rfind("FE 01 20", 0), std::string::npos) << "a record was written";
    // The centre answered the cancel: the grid follows the points the device holds.
    EXPECT_EQ(centre->rows(), 3);
}

TEST_F(KVLCalibrationCenterTest, TheHintPaintsOnlyBeforeTheFirstTapInTheOperationModesPicture)
{
    for (const auto& [mode, picture] : std::vector<std::pair<int, std::string>>{{0, "ins-stp-6"}, {1, "ins-stp-6-1"}}) {
        controller.operationMode = mode;
        calib::resetCalibrationWindowState();
        centre->calibrationOfset(10, offsets[0]);
        start();
        EXPECT_TRUE(hintPainted()) << picture;
        EXPECT_EQ(centre->hintView()->imageName(), picture);
        tapTarget(0);
        EXPECT_FALSE(hintPainted()) << picture;
        press(Qt::Key_Escape);
        l.setDelegate(nullptr);
    }
}

// Bezel style 0 draws a square of the background colour with a green frame and cross; any
// other style is an ordinary button showing its icon.
TEST(KVLCalibrationTargetTest, StyleZeroDrawsItselfAndOtherStylesShowTheIcon)
{
    KVLCalibrationTarget drawn(0);
    drawn.setBackgroundColor(Qt::blue);
    drawn.resize(42, 42);
    const QImage own = drawn.grab().toImage();
    const QColor green(0, 255, 0), blue(Qt::blue);
    EXPECT_EQ(own.pixelColor(0, 21), green);     // the frame
    EXPECT_EQ(own.pixelColor(21, 21), green);    // the middle of the cross
    EXPECT_EQ(own.pixelColor(21, 12), green);    // the vertical bar
    EXPECT_EQ(own.pixelColor(12, 21), green);    // the horizontal bar
    EXPECT_EQ(own.pixelColor(6, 6), blue);       // between frame and cross
    EXPECT_EQ(own.pixelColor(21, 5), blue);      // above the vertical bar's end

    KVLCalibrationTarget button(2);
    QPixmap picture(24, 24);
    picture.fill(Qt::red);
    button.setImage(picture);
    button.setFlat(true);
    button.setEnabled(false);   // as the controller styles it: the picture still shows as drawn
    button.resize(24, 24);
    const QImage shown = button.grab().toImage();
    EXPECT_EQ(shown.pixelColor(12, 12), QColor(Qt::red));
}

} // namespace
} // namespace tessivane::testing
