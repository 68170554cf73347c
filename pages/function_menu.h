#pragma once
// The function menu of the mouse buttons as plain data: its fixed entries in
// the order the menu is built, the submenu each sits in, and the captions a
// button shows for a stored assignment. Needs no window, so tools can name a
// button's function the way the Mouse Settings page shows it. Any thread.
#include "profile/profile_record.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

// Entries that only open a submenu; a button never takes or stores them.
constexpr int kMenuDefaultCommands = 255;
constexpr int kMenuProfile = 254;
constexpr int kMenuDpi = 253;
// The entry whose submenu lists the macro library; the macros' ids are the
// ids of its entries. A button given a macro stores this code.
constexpr int kMenuMacros = FnMacro;
// The entry that runs the key capture.
constexpr int kMenuSingleKey = FnSingleKey;
// `parent` of a top-level entry.
constexpr int kTopLevel = -1;

// Width of the top-level menu and height of every row (pixels).
constexpr int kFunctionMenuWidth = 200;
constexpr int kFunctionMenuRowHeight = 20;
// The macro submenu is as wide as its widest name plus this.
constexpr int kMacroSubmenuExtraWidth = 50;

struct FunctionMenuEntry {
    int id;           // function code, or one of the submenu ids above
    QStringView text;
    int parent;       // kTopLevel, or the id of the entry whose submenu holds it
    int submenuWidth; // entries that open a fixed submenu: its width; else 0
};

// The fixed entries in menu order (a submenu entry comes before its own
// entries). The macro submenu's entries come from the library.
std::span<const FunctionMenuEntry> FunctionMenuEntries();

// Codes a menu entry gives a button by itself: 0-12 and 15.
bool IsPlainFunction(int code);
// "Left click" ... "Disable button" for a plain function; empty otherwise.
QString FunctionCaption(int code);
// The entry's place in the menu, "DPI → Dpi roll", "Single key assign...",
// "Assign record macro"; empty for a code no entry gives.
QString FunctionMenuPath(int code);

// What the Mouse Settings page shows for button `button` (0-8) of the
// record: a plain function's caption, KeyName of the key for 13 (empty for a
// key without a name), the name of the button's macro copy for 14. Nothing
// for a code that no entry gives (253-255, 32, a macro id...), which the page
// leaves as it was.
std::optional<QString> AssignmentCaption(const ProfileRecord &record, int button);
