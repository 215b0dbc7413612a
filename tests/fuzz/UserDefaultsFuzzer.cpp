// Feeds arbitrary bytes as a program's defaults file and runs the load path as a whole: the
// file is read, and a corrupt one is set aside as "<file>.corrupt-<time>" with the registered
// values in force. A file that loads must keep its values through a change and a save.
#include "platform/foundation/UserDefaults.h"

#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
    const QString path = dir.filePath(QStringLiteral("Quillray3.plist"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    platform::UserDefaults defaults(path.toStdString());
    platform::PropertyList::Dictionary registered;
    registered["SelectedWidth"] = platform::PropertyList(10.0);
    registered["SelectedTool"] = platform::PropertyList(1);
    defaults.registerDefaults(registered);
    (void)defaults.checkedReal("SelectedWidth", [](double w) { return w > 0 && w <= 20; });
    (void)defaults.integer("SelectedTool");
    (void)defaults.data("SelectedStrokeColor");
    (void)defaults.string("userImageSavePath");

    const platform::PropertyList::Dictionary stored = defaults.persistentDomain();
    defaults.set("fuzz", platform::PropertyList(std::int64_t{1}));
    defaults.flush();
    platform::UserDefaults reread(path.toStdString());
    platform::PropertyList::Dictionary after = reread.persistentDomain();
    if (QFile::exists(path) && after.erase("fuzz") != 1)
        std::abort(); // the change was saved over a file that was kept
    if (QFile::exists(path) && after != stored)
        std::abort(); // a value of the file was lost on the way
    return 0;
}
