"""The real program on a private X server and a private session bus with the
AT-SPI bus and registry, read through pyatspi as a screen reader reads it.

Run under dbus-run-session (ctest does), with the build's bin folder in
VELA_BIN_DIR. Everything waits for conditions, with bounded time-outs."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import pyatspi

BIN = os.path.abspath(os.environ.get("VELA_BIN_DIR", "build/bin"))
APP_TITLE = "Vela PRO Software"


def wait_for(condition, what, timeout=15.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def free_display():
    for n in range(140, 400):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return n
    raise AssertionError("no free X display")


class Session:
    """Xvfb, the AT-SPI bus, the virtual mouse and the program."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vela-a11y-")
        self.procs = []
        n = free_display()
        self.display = ":%d" % n
        self.procs.append(subprocess.Popen(
            ["Xvfb", self.display, "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % n), "Xvfb")
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "HOME": self.home,
            "XDG_CONFIG_HOME": self.home + "/config", "XDG_RUNTIME_DIR": self.home,
            "XDG_STATE_HOME": self.home + "/state", "GSETTINGS_BACKEND": "memory",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
        })
        env.pop("XDG_CURRENT_DESKTOP", None)
        self.env = env
        # The accessibility bus and its registry, as a desktop session starts them.
        self.procs.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        socket = self.home + "/vela.sock"
        mouse = subprocess.Popen([BIN + "/vela-virtual-mouse", "serve", "--socket", socket,
                                  "--state", self.home + "/mouse.state"],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(mouse)
        if mouse.stdout.readline().strip() != "ready":
            raise AssertionError("virtual mouse did not start")
        env["VELA_VIRTUAL_MOUSE"] = socket
        self.socket = socket
        self.program = subprocess.Popen([BIN + "/vela-pro-software"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.procs.append(self.program)
        self.app = wait_for(self.find_app, "the program on the accessibility bus", timeout=30)
        self.window = wait_for(lambda: self.find_window(APP_TITLE), "the main window", timeout=30)
        self.window_id = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name", "^%s$" % APP_TITLE),
                                  "the X window").split()[0]
        # There is no window manager: give the new window the keyboard, as a desktop would.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window_id], env=self.env, timeout=10)

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP_TITLE:
                return app
        return None

    def find_window(self, title):
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.name == title and showing(w):
                return w
        return None

    def find_window_role(self, role):
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.getRole() == role and showing(w):
                return w
        return None

    def xdotool(self, *args):
        r = subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True, timeout=10)
        return r.stdout.strip() if r.returncode == 0 else ""

    def key(self, *keys):
        # No --window: the keys go where the keyboard focus is, as typed.
        subprocess.run(["xdotool", "key", "--delay", "30"] + list(keys), env=self.env, check=True, timeout=20)

    def ctl(self, *args):
        return subprocess.run([BIN + "/vela-virtual-mouse", "ctl", "--socket", self.socket] + list(args),
                              env=self.env, capture_output=True, text=True, timeout=10).stdout.strip()

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.home, ignore_errors=True)


class ProgramTestCase(unittest.TestCase):
    """One running program and its bus for all the tests of a class."""

    @classmethod
    def setUpClass(cls):
        cls.s = Session()

    @classmethod
    def tearDownClass(cls):
        cls.s.close()


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def states(acc):
    s = acc.getState()
    words = []
    for state, word in ((pyatspi.STATE_CHECKED, "checked"), (pyatspi.STATE_SELECTED, "selected"),
                        (pyatspi.STATE_EXPANDED, "expanded"), (pyatspi.STATE_COLLAPSED, "collapsed"),
                        (pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_PRESSED, "pressed")):
        if s.contains(state):
            words.append(word)
    if not s.contains(pyatspi.STATE_ENABLED) or not s.contains(pyatspi.STATE_SENSITIVE):
        words.append("dimmed")
    return words


def value_of(acc):
    try:
        v = acc.queryValue()
        return "%g of %g-%g" % (v.currentValue, v.minimumValue, v.maximumValue)
    except NotImplementedError:
        return ""


def walk(acc, visit, depth=0):
    if acc is None or depth > 12:
        return
    visit(acc)
    for i in range(acc.childCount):
        walk(acc.getChildAtIndex(i), visit, depth + 1)


def find(root, role, name):
    """The first control with this role and name, or None."""
    found = []
    walk(root, lambda a: found.append(a) if a.getRole() == role and a.name == name else None)
    return found[0] if found else None


def focused(root):
    """The focused control: only what shows is searched (menus never take the focus)."""

    def search(a, depth):
        if a is None or depth > 12:
            return None
        s = a.getState()
        if depth > 0 and not s.contains(pyatspi.STATE_SHOWING):
            return None
        if s.contains(pyatspi.STATE_FOCUSED) and a.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
            return a
        if a.getRole() in (pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST):
            return None
        for i in range(a.childCount):
            found = search(a.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
        return None

    return search(root, 0)


def describe(acc):
    """One row as a screen reader would speak it: role, name, setting, states."""
    parts = [acc.getRoleName(), acc.name]
    if acc.description:
        parts.append(acc.description)
    v = value_of(acc)
    if v:
        parts.append(v)
    parts.extend(states(acc))
    return " | ".join(parts)
