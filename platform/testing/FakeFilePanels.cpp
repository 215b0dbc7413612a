/*
 * Plays save and open panels from scripted answers, without showing anything. A save panel keeps
 * its own settings, but takes its answers from the FakeFilePanels that made it and leaves its
 * records there. Each run uses up one answer, oldest first.
 */
#include "platform/testing/FakeFilePanels.h"

namespace platform::testing {

class FakeSavePanel final : public SavePanel {
public:
    explicit FakeSavePanel(FakeFilePanels& owner) : owner_(owner) {}

    void setAllowedExtension(const std::string& extension) override { extension_ = extension; }
    std::string allowedExtension() const override { return extension_; }
    void setNameFieldValue(const std::string& name) override { name_ = name; }
    std::string nameFieldValue() const override { return name_; }
    void setDirectory(const std::string& directory) override { directory_ = directory; }
    void setCanCreateDirectories(bool can) override { canCreate_ = can; }
    void setCanSelectHiddenExtension(bool can) override { canHide_ = can; }
    void setAccessoryView(QWidget* view) override { accessory_ = view; }
    void setLevel(WindowLevel level) override { level_ = level; }

    PanelResult run() override
    {
        // Taken before the hook runs: apart from the extension, what the hook changes on the panel
        // does not show in this record.
        FakeFilePanels::SaveRun record{extension_, {}, name_, directory_, level_, accessory_, canCreate_, canHide_};
        if (owner_.whileSaving_)
            owner_.whileSaving_(*this);
        record.extensionAtEnd = extension_;
        // Recorded before the answer is looked at, so cancelled runs are listed too.
        owner_.saveRuns_.push_back(record);
        url_.clear();
        // Stays empty both for a scripted Cancel and for a used-up script, so both end as a
        // cancelled panel with an empty url().
        std::optional<std::string> answer;
        if (!owner_.saveAnswers_.empty()) {
            answer = owner_.saveAnswers_.front();
            owner_.saveAnswers_.pop_front();
        }
        if (!answer)
            return {};
        // Uses the extension as the hook left it, as when a user switches the file type while the
        // panel is up.
        url_ = pathWithExtension(*answer, extension_);
        return {true, url_};
    }

    std::string url() const override { return url_; }
    void orderOut() override { ++owner_.orderOuts_; }

private:
    // A plain reference: the FakeFilePanels must outlive the panels it makes.
    FakeFilePanels& owner_;
    std::string extension_, name_, directory_, url_;
    bool canCreate_ = false, canHide_ = false;
    QWidget* accessory_ = nullptr;
    WindowLevel level_ = WindowLevel::Normal;
};

std::unique_ptr<SavePanel> FakeFilePanels::makeSavePanel() { return std::make_unique<FakeSavePanel>(*this); }

PanelResult FakeFilePanels::runOpenPanel(const OpenPanelRequest& request)
{
    openRequests_.push_back(request);
    if (openAnswers_.empty())
        return {};
    // Copied out first, because pop_front() destroys the element.
    const std::optional<std::string> answer = openAnswers_.front();
    openAnswers_.pop_front();
    if (!answer)
        return {};
    return {true, *answer};
}

} // namespace platform::testing
