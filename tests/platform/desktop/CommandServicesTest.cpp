// The services behind the annotation program's commands: the save panel's file names, the
// Qt save panel with its live extension and accessory view, alerts and their buttons, the
// pasteboard, printing to a PDF of the paper asked for, and the scripted test backends.
#include "platform/desktop/Alert.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/Printer.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"
#include "platform/testing/FakeAlert.h"
#include "platform/testing/FakeDesktopWindows.h"
#include "platform/testing/FakeFilePanels.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakePrinter.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

namespace {

// Runs `step` on the modal widget once one is up (polled, so it works whatever the order in
// which the dialog shows itself).
void whenModal(std::function<void(QWidget&)> step)
{
    // The timer has no parent: it stays alive, ticking every 10 ms, until a modal widget appears,
    // and then deletes itself. Call this before the blocking run() or runModal(), because the
    // ticks arrive in the event loop that the dialog runs while it is open.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The lambda copies the pointer and the step, since whenModal has long returned when the first
    // tick comes.
    QObject::connect(timer, &QTimer::timeout, [timer, step]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the step, so that a tick arriving while the step handles events
            // cannot run it a second time. deleteLater is used because the timer is still emitting
            // its own signal here.
            timer->stop();
            timer->deleteLater();
            step(*modal);
        }
    });
    timer->start();
}

// The MediaBox of a one-page PDF written by Qt, as "w h".
std::string mediaBox(const std::string& pdf)
{
    // Latin-1 turns each byte into one character, so the binary streams of the PDF cannot upset
    // the text search.
    const QString text = QString::fromLatin1(QByteArray::fromStdString(testsupport::readFile(pdf)));
    // Matches a box whose origin is 0 0, with any spacing, and captures width and height, which
    // may carry decimals.
    const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const QRegularExpressionMatch match = box.match(text);
    if (!match.hasMatch())
        return "no MediaBox";
    // Rounded to whole points, so a box of 1639.99 by 1100 reads "1640 1100".
    return std::to_string(qRound(match.captured(1).toDouble())) + " " +
           std::to_string(qRound(match.captured(2).toDouble()));
}

} // namespace

// The extension is appended, not exchanged: a.jpg saved as png becomes a.jpg.png. A path that
// already ends in the extension, in either case, is left as it is.
TEST(FilePanels, SavedPathsCarryTheAllowedExtension)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // The edge cases are a dot that belongs to the name (my.notes), a name that is nothing but the
    // extension (.png gains a second one) and an empty extension, which adds nothing, not even a
    // dot.
    const Case cases[] = {
        {"/tmp/2024-03-05 14-07-09", "png", "/tmp/2024-03-05 14-07-09.png"},
        {"/tmp/a.png", "png", "/tmp/a.png"},
        {"/tmp/a.PNG", "png", "/tmp/a.PNG"},
        {"/tmp/a.jpg", "png", "/tmp/a.jpg.png"},
        {"/tmp/my.notes", "jp2", "/tmp/my.notes.jp2"},
        {"/tmp/.png", "png", "/tmp/.png.png"},
        {"/tmp/a", "", "/tmp/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::pathWithExtension(c.path, c.extension), c.expected) << c.path;
}

TEST(FilePanels, QtSavePanelFollowsItsExtensionAndGivesTheAccessoryBack)
{
    platform::testing::FakeDesktopWindows windows;
    // Declared after the fake it refers to, so it is destroyed before it.
    platform::Services::Override<platform::DesktopWindows> useWindows(windows);
    testsupport::TempDir dir;
    QWidget owner;
    // The label starts as a child of owner. The panel merely borrows it while it runs, and it must
    // be back under owner afterwards, or its lifetime would hang on the dialog's.
    auto* accessory = new QLabel("format", &owner);
    const auto panels = platform::FilePanels::makeDefault();
    const auto panel = panels->makeSavePanel();
    panel->setDirectory(dir.path());
    panel->setAllowedExtension("png");
    panel->setNameFieldValue("2024-03-05 14-07-09");
    panel->setAccessoryView(accessory);

    bool sawAccessory = false;
    platform::WindowLevel level = platform::WindowLevel::Normal;
    // Set up before run(), which does not return until the dialog closes. The locals captured by
    // reference are therefore still alive when the step runs.
    whenModal([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        // window() gives the topmost ancestor, so this is true only while the label sits inside
        // the dialog.
        sawAccessory = accessory->window() == dialog;
        level = platform::WindowStack::shared().level(*dialog);
        // The panel started with png. The change has to reach both the filter of the open dialog
        // and the path returned, which therefore ends in .jp2.
        panel->setAllowedExtension("jp2"); // the format chooser changed while the panel is up
        EXPECT_TRUE(dialog->selectedNameFilter().contains("*.jp2"));
        // QFileDialog makes accept() protected while QDialog has it public. The cast gets past
        // that, and the virtual call still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    const platform::PanelResult result = panel->run();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.path, dir.file("2024-03-05 14-07-09.jp2"));
    EXPECT_EQ(panel->url(), result.path);
    EXPECT_TRUE(sawAccessory);
    // No level was set on the panel, so this is the one it uses by default.
    EXPECT_EQ(level, platform::WindowLevel::ScreenSaver);
    EXPECT_EQ(accessory->parentWidget(), &owner);

    // The same panel runs again after a success. Cancelling must also clear url(), or a caller
    // would find the path of the earlier run there.
    whenModal([](QWidget& modal) { static_cast<QDialog&>(modal).reject(); });
    const platform::PanelResult cancelled = panel->run();
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.path.empty());
    EXPECT_TRUE(panel->url().empty());
}

TEST(FilePanels, QtOpenPanelStartsInTheFolderAtTheMaximumLevel)
{
    platform::testing::FakeDesktopWindows windows;
    platform::Services::Override<platform::DesktopWindows> useWindows(windows);
    testsupport::TempDir dir;
    // The file has to exist to be chosen. Its contents are no picture, which shows that the panel
    // does not look inside.
    testsupport::writeFile(dir.file("sea.png"), "x");
    const auto panels = platform::FilePanels::makeDefault();
    // Here the level travels with the request, together with the starting folder and the
    // extensions offered.
    const platform::OpenPanelRequest request{dir.path(), {"png", "jpg"}, platform::WindowLevel::Maximum};

    QString startedIn;
    platform::WindowLevel level = platform::WindowLevel::Normal;
    whenModal([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        startedIn = dialog->directory().absolutePath();
        level = platform::WindowStack::shared().level(*dialog);
        dialog->selectFile(QString::fromStdString(dir.file("sea.png")));
        static_cast<QDialog*>(dialog)->accept();
    });
    const platform::PanelResult result = panels->runOpenPanel(request);
    EXPECT_EQ(startedIn.toStdString(), dir.path());
    EXPECT_EQ(level, platform::WindowLevel::Maximum);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.path, dir.file("sea.png"));
}

// Scripted answers are used up in the order they were queued, one for each run, and a run with no
// answer left counts as cancelled.
TEST(FilePanels, FakeAnswersFromItsScript)
{
    platform::testing::FakeFilePanels panels;
    panels.answerSave("/tmp/shot");
    panels.cancelSave();
    // The hook runs inside run(), before the extension is added: the panel starts with png, the
    // hook makes it gif, and "/tmp/shot" comes back as "/tmp/shot.gif".
    panels.setWhileSaving([](platform::SavePanel& panel) { panel.setAllowedExtension("gif"); });
    const auto panel = panels.makeSavePanel();
    panel->setAllowedExtension("png");
    panel->setLevel(platform::WindowLevel::ScreenSaver);
    const auto first = panel->run();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.path, "/tmp/shot.gif");
    EXPECT_FALSE(panel->run().ok);
    EXPECT_FALSE(panel->run().ok); // nothing scripted: cancel
    // Three runs are recorded, so cancelled and unscripted ones count as well as the answered one.
    ASSERT_EQ(panels.saveRuns().size(), 3u);
    EXPECT_EQ(panels.saveRuns()[0].extensionAtStart, "png");
    EXPECT_EQ(panels.saveRuns()[0].extensionAtEnd, "gif");
    EXPECT_EQ(panels.saveRuns()[0].level, platform::WindowLevel::ScreenSaver);

    panels.answerOpen("/pictures/a.png");
    EXPECT_EQ(panels.runOpenPanel({"/bg", {"png"}}).path, "/pictures/a.png");
    EXPECT_FALSE(panels.runOpenPanel({"/bg", {"png"}}).ok);
    // The second request found no answer and was cancelled, yet it is recorded too.
    ASSERT_EQ(panels.openRequests().size(), 2u);
    EXPECT_EQ(panels.openRequests()[0].directory, "/bg");
}

TEST(Alert, QtAlertAnswersTheButtonChosenAtTheMaximumLevel)
{
    platform::testing::FakeDesktopWindows windows;
    platform::Services::Override<platform::DesktopWindows> useWindows(windows);
    const auto alert = platform::Alert::makeDefault();
    const platform::AlertRequest request{"Inkmarrow", "Terminate?", {"OK", "Cancel"}};
    // runModal answers with the position of the button in the request: 0 for OK, 1 for Cancel.
    for (const int pick : {0, 1}) {
        QString text, informative;
        platform::WindowLevel level = platform::WindowLevel::Normal;
        whenModal([&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            informative = box->informativeText();
            level = platform::WindowStack::shared().level(*box);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            const QList<QAbstractButton*> buttons = box->buttons();
            // The button is found by its text, so the check does not depend on the order in which
            // the box arranges its buttons.
            for (QAbstractButton* button : buttons)
                if (button->text() == (pick == 0 ? "OK" : "Cancel"))
                    button->click();
        });
        // The step has filled text, informative and level by the time runModal returns, so they
        // can be checked from here on.
        EXPECT_EQ(alert->runModal(request), pick);
        EXPECT_EQ(text, "Inkmarrow");
        EXPECT_EQ(informative, "Terminate?");
        EXPECT_EQ(level, platform::WindowLevel::Maximum);
    }
    // Escape picks the last button (here the only one).
    whenModal([](QWidget& modal) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&modal, &escape);
    });
    // An empty button list still gives a box with a button to dismiss it, and that button answers
    // 0.
    EXPECT_EQ(alert->runModal({"Inkmarrow", "", {}}), 0);

    platform::testing::FakeAlert fake;
    fake.answer(1);
    EXPECT_EQ(fake.runModal(request), 1);
    // With its single answer used up, the fake gives -1, which is no button's position.
    EXPECT_EQ(fake.runModal(request), -1);
    ASSERT_EQ(fake.shown().size(), 2u);
    EXPECT_EQ(fake.shown()[0].informativeText, "Terminate?");
}

TEST(Pasteboard, PictureReplacesTheContents)
{
    const auto pasteboard = platform::Pasteboard::makeDefault();
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    pasteboard->setImage(picture);
    const QImage back = pasteboard->image();
    // Size and one pixel are compared rather than whole images, so the clipboard may hand the
    // picture back in another pixel format. The fake further down must return an equal image.
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixelColor(5, 5), QColor(1, 2, 3));

    platform::testing::FakePasteboard fake;
    EXPECT_TRUE(fake.image().isNull());
    fake.setImage(picture);
    EXPECT_EQ(fake.image(), picture);
    EXPECT_EQ(fake.setCalls(), 1);
}

TEST(Pasteboard, TypedContentsReplaceTheContents)
{
    const auto pasteboard = platform::Pasteboard::makeDefault();
    platform::testing::FakePasteboard fake;
    // The real pasteboard and the fake go through the same steps, so tests that rely on the fake
    // see the same behaviour. The casts give both pointers one type for the list.
    for (platform::Pasteboard* board : {static_cast<platform::Pasteboard*>(pasteboard.get()),
                                        static_cast<platform::Pasteboard*>(&fake)}) {
        // The length is given because the data holds a zero byte: 1, NUL, t, w, o makes 5 bytes.
        // Without it the array would end after the first.
        board->setContents({{"application/x-one", QByteArray("1\0two", 5)}, {"text/plain", "words"}});
        const auto types = board->types();
        EXPECT_NE(std::find(types.begin(), types.end(), "application/x-one"), types.end());
        EXPECT_NE(std::find(types.begin(), types.end(), "text/plain"), types.end());
        EXPECT_EQ(board->dataForType("application/x-one"), QByteArray("1\0two", 5));
        EXPECT_FALSE(board->dataForType("application/x-none"));
        // An empty list is a valid call and clears what was there.
        board->setContents({});
        EXPECT_FALSE(board->dataForType("text/plain"));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        board->setImage(picture); // a picture replaces typed contents too
        EXPECT_FALSE(board->dataForType("application/x-one"));
        EXPECT_FALSE(board->image().isNull());
    }
}

// The orientation decides which side comes first, whatever the order in the request: 1100 x 1640
// in landscape gives a page 1640 wide, and 1640 x 1100 in portrait one 1100 wide.
TEST(Printer, PdfIsOnePageOfThePaperAskedForTurnedByTheOrientation)
{
    testsupport::TempDir dir;
    QImage screen(1440, 900, QImage::Format_RGB32);
    screen.fill(Qt::red);
    struct Case {
        QSizeF paper;
        platform::PaperOrientation orientation;
        const char* box;
    };
    const Case cases[] = {
        {QSizeF(1640, 1100), platform::PaperOrientation::Landscape, "1640 1100"},
        {QSizeF(1100, 1640), platform::PaperOrientation::Landscape, "1640 1100"},
        {QSizeF(1640, 1100), platform::PaperOrientation::Portrait, "1100 1640"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes its own file, print0.pdf to print2.pdf, so a box left by an earlier
        // case cannot pass for the current one.
        const std::string pdf = dir.file("print" + std::to_string(n++) + ".pdf");
        const auto printer = platform::Printer::makePdfPrinter(pdf);
        const platform::PrintResult result =
            printer->print({screen, QSizeF(1440, 900), c.paper, c.orientation, "screen"});
        ASSERT_TRUE(result.printed()) << result.error;
        EXPECT_EQ(mediaBox(pdf), c.box);
    }

    // A null picture and an invalid picture size are both refused, and neither attempt may leave a
    // file behind.
    const auto printer = platform::Printer::makePdfPrinter(dir.file("none.pdf"));
    EXPECT_FALSE(printer->print({QImage(), QSizeF(10, 10), QSizeF(210, 210), platform::PaperOrientation::Portrait, {}}).printed());
    EXPECT_FALSE(printer->print({screen, QSizeF(), QSizeF(210, 210), platform::PaperOrientation::Portrait, {}}).printed());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("none.pdf"))));
    // A PDF that cannot be written says so once, naming the file.
    const std::string nowhere = dir.file("missing/folder.pdf");
    // The folder "missing" was never made, so the PDF cannot be opened for writing.
    const platform::PrintResult unwritten = platform::Printer::makePdfPrinter(nowhere)->print(
        {screen, QSizeF(1440, 900), QSizeF(210, 210), platform::PaperOrientation::Portrait, {}});
    EXPECT_FALSE(unwritten.printed());
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // search from position 1 below then proves that the phrase is not repeated further on.
    EXPECT_EQ(unwritten.error.rfind("cannot write " + nowhere + ": ", 0), 0u) << unwritten.error;
    EXPECT_EQ(unwritten.error.find("cannot write", 1), std::string::npos) << unwritten.error;

    platform::testing::FakePrinter fake;
    fake.setAnswer({platform::PrintResult::Status::Cancelled, {}});
    EXPECT_EQ(fake.print({screen, QSizeF(1440, 900), QSizeF(1640, 1100), platform::PaperOrientation::Landscape, {}})
                  .status,
              platform::PrintResult::Status::Cancelled);
    // A cancelled print is recorded like any other, with the paper size as requested.
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].paperSize, QSizeF(1640, 1100));
}
