// Login items as XDG autostart entries: the Exec line starts exactly the given program
// whatever its path holds, an entry is found by the program it starts, switched-off entries
// count as present, and bad names or folders give errors.
#include "platform/desktop/XdgAutostart.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::XdgAutostart;
using testsupport::TempDir;

namespace {

// Writes a script holding nothing but its shebang line and marks it executable, so that path
// checks see a real program. The one caller that passes a name with a folder in it,
// "a=b/Quillray3", creates that folder first.
std::string makeProgram(const TempDir& dir, const std::string& name)
{
    const std::string path = dir.file(name);
    testsupport::writeFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// The program an entry's Exec line starts, read back as a desktop would.
std::string programOf(const std::string& file)
{
    const std::string text = testsupport::readFile(file);
    // The leading newline ties the match to the start of a line, so a key that merely ends in
    // "Exec=" is not taken. It also makes 6 the number of characters to skip: one newline and the
    // five of "Exec=".
    const auto at = text.find("\nExec=");
    if (at == std::string::npos)
        return "<no Exec>";
    const auto end = text.find('\n', at + 1);
    // The two layers come off in the reverse of the order they were put on: first the key file's
    // escapes, then the quoting of the arguments. If no newline follows, end is npos and substr
    // simply takes the rest of the text.
    const auto args = XdgAutostart::splitExec(XdgAutostart::unescapeString(text.substr(at + 6, end - at - 6)));
    // Exactly one argument is accepted. An entry that runs through env or passes flags gives "<bad
    // Exec>", so comparing the result with a path also shows that nothing else stands on the line.
    return args && args->size() == 1 ? args->front() : "<bad Exec>";
}

} // namespace

TEST(XdgAutostart, ExecValueQuotesEveryReservedCharacter)
{
    // Pairs of a path and its Exec value before the key file's own escaping. Inside the quotes a
    // backslash goes before a quote, backtick, dollar sign or backslash, and a percent sign is
    // doubled; spaces, semicolons, pipes and ampersands need only the quotes.
    const struct {
        std::string path;
        std::string exec;
    } cases[] = {
        {"/usr/bin/quillray3", R"("/usr/bin/quillray3")"},
        {"/opt/My Apps/q3", R"("/opt/My Apps/q3")"},
        {"/a\"b", R"("/a\"b")"},
        {"/a`b$c", R"("/a\`b\$c")"},
        {"/a\\b", R"("/a\\b")"},
        {"/100%/q", R"("/100%%/q")"},
        {"/a;rm -rf ~|x&y", R"("/a;rm -rf ~|x&y")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgAutostart::execValue(c.path), c.exec) << c.path;
        // Splitting must undo the quoting exactly: "/100%/q" is written with %% and comes back
        // with a single percent sign, as one argument.
        const auto args = XdgAutostart::splitExec(c.exec);
        ASSERT_TRUE(args.has_value()) << c.exec;
        EXPECT_EQ(*args, std::vector<std::string>{c.path});
    }
    // A backslash in a quoted argument is four in the file: the key file escapes it again.
    EXPECT_EQ(XdgAutostart::escapeString(XdgAutostart::execValue("/a\\b")), R"("/a\\\\b")");
}

TEST(XdgAutostart, ExecSplittingFollowsTheQuotingRules)
{
    // Two spaces in a row make no empty argument, quotes hold "two words" together, and %% becomes
    // a plain percent sign, so "%%u" ends as the text "%u".
    EXPECT_EQ(*XdgAutostart::splitExec("prog  -x \"two words\" %%u"),
              (std::vector<std::string>{"prog", "-x", "two words", "%u"}));
    // An unclosed quote gives no value at all, while an empty line gives a value with no
    // arguments. Code that calls splitExec has to tell the two apart before it reads the first
    // argument.
    EXPECT_FALSE(XdgAutostart::splitExec("\"/no/closing/quote").has_value());
    EXPECT_TRUE(XdgAutostart::splitExec("")->empty());
    EXPECT_EQ(XdgAutostart::unescapeString(XdgAutostart::escapeString(" lead\ttab\nnew\\")), " lead\ttab\nnew\\");
}

TEST(XdgAutostart, AddWritesOneEntryThatStartsTheProgramAndIsFoundAgain)
{
    TempDir dir;
    for (const std::string name : {"plain", "with space", "quo\"te", "dol$lar", "back\\slash", "per%cent", "new\nline"}) {
        const std::string program = makeProgram(dir, name);
        // Each name gets a folder of its own, so every round starts without an entry and
        // contains() has to answer false first. Hashing the name keeps its quotes and newline out
        // of the folder's path, leaving only the program's path unusual.
        XdgAutostart autostart(dir.file("autostart-" + std::to_string(std::hash<std::string>{}(name))));
        EXPECT_FALSE(autostart.contains(program));
        ASSERT_TRUE(autostart.add("Quillray3", program).ok()) << name;
        const std::string file = autostart.folder() + "/Quillray3.desktop";
        // Reads the written text itself instead of relying on items(). For "new\nline" this also
        // shows that the newline was escaped in the file, since a raw one would end the Exec line
        // in the middle of the path.
        EXPECT_EQ(programOf(file), program) << name;
        EXPECT_TRUE(autostart.contains(program)) << name;
        ASSERT_EQ(autostart.items().size(), 1u);
        EXPECT_EQ(autostart.items()[0].file, file);
        EXPECT_FALSE(autostart.items()[0].hidden);
        // Position 0 means the group header is the very start of the file, with nothing before it.
        EXPECT_EQ(testsupport::readFile(file).find("[Desktop Entry]\n"), 0u);
    }
}

TEST(XdgAutostart, AnEnvironmentIsSetThroughEnvAndReadBack)
{
    TempDir dir;
    for (const std::string name : {"plain", "with space", "dol$lar", "per%cent"}) {
        SCOPED_TRACE(name);
        const std::string program = makeProgram(dir, name);
        XdgAutostart autostart(dir.file("autostart-" + std::to_string(std::hash<std::string>{}(name))));
        // The first setting needs no quoting; the second has spaces, a semicolon and a dollar
        // sign, so it must be quoted and yet come back with "$HOME" as plain text, not expanded.
        const std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb", "NOTE=two words; $HOME"};
        ASSERT_TRUE(autostart.add("Quillray3", program, environment).ok());
        const std::string text = testsupport::readFile(autostart.folder() + "/Quillray3.desktop");
        const auto at = text.find("\nExec=");
        ASSERT_NE(at, std::string::npos);
        const std::string exec = XdgAutostart::unescapeString(text.substr(at + 6, text.find('\n', at + 1) - at - 6));
        // rfind with position 0 only tests the start of the string. The simple setting is expected
        // to stand there without quotes.
        EXPECT_EQ(exec.rfind("env QT_QPA_PLATFORM=xcb ", 0), 0u) << exec;
        EXPECT_EQ(*XdgAutostart::splitExec(exec),
                  (std::vector<std::string>{"env", "QT_QPA_PLATFORM=xcb", "NOTE=two words; $HOME", program}));
        ASSERT_EQ(autostart.items().size(), 1u);
        // The item names the program behind env, not env itself; contains() could not find the
        // entry by its program otherwise.
        EXPECT_EQ(autostart.items()[0].executable, program);
        EXPECT_EQ(autostart.items()[0].environment, environment);
        EXPECT_TRUE(autostart.contains(program));
        // Written again with another environment: still one entry.
        ASSERT_TRUE(autostart.add("Quillray3", program).ok());
        ASSERT_EQ(autostart.items().size(), 1u);
        // The second add() gave no settings, and the old ones are gone: an entry is replaced as a
        // whole, not merged.
        EXPECT_TRUE(autostart.items()[0].environment.empty());
    }
    // Only NAME=value settings.
    XdgAutostart autostart(dir.file("autostart-bad"));
    const std::string program = makeProgram(dir, "q3");
    // In order: no equals sign, an empty name, a name starting with a digit, a name with a space,
    // and a word env would read as an option. The item name and program are valid ones, so the
    // setting alone causes the refusal.
    for (const std::string bad : {"NOEQUALS", "=value", "1ST=x", "A B=x", "-i"})
        EXPECT_FALSE(autostart.add("Quillray3", program, {bad}).ok()) << bad;
    EXPECT_TRUE(autostart.items().empty());
}

// An entry as the desktop starts it at login: GLib's launcher (gio launch) reads the file,
// unquotes the Exec line and runs it. The program records the platform it was given.
TEST(XdgAutostart, TheDesktopsLauncherStartsTheProgramWhateverItsPathHolds)
{
    TempDir dir;
    const std::string ran = dir.file("ran.txt");
    // The folders with '=' need the form that goes through /bin/sh, because env would take such a
    // path for a setting. The last one adds spaces, quotes and a dollar sign, which must survive
    // the key file, the Exec quoting and the shell.
    for (const std::string folder : {"plain", "with=sign", "two=signs=here", "sp ace=and \"quote\" $x"}) {
        SCOPED_TRACE(folder);
        QDir().mkpath(QString::fromStdString(dir.file(folder)));
        const std::string program = dir.file(folder + "/Quillray3");
        // The script prints the variable without a newline, so the file can be compared with
        // exactly "xcb". The path of the output file stands in single quotes in the script and so
        // must not contain one.
        testsupport::writeFile(program, "#!/bin/sh\nprintf '%s' \"$QT_QPA_PLATFORM\" > '" + ran + "'\n");
        ::chmod(program.c_str(), 0755);
        // Clears the result of the previous round. A file left over would end the wait below at
        // once and pass for a start that never happened.
        QFile::remove(QString::fromStdString(ran));

        XdgAutostart autostart(dir.file("autostart-" + std::to_string(std::hash<std::string>{}(folder))));
        ASSERT_TRUE(autostart.add("Quillray3", program, {"QT_QPA_PLATFORM=xcb"}).ok());
        EXPECT_TRUE(autostart.contains(program));
        ASSERT_EQ(autostart.items().size(), 1u);
        EXPECT_EQ(autostart.items()[0].environment, std::vector<std::string>{"QT_QPA_PLATFORM=xcb"});

        QProcess gio;
        gio.start("gio", {"launch", QString::fromStdString(autostart.folder() + "/Quillray3.desktop")});
        // This is also false when gio could not be started, so the test needs gio to be found
        // through PATH.
        ASSERT_TRUE(gio.waitForFinished(10000)) << "gio launch did not end";
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        QElapsedTimer waited;
        waited.start();
        // The launcher can end before the program it started has done its work, so the result is
        // polled for, up to ten seconds.
        while (!QFile::exists(QString::fromStdString(ran)) && waited.elapsed() < 10000)
            QThread::msleep(20);
        // The shell creates the output file when it sets up the redirection, before printf fills
        // it. The file may therefore exist while still empty, and this pause gives the text time
        // to arrive.
        QThread::msleep(50);
        EXPECT_EQ(testsupport::readFile(ran), "xcb") << "the program was not started with its platform";
    }
}

// An entry of the earlier form names a path with '=' right after env's assignments: env takes
// it for one more assignment and starts nothing. It is no item of the program's, so the
// program writes its item again, in the form that starts it.
TEST(XdgAutostart, AnEntryWhosePathEnvTakesForAnAssignmentStartsNothing)
{
    TempDir dir;
    QDir().mkpath(QString::fromStdString(dir.file("a=b")));
    const std::string program = makeProgram(dir, "a=b/Quillray3");
    XdgAutostart autostart(dir.file("autostart"));
    QDir().mkpath(QString::fromStdString(autostart.folder()));
    const std::string file = autostart.folder() + "/Quillray3.desktop";
    // Written by hand, because add() no longer produces this form for a path with an equals sign.
    testsupport::writeFile(file, "[Desktop Entry]\nType=Application\nExec=env QT_QPA_PLATFORM=xcb \"" + program + "\"\n");
    EXPECT_FALSE(autostart.contains(program));
    EXPECT_TRUE(autostart.items().empty());

    // The same item name leads to the same file, so this replaces the entry that starts nothing
    // instead of adding one beside it.
    ASSERT_TRUE(autostart.add("Quillray3", program, {"QT_QPA_PLATFORM=xcb"}).ok());
    EXPECT_TRUE(autostart.contains(program));
    const std::string text = testsupport::readFile(file);
    const auto at = text.find("\nExec=");
    const std::string exec = XdgAutostart::unescapeString(text.substr(at + 6, text.find('\n', at + 1) - at - 6));
    // env stops reading settings at /bin/sh, which has no equals sign. The shell then receives the
    // path as $0, and exec puts the program in the shell's place; the quotes around $0 keep a path
    // with spaces in one piece.
    EXPECT_EQ(*XdgAutostart::splitExec(exec),
              (std::vector<std::string>{"env", "QT_QPA_PLATFORM=xcb", "/bin/sh", "-c", "exec \"$0\"", program}));
    // A path without '=' keeps the plain form.
    EXPECT_EQ(*XdgAutostart::execValue("/usr/bin/Quillray3", {"QT_QPA_PLATFORM=xcb"}),
              "env QT_QPA_PLATFORM=xcb \"/usr/bin/Quillray3\"");
}

TEST(XdgAutostart, EntriesAreMatchedByTheProgramTheyStart)
{
    TempDir dir;
    const std::string program = makeProgram(dir, "quillray3");
    const std::string other = makeProgram(dir, "other");
    const std::string link = dir.file("link-to-quillray3");
    ASSERT_EQ(::symlink(program.c_str(), link.c_str()), 0);
    XdgAutostart autostart(dir.file("autostart"));
    QDir().mkpath(QString::fromStdString(autostart.folder()));
    const std::string folder = autostart.folder();

    // The path is unquoted and followed by a flag: matching looks at the program alone and ignores
    // its arguments.
    testsupport::writeFile(folder + "/other.desktop", "[Desktop Entry]\nType=Application\nExec=" + other + " --flag\n");
    testsupport::writeFile(folder + "/broken.desktop", "[Desktop Entry]\nExec=\"" + program + "\n");
    testsupport::writeFile(folder + "/elsewhere.desktop", "[Other Group]\nExec=" + program + "\n");
    testsupport::writeFile(folder + "/envonly.desktop", "[Desktop Entry]\nExec=env A=1\n");
    testsupport::writeFile(folder + "/notes.txt", "Exec=" + program + "\n");
    EXPECT_FALSE(autostart.contains(program)) << "broken quoting, another group and other files do not count";
    EXPECT_TRUE(autostart.contains(other));
    for (const auto& item : autostart.items())
        EXPECT_NE(item.file, folder + "/envonly.desktop") << "env without a program starts nothing of ours";
    // Through env, by hand, with the program's path after the settings.
    testsupport::writeFile(folder + "/viaenv.desktop", "[Desktop Entry]\nExec=/usr/bin/env X=1 Y=\"a b\" " + other + "\n");
    // Without this flag a missing entry would pass unnoticed, as the checks inside the loop would
    // simply not run.
    bool sawViaEnv = false;
    for (const auto& item : autostart.items())
        if (item.file == folder + "/viaenv.desktop") {
            sawViaEnv = true;
            EXPECT_EQ(item.executable, other);
            // The quote in Y="a b" opens in the middle of an argument; the parts are still joined
            // into the one setting "Y=a b".
            EXPECT_EQ(item.environment, (std::vector<std::string>{"X=1", "Y=a b"}));
        }
    EXPECT_TRUE(sawViaEnv);

    // An entry made by hand through a link, switched off by the user: present.
    testsupport::writeFile(folder + "/mine.desktop", "[Desktop Entry]\r\nExec=" + link + "\r\nHidden=true\r\n");
    // Three things have to work together here: the link is followed to the program, the carriage
    // returns are not taken as part of the values, and Hidden=true does not make the entry absent.
    EXPECT_TRUE(autostart.contains(program));
    bool sawHidden = false;
    for (const auto& item : autostart.items())
        sawHidden = sawHidden || (item.hidden && item.executable == program);
    EXPECT_TRUE(sawHidden);

    // Removal matches as contains() does, so it takes the hidden entry made through the link,
    // whose file name has nothing to do with the program.
    ASSERT_TRUE(autostart.remove(program).ok());
    EXPECT_FALSE(autostart.contains(program));
    EXPECT_TRUE(autostart.contains(other)) << "other programs' entries stay";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "/broken.desktop")));
    EXPECT_TRUE(autostart.remove(program).ok()) << "removing nothing is fine";
}

TEST(XdgAutostart, ProgramNamedWithoutPathIsLookedUpInPath)
{
    TempDir dir;
    XdgAutostart autostart(dir.file("autostart"));
    QDir().mkpath(QString::fromStdString(autostart.folder()));
    testsupport::writeFile(autostart.folder() + "/sh.desktop", "[Desktop Entry]\nExec=sh -c true\n");
    // realpath needs room for PATH_MAX bytes when it is given a buffer, which is 4096 on Linux.
    char resolved[4096];
    // /bin/sh is itself a link on many systems, so the comparison uses its real path. This relies
    // on the sh found through PATH being the same program.
    ASSERT_NE(::realpath("/bin/sh", resolved), nullptr);
    EXPECT_TRUE(autostart.contains(resolved));
}

TEST(XdgAutostart, BadInputGivesErrorsAndWritesNothing)
{
    TempDir dir;
    const std::string program = makeProgram(dir, "q3");
    XdgAutostart autostart(dir.file("autostart"));
    // The item name becomes a file name, so an empty name, a parent folder or a slash is refused,
    // and so is a space.
    for (const std::string name : {"", "..", "../escape", "a/b", "sp ace"})
        EXPECT_FALSE(autostart.add(name, program).ok()) << name;
    EXPECT_FALSE(autostart.add("Quillray3", "relative/q3").ok());
    EXPECT_TRUE(autostart.items().empty());
    // "../escape" inside the autostart folder would have landed here, one level up.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("escape.desktop"))));

    // The folder's place is taken by a file: a clear error.
    testsupport::writeFile(dir.file("blocked"), "x");
    XdgAutostart blocked(dir.file("blocked"));
    const auto result = blocked.add("Quillray3", program);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("autostart folder"), std::string::npos) << result.error;
}

TEST(XdgAutostart, DefaultFolderFollowsXdgConfigHome)
{
    // The test command runs with XDG_CONFIG_HOME set to a temporary folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* saved = config ? config : nullptr;
    // A copy is needed because setenv may invalidate the text getenv points to. Afterwards the
    // pointer serves only to tell whether the variable was set.
    const std::string keep = saved ? saved : "";
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // The default folder is read from the environment at construction, so each new object sees the
    // value set just before it.
    EXPECT_EQ(XdgAutostart().folder(), dir.path() + "/autostart");
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    EXPECT_NE(XdgAutostart().folder().find("/.config/autostart"), std::string::npos);
    // An unset variable is removed again rather than set to an empty text, so later tests find the
    // environment as it was.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
