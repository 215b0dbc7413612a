/*
 * Runs modal Qt file dialogs for saving and opening and turns their outcome into a PanelResult.
 * The save panel keeps its settings between runs; run() builds a new QFileDialog from them and
 * publishes it in dialog_ while the modal loop runs, so that a setter called from the accessory
 * view can reach the dialog on screen. Extension and name take effect at once in this way, while
 * folder, level and accessory view are read by run() and must be set before it. The open panel
 * keeps no state: one request gives one result.
 */
#include "platform/desktop/FilePanels.h"

#include "platform/desktop/Alert.h"
#include "platform/foundation/Log.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPointer>

#include <algorithm>
#include <cctype>

namespace platform {

std::string pathWithExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    const std::string suffix = "." + extension;
    const std::size_t slash = path.find_last_of('/');
    // The length counts from the last slash, so folder names play no part. With "png",
    // "a/shot.PNG" has a name of 8 characters against 4 for the suffix and stays as it is,
    // "a/shot.jpg" becomes "a/shot.jpg.png", and "a/.png" becomes "a/.png.png".
    const std::size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    // A name that is only the suffix (".png") is a hidden file without the extension.
    if (nameLength > suffix.size()) {
        const std::string tail = path.substr(path.size() - suffix.size());
        const bool same = std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (same)
            return path;
    }
    return path + suffix;
}

namespace {

QString patternsFor(const std::vector<std::string>& types)
{
    QStringList patterns;
    for (const std::string& type : types) {
        const QString lower = QString::fromStdString(type).toLower();
        patterns << "*." + lower << "*." + lower.toUpper();
    }
    return patterns.join(' ');
}

bool hasAllowedType(const QString& path, const std::vector<std::string>& types)
{
    if (types.empty())
        return true;
    // suffix() is what follows the last dot, so "a.tar.gz" is tested as "gz".
    const QString suffix = QFileInfo(path).suffix().toLower();
    return std::any_of(types.begin(), types.end(),
                       [&](const std::string& type) { return QString::fromStdString(type).toLower() == suffix; });
}

class QtSavePanel final : public SavePanel {
public:
    void setAllowedExtension(const std::string& extension) override
    {
        extension_ = extension;
        if (dialog_)
            applyExtension(*dialog_);
    }
    std::string allowedExtension() const override { return extension_; }
    void setNameFieldValue(const std::string& name) override
    {
        name_ = name;
        if (dialog_)
            dialog_->selectFile(QString::fromStdString(name_));
    }
    std::string nameFieldValue() const override { return name_; }
    void setDirectory(const std::string& directory) override { directory_ = directory; }
    void setCanCreateDirectories(bool can) override { canCreateDirectories_ = can; }
    void setCanSelectHiddenExtension(bool) override {} // the dialog always shows the name as typed
    void setAccessoryView(QWidget* view) override { accessory_ = view; }
    void setLevel(WindowLevel level) override { level_ = level; }

    PanelResult run() override
    {
        QFileDialog dialog;
        // Qt's own dialog is made of widgets with a layout, which the accessory view is inserted
        // into below; a native dialog would offer no such place.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::ReadOnly, !canCreateDirectories_);
        dialog.setDirectory(directory_.empty() ? QDir::homePath() : QString::fromStdString(directory_));
        applyExtension(dialog);
        dialog.selectFile(QString::fromStdString(name_));

        // The accessory view lives in the panel while it runs and goes back afterwards.
        QPointer<QWidget> accessory(accessory_);
        // Parent, flags and visibility are read before the view moves into the dialog, because
        // reparenting changes them. Should the view be deleted while the panel runs, the QPointer
        // turns null and the restoring step is skipped.
        QWidget* oldParent = accessory ? accessory->parentWidget() : nullptr;
        const Qt::WindowFlags oldFlags = accessory ? accessory->windowFlags() : Qt::WindowFlags();
        const bool wasVisible = accessory && accessory->isVisible();
        if (accessory) {
            // rowCount() is the first row below the existing ones, and the view spans all columns
            // there.
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
                grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
            else
                accessory->setParent(&dialog);
            accessory->show();
        }

        dialog_ = &dialog;
        const int result = execAtLevel(dialog, level_);
        dialog_ = nullptr;
        // The view must leave before the dialog goes out of scope, which would delete it as a
        // child. setParent() hides a widget, so the visibility is restored last.
        if (accessory) {
            accessory->setParent(oldParent, oldFlags);
            accessory->setVisible(wasVisible);
        }

        // Cleared first, so that a cancelled run does not leave the path of an earlier one in
        // url().
        url_.clear();
        const QStringList files = dialog.selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty())
            return {};
        // The dialog adds its default suffix just to names that have none. "shot.jpg" typed while
        // "png" is allowed comes back unchanged and becomes "shot.jpg.png" here.
        url_ = pathWithExtension(files.front().toStdString(), extension_);
        return {true, url_};
    }

    std::string url() const override { return url_; }
    void orderOut() override
    {
        // Rejecting ends the modal loop, so run() returns the cancelled result.
        if (dialog_)
            dialog_->reject();
    }

private:
    void applyExtension(QFileDialog& dialog) const
    {
        if (extension_.empty()) {
            dialog.setNameFilter(QString());
            dialog.setDefaultSuffix(QString());
            return;
        }
        const QString extension = QString::fromStdString(extension_);
        dialog.setNameFilter(extension.toUpper() + " (" + patternsFor({extension_}) + ")");
        dialog.setDefaultSuffix(extension);
    }

    std::string extension_;
    std::string name_;
    std::string directory_;
    bool canCreateDirectories_ = true;
    QWidget* accessory_ = nullptr;
    WindowLevel level_ = WindowLevel::ScreenSaver;
    std::string url_;
    // Set only while run() is inside execAtLevel(); null tells the setters to store the value and
    // leave it for the next run.
    QPointer<QFileDialog> dialog_;
};

class QtFilePanels final : public FilePanels {
public:
    std::unique_ptr<SavePanel> makeSavePanel() override { return std::make_unique<QtSavePanel>(); }

    PanelResult runOpenPanel(const OpenPanelRequest& request) override
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(request.directory.empty() ? QDir::homePath()
                                                      : QString::fromStdString(request.directory));
        if (!request.allowedTypes.empty())
            dialog.setNameFilter("Pictures (" + patternsFor(request.allowedTypes) + ")");
        if (execAtLevel(dialog, request.level) != QDialog::Accepted)
            return {};
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty() || files.front().isEmpty())
            return {};
        // The name filter limits what the dialog lists, not what can be typed into its name field,
        // so the answer is tested again.
        if (!hasAllowedType(files.front(), request.allowedTypes)) {
            log::warning("open panel: " + files.front().toStdString() + " is not of an allowed type");
            return {};
        }
        return {true, files.front().toStdString()};
    }
};

} // namespace

std::unique_ptr<FilePanels> FilePanels::makeDefault() { return std::make_unique<QtFilePanels>(); }

} // namespace platform
