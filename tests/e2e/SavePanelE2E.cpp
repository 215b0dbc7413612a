// The save panel the Save button opens, the real dialog on a real X desktop: the Format list
// beneath it shows the chosen format's name in full, not cut short, for every format.
#include "tests/e2e/AnnotationSession.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

using namespace e2e;

class SavePanelE2E : public AnnotationSession {
protected:
    std::unique_ptr<platform::FilePanels> realPanels = platform::FilePanels::makeDefault();
    platform::Services::Override<platform::FilePanels> useRealPanels{*realPanels};

    // The panel first shows with the format the user chose last.
    void beforeStartUp() override { defaults.set("exportFormat", platform::PropertyList(std::int64_t{1})); }
};

// The width the combo box gives its current text.
int textRoom(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.currentText = combo.currentText();
    option.editable = combo.isEditable();
    return combo.style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)
        .width();
}

TEST_F(SavePanelE2E, TheFormatListShowsEachFormatInFull)
{
    // The list moves into each panel and back out of it: the second panel shows it as the
    // first did.
    for (const char* opening : {"first", "second"}) {
        SCOPED_TRACE(opening);
        QPointer<QFileDialog> dialog;
        QPointer<QComboBox> formats;
        bool found = false;
        std::vector<std::string> cut;
        int shownFormats = 0;
        // While the panel runs (in its own loop): each format chosen in turn, measured, and
        // the panel closed.
        QTimer poll;
        poll.setInterval(200);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && exposed(d))
                    dialog = d;
            if (!dialog)
                return;
            found = true;
            poll.stop();
            formats = dialog->findChild<QComboBox*>(QStringLiteral("exportFormat"));
            EXPECT_TRUE(formats) << "no Format list";
            settle(500);
            for (int i = 0; formats && i < formats->count(); ++i) {
                formats->setCurrentIndex(i);
                settle(100);
                ++shownFormats;
                const int needed = formats->fontMetrics().horizontalAdvance(formats->currentText());
                if (textRoom(*formats) < needed)
                    cut.push_back(formats->currentText().toStdString());
                if (formats->currentText() == "bmp")
                    keepForReview(capture(), (std::string("save-panel-bmp-") + opening).c_str());
            }
            // The list open, for review.
            if (formats) {
                formats->showPopup();
                settle(500);
                keepForReview(capture(), (std::string("save-panel-list-") + opening).c_str());
                formats->hidePopup();
            }
            dialog->reject();
        });
        poll.start();
        clickButton(delegate->mainToolBar, "saveCurrentCanvasToPic");
        ASSERT_TRUE(waitFor([&] { return found && (!dialog || !dialog->isVisible()); }, 20000)) << "no save panel";
        EXPECT_EQ(shownFormats, 6);
        EXPECT_TRUE(cut.empty()) << "cut short: " << (cut.empty() ? std::string() : cut.front());
        settle(1000);
        // The bars come back after the panel.
        ASSERT_TRUE(waitFor([&] { return exposed(delegate->mainToolBar); }, 10000));
        settle(500);
    }
}

} // namespace
