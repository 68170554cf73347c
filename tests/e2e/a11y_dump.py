"""Prints what a screen reader finds in each tab (a development aid:
`VELA_BIN_DIR=build/bin dbus-run-session -- /usr/bin/python3 tests/e2e/a11y_dump.py`)."""

import sys

import pyatspi

from a11y_session import Session, describe, showing, walk, wait_for


def main():
    s = Session()
    try:
        tabs = []
        walk(s.window, lambda a: tabs.append(a) if a.getRole() == pyatspi.ROLE_PAGE_TAB else None)
        for tab in tabs:
            tab.queryAction().doAction(0)
            wait_for(lambda: tab.getState().contains(pyatspi.STATE_SELECTED), "tab " + tab.name)
            print("==", tab.name)

            def visit(a):
                if a.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                    return
                if showing(a) or a.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_POPUP_MENU):
                    print("  ", describe(a))

            walk(s.window, visit)
    finally:
        s.close()


if __name__ == "__main__":
    sys.exit(main())
