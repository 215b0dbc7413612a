/*
 * Checks how a bundle finds its resources, prefers rewritten copies in a writable folder, looks up
 * localized texts and picks its default folders. Most tests fill a temporary bundle and compare
 * the paths or texts it answers, where an empty path means that nothing was found. The last one
 * works on environment variables and the program name instead. Both are shared by the whole
 * process, so ScopedEnv puts each variable back and the test clears the name itself.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Services.h"
#include "platform/testing/BundleTesting.h"
#include "platform/testing/TestingBackends.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

using platform::Bundle;
using platform::PropertyList;
using platform::testing::TempBundle;

namespace {

// Sets an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // The old value is copied before setenv, which may invalidate the text getenv returned.
        if (const char* old = std::getenv(name))
            saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was set to an empty text is set again, and one that did not exist is
        // removed; the optional keeps the two cases apart.
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object. Callers pass literals or a
    // string declared earlier in the same scope.
    const char* name_;
    std::optional<std::string> saved_;
};

PropertyList strings(PropertyList::Dictionary entries)
{
    return PropertyList(std::move(entries));
}

} // namespace

TEST(Bundle, FindsResourcesByNameTypeAndFolder)
{
    TempBundle bundle;
    const std::string vq = bundle.addResource("icon/Tessivane/VQ.plist", "<plist/>");
    bundle.addResource("BG IMG/sea.png", "png");
    EXPECT_EQ(bundle.pathForResource("VQ", "plist", "icon/Tessivane"), vq);
    // The type may also be part of the name, and a slash at the end of the folder changes nothing.
    EXPECT_EQ(bundle.pathForResource("VQ.plist", "", "icon/Tessivane/"), vq);
    EXPECT_EQ(bundle.pathForResource("BG IMG"), bundle.resourcePath() + "/BG IMG"); // a folder
    // Subfolders are not searched: without its folder the file is not found.
    EXPECT_EQ(bundle.pathForResource("VQ", "plist"), "");
    EXPECT_EQ(bundle.pathForResource("missing", "png", "BG IMG"), "");
    // An empty name finds nothing, rather than the resource folder itself.
    EXPECT_EQ(bundle.pathForResource("", "png"), "");
}

TEST(Bundle, ARewrittenFileIsReadFromTheWritableFolderWhenPresent)
{
    TempBundle bundle;
    const std::string shipped = bundle.addResource("gain/table.csv", "shipped");
    EXPECT_EQ(bundle.pathForReadingResource("table", "csv", "gain"), shipped);

    // Asking for the path already creates the "gain" folder, so the caller can write straight
    // away. The file itself is not there until it is written below.
    const std::string target = bundle.writablePathForResource("table", "csv", "gain");
    EXPECT_EQ(target, bundle.writableDataPath() + "/gain/table.csv");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(bundle.writableDataPath() + "/gain")).isDir());
    testsupport::writeFile(target, "rewritten");
    // The same question gave the shipped file before; the answer changes as soon as the rewritten
    // file exists.
    EXPECT_EQ(bundle.pathForReadingResource("table", "csv", "gain"), target);
    EXPECT_EQ(testsupport::readFile(shipped), "shipped"); // the bundle's copy is never written

    EXPECT_EQ(bundle.pathForReadingResource("absent", "csv", "gain"), "");
    // A file only the program wrote is found too.
    bundle.addWritableFile("message/frame.bmp", "x");
    EXPECT_EQ(bundle.pathForReadingResource("frame", "bmp", "message"),
              bundle.writableDataPath() + "/message/frame.bmp");
}

TEST(Bundle, LocalizedStringsFallBackToTheKey)
{
    platform::testing::CapturingLogSink log;
    // Declared after the sink, so it is undone before the sink it points to goes away.
    platform::Services::Override<platform::LogSink> useLog(log);
    TempBundle bundle;
    bundle.addPropertyList("Localizable.strings", strings({{"Untitled", "Untitled"}, {"Sub Menu", "Menu"},
                                                          {"Number", 3}}));
    bundle.addPropertyList("de.lproj/Localizable.strings", strings({{"Untitled", "Unbenannt"}}));
    bundle.addPropertyList("zh-Hans.strings", strings({{"Setting", "设置"}, {"zh-Hans", "简体中文"}}));
    // Cut off in the middle, so it cannot be read as a property list.
    bundle.addResource("broken.strings", "<plist><dict><key>a</key>");

    EXPECT_EQ(bundle.localizedString("Sub Menu"), "Menu");
    EXPECT_EQ(bundle.localizedString("Untitled", "Localizable", "de"), "Unbenannt");
    // The order is the language's table, then the base table, then the key: "Untitled" stops at
    // the first, "Sub Menu" at the second and "Resize" at the third.
    EXPECT_EQ(bundle.localizedString("Sub Menu", "Localizable", "de"), "Menu"); // from the base table
    EXPECT_EQ(bundle.localizedString("Resize"), "Resize");
    EXPECT_EQ(bundle.localizedString("Number"), "Number"); // not a text
    EXPECT_EQ(bundle.localizedString("Setting", "zh-Hans"), "设置");
    EXPECT_EQ(bundle.localizedString("Setting", "fr"), "Setting"); // no such table
    EXPECT_EQ(bundle.stringTable("zh-Hans").size(), 2u);
    EXPECT_TRUE(bundle.stringTable("fr").empty());

    EXPECT_EQ(bundle.localizedString("a", "broken"), "a");
    EXPECT_EQ(bundle.localizedString("b", "broken"), "b");
    // Two lookups went to the broken table, but one log line is expected: the failure is reported
    // once, not at every lookup.
    std::size_t complaints = 0;
    for (const auto& line : log.lines())
        complaints += line.text.find("broken.strings") != std::string::npos;
    EXPECT_EQ(complaints, 1u);
}

TEST(Bundle, DefaultFoldersFollowTheEnvironment)
{
    testsupport::TempDir dir;
    {
        ScopedEnv resources("QUILLRAY3_RESOURCES", dir.path() + "/res");
        // The override is taken as it stands, while XDG_DATA_HOME below gets the program's name
        // appended.
        EXPECT_EQ(Bundle::defaultResourcePath("Quillray3"), dir.path() + "/res");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", dir.path());
        EXPECT_EQ(Bundle::defaultWritableDataPath("Tessivane"), dir.path() + "/Tessivane");
        Bundle::setProgramName("Tessivane");
        ScopedEnv resources("TESSIVANE_RESOURCES", dir.path() + "/setup");
        const auto bundle = Bundle::makeDefault();
        EXPECT_EQ(bundle->resourcePath(), dir.path() + "/setup");
        EXPECT_EQ(bundle->writableDataPath(), dir.path() + "/Tessivane");
        // An empty name takes back the one set above, which would otherwise stay for the rest of
        // the process.
        Bundle::setProgramName({});
    }
    // Without an override, beside the executable's folder as installed, for every program:
    // never a folder of the build or the sources named when the program was built.
    const QString besideExecutable = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share");
    for (const char* program : {"Tessivane", "Quillray3", "Elsewhere"}) {
        SCOPED_TRACE(program);
        const std::string variable = QString(program).toUpper().toStdString() + "_RESOURCES";
        // Set to an empty text rather than removed, so this also shows that an empty override
        // counts as none.
        ScopedEnv cleared(variable.c_str(), "");
        // The variable uses the name in capitals and the folder uses it in small letters: for
        // "Tessivane" that is TESSIVANE_RESOURCES and "share/tessivane".
        EXPECT_EQ(Bundle::defaultResourcePath(program),
                  (besideExecutable + "/" + QString(program).toLower()).toStdString());
    }
}
