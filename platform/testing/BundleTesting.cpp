/*
 * Gives a test a bundle on two temporary folders and writes files into them. The public
 * constructor makes the folders first and passes them to the private one, which hands their paths
 * to the base. A folder, file or property list that fails is thrown as std::runtime_error, so a
 * test stops at its setup.
 */
#include "platform/testing/BundleTesting.h"

#include "platform/foundation/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace platform::testing {

namespace {
std::string writeInto(const std::string& folder, const std::string& relativePath, const std::string& contents)
{
    const QString path = QString::fromStdString(folder + "/" + relativePath);
    // For "icon/a.plist" this makes the "icon" folder; one that already exists is fine.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const FileWriteResult written = writeFileAtomically(path.toStdString(), contents); !written.ok())
        throw std::runtime_error(written.error);
    return path.toStdString();
}
} // namespace

TempBundle::Folders::Folders()
{
    // QTemporaryDir reports a failed creation only through isValid().
    if (!resources.isValid() || !data.isValid())
        throw std::runtime_error("cannot create temporary bundle folders");
}

TempBundle::TempBundle() : TempBundle(std::make_shared<Folders>()) {}

// The base is initialized before folders_, so it reads the paths from the parameter, which is
// moved from only afterwards.
TempBundle::TempBundle(std::shared_ptr<Folders> folders)
    : Bundle(folders->resources.path().toStdString(), folders->data.path().toStdString()),
      folders_(std::move(folders))
{
}

std::string TempBundle::addResource(const std::string& relativePath, const std::string& contents) const
{
    return writeInto(resourcePath(), relativePath, contents);
}

std::string TempBundle::addPropertyList(const std::string& relativePath, const PropertyList& value) const
{
    const PropertyListWriteResult text = serializePropertyList(value);
    if (!text.ok)
        throw std::runtime_error("cannot serialize a property list: " + text.error);
    return addResource(relativePath, text.text);
}

std::string TempBundle::addWritableFile(const std::string& relativePath, const std::string& contents) const
{
    return writeInto(writableDataPath(), relativePath, contents);
}

} // namespace platform::testing
