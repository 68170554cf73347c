"""What a screen reader finds in the real program, read over the AT-SPI bus:
every control of each tab with its role, name, setting and state, a function
field's menu, a pop-up's title and message, and the announcements."""

import unittest

import pyatspi

from a11y_session import ProgramTestCase, describe, find, showing, walk, wait_for

# Every control a tab shows (the window's own row first), as
# "role | name | description | value | states".
WINDOW = [
    "page tab list | Pages",
    "radio button | Profile1 | checked",
    "push button | Profile1 menu | collapsed",
    "radio button | Profile2",
    "push button | Profile2 menu | collapsed",
    "radio button | Profile3",
    "push button | Profile3 menu | collapsed",
    "radio button | Profile4",
    "push button | Profile4 menu | collapsed",
    "radio button | Profile5",
    "push button | Profile5 menu | collapsed",
    "push button | Reset to Default",
    "push button | OK",
    "push button | Apply",
    "push button | Close",
    "label | Version | 1.00",
]

PAGES = {
    "Mouse Settings": [
        "combo box | Button 1 | Left click | collapsed",
        "combo box | Button 2 | Right click | collapsed",
        "combo box | Button 3 | Scroll click | collapsed",
        "combo box | Button 4 | Forward | collapsed",
        "combo box | Button 5 | Back | collapsed",
        "combo box | Button 6 | Dpi up | collapsed",
        "combo box | Button 7 | Dpi down | collapsed",
        "check box | 125 Hz",
        "check box | 250 Hz",
        "check box | 500 Hz",
        "check box | 1000 Hz | checked",
        "slider | Double Click Speed | Speed 4 of 7 | 800 of 200-1400",
        "slider | Scroll Speed | 2 lines | 2 of 1-6",
        "slider | Pointer Acceleration | Level 1 of 3 | 1 of 1-3 | dimmed",
        "check box | Enable",
    ],
    "Sensor Performance": [
        "text | DPI 1",
        "label | DPI 1 | in use | dimmed",
        "text | DPI 2",
        "label | DPI 2 | current stage | dimmed",
        "text | DPI 3",
        "label | DPI 3 | in use | dimmed",
        "text | DPI 4",
        "label | DPI 4 | in use | dimmed",
        "text | DPI 5",
        "label | DPI 5 | in use | dimmed",
        "slider | DPI Stages | DPI 1: 400 dpi | 400 of 50-19000",
        "combo box | Number of stages | 5 | collapsed",
        "slider | Pointer Speed | Pointer speed 6 of 11 | 6 of 1-11",
        "check box | Lift-Off Distance",
        "check box | Angle Snapping | checked",
        "check box | Ripple Control | checked",
        "push button | Analyze Surface",
        "progress bar | Surface Quality | 0 | 0 of 0-10",
        "image | Surface",
    ],
    "Color Settings": [
        "radio button | Select",
        "radio button | Solid Color",
        "radio button | Color Shift | checked",
        "radio button | Solid | checked",
        "radio button | Blinking",
        "radio button | Pulsating",
        "radio button | Breathing",
        "label | Zones",
        "label | Wheel Logo",
        "label | #",
        "text | R",
        "text | G",
        "text | B",
        "text | #",
        "image | Lighting preview",
        "slider | Brightness | Brightness 5 of 5 | 5 of 1-5",
        "color chooser | Color | #FF0000",
        "slider | Hue | 0 degrees",
    ],
    "Macro Settings": [
        "list | Macros",
        "list | Events",
        "scroll bar | Events scroll bar | 0 | 0 of 10-11",
        "push button | New Macro",
        "push button | Delete",
        "check box | Record Delay",
        "check box | Record Hold",
        "push button | Start Record",
    ],
    "Support": [
        "push button | Online Support",
        "push button | Check Updates",
        "push button | Check Firmware",
        "push button | FAQ",
        "label | Software Version | 1.00",
        "label | Firmware Version | 1.05",
    ],
}


def rows_of(root):
    rows = []

    def visit(a):
        if a is root or not showing(a):
            return
        if a.getRole() in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER):
            return
        rows.append(describe(a))

    for i in range(root.childCount):
        walk(root.getChildAtIndex(i), visit)
    return rows


class ScreenReaderView(ProgramTestCase):
    def show_tab(self, name):
        tab = find(self.s.window, pyatspi.ROLE_PAGE_TAB, name)
        tab.queryAction().doAction(0)
        wait_for(lambda: tab.getState().contains(pyatspi.STATE_SELECTED), "tab " + name)
        return wait_for(lambda: (lambda p: p if p and showing(p) else None)(
            find(self.s.window, pyatspi.ROLE_PANEL, name)), "page " + name)

    def test_every_tab_names_every_control_with_its_setting(self):
        tabs = []
        walk(self.s.window, lambda a: tabs.append(a.name) if a.getRole() == pyatspi.ROLE_PAGE_TAB else None)
        self.assertEqual(tabs, ["Mouse Settings", "Sensor Performance", "Color Settings", "Macro Settings",
                                "Support"])
        for name in tabs:
            page = self.show_tab(name)
            with self.subTest(tab=name):
                window_rows = [r for r in rows_of(self.s.window) if r not in rows_of(page)]
                window_rows = [r for r in window_rows if not r.startswith("page tab |")]
                self.assertEqual(window_rows, WINDOW)
                rows = rows_of(page)
                self.assertEqual(rows, PAGES[name])
                unnamed = [r for r in rows if r.split(" | ")[1] == ""]
                self.assertEqual(unnamed, [], "every control has a name")

    def test_a_function_fields_menu_lists_its_entries_and_submenus(self):
        page = self.show_tab("Mouse Settings")
        field = find(page, pyatspi.ROLE_COMBO_BOX, "Button 2")
        menu = field.getChildAtIndex(0)
        self.assertEqual(menu.getRoleName(), "popup menu")
        items = [menu.getChildAtIndex(i).name for i in range(menu.childCount)]
        self.assertEqual(items, ["Default commands", "Profile", "DPI", "Single key assign...",
                                 "Assign record macro", "Disable button"])
        defaults = menu.getChildAtIndex(0).getChildAtIndex(0)
        names = [defaults.getChildAtIndex(i).name for i in range(defaults.childCount)]
        self.assertEqual(names[:3], ["Left click", "Right click", "Scroll click"])
        right = defaults.getChildAtIndex(1)
        self.assertTrue(right.getState().contains(pyatspi.STATE_CHECKED), "the chosen entry is checked")

    def test_a_popup_is_a_dialog_with_its_title_message_and_default_button(self):
        reset = find(self.s.window, pyatspi.ROLE_PUSH_BUTTON, "Reset to Default")
        reset.queryAction().doAction(0)
        dialog = wait_for(lambda: self.s.find_window("Reset All Profiles"), "the reset warning")
        self.assertEqual(dialog.getRoleName(), "dialog")
        self.assertIn("All five profiles go back to their factory settings", dialog.description)
        ok = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Reset")
        self.assertTrue(ok.getState().contains(pyatspi.STATE_IS_DEFAULT))
        find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Cancel").queryAction().doAction(0)
        wait_for(lambda: not self.s.find_window("Reset All Profiles"), "the warning to close")

    def test_the_dpi_stage_the_mouse_reports_is_announced(self):
        self.s.ctl("dpi", "2")  # the mouse's third stage
        alert = wait_for(lambda: (lambda a: a if a and a.name.startswith("DPI 3:") else None)(
            find_role(self.s.window, pyatspi.ROLE_ALERT)), "the announcement")
        self.assertEqual(alert.name, "DPI 3: 1600 dpi")


def find_role(root, role):
    found = []
    walk(root, lambda a: found.append(a) if a.getRole() == role else None)
    return found[0] if found else None


if __name__ == "__main__":
    unittest.main(verbosity=2)
