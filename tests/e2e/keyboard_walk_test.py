"""The real program worked with the keyboard alone (xdotool key, never the
pointer), watched over the AT-SPI bus as a screen reader follows the focus."""

import subprocess
import unittest

import pyatspi

from a11y_session import ProgramTestCase, find, focused, walk, wait_for


class KeyboardAlone(ProgramTestCase):
    def focus_name(self):
        f = focused(self.s.window)
        return f.name if f is not None else None

    def focus_key(self):
        # The DPI slider keeps its name from thumb to thumb; its words change.
        f = focused(self.s.window)
        return (f.name, f.description) if f is not None else None

    def wait_focus(self, name):
        wait_for(lambda: self.focus_name() == name, "focus on " + name + " (now %r)" % self.focus_name())

    def tab_to(self, name, limit=60):
        for _ in range(limit):
            if self.focus_name() == name:
                return
            self.s.key("Tab")
        self.wait_focus(name)

    def tab_order(self):
        """Names the focus visits from the current control round to it again."""
        start = self.focus_name()
        order = [start]
        for _ in range(80):
            before = self.focus_key()
            self.s.key("Tab")
            wait_for(lambda: self.focus_key() != before, "Tab to move on from " + str(before))
            if self.focus_name() == start:
                return order
            order.append(self.focus_name())
        self.fail("the focus never came back to " + str(start))

    def open_tab(self, name):
        self.tab_to(name)
        self.s.key("space")
        tab = find(self.s.window, pyatspi.ROLE_PAGE_TAB, name)
        wait_for(lambda: tab.getState().contains(pyatspi.STATE_SELECTED), name + " selected")

    def value(self, name):
        return find(self.s.window, pyatspi.ROLE_SLIDER, name).queryValue().currentValue

    def test_1_tab_order_follows_the_screen_on_every_page(self):
        self.wait_focus("Mouse Settings")
        head = ["Mouse Settings", "Sensor Performance", "Color Settings", "Macro Settings", "Support"]
        profiles = []
        for k in range(1, 6):
            profiles += ["Profile%d menu" % k, "Profile%d" % k]
        tail = ["Reset to Default", "OK", "Apply", "Close"]
        pages = {
            "Mouse Settings": ["Button %d" % k for k in range(1, 8)] + ["125 Hz", "250 Hz", "500 Hz", "1000 Hz"]
            + ["Double Click Speed", "Scroll Speed", "Enable", "Pointer Acceleration"],
            # The DPI slider takes one Tab per stage in use.
            "Sensor Performance": ["DPI Stages"] * 5 + ["Number of stages", "DPI 1", "DPI 2", "DPI 3", "DPI 4",
                                                        "DPI 5", "Pointer Speed", "Lift-Off Distance",
                                                        "Angle Snapping", "Ripple Control", "Analyze Surface"],
            "Color Settings": ["Brightness", "Solid", "Pulsating", "Blinking", "Breathing", "Solid Color",
                               "Color Shift", "Select", "Color", "Hue", "R", "G", "B", "#"],
            "Macro Settings": ["Macros", "New Macro", "Delete", "Events", "Record Delay", "Record Hold",
                               "Start Record"],
            "Support": ["FAQ", "Online Support", "Check Firmware", "Check Updates"],
        }
        for tab, controls in pages.items():
            with self.subTest(page=tab):
                self.open_tab(tab)
                order = self.tab_order()
                i = order.index(tab)
                order = order[i:] + order[:i]
                want = [tab] + head[head.index(tab) + 1:] + profiles + controls + tail + head[:head.index(tab)]
                self.assertEqual(order, want)
        self.open_tab("Mouse Settings")

    def test_2_sliders_move_by_their_keys(self):
        self.open_tab("Mouse Settings")
        self.tab_to("Double Click Speed")
        self.s.key("Right")
        wait_for(lambda: self.value("Double Click Speed") == 1000, "one step up")
        self.s.key("End", "Left", "Left")
        wait_for(lambda: self.value("Double Click Speed") == 1000, "the end, then two steps down")
        self.tab_to("Scroll Speed")
        self.s.key("Page_Up", "Up")
        wait_for(lambda: self.value("Scroll Speed") == 4, "from 2 lines a page and a step up")

        self.open_tab("Sensor Performance")
        self.tab_to("DPI Stages")
        slider = find(self.s.window, pyatspi.ROLE_SLIDER, "DPI Stages")
        self.s.key("Right")
        wait_for(lambda: slider.description == "DPI 1: 450 dpi", "thumb 1 up by 50 (%s)" % slider.description)
        self.s.key("Tab", "Home")
        wait_for(lambda: slider.description == "DPI 2: 50 dpi", "thumb 2 to the minimum")
        field = find(self.s.window, pyatspi.ROLE_TEXT, "DPI 2")
        wait_for(lambda: field.queryText().getText(0, -1) == "50", "the field follows its thumb")
        self.s.key("shift+Tab", "shift+Tab")
        self.open_tab("Mouse Settings")

    def test_3_key_capture_is_entered_and_left_by_keyboard(self):
        self.open_tab("Mouse Settings")
        self.tab_to("Button 4")
        # Space opens the menu at "Default commands"; "Single key assign..." is the fourth entry.
        self.s.key("space", "Down", "Down", "Down", "Return")
        pop = wait_for(lambda: self.s.find_window("Assign a Key"), "the key capture")
        self.assertIn("Press the key", pop.description)
        # Escape is captured like any key; once it is up the keys work the pop-up.
        self.s.key("Escape")
        wait_for(lambda: self.focus_in(pop) == "OK", "the focus on OK after the capture")
        self.s.key("space")  # on OK: assigns Escape
        wait_for(lambda: not self.s.find_window("Assign a Key"), "the pop-up to close")
        field = find(self.s.window, pyatspi.ROLE_COMBO_BOX, "Button 4")
        wait_for(lambda: field.description.strip() == "ESC", "Button 4 sends Escape (%r)" % field.description)
        self.wait_focus("Button 4")

        # Again: capture b, then leave with Escape: nothing changes.
        self.s.key("space", "Down", "Down", "Down", "Return")
        pop = wait_for(lambda: self.s.find_window("Assign a Key"), "the key capture")
        self.s.key("b")
        wait_for(lambda: self.focus_in(pop) == "OK", "the capture to end")
        self.s.key("Escape")
        wait_for(lambda: not self.s.find_window("Assign a Key"), "Escape to cancel")
        self.assertEqual(field.description.strip(), "ESC")
        self.wait_focus("Button 4")

    def focus_in(self, window):
        f = focused(window)
        return f.name if f is not None else None

    def test_4_a_recorded_macro_is_chosen_and_applied_by_keyboard(self):
        self.open_tab("Macro Settings")
        self.tab_to("New Macro")
        self.s.key("space")
        subprocess.run(["xdotool", "type", "--delay", "30", "kb"], env=self.s.env, check=True, timeout=10)
        self.s.key("Return")
        macros = find(self.s.window, pyatspi.ROLE_LIST, "Macros")
        wait_for(lambda: macros.childCount >= 1 and macros.getChildAtIndex(0).name == "kb", "the macro kb")

        self.tab_to("Start Record")
        self.s.key("space")
        self.wait_focus("Stop Record")
        self.s.key("a")
        events = find(self.s.window, pyatspi.ROLE_LIST, "Events")
        wait_for(lambda: events.childCount >= 2 and events.getChildAtIndex(1).name == "A up, 0 ms", "A recorded")
        # Escape held for over a second (the gesture itself takes that long)
        # leaves the recording; the hold is not recorded.
        subprocess.run(["xdotool", "keydown", "Escape", "sleep", "1.3", "keyup", "Escape"], env=self.s.env,
                       check=True, timeout=10)
        self.wait_focus("Start Record")
        rows = [events.getChildAtIndex(i) for i in range(events.childCount)]
        self.assertEqual([r.name for r in rows if r.getRole() == pyatspi.ROLE_LIST_ITEM], ["A down, 0 ms", "A up, 0 ms"])
        self.assertIsNotNone(self.s.find_window("Vela PRO Software"), "the window stayed")

        # The events list: arrows choose, the Menu key opens the context menu.
        self.tab_to("Events")
        self.s.key("Home")
        wait_for(lambda: events.getChildAtIndex(0).getState().contains(pyatspi.STATE_SELECTED), "row 1")
        self.s.key("shift+F10")
        menu = wait_for(lambda: self.s.find_window_role(pyatspi.ROLE_POPUP_MENU), "the context menu")
        self.assertEqual(menu.getChildAtIndex(0).name, "Start record before event")
        self.s.key("Escape")
        wait_for(lambda: not self.s.find_window_role(pyatspi.ROLE_POPUP_MENU), "the menu to close")
        self.wait_focus("Events")

        # Button 5 takes the macro from its menu's "Assign record macro".
        self.open_tab("Mouse Settings")
        self.tab_to("Button 5")
        self.s.key("space", "Down", "Down", "Down", "Down", "Right", "Return")
        field = find(self.s.window, pyatspi.ROLE_COMBO_BOX, "Button 5")
        wait_for(lambda: "kb" in field.description, "Button 5 plays kb (%r)" % field.description)

        self.tab_to("Apply")
        self.s.key("space")
        alert = wait_for(lambda: (lambda a: a if a and a.name.startswith("Apply") else None)(
            self.first(pyatspi.ROLE_ALERT)), "Apply's announcement", timeout=20)
        self.assertEqual(alert.name, "Apply done: Profile1 is on the mouse")

    def first(self, role):
        found = []
        walk(self.s.window, lambda a: found.append(a) if a.getRole() == role else None)
        return found[0] if found else None


if __name__ == "__main__":
    unittest.main(verbosity=2)
