// The shell's pictures: every one the program names exists in the resources and loads, the
// cursors fit their hot spots, and the background folder holds pictures.
#include "annotation/app/CellMatrix.h"
#include "annotation/app/MainToolBar.h"
#include "annotation/app/UWPanel.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/testing/UserDefaultsTesting.h"

#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct ResourceBundle {
    testsupport::TempDir data;
    platform::Bundle bundle{PROJECT_SOURCE_ROOT "/annotation/resources", data.path()};
    platform::Services::Override<platform::Bundle> use{bundle};

    QImage load(const std::string& name) const
    {
        const std::string path = bundle.pathForResource(name, "png");
        return path.empty() ? QImage() : QImage(QString::fromStdString(path));
    }
};

class NoOwner final : public quillray::MainToolBarOwner {
public:
    void performToolBarAction(quillray::MainToolBarAction, QObject*) override {}
};

// The tool-bar file over the program's own pictures.
struct BarsWithPictures {
    ResourceBundle resources;
    platform::testing::TempUserDefaults defaults;
    platform::Services::Override<platform::UserDefaults> useDefaults{defaults};
    NoOwner owner;
    quillray::MainToolBar bars{owner};
};

} // namespace

TEST(ShellImages, EveryNamedPictureLoads)
{
    ResourceBundle resources;
    for (const char* name : {"cursor_pen", "status_mouse", "status_red", "status_green", "status_blue", "status_marker",
                             "status_shape", "status_eraser", "status_select", "rotate_10x10", "delete_10x10"}) {
        const QImage image = resources.load(name);
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_TRUE(image.hasAlphaChannel()) << name;
    }
    // Used as a cursor with the hot spot (8, 6).
    const QImage select = resources.load("status_select");
    EXPECT_GT(select.width(), 8);
    EXPECT_GT(select.height(), 6);
    EXPECT_GT(select.pixelColor(9, 8).alpha(), 0) << "the arrow starts at the hot spot";
    // The pen's tip is the hot spot (0, 0).
    EXPECT_GT(resources.load("cursor_pen").pixelColor(0, 0).alpha(), 0);
}

TEST(ShellImages, EraserCursorsAreCentredOnTheirHotSpots)
{
    ResourceBundle resources;
    struct Case {
        int width;
        double hotX, hotY;
        int diameter;
    };
    // The ring is as wide as the eraser cuts: twice its width.
    for (const Case& c : {Case{2, 9, 9, 16}, Case{4, 17, 17, 32}, Case{6, 25, 25, 48}, Case{8, 33, 33, 64},
                          Case{10, 41, 41, 80}, Case{20, 56, 56, 110}}) {
        const std::string name = "eraser_cursor_" + std::to_string(c.width);
        SCOPED_TRACE(name);
        const QImage image = resources.load(name);
        ASSERT_FALSE(image.isNull());
        EXPECT_NEAR(image.width(), 2 * c.hotX, 1.0);
        EXPECT_NEAR(image.height(), 2 * c.hotY, 1.0);
        EXPECT_GE(image.width(), c.diameter);
        // The ring of the eraser's diameter: drawn on its left edge, clear at the centre.
        const int y = int(c.hotY);
        EXPECT_GT(image.pixelColor(int(std::lround(c.hotX - c.diameter / 2.0 + 0.5)), y).alpha(), 0);
        EXPECT_EQ(image.pixelColor(int(c.hotX), y).alpha(), 0);
    }
}

TEST(ShellImages, EveryToolBarCellHasItsPicture)
{
    BarsWithPictures file;
    quillray::MainToolBar& bars = file.bars;
    const auto& o = bars.outlets();
    for (QWidget* window : {o.mainToolBar, o.TopToolBar, o.whiteBroadToolBar, o.TopBroadToolBar,
                            static_cast<QWidget*>(o.shapePanel)}) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (b == o.colorButton || b == o.colorTopButton || b == o.whiteBroadColorButton
                || b == o.whiteTopBroadColorButton)
                continue; // titled with the pen width
            EXPECT_FALSE(b->icon().isNull()) << window->objectName().toStdString() << " "
                                             << b->objectName().toStdString();
        }
    }
    EXPECT_FALSE(o.colorWell->icon().isNull());
}

TEST(ShellImages, BackgroundFolderHoldsPictures)
{
    ResourceBundle resources;
    const QDir folder(QString::fromStdString(resources.bundle.resourcePath() + "/BG IMG"));
    ASSERT_TRUE(folder.exists());
    const QStringList pictures = folder.entryList({"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tiff", "*.jp2"}, QDir::Files);
    EXPECT_GE(pictures.size(), 2);
    for (const QString& name : pictures)
        EXPECT_FALSE(QImage(folder.filePath(name)).isNull()) << name.toStdString();
}

// The bars and panels are made at sizes known beforehand (so that the start-up places them
// without making them): the sizes their laid-out contents, with their pictures, ask for.
TEST(ShellImages, WindowsAreMadeAtTheSizeTheirContentsAreLaidOutAt)
{
    BarsWithPictures file;
    quillray::MainToolBar& bars = file.bars;
    using W = quillray::MainToolBarWindow;
    for (W which : {W::mainToolBar, W::TopToolBar, W::whiteBroadToolBar, W::TopBroadToolBar, W::widthPanel,
                    W::shapePanel, W::settingPanel}) {
        SCOPED_TRACE(static_cast<int>(which));
        QWidget& made = bars.window(which);
        const QSize size = quillray::MainToolBar::windowSize(which);
        EXPECT_EQ(made.size(), size);
        ASSERT_NE(made.layout(), nullptr);
        const QSize laidOut = made.layout()->sizeHint();
        if (which == W::settingPanel)
            EXPECT_EQ(laidOut.height(), size.height()) << "and as wide as the panel is made";
        else
            EXPECT_EQ(laidOut, size);
    }
}
