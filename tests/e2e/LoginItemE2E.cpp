// The login item the annotation program writes, started as the desktop starts it at login:
// the real program runs once with throw-away HOME and XDG folders and writes
// $XDG_CONFIG_HOME/autostart/Quillray3.desktop; its Exec line, split by the Desktop Entry
// rules, then starts the program from a session set up for Wayland (QT_QPA_PLATFORM=wayland,
// as such sessions set it), and the program must come up on the X desktop all the same: its
// tool bar shows on a screen capture.
#include "platform/desktop/ScreenCapture.h"
#include "platform/desktop/XdgAutostart.h"
#include "platform/foundation/Services.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::waitFor;

class LoginItemE2E : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    QProcess program;

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000))
                program.kill();
            program.waitForFinished(2000);
        }
    }

    // The throw-away folders of a login, and the rest of the test's environment.
    QProcessEnvironment loginEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"home", "config", "data", "runtime"})
            QDir().mkpath(scratch.filePath(name));
        QFile::setPermissions(scratch.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("HOME", scratch.filePath("home"));
        env.insert("XDG_CONFIG_HOME", scratch.filePath("config"));
        env.insert("XDG_DATA_HOME", scratch.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", scratch.filePath("runtime"));
        return env;
    }

    QImage capture()
    {
        const platform::CaptureResult shot = platform::Services::get<platform::ScreenCapture>().captureScreen(0);
        EXPECT_TRUE(shot.ok()) << shot.error;
        return shot.image.convertToFormat(QImage::Format_RGB32);
    }

    // Pixels of the area that differ between two captures.
    static int changed(const QImage& a, const QImage& b, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return count;
    }
};

TEST_F(LoginItemE2E, TheItemStartsTheProgramOnX11AlsoFromAWaylandLogin)
{
    ASSERT_TRUE(scratch.isValid());
    const QString executable = QFileInfo(QStringLiteral(QUILLRAY3_PROGRAM)).canonicalFilePath();
    ASSERT_FALSE(executable.isEmpty());

    // The program writes its login item at start.
    QProcessEnvironment env = loginEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(executable, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QString entry = scratch.filePath("config/autostart/Quillray3.desktop");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(entry); }, 20000)) << "no login item written";
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));

    // Its Exec line: env setting the X11 platform, then the program it was started as.
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::string exec;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Exec="))
            exec = platform::XdgAutostart::unescapeString(line.mid(5).toStdString());
    const auto args = platform::XdgAutostart::splitExec(exec);
    ASSERT_TRUE(args.has_value()) << exec;
    ASSERT_EQ(*args, (std::vector<std::string>{"env", "QT_QPA_PLATFORM=xcb", executable.toStdString()})) << exec;

    // Started as a Wayland login starts it: on the X desktop, with its tool bar at the right.
    const QImage before = capture();
    QProcessEnvironment wayland = loginEnvironment();
    wayland.insert("QT_QPA_PLATFORM", "wayland");
    wayland.insert("WAYLAND_DISPLAY", "wayland-e2e-none");
    program.setProcessEnvironment(wayland);
    QStringList rest;
    for (std::size_t i = 1; i < args->size(); ++i)
        rest << QString::fromStdString((*args)[i]);
    program.start(QString::fromStdString(args->front()), rest);
    ASSERT_TRUE(program.waitForStarted(5000));
    const QRect barPlace(1180, 300, 100, 424); // the vertical bar, docked at the right edge
    QImage after;
    EXPECT_TRUE(waitFor([&] {
        after = capture();
        return program.state() == QProcess::Running && changed(before, after, barPlace) > 2000;
    }, 20000)) << "the program from the login item did not come up on the X desktop";
    const QString folder = qEnvironmentVariable("E2E_CAPTURE_DIR");
    if (!folder.isEmpty())
        after.save(folder + "/login-item-started.png");
    EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace
