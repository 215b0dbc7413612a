// The settings panel as shipped (editions 8, 9 and 3, their lists, pictures and string tables): every
// control the panel wires shows the picture its action calls for, large enough to be seen, and
// is at least as large as its title in every language of the edition.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/LightPanel.h"
#include "setup/app/PanelWiring.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFontMetrics>
#include <QImage>

#include <map>
#include <set>

namespace tessivane::testing {
namespace {

constexpr int kEdition = 8;   // the edition the pictures' drawing is looked at in

// The pictures an action's control may show: "" for a title (or a label beside it) alone.
const std::map<PanelAction, std::set<std::string>>& picturesByMeaning()
{
    using A = PanelAction;
    static const std::map<PanelAction, std::set<std::string>> table{
        {A::CalibrationSelect, {"btn-ok-n"}},          // "Start": a plain button under its title
        {A::ManualCalibration, {"btn-ok-n"}},          // "Manual"
        {A::ManuUVC_Onecalibration, {"ins-ico-camera-calibrate"}},
        {A::toggleAutoTouchArea, {"btn-ok-n"}},        // "Auto"
        {A::ManualTouchAreaAdjust, {""}},              // the group's heading
        {A::TroubleshootingViewer, {"ins-popup-ico-start-h", ""}},   // the start picture, or over its label
        {A::win_close_r_exit, {"win-close-s-r"}},
        {A::Win_minimize, {"win-close-s-l"}},
        {A::mainScreen_SW, {"mainScreen"}},
        {A::extendedScreen_SW, {"extendedScreen"}},
        {A::HDM1_SW, {"Source"}},
        {A::HDM2_SW, {""}},
        {A::VGA1_SW, {""}},
        {A::VGA2_SW, {""}},
        {A::Source_HDMI3, {""}},
        {A::aboutouch, {"About"}},
        {A::Languagetouch, {""}},
        {A::OperationMode, {""}},
        {A::Chelp_A_8_adj, {""}},
        {A::USBReset, {"ico-restore-defaults"}},
        {A::systemsetting, {"ico-installer"}},
    };
    return table;
}

class PanelControlsTest : public ControllerEnvironment {
protected:
    PanelControlsTest()
    {
        // The shipped resources, lists included, over the test build's.
        const QString root = QString::fromStdString(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            bundle.addResource(QDir(root).relativeFilePath(file).toStdString(), testsupport::readFile(file.toStdString()));
        }
    }

    // The panel of the edition, laid out and titled in the language of that index.
    LightPanel& panelIn(int edition, int language)
    {
        auto& c = controller();
        defaults.set("Language Setting", platform::PropertyList(language));
        if (!started_) {
            started_ = true;
            c.awakeFromNib();
            settle();
        }
        if (ui::editionIndex.load() != edition) {
            const auto lists = ui::editionLists();
            ui::editionIndex = edition;
            ui::hardwareVariant = static_cast<int>(lists->intAt("TessivaneType", edition));
            ui::autoCalibrationOffered = lists->boolAt("AutoCalibrationNo", edition) ? 1 : 0;
            ui::uiReady = 1;
            for (const char* skin : {"S1_3_1", "S1_3", "S2_2_1", "S2_2", "S3_2_1", "S3_2", "S4_2_1", "S4_2",
                                     "S5_3_1", "S5_3"})
                c.icon_name_type(skin, "png", c.lightPanel()->findChild<QWidget*>(skin));
            c.icon_name_type("btn-ok-n", "png", c.lightPanel()->control<QWidget>("StartCalibration"));
            c.icon_name_type("win-close-s-r", "png", c.lightPanel()->control<QWidget>("win_close_s_r"));
            c.icon_name_type("win-close-s-l", "png", c.lightPanel()->control<QWidget>("win_close_s_l"));
            c.icon_name_type("Source", "png", c.lightPanel()->control<QWidget>("HDMI1_SW"));
            c.icon_name_type("About", "png", c.lightPanel()->control<QWidget>("AboutLogo"));
        }
        c.setStatusMenu();
        c.PopEnabled(true);
        return *c.lightPanel();
    }

    bool started_ = false;
};

// The share of the button's width and height its drawing covers.
QSizeF drawnShare(QWidget& control)
{
    const QImage shot = control.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qAlpha(shot.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return {double(box.width()) / shot.width(), double(box.height()) / shot.height()};
}

TEST_F(PanelControlsTest, EveryControlShowsThePictureItsActionCallsForAndHoldsItsTitle)
{
    const std::size_t languages = 18;
    // A hardware variant 1 edition of skin "b", a variant 2 one (no "Start"), a variant 3 one of
    // skin "a".
    for (const int edition : {kEdition, 9, 3}) {
        for (std::size_t language = 0; language < languages; ++language) {
            LightPanel& panel = panelIn(edition, int(language));
            SCOPED_TRACE(::testing::Message() << "edition " << edition << ", language " << language);
            for (const PanelWire& wire : panelWiring()) {
                if (wire.window != "LightPanel")
                    continue;
                const QString name = QString::fromUtf8(wire.control.data(), qsizetype(wire.control.size()));
                SCOPED_TRACE(name.toStdString());
                QWidget* control = panel.control<QWidget>(name);
                ASSERT_NE(control, nullptr);
                if (!control->isVisibleTo(&panel))
                    continue;
                const auto meaning = picturesByMeaning().find(wire.action);
                ASSERT_NE(meaning, picturesByMeaning().end()) << "an action without a meaning in the table";
                const std::string picture = control->property("imageName").toString().toStdString();
                EXPECT_TRUE(meaning->second.count(picture)) << "shows \"" << picture << "\"";

                auto* button = qobject_cast<QAbstractButton*>(control);
                const QString title = button ? button->text() : QString();
                // A button shows what it is: its picture, its title, or the label it lies over.
                if (button && picture.empty() && title.isEmpty()) {
                    EXPECT_EQ(name, QLatin1String("TroubleshootingViewer2")) << "a button with nothing on it";
                }
                // The group headings' text frames are the language fit test's.
                if (!title.isEmpty() && !name.startsWith(QLatin1String("Chelp"))) {
                    const QFontMetrics metrics(control->font());
                    const std::string what = name.toStdString() + " \"" + title.toStdString() + "\"";
                    EXPECT_GE(control->width(), metrics.horizontalAdvance(title) + 4) << what;
                    EXPECT_GE(control->height(), metrics.height()) << what;
                }
                // A picture is drawn over the button, not as a small mark on it.
                if (!picture.empty() && language == 0 && edition == kEdition) {
                    const QSizeF share = drawnShare(*control);
                    EXPECT_TRUE(share.width() >= 0.8 || share.height() >= 0.8)
                        << "drawn over " << share.width() << " x " << share.height() << " of it";
                }
            }
        }
    }
}

} // namespace
} // namespace tessivane::testing
