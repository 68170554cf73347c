// The install rules: a staging install (DESTDIR, prefix /usr) runs on its own
// (the program shows its skinned window, the command line reaches the mouse),
// the library builds into a C program through its pkg-config file, and the
// Debian package holds exactly the staged files.
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_mouse_process.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
};

// Runs a program to its end (bounded), with `env` on top of a bare environment.
Outcome RunProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

// An environment that knows nothing of the build tree.
QProcessEnvironment BareEnvironment(const QString &home)
{
    QProcessEnvironment env;
    env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("GSETTINGS_BACKEND", "memory");
    return env;
}

// Every file and link below root, as paths relative to it ("usr/bin/x").
QSet<QString> FilesBelow(const QString &root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

// One staging install serves the whole suite: no test writes into the stage.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        stageDir = std::make_unique<vela::test::TempDir>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", stage());
        install = std::make_unique<Outcome>(
            RunProgram(VELA_CMAKE, {"--install", VELA_BUILD_DIR, "--prefix", "/usr"}, env));
    }
    static void TearDownTestSuite()
    {
        install.reset();
        stageDir.reset();
    }
    void SetUp() override { ASSERT_EQ(install->exitCode, 0) << install->out.toStdString(); }
    static QString stage() { return stageDir->file("stage"); }
    static QString usr() { return stage() + "/usr"; }

    static inline std::unique_ptr<vela::test::TempDir> stageDir;
    static inline std::unique_ptr<Outcome> install;
    vela::test::TempDir dir; // this test's home, sources and package output
};

TEST_F(Installed, ProgramAndCommandLineRunFromTheInstalledLayout)
{
    if (!vela::test::XvfbServer::installed() || !vela::test::XdotoolInstalled())
        GTEST_SKIP() << "Xvfb or xdotool missing";
    vela::test::XvfbServer xvfb{{"-screen", "0", "1280x800x24"}};
    ASSERT_FALSE(xvfb.display().empty());
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());

    QDir().mkpath(dir.file("home"));
    const QProcessEnvironment env = vela::test::ProgramEnvironment(xvfb.display(), dir.file("home"), mouse.socketPath(),
                                                                   BareEnvironment(dir.file("home")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.start(usr() + "/bin/vela-pro-software", {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // Without its skins the program says "ui load failed!" and ends instead.
    const QString window = vela::test::WaitForWindow(xvfb.display(), "Vela PRO Software");
    ASSERT_FALSE(window.isEmpty()) << "no window; the program said: "
                                   << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
    const QString geometry = vela::test::Xdotool(xvfb.display(), {"getwindowgeometry", window});
    EXPECT_TRUE(geometry.contains("1024x576")) << geometry.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);

    // The command line reaches the same mouse from the installed layout.
    const Outcome info = RunProgram(usr() + "/bin/vela-pro-ctl", {"info"}, env, 30000);
    EXPECT_EQ(info.exitCode, 0) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("normal")) << info.out.toStdString();
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    program.waitForFinished(5000);
    // The device library was found beside the installation, not in the build tree.
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(said.contains("libVela_pro_dll")) << said.toStdString();
}

TEST_F(Installed, PkgConfigBuildsAndLinksACProgramAgainstTheLibrary)
{
    const QString source = dir.file("version.c");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#include <Vela_pro_dll.h>\n#include <stdio.h>\n"
            "int main(void) { int16_t v = 0; uint8_t r = Get_dll_version(&v); printf(\"%u %d\\n\", r, v); "
            "return r == 1 ? 0 : 1; }\n");
    f.close();

    QProcessEnvironment env = BareEnvironment(dir.path());
    env.insert("PKG_CONFIG_PATH", usr() + "/" VELA_LIBDIR "/pkgconfig");
    const Outcome flags = RunProgram("pkg-config", {"--cflags", "--libs", "vela-pro-dll"}, env);
    ASSERT_EQ(flags.exitCode, 0) << flags.out.toStdString();
    const QStringList args = flags.out.simplified().split(' ');
    ASSERT_TRUE(args.first().startsWith("-I")) << flags.out.toStdString();
    EXPECT_EQ(QDir::cleanPath(args.first().mid(2)), usr() + "/include");

    const QString binary = dir.file("version");
    QStringList ccArgs{"-Wall", "-Werror", source, "-o", binary};
    if (!QStringLiteral(VELA_SANITIZE_FLAG).isEmpty())
        ccArgs << QStringLiteral(VELA_SANITIZE_FLAG);
    const Outcome cc = RunProgram("cc", ccArgs + args, env);
    ASSERT_EQ(cc.exitCode, 0) << cc.out.toStdString();
    env.insert("LD_LIBRARY_PATH", usr() + "/" VELA_LIBDIR);
    const Outcome run = RunProgram(binary, {}, env);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith("1 ")) << run.out.toStdString();
}

TEST_F(Installed, DebianPackageHoldsExactlyTheInstalledFiles)
{
    if (std::system("command -v dpkg-deb >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dpkg-dev missing";
    const QString out = dir.file("package");
    const Outcome pack = RunProgram(VELA_CPACK, {"-G", "DEB", "-B", out, "--config",
                                             VELA_BUILD_DIR "/CPackConfig.cmake"},
                                QProcessEnvironment::systemEnvironment(), 300000);
    ASSERT_EQ(pack.exitCode, 0) << pack.out.toStdString();
    const QStringList debs = QDir(out).entryList({"vela-pro-software_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1);

    const Outcome contents = RunProgram("dpkg-deb", {"-c", out + "/" + debs.first()},
                                    QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(contents.exitCode, 0) << contents.out.toStdString();
    QSet<QString> packaged;
    for (const QString &line : contents.out.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('d'))
            continue; // folders
        // "-rw-r--r-- root/root 123 2026-12-12 12:00 ./usr/bin/x" or "... ./a -> b"
        QString path = line.section(' ', 5, -1, QString::SectionSkipEmpty).section(" -> ", 0, 0);
        packaged.insert(path.mid(2));
    }
    EXPECT_EQ(packaged, FilesBelow(stage()));
}

} // namespace
