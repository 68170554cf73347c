// The function menu as data, without any window: every stored code 0-15 has
// exactly one entry, submenu entries are never functions, and the names a
// tool gives a stored assignment.
#include "pages/function_menu.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// seen.insert(...).second is false for a repeated id, so each id may appear only once. An entry's
// parent must already be in seen, so every submenu is listed before the entries under it. Each
// stored code from 0 to 15 must be among the ids.
TEST(FunctionMenu, EveryFunctionCodeHasOneEntryAndSubmenusComeBeforeTheirEntries)
{
    std::set<int> seen;
    for (const FunctionMenuEntry &e : FunctionMenuEntries()) {
        EXPECT_TRUE(seen.insert(e.id).second) << e.id;
        if (e.parent != kTopLevel) {
            EXPECT_TRUE(seen.count(e.parent)) << e.id << " listed before its submenu entry";
        }
    }
    for (int code = 0; code <= 15; ++code)
        EXPECT_TRUE(seen.count(code)) << code;
    // Neither the three submenus nor the single key, macro and encoded codes count as plain
    // functions.
    for (int id : {kMenuDefaultCommands, kMenuProfile, kMenuDpi})
        EXPECT_FALSE(IsPlainFunction(id));
    EXPECT_FALSE(IsPlainFunction(FnSingleKey));
    EXPECT_FALSE(IsPlainFunction(FnMacro));
    EXPECT_FALSE(IsPlainFunction(FnEncoded32));
}

TEST(FunctionMenu, NamesOfStoredAssignments)
{
    const struct {
        int code;
        const char *caption;
        const char *path;
    } names[] = {
        {FnLeftClick, "Left click", "Default commands \u2192 Left click"},
        {FnScrollDown, "Scroll down", "Default commands \u2192 Scroll down"},
        {FnProfileRoll, "Profile switch roll", "Profile \u2192 Profile switch roll"},
        {FnDpiRoll, "Dpi roll", "DPI \u2192 Dpi roll"},
        {FnDisable, "Disable button", "Disable button"},
        {FnSingleKey, "", "Single key assign..."},
        {FnMacro, "", "Assign record macro"},
        {kMenuDpi, "", ""},
        {FnEncoded32, "", ""},
    };
    // Codes that are not plain functions get an empty caption. Single key and macro still have a
    // menu path, while a submenu id and the encoded code have neither. Plain functions under a
    // submenu have a path that joins the submenu and the entry with an arrow.
    for (const auto &n : names) {
        EXPECT_EQ(FunctionCaption(n.code), QString::fromUtf8(n.caption)) << n.code;
        EXPECT_EQ(FunctionMenuPath(n.code), QString::fromUtf8(n.path)) << n.code;
    }

    // A default-built record gives Left click on button 0 and Back on button 8, and no caption for
    // button 9. A single-key assignment is captioned by its key's name, trailing space included. A
    // macro is captioned by the name stored for that button, and the encoded code by none.
    ProfileRecord record;
    record.buttons[2] = {2, FnSingleKey, 175, 2};
    record.buttons[3] = {3, FnMacro, 16, 3};
    record.buttonMacros[3].name = QStringLiteral("Jump");
    record.buttons[4].function = FnEncoded32;
    EXPECT_EQ(AssignmentCaption(record, 0), QStringLiteral("Left click"));
    EXPECT_EQ(AssignmentCaption(record, 2), QStringLiteral("Volume Up "));
    EXPECT_EQ(AssignmentCaption(record, 3), QStringLiteral("Jump"));
    EXPECT_EQ(AssignmentCaption(record, 4), std::nullopt);
    EXPECT_EQ(AssignmentCaption(record, 8), QStringLiteral("Back")) << "buttons 8 and 9 keep their defaults";
    EXPECT_EQ(AssignmentCaption(record, 9), std::nullopt);
}

} // namespace
