/*
 * Finds a program's files in a read-only resource folder and a writable data folder, and looks up
 * localized texts in string tables kept there. makeDefault() derives both folders from the program
 * name, so the name has to be set before it runs; a later change does not move an existing Bundle.
 * The folder paths are const after construction and are read without a lock. Two separate mutexes
 * guard the rest: one the process-wide program name, the other each Bundle's table cache.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

// The mutex and the name are function-local statics, made on first use, so setProgramName() also
// works from another file's static initializer.
std::mutex& programNameMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& programNameSlot()
{
    static std::string name;
    return name;
}

std::string withoutTrailingSlash(std::string path)
{
    // The size test keeps "/" from becoming an empty path, which the lookups below take to mean
    // that there is no folder.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Builds the path as text only, without looking at the disk: "/r", "de.lproj", "Localizable",
// "strings" gives "/r/de.lproj/Localizable.strings".
std::string joined(const std::string& folder, const std::string& subfolder, const std::string& name,
                   const std::string& ext)
{
    // Each piece appended on its own ("/" + a temporary draws a false GCC 12 -Wrestrict
    // warning from the library's inlined string code).
    std::string path = folder;
    if (!subfolder.empty()) {
        path += '/';
        path += withoutTrailingSlash(subfolder);
    }
    path += '/';
    path += name;
    if (!ext.empty()) {
        path += '.';
        path += ext;
    }
    return path;
}

QString executableFolder()
{
    // applicationDirPath() needs an application object. Before there is one, the link
    // /proc/self/exe is resolved and its last part cut off: /opt/bin/App gives /opt/bin.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

Bundle::Bundle(std::string resourcePath, std::string writableDataPath)
    : resourcePath_(withoutTrailingSlash(std::move(resourcePath))),
      writableDataPath_(withoutTrailingSlash(std::move(writableDataPath)))
{
}

Bundle::~Bundle() = default;

void Bundle::setProgramName(std::string name)
{
    std::lock_guard lock(programNameMutex());
    programNameSlot() = std::move(name);
}

std::string Bundle::programName()
{
    std::lock_guard lock(programNameMutex());
    return programNameSlot();
}

// The program name is upper-cased for the variable and lower-cased for the folder, while
// defaultWritableDataPath() keeps its case. A variable set to an empty text counts as unset.
std::string Bundle::defaultResourcePath(const std::string& program)
{
    const QString variable = QString::fromStdString(program).toUpper() + QStringLiteral("_RESOURCES");
    const QString fromEnvironment = qEnvironmentVariable(variable.toLatin1().constData());
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.toStdString();
    // cleanPath() folds the ".." as text: /opt/bin/../share/app becomes /opt/share/app.
    const QString installed = QDir::cleanPath(executableFolder() + QStringLiteral("/../share/")
                                              + QString::fromStdString(program).toLower());
    return installed.toStdString();
}

std::string Bundle::defaultWritableDataPath(const std::string& program)
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as it would make the data folder depend on the current
    // directory.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return (base + QLatin1Char('/') + QString::fromStdString(program)).toStdString();
}

std::unique_ptr<Bundle> Bundle::makeDefault()
{
    std::string program = programName();
    // The name set by setProgramName() wins; Qt's application name is only a fallback and needs an
    // application object.
    if (program.empty() && QCoreApplication::instance())
        program = QCoreApplication::applicationName().toStdString();
    if (program.empty())
        log::warning("bundle: no program name was set; resources are looked up without one");
    const std::string resources = defaultResourcePath(program);
    log::info("bundle: resources from " + resources);
    return std::make_unique<Bundle>(resources, defaultWritableDataPath(program));
}

std::string Bundle::pathForResource(const std::string& name, const std::string& ext,
                                    const std::string& subfolder) const
{
    if (name.empty() || resourcePath_.empty())
        return {};
    std::string path = joined(resourcePath_, subfolder, name, ext);
    return QFileInfo::exists(QString::fromStdString(path)) ? path : std::string();
}

std::string Bundle::writablePathForResource(const std::string& name, const std::string& ext,
                                            const std::string& subfolder) const
{
    if (name.empty() || writableDataPath_.empty())
        return {};
    std::string path = joined(writableDataPath_, subfolder, name, ext);
    // The folder is taken from the finished path, so a '/' inside the name also gets its folders
    // made. The file itself is not created.
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (!QDir().mkpath(folder)) {
        log::warning("bundle: cannot create the folder " + folder.toStdString());
        return {};
    }
    return path;
}

std::string Bundle::pathForReadingResource(const std::string& name, const std::string& ext,
                                           const std::string& subfolder) const
{
    if (!name.empty() && !writableDataPath_.empty()) {
        std::string writable = joined(writableDataPath_, subfolder, name, ext);
        if (QFileInfo::exists(QString::fromStdString(writable)))
            return writable;
    }
    return pathForResource(name, ext, subfolder);
}

// The caller must hold mutex_, which is not recursive, so this must not lock it itself. The
// returned reference stays valid while other tables are added, because a std::map does not move
// its elements.
const PropertyList::Dictionary& Bundle::tableLocked(const std::string& table,
                                                    const std::string& language) const
{
    const auto key = std::make_pair(table, language);
    if (const auto it = tables_.find(key); it != tables_.end())
        return it->second;
    PropertyList::Dictionary entries;
    const std::string path = language.empty() ? pathForResource(table, "strings")
                                              : pathForResource(table, "strings", language + ".lproj");
    if (!path.empty()) {
        const PropertyListReadResult file = readPropertyList(path);
        if (file.ok() && file.value.isDictionary())
            entries = file.value.dictionary();
        else
            log::warning("bundle: string table unusable: "
                         + (file.ok() ? path + ": the root is not a dictionary" : file.error));
    }
    // An empty table is stored too when the file is missing or unusable. That keeps the warning to
    // one, and it also means a file added later is not seen by this Bundle.
    return tables_.emplace(key, std::move(entries)).first->second;
}

PropertyList::Dictionary Bundle::stringTable(const std::string& table, const std::string& language) const
{
    std::lock_guard lock(mutex_);
    // The base table is copied first and the language's entries are laid over it, so a key without
    // a translation keeps its base text and the cached tables stay unchanged.
    PropertyList::Dictionary merged = tableLocked(table, {});
    if (!language.empty())
        for (const auto& [key, value] : tableLocked(table, language))
            merged.insert_or_assign(key, value);
    return merged;
}

// Tries the language's table, then the base table, then returns the key. An entry that is not a
// string is passed over like a missing one.
std::string Bundle::localizedString(const std::string& key, const std::string& table,
                                    const std::string& language) const
{
    std::lock_guard lock(mutex_);
    if (!language.empty()) {
        const auto& localized = tableLocked(table, language);
        if (const auto it = localized.find(key); it != localized.end() && it->second.isString())
            return it->second.string();
    }
    const auto& base = tableLocked(table, {});
    if (const auto it = base.find(key); it != base.end() && it->second.isString())
        return it->second.string();
    return key;
}

} // namespace platform
