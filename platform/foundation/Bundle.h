#pragma once
// The program's bundle: its read-only resource folder, its writable data folder, and the
// localized string tables.
//
// Resource folder: $TESSIVANE_RESOURCES / $QUILLRAY3_RESOURCES (in general
// $<PROGRAM NAME>_RESOURCES) when set (tests); else share/tessivane/ (share/<program in lower
// case>/) beside the executable's folder, as installed: <prefix>/bin/Tessivane reads
// <prefix>/share/tessivane/. No path of the build is compiled in; a build lays out its own
// folder alike (<build>/share/<program> beside the programs' folders).
// Writable data folder: $XDG_DATA_HOME/<program>/ (~/.local/share/<program>/ when unset).
// A file the program rewrites is read from the writable folder when present there, else from
// the resource folder, and always written to the writable folder.
//
// Reached as Services::get<Bundle>(); the program names itself once at start, before the first
// use: Bundle::setProgramName("Tessivane").
#include "platform/foundation/PropertyList.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

class Bundle {
public:
    Bundle(std::string resourcePath, std::string writableDataPath);
    virtual ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    static void setProgramName(std::string name);
    static std::string programName();
    // The folders makeDefault() uses for a program.
    static std::string defaultResourcePath(const std::string& program);
    static std::string defaultWritableDataPath(const std::string& program);
    static std::unique_ptr<Bundle> makeDefault();

    // Folder paths, without a trailing slash.
    const std::string& resourcePath() const { return resourcePath_; }
    const std::string& writableDataPath() const { return writableDataPath_; }

    // "<resources>/<subfolder>/<name>.<ext>" when that file exists, else "". An empty ext means
    // the name is the whole file name.
    std::string pathForResource(const std::string& name, const std::string& ext = {},
                                const std::string& subfolder = {}) const;
    // Where the program writes the file: "<writable>/<subfolder>/<name>.<ext>". The folder is
    // created when missing; "" when it cannot be created.
    std::string writablePathForResource(const std::string& name, const std::string& ext = {},
                                        const std::string& subfolder = {}) const;
    // A rewritten file for reading: the writable copy when it exists, else the bundle's, else "".
    std::string pathForReadingResource(const std::string& name, const std::string& ext = {},
                                       const std::string& subfolder = {}) const;

    // The string table "<table>.strings" (an XML property list of key -> text): with a language,
    // "<language>.lproj/<table>.strings" first, then the base table. A missing or unreadable
    // table is empty (an unreadable one is logged once). Tables are read once and kept.
    PropertyList::Dictionary stringTable(const std::string& table,
                                         const std::string& language = {}) const;
    // The table's text for the key; the key itself when the table has none (English texts are
    // their own keys).
    std::string localizedString(const std::string& key, const std::string& table = "Localizable",
                                const std::string& language = {}) const;

private:
    const PropertyList::Dictionary& tableLocked(const std::string& table,
                                                const std::string& language) const;

    const std::string resourcePath_;
    const std::string writableDataPath_;
    mutable std::mutex mutex_;
    mutable std::map<std::pair<std::string, std::string>, PropertyList::Dictionary> tables_;
};

} // namespace platform
