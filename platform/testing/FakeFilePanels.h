#pragma once
// Test backend of FilePanels: save and open panels that answer from a script (OK with a
// path, or Cancel) and record how each was set up. A panel with nothing scripted cancels.
#include "platform/desktop/FilePanels.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace platform::testing {

class FakeFilePanels final : public FilePanels {
public:
    // How a save panel stood when it ran.
    struct SaveRun {
        std::string extensionAtStart;
        std::string extensionAtEnd; // after the hook below ran
        std::string nameFieldValue;
        std::string directory;
        WindowLevel level = WindowLevel::Normal;
        QWidget* accessoryView = nullptr;
        bool canCreateDirectories = false;
        bool canSelectHiddenExtension = false;
    };

    std::unique_ptr<SavePanel> makeSavePanel() override;
    PanelResult runOpenPanel(const OpenPanelRequest& request) override;

    // The next save panel answers OK with this path (the allowed extension is appended
    // when it does not end in it, as the real panel does), or Cancel.
    void answerSave(std::string path) { saveAnswers_.push_back(std::move(path)); }
    void cancelSave() { saveAnswers_.push_back(std::nullopt); }
    // The next open panel answers OK with this file, or Cancel.
    void answerOpen(std::string path) { openAnswers_.push_back(std::move(path)); }
    void cancelOpen() { openAnswers_.push_back(std::nullopt); }

    // Runs inside every save panel's run, while it is "up" (for changes made meanwhile).
    void setWhileSaving(std::function<void(SavePanel&)> hook) { whileSaving_ = std::move(hook); }

    const std::vector<SaveRun>& saveRuns() const { return saveRuns_; }
    const std::vector<OpenPanelRequest>& openRequests() const { return openRequests_; }
    // Save panels ordered out (closed by the caller) so far.
    int saveOrderOuts() const { return orderOuts_; }

private:
    friend class FakeSavePanel;

    std::deque<std::optional<std::string>> saveAnswers_;
    std::deque<std::optional<std::string>> openAnswers_;
    std::function<void(SavePanel&)> whileSaving_;
    std::vector<SaveRun> saveRuns_;
    std::vector<OpenPanelRequest> openRequests_;
    int orderOuts_ = 0;
};

} // namespace platform::testing
