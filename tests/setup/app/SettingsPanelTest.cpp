// The settings panel: its layout rules over the edition lists, the frames at the widget
// boundary, showing it only once unlocked, its skin and background, the language buttons'
// layout and marking, the display switch and the vertical offset the link asks for.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/BusyIndicator.h"
#include "setup/app/CeilingFrontPanel.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PanelLayout.h"
#include "setup/app/PanelWiring.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/app/minUI.h"

#include "platform/desktop/ScreenCoordinates.h"
#include "platform/desktop/WindowStack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProgressBar>

namespace tessivane::testing {
namespace {

using platform::makeRect;
using platform::PropertyList;
using platform::Rect;

// Builds a layout entry in the nested shape: an origin list with x and y and a size list with
// width and height. The language rectangles made in the fixture below are flat, with all four
// values side by side.
PropertyList frame(int x, int y, int w, int h)
{
    PropertyList origin, size, f;
    origin.set("x", x);
    origin.set("y", y);
    size.set("width", w);
    size.set("height", h);
    f.set("origin", origin);
    f.set("size", size);
    return f;
}

// Repeats one value for editions 0, 1 and 2, so a test may pass any of these indexes and get the
// same entry.
PropertyList perEdition(const PropertyList& v) { return PropertyList::Array{v, v, v}; }

// Uses EXPECT because ASSERT can't be used in a function that returns a value. A file that doesn't
// open is recorded as a failure, and the function then goes on to return an empty string.
std::string fileContents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

// Reads from the source tree through the PROJECT_SOURCE_ROOT macro, so a test compares against the
// resource file itself and not against what was put into the bundle.
std::string resource(const std::string& relative)
{
    return fileContents(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/" + relative);
}

// ---- The layout rules ----------------------------------------------------------------------

TEST(PanelLayout, StepsCloseButtonsAndBusyIndicatorOfAPanel)
{
    PropertyList layout;
    // The parents S2_2, S4_2 and S5_3 have origins away from zero, so a child whose parent's
    // origin was not added would land in a visibly wrong place. S4_2_1 also has a negative x to
    // show that offsets may point left of the parent.
    const std::pair<const char*, PropertyList> entries[] = {
        {"win_close_s_r", frame(10, 10, 20, 20)}, {"S2_2", frame(100, 100, 200, 50)}, {"Chelp1", frame(5, 6, 30, 10)},
        {"OperationPnambur", frame(40, 2, 80, 40)}, {"S4_2", frame(50, 60, 70, 80)}, {"S4_2_1", frame(-4, 8, 9, 9)},
        {"S5_3", frame(11, 12, 0, 0)}, {"Chelp2", frame(1, 1, 5, 5)}, {"Chelp8", frame(7, 8, 9, 10)},
    };
    for (const auto& [name, f] : entries)
        layout.set(name, perEdition(f));
    // Of the three lists an EditionConfig takes, just the middle one, the layout, is filled here.
    // Edition 1 is asked for a panel 400 wide and 300 high.
    const EditionConfig lists({}, layout, {});
    const panel::Frames frames = panel::uiFrames(lists, 1, {400, 300});

    // The close button's offsets count from the right and top edges: 400 - 10 - 20 = 370 and 300 -
    // 10 - 20 = 270. Its left twin lies 40 further left, at 330. Children add their parent's
    // origin, so S4_2_1 is at 50 - 4 = 46 and 60 + 8 = 68, and Chelp2 at 11 + 1 = 12 and 12 + 1 =
    // 13. Chelp8 keeps its own place.
    const std::pair<const char*, Rect> expected[] = {
        {"win_close_s_r", makeRect(370, 270, 20, 20)},
        {"win_close_s_l", makeRect(330, 270, 20, 20)},
        {"progress", makeRect(180, 115, 32, 32)},
        {"S2_2", makeRect(100, 100, 200, 50)},
        {"Chelp1", makeRect(105, 106, 30, 10)},   // relative to S2_2, with its own size
        {"OperationPnambur", makeRect(140, 102, 80, 40)},
        {"S4_2_1", makeRect(46, 68, 9, 9)},
        {"Chelp2", makeRect(12, 13, 5, 5)},
        {"Chelp8", makeRect(7, 8, 9, 10)},
        {"S3_2_1", makeRect(0, 0, 0, 0)},   // no entries: at the origin, empty
    };
    for (const auto& [name, rect] : expected) {
        SCOPED_TRACE(name);
        // A missing name ends the test here, with the name in the trace, before at() is asked for
        // it.
        ASSERT_TRUE(frames.count(name));
        EXPECT_EQ(frames.at(name), rect);
    }
}

TEST(PanelLayout, CalibrationGroupInsideItsPicture)
{
    PropertyList layout;
    layout.set("calibration_imag", perEdition(frame(10, 20, 200, 100)));
    layout.set("S1_3_1", perEdition(frame(1, 2, 30, 30)));
    for (const char* name : {"Chelp3", "CalibrationPnambur"})
        layout.set(name, perEdition(frame(1, 2, 50, 20)));
    // The second button's entry is called StartCalibration2 in the layout list, but its computed
    // frame is returned under Start2Calibration. Both spellings are needed as they are.
    layout.set("StartCalibration", perEdition(frame(5, 6, 40, 20)));
    layout.set("StartCalibration2", perEdition(frame(50, 6, 40, 20)));
    const EditionConfig lists({}, layout, {});

    const panel::Frames automatic = panel::calibrationGroupFrames(lists, 0, true);
    // The picture covers x 10 to 210 and y 20 to 120. The start buttons count their x from its
    // right edge, 210 - 5 - 40 = 165 and 210 - 50 - 40 = 120, and their y from its bottom, 20 + 6
    // = 26. S1_3_1 counts its y from the top: 120 - 2 - 30 = 88.
    const std::pair<const char*, Rect> expected[] = {
        {"S1_3_1", makeRect(12, 88, 30, 30)},
        {"Chelp3", makeRect(57, 42, 150, 20)},
        {"CalibrationPnambur", makeRect(11, 52, 50, 20)},
        {"StartCalibration", makeRect(165, 26, 40, 20)},
        {"Start2Calibration", makeRect(120, 26, 40, 20)},
        {"S1_3", makeRect(10, 20, 200, 100)},
    };
    for (const auto& [name, rect] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(automatic.at(name), rect);
    }
    // Without automatic calibration the second start button covers the picture exactly.
    const panel::Frames manual = panel::calibrationGroupFrames(lists, 0, false);
    EXPECT_EQ(manual.at("Start2Calibration"), makeRect(10, 20, 200, 100));
    EXPECT_EQ(manual.count("StartCalibration"), 0u);
}

TEST(PanelLayout, AboutLogoFromThePanelsTopAndTheLabelBesideIt)
{
    // These entries are keyed by the skin's letter, here "b", instead of being arrays with a place
    // for each edition.
    PropertyList layout, logo, name;
    logo.set("b", frame(20, 10, 96, 96));
    name.set("b", frame(12, -6, 240, 32));
    layout.set("AboutLogo", logo);
    layout.set("AboutName", name);
    const panel::Frames f = panel::aboutFrames(EditionConfig({}, layout, {}), "b", 400);
    // The list's y of 10 is a distance from the top of the 400 high panel, so the y-up frame
    // starts at 400 - 10 - 96 = 294.
    EXPECT_EQ(f.at("AboutLogo"), makeRect(20, 294, 96, 96));
    // The list's AboutName entry comes back under the name Glintmesh. The label starts 12 beyond
    // the logo's right edge, 20 + 96 + 12 = 128, and 6 above its bottom, 294 + 6 = 300.
    EXPECT_EQ(f.at("Glintmesh"), makeRect(128, 300, 240, 32));
    // At the widget boundary the logo is 10 below the panel's top.
    EXPECT_EQ(panel::widgetRect(f.at("AboutLogo"), 400), QRect(20, 10, 96, 96));
}

TEST(PanelLayout, FixedFramesLieInsideTheirWindows)
{
    // The windows are built just to read their sizes and are gone once the map is filled. A fixed
    // frame for a window not listed here fails the test, so a new window has to be added to this
    // map.
    const std::map<std::string_view, QSize> windows{
        {"LightPanel", LightPanel().size()},     {"minUI", minUI().size()},
        {"AboutWindows", AboutWindows().size()}, {"PreviewPanel", PreviewPanel().size()}};
    for (const panel::FixedFrame& f : panel::fixedFrames()) {
        SCOPED_TRACE(std::string(f.window) + " " + std::string(f.control));
        ASSERT_TRUE(windows.count(f.window));
        const QSize size = windows.at(f.window);
        // The frame is flipped with the height of its own window before the check, because the
        // fixed frames are y-up while QRect counts from the top.
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(panel::widgetRect(f.frame, float(size.height()))));
    }
}

TEST(PanelWiring, EveryWireReachesAControlOfItsWindow)
{
    LightPanel light;
    LanguageWindow language;
    minUI small;
    AboutWindows about;
    PreviewPanel preview;
    TouchAreaWindows touchArea;
    // Wires name their window by text, and this map turns the name into the object. A wire to a
    // window not listed here ends the test at the ASSERT below.
    const std::map<std::string_view, SetupWindow*> windows{
        {"LightPanel", &light}, {"LanguageWindow", &language}, {"minUI", &small}, {"AboutWindows", &about},
        {"PreviewPanel", &preview}, {"TouchAreaWindows", &touchArea}};
    for (const PanelWire& wire : panelWiring()) {
        SCOPED_TRACE(std::string(wire.window) + " " + std::string(wire.control));
        ASSERT_TRUE(windows.count(wire.window));
        // The length goes along with the pointer, so the conversion doesn't rely on a terminating
        // zero after the control's name.
        EXPECT_NE(windows.at(wire.window)->control<QWidget>(QString::fromUtf8(wire.control.data(),
                                                                              qsizetype(wire.control.size()))),
                  nullptr);
    }
}

// ---- The panel on the controller -----------------------------------------------------------

class SettingsPanelTest : public ControllerEnvironment {
protected:
    // Fills the lists shared by the tests below. Values wrapped in perEdition() are there for
    // editions 0 to 2, while the background is keyed by skin letter.
    SettingsPanelTest()
    {
        // Edition 1 uses the settings panel (its projector has an HDMI 3 input); five languages.
        vq.set("Projector_with_HDMI3", perEdition(true));
        vq.set("VQversions", perEdition(std::string("2.1")));
        const std::vector<std::string> codes{"en", "de", "fr", "it", "es"};
        PropertyList languages = PropertyList::Array{};
        PropertyList map = PropertyList::Dictionary{};
        PropertyList rects = PropertyList::Array{};
        PropertyList table = PropertyList::Dictionary{};
        // Lays the languages out in two columns, 180 apart, and in rows 36 apart. For i = 3 the
        // rectangle starts at x 20 + 180 = 200 and y 20 + 36 = 56. The layout test further down
        // computes the same places again, so both must change together.
        for (std::size_t i = 0; i < codes.size(); ++i) {
            languages.append(codes[i]);
            map.set(codes[i], codes[i]);
            PropertyList r;
            r.set("x", 20.0 + 180.0 * double(i % 2));
            r.set("y", 20.0 + 36.0 * double(i / 2));
            r.set("width", 160.0);
            // The key here is Heigth where frame() writes height, so entries of the two kinds
            // can't be swapped.
            r.set("Heigth", 30.0);
            rects.append(r);
            table.set(codes[i], "Name of " + codes[i]);
        }
        systemSetting.set("Supported Language", perEdition(languages));
        systemSetting.set("Language - 2", perEdition(map));
        systemSetting.set("Klanguage", perEdition(rects));
        systemSetting.set("Language Setting", 0);
        // Tables exist for en and de, both with the same content, so a button's title reads the
        // same whichever of the two is in use.
        for (const char* code : {"en", "de"})
            bundle.addPropertyList(std::string(code) + ".strings", table);
        // The marked language button names this picture in its imageName property, so the bundle
        // has to hold it.
        bundle.addResource("select-bar-popup.png", resource("select-bar-popup.png"));
        PropertyList background;
        for (const auto& [letter, level] : {std::pair{"a", 2}, std::pair{"b", 8}, std::pair{"c", 5}}) {
            PropertyList b;
            b.set("Background", level);
            background.set(letter, b);
        }
        panelLayout.set("MainPanel", background);
        // Comes last, when the lists are complete. A test that changes a list afterwards calls
        // this again before open().
        writeLists();
    }

    // The windows made, wired and placed; the panel's edition is ready.
    QuillrayVQ3Controller& open()
    {
        auto& c = controller();
        // The windows have to exist before they are wired, since the wires lead to controls inside
        // them.
        c.makeWindows();
        c.wirePanels();
        // This is global state and not a member of the controller. Tests of the other mode set it
        // back to 0 after calling open().
        ui::panelMode = 1;
        return c;
    }
    // Call open() first, because it makes the window that is dereferenced here.
    LightPanel& panel() { return *controller().lightPanel(); }
    // Counts from 1, so button k belongs to the language at index k - 1. The tests below use 1 to
    // 18.
    QAbstractButton* languageButton(int k) const
    {
        // The cast lets this const helper call controller(), which can't be called on a const
        // fixture.
        return const_cast<SettingsPanelTest*>(this)->controller().languageWindow()->control<QAbstractButton>(
            LanguageWindow::buttonName(k));
    }
};

TEST_F(SettingsPanelTest, CalibrationGroupIsLaidOutFlippedAndEnabledByTheArgument)
{
    panelLayout.set("calibration_imag", perEdition(frame(10, 20, 200, 100)));
    panelLayout.set("StartCalibration", perEdition(frame(5, 6, 40, 20)));
    panelLayout.set("CalibrationPnambur", perEdition(frame(1, 2, 50, 20)));
    // The fixture's constructor has already written the lists once, so they are written again to
    // include the calibration entries before open() makes the controller's windows.
    writeLists();
    auto& c = open();
    // Selects the automatic layout. In the manual one the group has no frame for StartCalibration,
    // which is checked below.
    ui::autoCalibrationOffered = 1;
    panel().resize(600, 400);

    c.PopEnabled(false);
    // The picture is the same as in the layout test, which puts this button at y-up (165, 26). Qt
    // counts from the top, so in a panel 400 high its y is 400 - 26 - 20 = 354.
    EXPECT_EQ(panel().control<QWidget>("StartCalibration")->geometry(), QRect(165, 400 - 26 - 20, 40, 20));
    EXPECT_EQ(panel().control<QWidget>("CalibrationPnambur")->geometry(), QRect(11, 400 - 52 - 20, 50, 20));
    EXPECT_FALSE(panel().control<QWidget>("StartCalibration")->isEnabled());
    EXPECT_FALSE(panel().control<QWidget>("CalibrationPnambur")->isEnabled());
    // The same call with true enables the group again, so the argument works both ways on a group
    // that is already laid out.
    c.PopEnabled(true);
    EXPECT_TRUE(panel().control<QWidget>("StartCalibration")->isEnabled());
}

TEST_F(SettingsPanelTest, ThePanelShowsOnlyOnceUnlockedAndInPanelMode)
{
    auto& c = open();
    c.SW_control(true);
    EXPECT_FALSE(panel().isVisible());   // before the first read-out
    // After this call the panel counts as unlocked, and the same SW_control(true) that had no
    // effect above now shows it.
    c.stopZrin();
    c.SW_control(true);
    EXPECT_TRUE(panel().isVisible());
    c.SW_control(false);
    EXPECT_FALSE(panel().isVisible());
    // The panel is still unlocked here, so the mode alone keeps it hidden.
    ui::panelMode = 0;
    c.SW_control(true);
    EXPECT_FALSE(panel().isVisible());
}

// The mounting panel gives way to the settings panel only where the edition has one.
TEST_F(SettingsPanelTest, TheMountingChoiceBringsThePanelBackOnlyInPanelMode)
{
    auto& c = open();
    // Unlocks the panel first, so that the mode is the one thing deciding whether it comes back.
    c.stopZrin();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ui::panelMode = mode;
        c.panel_minimize();
        // Both buttons of the mounting panel must lead to the same result, so each mode is tried
        // with each of them.
        for (const bool desktop : {true, false}) {
            c.CeilingFrontPanel();
            ASSERT_TRUE(c.ceilingFrontPanel()->isVisible());
            if (desktop)
                c.DesktopFrpnt();
            else
                c.CeilingFront();
            // The windows are looked at only after pending work has run, so a change that is not
            // made at once still counts.
            settle();
            EXPECT_FALSE(c.ceilingFrontPanel()->isVisible());
            EXPECT_EQ(panel().isVisible(), mode == 1);
        }
    }
}

TEST_F(SettingsPanelTest, OpeningGivesTheSkinsGreyAndADraggablePanel)
{
    auto& c = open();
    ui::panelUnlocked = 1;
    ui::editionIndex = 1;   // skin "b": background 8
    c.tCLingOpen(1);
    // Asserted and not merely expected, because the next line dereferences the result.
    ASSERT_TRUE(panel().backgroundColour());
    // The list's level 8 becomes a brightness of 0.8 with no hue or saturation. The rgb() values
    // are compared because QColor's own equality also looks at the colour model, and an HSV colour
    // would differ from an equal RGB one.
    EXPECT_EQ(panel().backgroundColour()->rgb(), QColor::fromHsvF(0, 0, 0.8f).rgb());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(ui::panelOpenedOnce.load(), 1);

    // A drag on the background moves the panel by the mouse's way.
    panel().move(100, 100);
    // Lets the window system handle the move before the starting position is read; otherwise the
    // drag could be measured from an old place.
    QCoreApplication::processEvents();
    const QPoint before = panel().pos();
    // A point close to the lower left corner of the 400 high panel, where the press meets the
    // background and no control.
    const QPointF inside(5, 390);
    QMouseEvent press(QEvent::MouseButtonPress, inside, panel().mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A move is caused by no button, hence NoButton, while the next argument says that the left
    // one is still held. Both the local and the global position go on by (30, 20).
    QMouseEvent move(QEvent::MouseMove, inside + QPointF(30, 20), panel().mapToGlobal(inside) + QPointF(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel(), &press);
    QApplication::sendEvent(&panel(), &move);
    QCoreApplication::processEvents();   // the window system's answer to the move
    EXPECT_EQ(panel().pos(), before + QPoint(30, 20));
}

TEST_F(SettingsPanelTest, EachEditionLoadsItsSkinsPictures)
{
    // The pictures of all three skins are in the bundle at once, so a right result shows that the
    // edition chose the folder, not that one picture alone was available.
    for (const char* letter : {"a", "b", "c"})
        bundle.addResource(std::string("icon/Tessivane/") + letter + "/S2_2.png",
                           resource(std::string("icon/Tessivane/") + letter + "/S2_2.png"));
    auto& c = open();
    // The letters don't follow the editions' order, and each case needs another picture than the
    // one before, so a picture left over from the last round would be noticed.
    const std::pair<int, const char*> cases[] = {{5, "c"}, {2, "b"}, {3, "a"}};
    for (const auto& [edition, letter] : cases) {
        SCOPED_TRACE(edition);
        ui::editionIndex = edition;
        auto* picture = panel().control<QLabel>("S2_2");
        c.icon_name_type("S2_2", "png", picture);
        QImage expected;
        ASSERT_TRUE(expected.loadFromData(QByteArray::fromStdString(resource(std::string("icon/Tessivane/") + letter + "/S2_2.png"))));
        // Compared as the pixmap holds it (premultiplied).
        EXPECT_EQ(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  QPixmap::fromImage(expected).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST_F(SettingsPanelTest, FiveLanguagesTitleFiveButtonsAndLeaveTheOthersEmpty)
{
    auto& c = open();
    // The status menu has its language entry only while this is 1, so it is set before the menu is
    // built.
    ui::uiReady = 1;
    c.setStatusMenu();   // the menu build lays the buttons out while the panel was not opened
    const float height = float(c.languageWindow()->height());
    EXPECT_EQ(height, 300.0f);
    // The window has a button for each of the 18 language codes, of which this edition fills five.
    for (int k = 1; k <= 18; ++k) {
        SCOPED_TRACE(k);
        QAbstractButton* b = languageButton(k);
        ASSERT_NE(b, nullptr);
        if (k <= 5) {
            const int i = k - 1;
            // Repeats the fixture's grid. Button 4 has i = 3 and the y-up frame (200, 56, 160,
            // 30), which the flip in a window 300 high puts at y 300 - 56 - 30 = 214.
            const Rect f = makeRect(20.0f + 180.0f * float(i % 2), 20.0f + 36.0f * float(i / 2), 160, 30);
            EXPECT_EQ(b->geometry(), panel::widgetRect(f, height));
            const char* codes[] = {"en", "de", "fr", "it", "es"};
            EXPECT_EQ(b->text().toStdString(), std::string("Name of ") + codes[i]);
        } else {
            // Unused buttons stay in the window, but with an empty geometry and no text they take
            // no room and show nothing.
            EXPECT_TRUE(b->geometry().isEmpty());
            EXPECT_TRUE(b->text().isEmpty());
        }
    }
}

TEST_F(SettingsPanelTest, ALanguageButtonStoresItsPlaceMarksOnlyItselfAndClosesTheWindow)
{
    auto& c = open();
    ui::panelUnlocked = 1;
    platform::WindowStack::shared().orderFront(*c.languageWindow());
    // Starts from another stored value, so that the 4 found after the click must come from the
    // click.
    defaults.set("Language Setting", PropertyList(2));

    languageButton(5)->click();   // through the wiring

    // What is stored is the index counted from 0, so button 5 gives 4.
    EXPECT_EQ(defaults.integer("Language Setting"), 4);
    for (int k = 1; k <= 18; ++k)
        EXPECT_EQ(languageButton(k)->property("imageName").toString(), k == 5 ? "select-bar-popup" : "") << k;
    EXPECT_FALSE(c.languageWindow()->isVisible());
    EXPECT_TRUE(panel().isVisible());   // the panel comes back

    // With 18 buttons the valid indexes are 0 to 17. The first value past the end, one far beyond
    // it and a negative one must each clear all the marks and set none.
    for (const int index : {18, 30, -1}) {
        c.LanguagePopup(index);
        for (int k = 1; k <= 18; ++k)
            EXPECT_EQ(languageButton(k)->property("imageName").toString(), "") << index << " " << k;
    }
}

TEST_F(SettingsPanelTest, TheBusyIndicatorRunsOneTimerAndHidesTheCursorUntilTheMouseMoves)
{
    auto& c = open();
    c.startProgressBar(0);
    // The second start must add nothing. Qt keeps override cursors on a stack, so if each start
    // had pushed one, a single restore on the mouse move would leave the other in place.
    c.startProgressBar(0);
    auto* bar = panel().control<QProgressBar>("progress");
    // isHidden() tells whether the bar itself was hidden. isVisible() would also depend on the
    // panel being on the screen.
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(c.busyIndicator().counting());
    EXPECT_EQ(bar->value(), 1);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);

    // A move over one of the program's windows gives the cursor back; the indicator goes on.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel(), &move);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(c.busyIndicator().counting());

    // From 1 the bar needs 99 steps to reach 100. The 120 steps go past that, which shows that the
    // value stops at 100 and that the counting ends there.
    for (int i = 0; i < 120; ++i)
        c.incrementProgressBar();
    EXPECT_EQ(bar->value(), 100);
    EXPECT_FALSE(c.busyIndicator().counting());

    // The bar stays for its pause, on a timer, and goes without holding the event loop.
    c.startProgressBar(1);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(c.busyIndicator().stopPending());
    QElapsedTimer waited;
    waited.start();
    // Events have to be processed for the timer to fire. The limit of 5000 ms makes a bar that
    // stays up fail the test instead of hanging it.
    while (!bar->isHidden() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_GE(waited.elapsed(), 200);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A start within the pause keeps the bar up.
    c.startProgressBar(0);
    c.startProgressBar(1);
    // This start must cancel the pending stop, or the timer from the line before could hide a bar
    // that is in use again.
    c.startProgressBar(0);
    EXPECT_FALSE(c.busyIndicator().stopPending());
    waited.restart();
    // Keeps events running for 300 ms, so that a stop timer left over by mistake could still fire
    // and be noticed.
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(SettingsPanelTest, APopUpButtonsItemsAreTitledInTimes)
{
    QComboBox popup;
    popup.addItems({"first", "second"});
    // Each item is titled in turn and the last title is returned, so with two items the result is
    // "second".
    const AttributedTitle last = controller().setPopUpButtonCellFontColor(Qt::AlignCenter, 12, &popup);
    EXPECT_EQ(last.text, "second");
    for (int i = 0; i < popup.count(); ++i) {
        const QFont font = popup.itemData(i, Qt::FontRole).value<QFont>();
        EXPECT_EQ(font.family(), "Times");
        EXPECT_EQ(font.pointSizeF(), 12.0);
        EXPECT_EQ(popup.itemData(i, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    // A null button is accepted and gives an empty title.
    EXPECT_TRUE(controller().setPopUpButtonCellFontColor(Qt::AlignLeft, 12, nullptr).text.isEmpty());
}

// ---- Displays ------------------------------------------------------------------------------

struct Placed {
    // The order of these fields matters, because placedFrames() fills them by position.
    Rect light, language, info, about, small;
};

// Turns Qt's y-down geometry into the y-up frames the expectations are written in. The coordinates
// must be built from the main screen's rectangle, since the flip depends on its height.
Placed placedFrames(QuillrayVQ3Controller& c, const platform::ScreenCoordinates& coords)
{
    return {coords.fromQt(c.lightPanel()->geometry()), coords.fromQt(c.languageWindow()->geometry()),
            coords.fromQt(c.infoWindow()->geometry()), coords.fromQt(c.aboutWindows()->geometry()),
            coords.fromQt(c.smallWindow()->geometry())};
}

TEST_F(SettingsPanelTest, TheExtendedDisplayTakesEveryWindowAndTheChoiceIsStored)
{
    // Both screens are 1024 high and aligned at the top, so the extended display's y-up origin is
    // (1920, 0) and no vertical offset enters the expected frames.
    const QRect main(0, 0, 1920, 1024), extended(1920, 0, 1280, 1024);
    desktop.setScreenFrames({main, extended});
    auto& c = open();
    // Set beforehand so that the 0 expected below shows the switch clearing it.
    ui::panelOpenedOnce = 1;

    c.extendedScreen_SW();

    const platform::ScreenCoordinates coords(main);
    const Placed p = placedFrames(c, coords);
    // The panel is centred on the extended display: 1920 + (1280 - 600) / 2 = 2260 and (1024 -
    // 400) / 2 = 312. The language window lies 20 to the right of and 20 above the centred place,
    // 2370 + 20 = 2390 and 362 + 20 = 382.
    EXPECT_EQ(p.light, makeRect(2260, 312, 600, 400));
    EXPECT_EQ(p.language, makeRect(2390, 382, 380, 300));
    EXPECT_EQ(p.info, makeRect(2326, 427, 460, 169));
    EXPECT_EQ(p.about.origin.x, p.language.origin.x);
    EXPECT_EQ(p.about.origin.y, p.language.origin.y);
    // The small window touches the display's right edge, 1920 + 1280 - 80 = 3120, and is centred
    // in height, (1024 - 200) / 2 = 412.
    EXPECT_EQ(p.small, makeRect(3120, 412, 80, 200));
    EXPECT_EQ(ui::uiScreenIndex.load(), 1);
    EXPECT_EQ(ui::panelOpenedOnce.load(), 0);
    EXPECT_EQ(defaults.integer("Extended"), 1);
    EXPECT_EQ(c.nsreencopy_()->x, 1920.0);

    // Back to the built-in display: with two screens the choice is stored.
    c.mainScreen_SW();
    EXPECT_EQ(placedFrames(c, coords).light, makeRect(660, 312, 600, 400));
    EXPECT_EQ(defaults.integer("Extended"), 0);
    EXPECT_EQ(ui::uiScreenIndex.load(), 0);
}

TEST_F(SettingsPanelTest, WithOneScreenTheBuiltInDisplayKeepsTheStoredChoice)
{
    auto& c = open();
    // A stored 1 that disagrees with the single screen shows whether the call overwrites it.
    defaults.set("Extended", PropertyList(1));
    c.mainScreen_SW();
    EXPECT_EQ(defaults.integer("Extended"), 1);
    EXPECT_EQ(placedFrames(c, platform::ScreenCoordinates(QRect(0, 0, 1920, 1080))).light,
              makeRect(660, 340, 600, 400));
}

TEST_F(SettingsPanelTest, AnExtendedDisplayUnpluggedBeforeTheClickActsAsTheBuiltInOne)
{
    desktop.setScreenFrames({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    auto& c = open();
    ui::uiReady = 1;
    c.setStatusMenu();   // the menu offers the extended display
    // Unplugged after the menu was built, so the call below comes from an entry that no longer
    // fits the screens.
    desktop.setScreenFrames({QRect(0, 0, 1920, 1080)});

    c.extendedScreen_SW();

    // The screen index, the stored snapshot and the panel's place must all agree on the one screen
    // left.
    EXPECT_EQ(ui::uiScreenIndex.load(), 0);
    EXPECT_EQ(ui::snapshot().uiScreen, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(defaults.integer("Extended"), 0);   // unchanged: one screen
    EXPECT_EQ(placedFrames(c, platform::ScreenCoordinates(QRect(0, 0, 1920, 1080))).light,
              makeRect(660, 340, 600, 400));
}

TEST_F(SettingsPanelTest, TheVerticalOffsetOfTheChosenScreen)
{
    struct Case {
        const char* name;
        std::vector<QRect> screens;
        bool extended;
        double offset;
    };
    // In the last case the extended display's lower edge is at 56 + 1024 = 1080, level with the
    // main screen's, so its y-up origin is 0 although its Qt y is 56.
    const Case cases[] = {
        {"one screen", {QRect(0, 0, 1920, 1080)}, false, 0},
        {"two screens, the built-in one chosen", {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, false, 0},
        // Top-aligned: in y-up coordinates the extended display's origin is 56 above the main
        // screen's bottom.
        {"extended, top-aligned", {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, true, 56},
        {"extended, bottom-aligned", {QRect(0, 0, 1920, 1080), QRect(1920, 56, 1280, 1024)}, true, 0},
    };
    // One controller goes through all the cases, so each switch has to replace the offset left by
    // the case before.
    auto& c = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        desktop.setScreenFrames(k.screens);
        k.extended ? c.extendedScreen_SW() : c.mainScreen_SW();
        EXPECT_EQ(c.sreenNSpoint_(), k.offset);
    }
}

} // namespace
} // namespace tessivane::testing
