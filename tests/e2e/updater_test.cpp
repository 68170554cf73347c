// The windowed firmware updater where the Support page starts it, under a
// private X server.
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_mouse_process.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb_server.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QString kFolder = QStringLiteral(VELA_BIN_DIR "/Vela PRO firmware update software");
const QString kUpdater = kFolder + QStringLiteral("/Vela PRO firmware updater");

} // namespace

// Checks run in order: the install place and the ini version, a refused argument, then, only when
// Xvfb and xdotool exist, a window started with "1" that Escape closes.
TEST(Updater, LivesWhereTheSupportPageLooksAndTakesItsArguments)
{
    ASSERT_TRUE(QFileInfo(kUpdater).isExecutable());
    // The Support page reads this version; it must not make an update look required.
    QSettings ini(kFolder + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Firmware/Version")).toString(), QStringLiteral("100"));

    QProcess bad;
    // The updater refuses "3" with exit code 2; this runs without the private display or mouse, so
    // it is checked even where the window part is skipped.
    bad.start(kUpdater, {"3"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);

    if (!vela::test::XvfbServer::installed() || !vela::test::XdotoolInstalled())
        GTEST_SKIP() << "Xvfb or xdotool missing";
    vela::test::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty());
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    vela::test::TempDir home;

    QProcess updater;
    // The same environment the main program gets: the private display, a temporary home and the
    // virtual mouse's socket.
    updater.setProcessEnvironment(vela::test::ProgramEnvironment(xvfb.display(), home.path(), mouse.socketPath()));
    updater.start(kUpdater, {"1"});
    ASSERT_TRUE(updater.waitForStarted(5000));

    const QString window = vela::test::WaitForWindow(xvfb.display(), "Vela PRO firmware updater");
    ASSERT_FALSE(window.isEmpty()) << "the updater's window never showed";
    // Activated with --sync so the Escape key reaches the updater's window.
    vela::test::Xdotool(xvfb.display(), {"windowactivate", "--sync", window});
    vela::test::Xdotool(xvfb.display(), {"key", "Escape"});
    EXPECT_TRUE(updater.waitForFinished(5000)) << "Escape closes the window when no update runs";
    // Exit code 0 marks a normal close, unlike the 2 of a refused argument.
    EXPECT_EQ(updater.exitCode(), 0);
}
