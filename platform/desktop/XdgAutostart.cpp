/*
 * Keeps login items as .desktop files and turns program paths into Exec lines and back. Writing
 * goes through execValue(), which quotes for the Exec syntax, then escapeString(), which escapes
 * for the key file; reading undoes the two in reverse, unescapeString() in readEntry() and then
 * splitExec() in items(). A change to one side needs the matching change on the other, or items
 * written earlier are no longer recognized. contains() and remove() work from items() and compare
 * resolved program paths, not entry names. No state is kept besides the folder, so each call reads
 * the entries from disk again.
 */
#include "platform/desktop/XdgAutostart.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

std::string defaultFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/autostart";
    // An unset or empty HOME falls back to Qt's idea of the home folder, so the result does not
    // start at "/.config" by accident.
    const char* home = std::getenv("HOME");
    const std::string base = home && *home ? std::string(home) : QDir::homePath().toStdString();
    return base + "/.config/autostart";
}

// The name becomes a file name inside the folder, so '/' must stay out or the entry could land
// elsewhere. With at most 200 characters, the name plus ".desktop" is 208 bytes, which leaves room
// under the usual 255 byte limit for the suffix writeFileAtomically() gives its temporary file.
bool validName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 200)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

// The same program: both paths name one file (symbolic links followed), else equal paths.
std::string canonical(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    // canonicalFilePath() is empty for a path that does not exist. The absolute path then stands
    // in, so an entry whose program was uninstalled can still be matched and removed by its old
    // path.
    const QString resolved = info.canonicalFilePath();
    return (resolved.isEmpty() ? info.absoluteFilePath() : resolved).toStdString();
}

// Brings the program of an entry to the form contains() and remove() compare. A bare name is
// looked up in PATH; one that is not found stays bare and so equals no absolute path.
std::string resolveProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return canonical(program);
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    return found.isEmpty() ? program : canonical(found.toStdString());
}

// "NAME=value" with a variable name: letters, digits and '_', not starting with a digit.
bool isAssignment(const std::string& arg)
{
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    if (arg[0] >= '0' && arg[0] <= '9')
        return false;
    return std::all_of(arg.begin(), arg.begin() + static_cast<std::ptrdiff_t>(equals), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The characters the Desktop Entry rules reserve in an unquoted argument, and '%', which
// starts a field code.
bool needsQuoting(const std::string& arg)
{
    return arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") != std::string::npos;
}

bool isEnv(const std::string& arg)
{
    return arg == "env" || (arg.size() > 4 && arg.compare(arg.size() - 4, 4, "/env") == 0);
}

// env takes every argument that holds '=' for an assignment, also a program's path, and has
// no way to end the assignments ("--" is taken for the program). A path holding '=' goes to a
// shell as its $0 instead, which the script starts as it stands:
//   env NAME=value /bin/sh -c 'exec "$0"' "/path/with=sign"
constexpr const char* kShell = "/bin/sh";
constexpr const char* kShellScript = "exec \"$0\"";

// True when the four arguments from `at` on are the shell, "-c", the script and some $0. The
// script must match kShellScript exactly, so changing that constant makes entries written with the
// old text read as items that start /bin/sh.
bool startsThroughShell(const std::vector<std::string>& args, std::size_t at)
{
    return at + 3 < args.size() && args[at] == kShell && args[at + 1] == "-c" && args[at + 2] == kShellScript;
}

struct Entry {
    // Empty when the group has no Exec key, which differs from an Exec key with an empty value;
    // items() skips both.
    std::optional<std::string> exec;
    bool hidden = false;
};

// Reads the [Desktop Entry] group's Exec and Hidden keys (untranslated keys only).
std::optional<Entry> readEntry(const QString& path)
{
    QFile file(path);
    // Entries above 1 MiB are refused before they are read, since the whole file is loaded into
    // memory below.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
        return std::nullopt;
    Entry entry;
    bool inGroup = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other group header ends the group, so an Exec key of a "[Desktop Action ...]"
            // group does not replace the main one.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        // Trimming comes before unescaping: blanks around '=' are dropped, while a leading blank
        // written as \s survives. When a key is repeated, the last line wins.
        const std::string value = line.mid(equals + 1).trimmed().toStdString();
        if (key == "Exec")
            entry.exec = XdgAutostart::unescapeString(value);
        else if (key == "Hidden")
            entry.hidden = value == "true";
    }
    return entry;
}

} // namespace

XdgAutostart::XdgAutostart(std::string folder) : folder_(folder.empty() ? defaultFolder() : std::move(folder)) {}

std::string XdgAutostart::escapeString(const std::string& value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    // A leading blank would be lost when the value is read back.
    if (!out.empty() && out.front() == ' ')
        out.replace(0, 1, "\\s");
    return out;
}

std::string XdgAutostart::unescapeString(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it stands. The default
        // case below likewise keeps both characters of an unknown escape, so no text is lost.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

// Gives one quoted Exec argument; for example /a$b%c becomes "/a\$b%%c". The backslash added here
// is doubled later by escapeString(), so the file holds "/a\\$b%%c".
std::string XdgAutostart::execValue(const std::string& program)
{
    std::string out = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> XdgAutostart::execValue(const std::string& program,
                                                  const std::vector<std::string>& environment)
{
    // Without an environment the program is named directly, and a '=' in its path needs no shell
    // because env is not involved.
    if (environment.empty())
        return execValue(program);
    std::string out = "env";
    for (const std::string& assignment : environment) {
        // The check guarantees a '=' after a valid name, which is what makes env, and items() when
        // reading back, take the argument for an assignment and not for the program.
        if (!isAssignment(assignment))
            return std::nullopt;
        out += ' ';
        out += needsQuoting(assignment) ? execValue(assignment) : assignment;
    }
    out += ' ';
    if (program.find('=') != std::string::npos) {
        out += kShell;
        out += " -c ";
        out += execValue(kShellScript);
        out += ' ';
    }
    out += execValue(program);
    return out;
}

std::optional<std::vector<std::string>> XdgAutostart::splitExec(const std::string& exec)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t') {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
            continue;
        }
        // Set before the quote is looked at, so "" gives an empty argument instead of none. Quoted
        // and bare parts that touch form one argument: a"b c" gives ab c.
        inArg = true;
        if (c == '"') {
            // Starts after the opening quote and stops on the closing one, which the outer loop's
            // ++i then steps over.
            for (++i;; ++i) {
                if (i >= exec.size())
                    return std::nullopt; // no closing quote
                if (exec[i] == '"')
                    break;
                // Only the four characters execValue() escapes lose their backslash; before any
                // other character it is kept. The closing quote was tested above, so an escaped
                // quote is added as text and does not end the argument.
                if (exec[i] == '\\' && i + 1 < exec.size() &&
                    (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\'))
                    ++i;
                if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
                    ++i;
                current += exec[i];
            }
            continue;
        }
        // "%%" stands for one '%'. A single '%', as in the field code %U, is passed on unexpanded.
        if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
            ++i;
        current += exec[i];
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

std::vector<LoginItem> XdgAutostart::items() const
{
    std::vector<LoginItem> found;
    const QDir dir(QString::fromStdString(folder_));
    const QStringList names = dir.entryList({"*.desktop"}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const std::optional<Entry> entry = readEntry(path);
        if (!entry || !entry->exec)
            continue; // not readable or starts nothing: not an item
        const auto args = splitExec(*entry->exec);
        if (!args || args->empty())
            continue;
        // Through env: the assignments as env takes them (every argument with '='), then the
        // program, directly or as the shell's $0. An entry whose program env would take for an
        // assignment starts nothing.
        std::size_t program = 0;
        std::vector<std::string> environment;
        if (isEnv(args->front())) {
            // For env A=1 /bin/sh -c "exec \"\$0\"" "/x=y/p" the loop stops at index 2, the shell,
            // and adding 3 gives index 5, the real program. Without that step the item would be
            // reported as /bin/sh.
            for (program = 1; program < args->size() && (*args)[program].find('=') != std::string::npos; ++program)
                environment.push_back((*args)[program]);
            if (startsThroughShell(*args, program))
                program += 3;
        }
        // Reached when env has assignments only, or nothing at all, after it.
        if (program >= args->size())
            continue;
        // A hidden entry is still listed, with its flag passed on.
        found.push_back(LoginItem{path.toStdString(), resolveProgram((*args)[program]), entry->hidden,
                                  std::move(environment)});
    }
    return found;
}

bool XdgAutostart::contains(const std::string& executable) const
{
    const std::string wanted = canonical(executable);
    const std::vector<LoginItem> all = items();
    return std::any_of(all.begin(), all.end(), [&](const LoginItem& item) { return item.executable == wanted; });
}

// Checks all its arguments before the folder is made, so a refused call leaves nothing on disk. An
// entry of the same name is replaced.
LoginItemResult XdgAutostart::add(const std::string& name, const std::string& executable,
                                  const std::vector<std::string>& environment)
{
    if (!validName(name))
        return {"\"" + name + "\" is not a plain file name for a login item"};
    if (executable.empty() || executable.front() != '/')
        return {"the program of a login item needs an absolute path"};
    const std::optional<std::string> exec = execValue(executable, environment);
    if (!exec)
        return {"the environment of a login item takes NAME=value settings only"};
    if (!QDir().mkpath(QString::fromStdString(folder_)))
        return {"cannot make the autostart folder " + folder_};

    // The name needs no further escaping as a path because validName() has limited its characters.
    const std::string path = folder_ + "/" + name + ".desktop";
    const std::string contents = "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=" + escapeString(name) + "\n"
                                 "Exec=" + escapeString(*exec) + "\n"
                                 "Terminal=false\n";
    if (const FileWriteResult written = writeFileAtomically(path, contents); !written.ok())
        return {written.error};
    log::info("Login item added: " + path);
    return {};
}

// Deletes each entry that starts the program, whatever its name, and goes on after a failure so
// that one stuck file does not keep the others. The files that could not be deleted are named
// together in the error; finding no entry counts as success.
LoginItemResult XdgAutostart::remove(const std::string& executable)
{
    const std::string wanted = canonical(executable);
    std::string failures;
    for (const LoginItem& item : items()) {
        if (item.executable != wanted)
            continue;
        if (QFile::remove(QString::fromStdString(item.file)))
            log::info("Login item removed: " + item.file);
        else
            failures += (failures.empty() ? "" : ", ") + item.file;
    }
    if (!failures.empty())
        return {"cannot remove the login item " + failures};
    return {};
}

// Defined beside the XDG class so that callers need only the LoginItems interface.
std::unique_ptr<LoginItems> LoginItems::makeDefault() { return std::make_unique<XdgAutostart>(); }

} // namespace platform
