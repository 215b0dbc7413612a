// The tray's status item goes into the tray with its first icon, never without one (which Qt
// warns about on standard error).
#include "platform/desktop/QtStatusBar.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings.push_back(text.toStdString());
}

TEST(TrayStatusItem, GoesIntoTheTrayWithItsFirstIconAndWithoutAWarning)
{
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    {
        platform::TrayStatusItem item;
        EXPECT_FALSE(item.shown());
        item.setToolTip("Tessivane");
        EXPECT_FALSE(item.shown());
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        item.setIcon(QIcon(picture));
        EXPECT_TRUE(item.shown());
        item.setIcon(QIcon(picture));
        EXPECT_TRUE(item.shown());
    }
    qInstallMessageHandler(previous);
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("No Icon set"), std::string::npos) << w;
}

} // namespace
