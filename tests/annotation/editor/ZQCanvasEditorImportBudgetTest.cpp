// What outside content may cost: a PDF page whose drawing costs more than the PDF helper's
// limits, a sound file far larger than a note holds, an archive of too many graphics. Each is
// refused with a log line in bounded time and memory, on every path it comes in by.
#include "tests/annotation/editor/EditorTestSupport.h"
#include "tests/annotation/editor/ImportTestSupport.h"

#include "annotation/editor/ZQDraggingInfo.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQPasteboardImport.h"
#include "annotation/model/ZQAudioPlayer.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/desktop/PdfPageRenderer.h"
#include "platform/testing/FakeMediaPlayer.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/TestingBackends.h"

#include "tests/support/PackedLinePagePdf.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TextChunkPng.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quillray;
using importtest::ImportFiles;

namespace {

constexpr std::int64_t budgetBytes = 300LL * 1024 * 1024;
#ifdef TESTSUPPORT_SANITIZED_BUILD
// A sanitizer build runs the code several times slower: there the interface thread's 2 s are
// left to the plain Debug and Release runs, and only a bound on the time is kept, against a
// wait without end: the helper's stretched time and three times as much for the rest (the
// instrumented decoders beside a loaded machine's other tests).
constexpr qint64 budgetMilliseconds = 4 * 2000 * platform::sanitizerSlowdown;
#else
constexpr qint64 budgetMilliseconds = 2000;
#endif

struct BudgetFixture {
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
    platform::testing::FakePasteboard clipboard;
    platform::Services::Override<platform::Pasteboard> useClipboard{clipboard};
    platform::testing::FakePasteboard dragBoard;
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    ImportFiles files;

    std::size_t placed() const { return p.page->contentGraphic()->subgraphics().size(); }

    ZQDraggingInfo drag()
    {
        ZQDraggingInfo info;
        info.pasteboard = &dragBoard;
        info.sourceOperationMask = ZQDragOperationCopy;
        info.draggingLocation = {50, 50};
        info.draggedImageLocation = {50, 50};
        return info;
    }
};

const QByteArray& costlyPdf()
{
    static const QByteArray pdf = testsupport::packedLinePagePdf(40);
    return pdf;
}

// A WAVE header, then a hole up to the size: nothing of it is written to the disk.
QString sparseWav(const ImportFiles& files, const QString& name, qint64 size)
{
    const QString path = files.path(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("RIFF\xff\xff\xff\x7fWAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data"
                         "\xff\xff\xff\x7f",
                         44));
    out.resize(size);
    return path;
}

// A 1 x 1 PNG with 50 compressed text chunks of 7 MB each before its picture data.
QString textBombPng(const ImportFiles& files)
{
    const QString path = files.path("bomb.png");
    testsupport::writeFile(path.toStdString(), testsupport::pngWithTextChunks(1, 1, 50).toStdString());
    return path;
}

} // namespace

// However many pictures one paste or drop brings, they share one count of pixels and one
// helper time: one file named many times, many files, many archived image graphics. What is
// past either is refused with a log line ("the pixels (or the time) for the pictures of this
// paste or drop are spent"), and the program holds the interface thread and grows within the
// budget.
TEST(ZQCanvasEditorImportBudget, ThePicturesOfOnePasteOrDropShareOneBudget)
{
    // 4200 x 4200: within one picture's bound, two of them past it.
    QImage large(4200, 4200, QImage::Format_Grayscale8);
    large.fill(128);
    BudgetFixture setup;
    const QString path = setup.files.path("large.png");
    ASSERT_TRUE(large.save(path, "PNG"));
    large = QImage();
    const QByteArray pngBytes = [&path] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    const QString bomb = textBombPng(setup.files);
    const auto imageArchive = [](const QByteArray& picture) {
        const QByteArray archive = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<zqi_graphic_doc><zqi_graphic class_id=\"image_graphic\">"
                                   "<zqi_frame class_id=\"string\">{{0, 0}, {10, 10}}</zqi_frame>"
                                   "<zqi_image class_id=\"image\">"
            + picture.toBase64() + "</zqi_image></zqi_graphic></zqi_graphic_doc>\n";
        return "<data>" + archive.toBase64() + "</data>";
    };
    struct Case {
        const char* name;
        std::function<void(BudgetFixture&)> bringIn;
        std::size_t placed;
        const char* says;
    };
    std::vector<Case> cases{
        {"a pasted file list naming it 30 times",
         [&path](BudgetFixture& f) {
             f.clipboard.setContents(ImportFiles::fileList(std::vector<QString>(30, path)));
             f.editor->paste();
         },
         1, "for the pictures of this paste or drop"},
        {"a dropped file list naming it 10 times",
         [&path](BudgetFixture& f) {
             f.dragBoard.setContents(ImportFiles::fileList(std::vector<QString>(10, path)));
             const ZQDraggingInfo drag = f.drag();
             f.editor->draggingEntered(drag);
             f.editor->performDragOperation(drag);
         },
         1, "for the pictures of this paste or drop"},
        {"an archive of 10 image graphics of it",
         [&](BudgetFixture& f) {
             QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
             for (int i = 0; i < 10; ++i)
                 plist += imageArchive(pngBytes);
             f.clipboard.setContents({{ZQGraphicPboardType, plist + "</array></plist>\n"}});
             f.editor->paste();
         },
         1, "for the pictures of this paste or drop"},
    };
#ifndef TESTSUPPORT_SANITIZED_BUILD
    // Its decoding takes the helper past its time (a sanitizer build's helper has longer).
    cases.push_back({"a pasted file list naming a PNG of 350 MB of text chunks",
                     [&bomb](BudgetFixture& f) {
                         f.clipboard.setContents(ImportFiles::fileList({bomb}));
                         f.editor->paste();
                     },
                     0, "picture refused: "});
#endif
    for (const Case& c : cases) {
        BudgetFixture f;
        const testsupport::ResidentGrowth growth;
        QElapsedTimer clock;
        clock.start();
        c.bringIn(f);
        EXPECT_LT(clock.elapsed(), budgetMilliseconds) << c.name;
        EXPECT_LT(growth.bytes(), testsupport::residentBound(budgetBytes)) << c.name;
        // On a busy machine the helper's time may run out before the pixels do: at most
        // what the pixels allow is placed, and the rest is refused with the reason.
        EXPECT_LE(f.placed(), c.placed) << c.name;
        EXPECT_TRUE(f.log.contains(c.says)) << c.name;
    }
}

// The page is drawn by the helper, which its time or memory limit ends; the program neither
// waits for it past its limit nor grows by what it would have cost, and nothing is placed.
TEST(ZQCanvasEditorImportBudget, APdfPageThatCostsPastTheHelpersLimitsIsRefusedOnEveryPath)
{
    ASSERT_GT(costlyPdf().size(), 10 * 1024);
    ASSERT_LT(costlyPdf().size(), 1024 * 1024);
    struct Case {
        const char* name;
        std::function<void(BudgetFixture&)> bringIn;
    };
    const std::vector<Case> cases{
        {"pasted as application/pdf",
         [](BudgetFixture& f) {
             f.clipboard.setContents({{"application/pdf", costlyPdf()}});
             f.editor->paste();
         }},
        {"a pasted file list",
         [](BudgetFixture& f) {
             const QString file = f.files.path("lines.pdf");
             testsupport::writeFile(file.toStdString(), costlyPdf().toStdString());
             f.clipboard.setContents(ImportFiles::fileList({file}));
             f.editor->paste();
         }},
        {"a pasted file list naming three of it, which share one time",
         [](BudgetFixture& f) {
             std::vector<QString> list;
             for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
                 list.push_back(f.files.path(name));
                 testsupport::writeFile(list.back().toStdString(), costlyPdf().toStdString());
             }
             f.clipboard.setContents(ImportFiles::fileList(list));
             f.editor->paste();
             EXPECT_TRUE(f.log.contains("the time for the pictures of this paste or drop is spent"));
         }},
        {"a dropped file list",
         [](BudgetFixture& f) {
             const QString file = f.files.path("lines.pdf");
             testsupport::writeFile(file.toStdString(), costlyPdf().toStdString());
             f.dragBoard.setContents(ImportFiles::fileList({file}));
             const ZQDraggingInfo drag = f.drag();
             f.editor->draggingEntered(drag);
             f.editor->performDragOperation(drag);
         }},
        {"an archive's image graphic, pasted",
         [](BudgetFixture& f) {
             const QByteArray archive = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<zqi_graphic_doc><zqi_graphic class_id=\"image_graphic\">"
                                        "<zqi_frame class_id=\"string\">{{0, 0}, {612, 792}}</zqi_frame>"
                                        "<zqi_image class_id=\"image\">"
                 + costlyPdf().toBase64() + "</zqi_image></zqi_graphic></zqi_graphic_doc>\n";
             f.clipboard.setContents({{ZQGraphicPboardType, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                            "<plist version=\"1.0\"><array><data>"
                                           + archive.toBase64() + "</data></array></plist>\n"}});
             f.editor->paste();
             // A graphic whose picture is refused is not placed as an empty box.
             EXPECT_TRUE(f.log.contains("\"image_graphic\" is not placed"));
         }},
    };
    for (const Case& c : cases) {
        BudgetFixture f;
        const testsupport::ResidentGrowth growth;
        QElapsedTimer clock;
        clock.start();
        c.bringIn(f);
        EXPECT_LT(clock.elapsed(), budgetMilliseconds) << c.name;
        EXPECT_LT(growth.bytes(), budgetBytes) << c.name;
        EXPECT_TRUE(f.log.contains("PDF page not drawn: the picture helper")) << c.name;
        EXPECT_EQ(f.placed(), 0u) << c.name;
    }
}

// While a file list hovers, its pictures are told from their headers: the costly page is not
// drawn (no helper runs, nothing is logged) and still counts as a picture the drop may take.
TEST(ZQCanvasEditorImportBudget, AHoveringFileListIsJudgedWithoutDrawingItsPictures)
{
    BudgetFixture f;
    const QString pdf = f.files.path("lines.pdf");
    testsupport::writeFile(pdf.toStdString(), costlyPdf().toStdString());
    const QString notAPicture = f.files.text("words.png");
    struct Case {
        const char* name;
        std::vector<QString> files;
        unsigned operation;
    };
    const Case cases[] = {
        {"a PDF", {pdf}, ZQDragOperationCopy},
        {"text named as a picture", {notAPicture}, ZQDragOperationNone},
        {"a PNG after text named as a picture", {notAPicture, f.files.png("green")}, ZQDragOperationCopy},
        {"a PNG whose text chunks unpack to 350 MB", {textBombPng(f.files)}, ZQDragOperationCopy},
    };
    for (const Case& c : cases) {
        const testsupport::ResidentGrowth growth;
        f.dragBoard.setContents(ImportFiles::fileList(c.files));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(f.editor->draggingEntered(f.drag()), c.operation) << c.name;
        EXPECT_LT(clock.elapsed(), budgetMilliseconds) << c.name;
        EXPECT_LT(growth.bytes(), testsupport::residentBound(32LL * 1024 * 1024)) << c.name;
        f.editor->draggingExited();
    }
    EXPECT_FALSE(f.log.contains("PDF")) << "the hover ran the PDF helper";
    EXPECT_FALSE(f.log.contains("picture")) << "the hover ran the picture helper";
    EXPECT_EQ(f.placed(), 0u);
}

// A note's sound is told from the file's header and size; a file past the bound a player holds
// is refused with a log line, however it comes in, and no byte of it is read.
TEST(ZQCanvasEditorImportBudget, ASoundIsToldFromItsHeaderAndHeldOnlyUpToTheBound)
{
    platform::testing::FakeMediaPlayerFactory media;
    platform::Services::Override<platform::MediaPlayerFactory> useMedia{media};
    media.addMedia("long.wav", {});
    struct Case {
        const char* name;
        qint64 size;
        bool dropped;
        bool placed;
    };
    const qint64 bound = qint64(maximumSoundFileSize);
    const Case cases[] = {
        {"2 GiB, pasted", 2LL * 1024 * 1024 * 1024, false, false},
        {"2 GiB, dropped", 2LL * 1024 * 1024 * 1024, true, false},
        {"one byte past the bound", bound + 1, false, false},
        {"at the bound", bound, false, true},
    };
    for (const Case& c : cases) {
        BudgetFixture f;
        const QString wav = sparseWav(f.files, "long.wav", c.size);
        const testsupport::ResidentGrowth growth;
        QElapsedTimer clock;
        clock.start();
        if (c.dropped) {
            f.dragBoard.setContents(ImportFiles::fileList({wav}));
            EXPECT_EQ(f.editor->draggingEntered(f.drag()), unsigned(ZQDragOperationCopy)) << c.name;
            EXPECT_TRUE(f.editor->performDragOperation(f.drag())) << c.name;
        } else {
            f.clipboard.setContents(ImportFiles::fileList({wav}));
            f.editor->paste();
        }
        EXPECT_LT(clock.elapsed(), budgetMilliseconds) << c.name;
        EXPECT_LT(growth.bytes(), testsupport::residentBound(32LL * 1024 * 1024)) << c.name;
        EXPECT_EQ(f.placed(), c.placed ? 1u : 0u) << c.name;
        EXPECT_EQ(f.log.contains("Sound not added: " + wav.toStdString() + ": the sound file of "
                                 + std::to_string(c.size) + " bytes is larger than the limit of "
                                 + std::to_string(bound) + " bytes"),
                  !c.placed)
            << c.name;
        // The player, made when the note first plays, reads no more than the bound either.
        const auto player = ZQAudioPlayerFactory::makeDefault()->playerWithContentsOfFile(wav.toStdString());
        EXPECT_EQ(player == nullptr, !c.placed) << c.name;
        EXPECT_EQ(f.log.contains("Sound not loaded: "), !c.placed) << c.name;
    }
}

// The graphics of one paste are bounded together, whether one archive holds them or many.
TEST(ZQCanvasEditorImportBudget, APasteOfTooManyGraphicsIsRefusedWhole)
{
    const auto penArchive = [](std::size_t pens) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zqi_graphic_doc>"
                          "<zqi_root class_id=\"group_graphic\"><zqi_graphic-list class_id=\"array\">";
        for (std::size_t i = 0; i < pens; ++i)
            xml += "<zqi_graphic class_id=\"pen_graphic\"/>";
        return QByteArray::fromStdString(xml + "</zqi_graphic-list></zqi_root></zqi_graphic_doc>\n");
    };
    const std::size_t bound = ZQDocUnarchiver::maximumObjects;
    struct Case {
        const char* name;
        std::vector<std::size_t> itemPens; // the pens of each clipboard item (each with a group)
        bool placed;
    };
    const Case cases[] = {
        {"one archive at the bound", {bound - 1}, true},
        {"one archive past it", {bound}, false},
        {"two archives past it together", {bound / 2, bound / 2}, false},
        {"two archives within it", {bound / 2 - 1, bound / 2 - 1}, true},
    };
    for (const Case& c : cases) {
        BudgetFixture f;
        QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
        for (std::size_t pens : c.itemPens)
            plist += "<data>" + penArchive(pens).toBase64() + "</data>";
        f.clipboard.setContents({{ZQGraphicPboardType, plist + "</array></plist>\n"}});
        f.editor->paste();
        EXPECT_EQ(f.placed(), c.placed ? c.itemPens.size() : 0u) << c.name;
        EXPECT_EQ(f.log.contains("more than " + std::to_string(bound) + " objects"), !c.placed) << c.name;
    }
}

// The clipboard's owner, another program, is asked for each format once per paste, however
// many steps of the paste look at it.
TEST(ZQCanvasEditorImportBudget, APasteReadsEachFormatOfTheClipboardOnce)
{
    struct Case {
        const char* name;
        std::function<std::vector<platform::Pasteboard::Item>(const ImportFiles&)> contents;
        std::size_t placed;
    };
    const Case cases[] = {
        {"a file list of a picture and a sound",
         [](const ImportFiles& files) { return ImportFiles::fileList({files.png("one"), files.wav("two.wav")}); }, 2},
        {"a link", [](const ImportFiles&) {
             return std::vector<platform::Pasteboard::Item>{{"text/uri-list", "https://example.com/\r\n"}};
         }, 1},
        {"plain text", [](const ImportFiles&) {
             return std::vector<platform::Pasteboard::Item>{{"text/plain", "some words"}};
         }, 1},
    };
    for (const Case& c : cases) {
        BudgetFixture f;
        f.clipboard.setContents(c.contents(f.files));
        f.editor->paste();
        EXPECT_EQ(f.placed(), c.placed) << c.name;
        for (const std::string& type : f.clipboard.types())
            EXPECT_LE(f.clipboard.reads(type), 1) << c.name << ": " << type;
    }
    // An owner that offers a format and gives nothing for it (it did not answer in time)
    // places nothing, and the log says so.
    BudgetFixture silent;
    silent.clipboard.setContents({{"text/plain", QByteArray()}});
    silent.editor->paste();
    EXPECT_EQ(silent.placed(), 0u);
    EXPECT_TRUE(silent.log.contains("Paste: the clipboard's content (NSStringPboardType) did not read from its owner"));
}

// The texts of one paste share the length one text may have, for their layout is what they
// cost: of five archived texts of 40,000 characters, two are placed, and the others are not
// placed at all (no empty box of their frame), each with a log line.
TEST(ZQCanvasEditorImportBudget, TheTextsOfOnePasteShareOneLength)
{
    BudgetFixture f;
    const std::string rtf = "{\\rtf1\\ansi " + std::string(40000, 'a') + "}";
    QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    for (int i = 0; i < 5; ++i) {
        const QByteArray archive = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<zqi_graphic_doc><zqi_graphic class_id=\"text_graphic\">"
                                   "<zqi_frame class_id=\"string\">{{0, 0}, {100, 40}}</zqi_frame>"
                                   "<zqi_rich_text class_id=\"rich_text\">"
            + QByteArray::fromStdString(rtf) + "</zqi_rich_text></zqi_graphic></zqi_graphic_doc>\n";
        plist += "<data>" + archive.toBase64() + "</data>";
    }
    f.clipboard.setContents({{ZQGraphicPboardType, plist + "</array></plist>\n"}});
    QElapsedTimer clock;
    clock.start();
    f.editor->paste();
    EXPECT_LT(clock.elapsed(), budgetMilliseconds);
    EXPECT_EQ(f.placed(), 2u);
    EXPECT_EQ(f.editor->selectedGraphics().size(), 2u);
    EXPECT_TRUE(f.log.contains("what is left for the texts of this paste or drop"));
    EXPECT_TRUE(f.log.contains("\"text_graphic\" is not placed"));
}

// Graphics refused by their size or form say why in the log: a property list past its bound
// (in the plain form too, before any of it is read), an archive nested past the reader's
// depth.
TEST(ZQCanvasEditorImportBudget, RefusedGraphicsSayWhyInTheLog)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><data>";
    const QByteArray tail = "</data></array></plist>\n";
    const QByteArray deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zqi_graphic_doc>"
        + QByteArray("<a>").repeated(600) + QByteArray("</a>").repeated(600) + "</zqi_graphic_doc>\n";
    struct Case {
        const char* name;
        QByteArray plist;
        const char* says;
    };
    const Case cases[] = {
        {"80 MB in the plain form", head + QByteArray(80 * 1024 * 1024, 'A') + tail, "larger than 67108864 bytes"},
        {"nested 600 deep", head + deep.toBase64() + tail, "item(s) of the graphics are left out"},
    };
    for (const Case& c : cases) {
        BudgetFixture f;
        f.clipboard.setContents({{ZQGraphicPboardType, c.plist}});
        const testsupport::ResidentGrowth growth;
        f.editor->paste();
        EXPECT_LT(growth.bytes(), testsupport::residentBound(budgetBytes)) << c.name;
        EXPECT_EQ(f.placed(), 0u) << c.name;
        EXPECT_TRUE(f.log.contains(c.says)) << c.name;
    }
}

// Each item of a graphic list becomes a graphic of its own on the page, and placing one costs
// what it costs however small it is: a list of more items than one paste or drop places is
// refused whole with a log line, before its items are read; a list at the bound places all.
TEST(ZQCanvasEditorImportBudget, AListOfTooManySeparateGraphicsIsRefusedWhole)
{
    const auto pens = [](std::size_t items) {
        const QByteArray item = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zqi_graphic_doc>"
                                           "<zqi_root class_id=\"pen_graphic\"/></zqi_graphic_doc>\n")
                                    .toBase64();
        QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
        for (std::size_t i = 0; i < items; ++i)
            plist += "<data>" + item + "</data>";
        return plist + "</array></plist>\n";
    };
    const std::size_t bound = maximumPlacedGraphics;
    struct Case {
        const char* name;
        std::size_t items;
        bool drop;
        bool placed;
    };
    const Case cases[] = {
        {"a paste at the bound", bound, false, true},
        {"a paste past it", bound + 1, false, false},
        {"a drop past it", bound + 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BudgetFixture f;
        const QByteArray list = pens(c.items);
        const testsupport::ResidentGrowth growth;
        QElapsedTimer clock;
        clock.start();
        if (c.drop) {
            f.dragBoard.setContents({{ZQGraphicPboardType, list}});
            EXPECT_FALSE(f.editor->performDragOperation(f.drag()));
        } else {
            f.clipboard.setContents({{ZQGraphicPboardType, list}});
            f.editor->paste();
        }
        f.p.endEvent();
        // What placing the bound's worth costs on the interface thread is a benchmark's
        // (bench_editing); a refusal is quick in every build.
        if (!c.placed) {
            EXPECT_LT(clock.elapsed(), budgetMilliseconds);
        }
        EXPECT_LT(growth.bytes(), testsupport::residentBound(budgetBytes));
        EXPECT_EQ(f.placed(), c.placed ? c.items : 0u);
        EXPECT_EQ(f.editor->selectedGraphics().size(), c.placed ? c.items : 0u);
        EXPECT_EQ(f.log.contains("more than the " + std::to_string(bound) + " one paste or drop places"), !c.placed);
    }
}
