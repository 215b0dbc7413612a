// Feeds arbitrary bytes as another program's autostart entry: once as the value of an Exec
// line (unescaped and split into arguments, as the login items read it) and once as a whole
// .desktop file in an autostart folder read through the login items. An Exec value our own
// writer makes from a split argument must split back to that argument.
#include "platform/desktop/XdgAutostart.h"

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
    using platform::XdgAutostart;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::string value = XdgAutostart::unescapeString(text);
    if (const auto args = XdgAutostart::splitExec(value)) {
        for (const std::string& arg : *args) {
            if (arg.empty() || arg.front() != '/' || arg.find('\0') != std::string::npos)
                continue;
            const auto back = XdgAutostart::splitExec(XdgAutostart::execValue(arg));
            if (!back || back->size() != 1 || back->front() != arg)
                std::abort();
        }
    }
    if (XdgAutostart::unescapeString(XdgAutostart::escapeString(text)) != text)
        std::abort();

    static QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("Other.desktop")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    const XdgAutostart items(folder.path().toStdString());
    (void)items.items();
    (void)items.contains("/usr/bin/quillray3");
    return 0;
}
