// Draws the program's windows as a user sees them into PNG files:
//   vela-shell-snapshots OUTPUT_FOLDER
// The main window with each tab chosen, the rename dialog and every pop-up
// kind (the countdown half-way, the key capture showing a key), the slot
// menu open on its last entry, and the automatic-profile dialog with its
// list and its Add menu. Per-user
// files go to a temporary folder, so nothing of the user's is touched.
#include "app/main_window.h"
#include "pages/auto_profile_dlg.h"
#include "pages/pop_dlg.h"
#include "pages/rename_dlg.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_menu.h"

#include "tools/snapshot-support/snapshot.h"

int main(int argc, char **argv)
{
    vela::snapshots::Session shots(argc, argv);
    if (!shots.ready())
        return shots.exitCode();

    {
        CVELADlg main;
        main.OnInitDialog();
        main.profileSlots().records[1].name = QStringLiteral("Sniper");
        main.OnSlotMenu(3, MenuDisableEnable);
        main.OnSelectSlot(1);
        const char *tabs[] = {"mouse", "sensor", "color", "macro", "support"};
        for (int i = PageCount - 1; i >= 0; --i) {
            main.OnTab(i);
            shots.save(main, QStringLiteral("main_%1_%2").arg(i).arg(QLatin1String(tabs[i])));
        }
        vela::snapshots::Click(main.menuButton(1));
        vela::snapshots::HoverItem(main.menuButton(1)->menu(), MenuAutomatic);
        shots.save(main, QStringLiteral("slot_menu"));
        main.menuButton(1)->menu()->HideMenu();
    }
    {
        const QStringList running{QStringLiteral("Arena.exe"), QStringLiteral("wine64-preloader"),
                                  QStringLiteral("steam"), QStringLiteral("firefox-esr"), QStringLiteral("bash")};
        CAutoProfileDlg automatic(1, QStringLiteral("Sniper"),
                                  {QStringLiteral("quake3"), QStringLiteral("Arena.exe"), QStringLiteral("etr")},
                                  [running] { return running; }, nullptr);
        shots.save(automatic, QStringLiteral("automatic"));
        automatic.AddProgram(QStringLiteral("tab\there"));
        automatic.OnAdd();
        vela::snapshots::HoverItem(automatic.addMenu(), 2);
        shots.save(automatic, QStringLiteral("automatic_add"));
    }
    {
        CRenameDlg rename(2, nullptr);
        rename.edit()->setText(QStringLiteral("Sniper"));
        shots.save(rename, QStringLiteral("rename"));
    }
    for (int kind : CPopDlg::kKinds) {
        CPopDlg pop(kind, nullptr);
        if (kind == POP_SQAT_COUNTDOWN) {
            pop.countdownTimer().stop();
            for (int i = 0; i < 5; ++i)
                pop.CountdownTick();
        }
        if (kind == POP_ASSIGN_KEY)
            pop.onKeyHookEvent(0xA0, 0); // Left SHIFT
        shots.save(pop, QStringLiteral("popup_%1").arg(kind));
    }
    return shots.finish();
}
