#pragma once
// Save and open panels: modal file choosers shown above the program's overlay.
//
// A save panel is an object the caller keeps while it runs, so that the caller can change
// its one allowed file extension while it is up (the format chooser in its accessory view).
// The path a save panel answers always ends in ".<allowed extension>".
#include "platform/desktop/WindowLevel.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform {

struct PanelResult {
    bool ok = false;  // the user chose OK with a file
    std::string path; // the file chosen (empty when cancelled)
};

class SavePanel {
public:
    virtual ~SavePanel() = default;

    // The one file extension the panel saves as ("png"); a change while the panel runs
    // takes effect at once.
    virtual void setAllowedExtension(const std::string& extension) = 0;
    virtual std::string allowedExtension() const = 0;
    // The name proposed in the name field (without the extension).
    virtual void setNameFieldValue(const std::string& name) = 0;
    virtual std::string nameFieldValue() const = 0;
    // The folder the panel opens in; empty: the user's home folder.
    virtual void setDirectory(const std::string& directory) = 0;
    virtual void setCanCreateDirectories(bool can) = 0;
    virtual void setCanSelectHiddenExtension(bool can) = 0;
    // A widget shown at the bottom of the panel while it runs (the caller keeps it and gets
    // it back, with its old parent, when the panel ends).
    virtual void setAccessoryView(QWidget* view) = 0;
    virtual void setLevel(WindowLevel level) = 0;

    // Runs the panel modally. Main thread only.
    virtual PanelResult run() = 0;
    // The file chosen by the last run (empty when none).
    virtual std::string url() const = 0;
    // Takes the panel off the screen (when shown).
    virtual void orderOut() = 0;
};

struct OpenPanelRequest {
    std::string directory;                  // where the panel starts
    std::vector<std::string> allowedTypes;  // file extensions without the dot; empty: any
    WindowLevel level = WindowLevel::Maximum;
};

class FilePanels {
public:
    virtual ~FilePanels() = default;

    virtual std::unique_ptr<SavePanel> makeSavePanel() = 0;
    // One existing file (no folders) of the allowed types, chosen modally. Main thread only.
    virtual PanelResult runOpenPanel(const OpenPanelRequest& request) = 0;

    // Non-native QFileDialogs.
    static std::unique_ptr<FilePanels> makeDefault();
};

// `path` ending in ".<extension>" (compared without regard to case): unchanged when it
// does, else with ".<extension>" appended. An empty extension leaves the path as it is.
std::string pathWithExtension(const std::string& path, const std::string& extension);

} // namespace platform
