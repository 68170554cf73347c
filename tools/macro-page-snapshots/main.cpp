// Draws the Macro Settings page as a user sees it into PNG files:
//   vela-macro-page-snapshots OUTPUT_FOLDER
// A few macros (one name too long for its row), the last one selected with
// ten events (keys, mouse buttons, the wheel, delays) and one event selected;
// then the context menu with its submenus open; then the name editor of
// "New Macro" with a name typed; then recording. Per-user files go to a
// temporary folder.
#include "app/main_window.h"
#include "macro/macro_files.h"
#include "pages/macro_settings_dlg.h"
#include "pages/nex_macro_ctrl.h"
#include "ui/nex_edit.h"
#include "ui/nex_list_box.h"
#include "ui/nex_menu.h"

#include "tools/snapshot-support/snapshot.h"

using namespace vela::ui;
using namespace vela::snapshots;

namespace {

MacroSnapshot Combo()
{
    CMacro m(nullptr, {0, 0, 199, 197}, 20, QStringLiteral("Combo"));
    const struct {
        uint8_t kind;
        uint16_t code;
        uint8_t up;
        int32_t delay;
    } events[] = {
        {kEventKey, 0xA0, 0, 0},           {kEventKey, 'A', 0, 35},        {kEventKey, 'A', 1, 80},
        {kEventKey, 0xA0, 1, 12},          {kEventMouseButton, 1, 0, 0},   {kEventMouseButton, 1, 1, 120},
        {kEventWheel, kWheelDown, 0, 50},  {kEventKey, ' ', 0, 200},       {kEventKey, ' ', 1, 90},
        {kEventMouseButton, 166, 0, 1500},
    };
    for (const auto &e : events)
        m.AddEvent(e.kind, e.code, e.up, e.delay, 0);
    for (CEventItem &e : m.events)
        e.selected = 0;
    m.events[5].selected = 1;
    return {m.id, m.name, m.viewRect, m.events};
}

} // namespace

int main(int argc, char **argv)
{
    Session shots(argc, argv);
    if (!shots.ready())
        return shots.exitCode();

    MacroLibrarySnapshot library;
    library.folderPath = shots.homeFile(QStringLiteral("macros"));
    library.macros.push_back({16, QStringLiteral("Reload"), {0, 0, 199, 197}, {}});
    library.macros.push_back({17, QStringLiteral("Burst fire"), {0, 0, 199, 197}, {}});
    library.macros.push_back({18, QStringLiteral("Build wall, ramp and floor in one go"), {0, 0, 199, 197}, {}});
    library.macros.push_back({19, QStringLiteral("Quick chat"), {0, 0, 199, 197}, {}});
    library.macros.push_back(Combo());
    if (!WriteMacroLibrary(library).ok)
        return 1;

    ShellServices services;
    services.profileFolder = shots.homeFile(QStringLiteral("profiles"));
    services.macroFolder = library.folderPath;
    CVELADlg main(services);
    main.OnInitDialog();
    main.OnTab(PageMacro);
    main.show();
    auto *page = static_cast<CMacroSettingsDlg *>(main.page(PageMacro));
    CNexMacroCtrl *events = page->eventsList();

    shots.save(main, QStringLiteral("macro_page"));

    // The context menu at a row, "Insert mouse event" and "Back button" hovered.
    CNexMenu *menu = events->contextMenu();
    const QPoint at = events->mapToGlobal(QPoint(60, 60));
    menu->ShowMenu(AnchorTopLeft, at.x(), at.y());
    HoverItem(menu, MENU_INSERT_MOUSE);
    HoverItem(menu->GetSubMenu(MENU_INSERT_MOUSE), MENU_BACK_BUTTON);
    shots.save(main, QStringLiteral("macro_context_menu"));
    menu->HideMenu();

    // "New Macro" with a name being typed.
    page->OnNewMacro();
    page->macroList()->nameEditor()->setText(QStringLiteral("Sprint jump"));
    shots.save(main, QStringLiteral("macro_name_editor"));

    // Recording: "Stop Record" in place of "Start Record", the options locked.
    page->macroList()->CommitNameEditor();
    page->OnStartRecord();
    shots.save(main, QStringLiteral("macro_recording"));
    page->OnStopRecord();

    return shots.finish();
}
