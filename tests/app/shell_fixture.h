#pragma once
// The fixture main-window tests build on: a shown main window over temporary
// folders, with or without the in-process mouse and a device session, a
// recording pointer system and fake dialogs. Include this header first: the
// virtual mouse's headers come before Qt's.
#include "app/main_window.h"
#include "device/program_device.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_pointer_system.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class ShellWindowTest : public ::testing::Test {
protected:
    void SetUp() override { vela::test::EnsureApp(); }
    void TearDown() override
    {
        if (w) {
            w->DestroyWindow();
            w.reset();
        }
    }

    // A shown main window; with or without the in-process mouse, and over
    // `session` when given. The updater folder is a temporary one, so the
    // window never reads the real program folder's updater.
    CVELADlg &start(bool withMouse = false, SessionServices *session = nullptr)
    {
        ShellServices s;
        s.profileFolder = dir.file("profiles");
        s.macroFolder = dir.file("macros");
        s.exportFolder = dir.file("export");
        s.device = withMouse ? &device : nullptr;
        s.pointers = &pointers;
        s.session = session;
        s.updaterFolder = dir.file("updater");
        s.procRoot = procRoot;
        w = std::make_unique<CVELADlg>(s);
        w->OnInitDialog();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return *w;
    }

    vela::test::TempDir dir;
    std::string procRoot = "/proc"; // where automatic profiles look for programs
    vela::test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().toUtf8()};
    vela::test::FakeDialogs dialogs;
    vela::test::RecordingPointerSystem pointers;
    vela::test::InProcessMouse mouse;
    vela::program::ProgramDevice device{*mouse.backend, mouse.clock};
    std::unique_ptr<CVELADlg> w;
};
