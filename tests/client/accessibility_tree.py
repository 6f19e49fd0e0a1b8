"""The game's accessibility tree as a screen reader reads it over AT-SPI.

    accessibility_tree.py WINDOW NAME...
    accessibility_tree.py --tab-to WINDOW NAME

Finds the running game's window WINDOW and checks, among what is showing in it, that every
control a player works with (buttons, edit boxes, lists, tables, labels) has a name, and
that each NAME given is there (a NAME ending in "*" stands for any name it begins). Prints
what is wrong; the exit status is 1 then.

With --tab-to it presses Tab, as a player who hears the screen reader name each control,
until the control NAME has the focus; the exit status is 1 when it never does.
"""
import subprocess
import sys
import time

import pyatspi

NAMED_ROLES = {"push button", "text", "list", "table", "label", "check box", "combo box", "spin button"}


def application():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "ZANFAR 2006":
                return app
        time.sleep(0.2)
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def window(app, title):
    for _ in range(50):
        for child in app:
            if child is not None and child.name == title and showing(child):
                return child
        time.sleep(0.2)
    return None


def controls(node):
    for child in node:
        if child is None or not showing(child):
            continue
        yield child
        yield from controls(child)


def focused(top):
    for node in controls(top):
        try:
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                return node.name or ""
        except Exception:
            pass
    return None


def tab_to(top, title, name):
    for _ in range(40):
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.3)
        if focused(top) == name:
            return 0
    print(f"{title}: Tab never reached {name!r}")
    return 1


def main():
    tab = sys.argv[1] == "--tab-to"
    title, wanted = sys.argv[1 + tab], sys.argv[2 + tab :]
    app = application()
    if app is None:
        print("the game is not on the accessibility bus")
        return 1
    top = window(app, title)
    if top is None:
        print(f"no window {title!r} showing")
        return 1
    if tab:
        return tab_to(top, title, wanted[0])
    problems = []
    names = []
    for node in controls(top):
        role, name = node.getRoleName(), node.name or ""
        names.append(name)
        if role in NAMED_ROLES and not name.strip() and role not in ("list", "table") or (
            role in ("list", "table") and not name.strip()
        ):
            problems.append(f"a {role} without a name")
        if role == "unknown":
            problems.append(f"{name!r} without a role")
    for want in wanted:
        found = any(n.startswith(want[:-1]) for n in names) if want.endswith("*") else want in names
        if not found:
            problems.append(f"no {want!r}")
    for problem in problems:
        print(f"{title}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
