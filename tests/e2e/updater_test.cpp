// The windowed firmware updater where the Support page starts it, under a
// private X server.
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_mouse_process.h"
#include "tests/support/xvfb_server.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kFolder = QStringLiteral(VELA_BIN_DIR "/Vela PRO firmware update software");
const QString kUpdater = kFolder + QStringLiteral("/Vela PRO firmware updater");

} // namespace

TEST(Updater, LivesWhereTheSupportPageLooksAndTakesItsArguments)
{
    ASSERT_TRUE(QFileInfo(kUpdater).isExecutable());
    // The Support page reads this version; it must not make an update look required.
    QSettings ini(kFolder + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Firmware/Version")).toString(), QStringLiteral("100"));

    QProcess bad;
    bad.start(kUpdater, {"3"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);

    if (!vela::test::XvfbServer::installed() || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool missing";
    vela::test::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    vela::test::TempDir home;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(xvfb.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", home.file("config"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.insert("VELA_VIRTUAL_MOUSE", mouse.socketPath());
    QProcess updater;
    updater.setProcessEnvironment(env);
    updater.start(kUpdater, {"1"});
    ASSERT_TRUE(updater.waitForStarted(5000));

    auto xdotool = [&](const QStringList &args) {
        QProcess x;
        x.setProcessEnvironment(env);
        x.start("xdotool", args);
        x.waitForFinished(5000);
        return QString::fromLatin1(x.readAllStandardOutput()).trimmed();
    };
    QString window;
    QElapsedTimer t;
    t.start();
    while (window.isEmpty() && t.elapsed() < 8000) {
        window = xdotool({"search", "--onlyvisible", "--name", "^Vela PRO firmware updater$"});
        QThread::msleep(50);
    }
    ASSERT_FALSE(window.isEmpty()) << "the updater's window never showed";
    xdotool({"windowactivate", "--sync", window.split('\n').first()});
    xdotool({"key", "Escape"});
    EXPECT_TRUE(updater.waitForFinished(5000)) << "Escape closes the window when no update runs";
    EXPECT_EQ(updater.exitCode(), 0);
}
