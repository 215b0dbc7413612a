// Every file write goes through writeFileAtomically: a write that runs out of room (here a file
// size limit in a child process, which acts like a full disk without root) leaves the old file
// byte for byte and says so; a write that succeeds replaces the whole file and leaves nothing
// else behind.
#include "platform/desktop/ImageFileWriter.h"
#include "platform/desktop/Printer.h"
#include "platform/desktop/XdgAutostart.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempDir;

namespace {

// Runs `write` in a child process that may write no file beyond `limit` bytes (SIGXFSZ
// ignored, so the write fails with EFBIG as on a full disk). Answers the child's result:
// 0 when `write` reported failure, 1 when it reported success, else how the child ended.
int inChildWithFileLimit(rlim_t limit, const std::function<bool()>& write, bool ignoreSignal = true)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
        rlimit small{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            ::_exit(3);
        ::_exit(write() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

QStringList folderEntries(const TempDir& dir)
{
    return QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

const std::string kOldBytes(400, 'o');

struct FullDiskCase {
    const char* name;
    const char* file;
    std::function<bool(const std::string& path)> write; // true when the call reports success
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, TheOldFileSurvivesAndTheCallReportsFailure)
{
    TempDir dir;
    const std::string path = dir.file(GetParam().file);
    testsupport::writeFile(path, kOldBytes);
    // Under the limit the first write goes through in part and the next one fails.
    EXPECT_EQ(inChildWithFileLimit(64, [&] { return GetParam().write(path); }), 0);
    EXPECT_EQ(testsupport::readFile(path), kOldBytes);
    EXPECT_EQ(folderEntries(dir), QStringList{QString::fromStdString(GetParam().file)});
    // Without the limit the same call replaces the file.
    EXPECT_EQ(inChildWithFileLimit(RLIM_INFINITY, [&] { return GetParam().write(path); }), 1);
    EXPECT_NE(testsupport::readFile(path), kOldBytes);
    EXPECT_EQ(folderEntries(dir), QStringList{QString::fromStdString(GetParam().file)});
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FullDisk,
    ::testing::Values(
        FullDiskCase{"Bytes", "notes.txt",
                     [](const std::string& path) {
                         return platform::writeFileAtomically(path, std::string(300, 'n')).ok();
                     }},
        FullDiskCase{"SmallPropertyList", "Quillray3.plist",
                     [](const std::string& path) {
                         platform::PropertyList::Dictionary values;
                         values["WrideStandDefautlts"] = platform::PropertyList(3.0);
                         values["penColor"] = platform::PropertyList(std::string("red"));
                         return platform::writePropertyList(platform::PropertyList(values), path).ok;
                     }},
        FullDiskCase{"SmallPng", "screen.png",
                     [](const std::string& path) {
                         QImage picture(32, 32, QImage::Format_ARGB32);
                         for (int y = 0; y < 32; ++y)
                             for (int x = 0; x < 32; ++x)
                                 picture.setPixel(x, y, qRgba(x * 8, y * 8, (x * y) % 256, 255));
                         platform::QtImageFileWriter writer;
                         return writer.write(picture, 1, path).ok();
                     }},
        FullDiskCase{"AutostartEntry", "Quillray3.desktop",
                     [](const std::string& path) {
                         const std::string folder = path.substr(0, path.rfind('/'));
                         return platform::XdgAutostart(folder).add("Quillray3", "/usr/bin/quillray3").ok();
                     }},
        FullDiskCase{"PrintedPdf", "printed.pdf",
                     [](const std::string& path) {
                         QImage picture(16, 16, QImage::Format_RGB32);
                         picture.fill(Qt::blue);
                         return platform::Printer::makePdfPrinter(path)
                             ->print({picture, QSizeF(160, 160), QSizeF(595, 842),
                                      platform::PaperOrientation::Portrait, "page"})
                             .printed();
                     }}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// A process that never touched SIGXFSZ (the signal would end it at the limit) still gets the
// failure reported, and the temporary file is gone.
TEST(AtomicFile, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess)
{
    TempDir dir;
    const std::string path = dir.file("Tessivane.plist");
    testsupport::writeFile(path, kOldBytes);
    const auto write = [&] { return platform::writeFileAtomically(path, std::string(300, 'n')).ok(); };
    EXPECT_EQ(inChildWithFileLimit(100, write, /*ignoreSignal=*/false), 0);
    EXPECT_EQ(testsupport::readFile(path), kOldBytes);
    EXPECT_EQ(folderEntries(dir), QStringList{"Tessivane.plist"});
}

// A write killed before it could clean up leaves its temporary file; the next write of the same
// file removes it. A running process's temporary file, and files of other names, stay.
TEST(AtomicFile, TheNextWriteRemovesTemporaryFilesOfEndedProcesses)
{
    TempDir dir;
    const std::string path = dir.file("Quillray3.plist");
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string stale = path + ".tmp-" + std::to_string(ended) + "-0-123";
    const std::string running = path + ".tmp-" + std::to_string(::getppid()) + "-0-456";
    const std::string otherFile = dir.file("Other.plist.tmp-" + std::to_string(ended) + "-0-1");
    const std::string notOurs = path + ".tmp-notes";
    for (const std::string& file : {stale, running, otherFile, notOurs})
        testsupport::writeFile(file, "partial");

    ASSERT_TRUE(platform::writeFileAtomically(path, "new").ok());
    EXPECT_EQ(testsupport::readFile(path), "new");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(stale)));
    for (const std::string& file : {running, otherFile, notOurs})
        EXPECT_TRUE(QFile::exists(QString::fromStdString(file))) << file;
}

TEST(AtomicFile, KeepsTheModeOfTheFileItReplacesAndWritesThroughALink)
{
    TempDir dir;
    const std::string target = dir.file("real.plist");
    const std::string link = dir.file("link.plist");
    testsupport::writeFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.plist", link.c_str()), 0);

    ASSERT_TRUE(platform::writeFileAtomically(link, "new").ok());
    EXPECT_EQ(testsupport::readFile(target), "new");
    struct stat info{};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicFile, AFolderThatCannotBeWrittenIsAnErrorNamingTheFile)
{
    TempDir dir;
    const std::string missing = dir.file("no-such-folder/file.txt");
    const platform::FileWriteResult result = platform::writeFileAtomically(missing, "x");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(missing), std::string::npos) << result.error;
    EXPECT_FALSE(platform::writeFileAtomically("", "x").ok());
}

} // namespace
