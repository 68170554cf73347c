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

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace vela::ui;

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

// The window with every open menu drawn where it is on the screen.
QImage Grab(QWidget &w)
{
    QApplication::processEvents();
    QImage image = w.grab().toImage();
    QPainter p(&image);
    for (CNexMenu *menu : w.findChildren<CNexMenu *>())
        if (menu->isVisible())
            p.drawImage(menu->geometry().topLeft() - w.geometry().topLeft(), menu->grab().toImage());
    return image;
}

bool Save(QWidget &w, const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (!Grab(w).save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void MoveTo(QWidget *w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vela-macro-page-snapshots OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out))
        return 1;

    MacroLibrarySnapshot library;
    library.folderPath = home.filePath(QStringLiteral("macros"));
    library.macros.push_back({16, QStringLiteral("Reload"), {0, 0, 199, 197}, {}});
    library.macros.push_back({17, QStringLiteral("Burst fire"), {0, 0, 199, 197}, {}});
    library.macros.push_back({18, QStringLiteral("Build wall, ramp and floor in one go"), {0, 0, 199, 197}, {}});
    library.macros.push_back({19, QStringLiteral("Quick chat"), {0, 0, 199, 197}, {}});
    library.macros.push_back(Combo());
    if (!WriteMacroLibrary(library).ok)
        return 1;

    ShellServices services;
    services.profileFolder = home.filePath(QStringLiteral("profiles"));
    services.macroFolder = library.folderPath;
    CVELADlg main(services);
    main.OnInitDialog();
    main.OnTab(PageMacro);
    main.show();
    auto *page = static_cast<CMacroSettingsDlg *>(main.page(PageMacro));
    CNexMacroCtrl *events = page->eventsList();

    bool ok = Save(main, out, QStringLiteral("macro_page"));

    // The context menu at a row, "Insert mouse event" and "Back button" hovered.
    CNexMenu *menu = events->contextMenu();
    const QPoint at = events->mapToGlobal(QPoint(60, 60));
    menu->ShowMenu(AnchorTopLeft, at.x(), at.y());
    MoveTo(menu, menu->items()[2].rect.center());
    CNexMenu *mouse = menu->GetSubMenu(MENU_INSERT_MOUSE);
    MoveTo(mouse, mouse->items()[4].rect.center());
    ok &= Save(main, out, QStringLiteral("macro_context_menu"));
    menu->HideMenu();

    // "New Macro" with a name being typed.
    page->OnNewMacro();
    page->macroList()->nameEditor()->setText(QStringLiteral("Sprint jump"));
    ok &= Save(main, out, QStringLiteral("macro_name_editor"));

    // Recording: "Stop Record" in place of "Start Record", the options locked.
    page->macroList()->CommitNameEditor();
    page->OnStartRecord();
    ok &= Save(main, out, QStringLiteral("macro_recording"));
    page->OnStopRecord();

    main.hide();
    main.DestroyWindow();
    return ok ? 0 : 1;
}
