/*
 * Holds the fixed function menu table and finds entries in it by id. Captions and menu paths come
 * from each entry's text, and a menu path also uses the text of the entry's parent.
 */
#include "pages/function_menu.h"

#include "pages/key_name.h"

namespace {

// Menu order matters here, since FunctionMenuEntries hands out this array as it stands and a
// submenu entry must come before the entries it holds.
constexpr FunctionMenuEntry kEntries[] = {
    {kMenuDefaultCommands, u"Default commands", kTopLevel, 100},
    {FnLeftClick, u"Left click", kMenuDefaultCommands, 0},
    {FnRightClick, u"Right click", kMenuDefaultCommands, 0},
    {FnScrollClick, u"Scroll click", kMenuDefaultCommands, 0},
    {FnForward, u"Forward", kMenuDefaultCommands, 0},
    {FnBack, u"Back", kMenuDefaultCommands, 0},
    {FnScrollUp, u"Scroll up", kMenuDefaultCommands, 0},
    {FnScrollDown, u"Scroll down", kMenuDefaultCommands, 0},
    {kMenuProfile, u"Profile", kTopLevel, 145},
    {FnProfileUp, u"Profile switch up", kMenuProfile, 0},
    {FnProfileDown, u"Profile switch down", kMenuProfile, 0},
    {FnProfileRoll, u"Profile switch roll", kMenuProfile, 0},
    {kMenuDpi, u"DPI", kTopLevel, 100},
    {FnDpiUp, u"Dpi up", kMenuDpi, 0},
    {FnDpiDown, u"Dpi down", kMenuDpi, 0},
    {FnDpiRoll, u"Dpi roll", kMenuDpi, 0},
    {kMenuSingleKey, u"Single key assign...", kTopLevel, 0},
    {kMenuMacros, u"Assign record macro", kTopLevel, 0},
    {FnDisable, u"Disable button", kTopLevel, 0},
};

const FunctionMenuEntry *entryOf(int id)
{
    // Linear scan that returns the first entry with a matching id, or null when none matches.
    for (const FunctionMenuEntry &e : kEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

} // namespace

std::span<const FunctionMenuEntry> FunctionMenuEntries()
{
    return kEntries;
}

bool IsPlainFunction(int code)
{
    // The range FnLeftClick to FnScrollDown also takes in the profile and DPI functions, which
    // gives the 0-12 of the header.
    return (code >= FnLeftClick && code <= FnScrollDown) || code == FnDisable;
}

QString FunctionCaption(int code)
{
    return IsPlainFunction(code) ? entryOf(code)->text.toString() : QString();
}

QString FunctionMenuPath(int code)
{
    // The submenu ids 253-255 fail this test and give an empty path.
    if (!IsPlainFunction(code) && code != kMenuSingleKey && code != kMenuMacros)
        return {};
    const FunctionMenuEntry *e = entryOf(code);
    if (e->parent == kTopLevel)
        return e->text.toString();
    // FnDpiRoll's parent is kMenuDpi, so this gives "DPI → Dpi roll".
    return entryOf(e->parent)->text.toString() + QStringLiteral(" \u2192 ") + e->text.toString();
}

std::optional<QString> AssignmentCaption(const ProfileRecord &record, int button)
{
    if (button < 0 || button >= kButtonCount)
        return std::nullopt;
    const ButtonAssignment &a = record.buttons[button];
    // Single key and macro are tested before the plain functions, and their captions come from the
    // key or the record instead of the table.
    if (a.function == FnSingleKey)
        return KeyName(a.param);
    if (a.function == FnMacro)
        return record.macroName(a);
    if (IsPlainFunction(a.function))
        return FunctionCaption(a.function);
    return std::nullopt;
}
