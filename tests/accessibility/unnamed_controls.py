#!/usr/bin/python3
"""Lists the controls of each main screen that a screen reader would announce without a name.

Usage: unnamed_controls.py [--screens N] -- program [arguments...]

Run inside a private session bus under an X server (see run_unnamed_controls.sh). The program is
started with the toolkit's accessibility bridge always on; the checker waits for its window on
the accessibility bus, walks the controls in sight, then presses each page tab of the navigation
rail in turn (through the accessibility Action interface, as a screen reader user would) and
walks again. Exits 1 when a control has no name, 2 when the program never showed up.
"""
import os
import subprocess
import sys
import time

import pyatspi

# The roles a user tabs to or operates: each must be announced by a name.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_LIST,
}


def find_application(pid, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:  # an application that went away meanwhile
                continue
        time.sleep(0.5)
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    """Yields every node in sight below `node` (a node out of sight hides its children)."""
    if depth > 60:
        return
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is None or not showing(child):
            continue
        yield child
        yield from walk(child, depth + 1)


def describe(node):
    path = []
    up = node
    while up is not None and up.getRole() != pyatspi.ROLE_APPLICATION and len(path) < 4:
        path.append(f"{up.getRoleName()} '{up.name or ''}'")
        up = up.parent
    return " < ".join(path)


def unnamed_controls(app):
    found = []
    for node in walk(app):
        if node.getRole() in CONTROL_ROLES and not (node.name or "").strip():
            found.append(describe(node))
    return found


def page_tabs(app):
    """The destinations of the navigation rail: the children of the first tab list in sight."""
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST:
            tabs = [node.getChildAtIndex(i) for i in range(node.childCount)]
            tabs = [tab for tab in tabs if tab is not None and showing(tab)]
            if len(tabs) >= 2:
                return tabs
    return []


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click", "activate"):
            return action.doAction(i)
    return action.doAction(0) if action.nActions else False


def main(argv):
    screens = 4
    dump = "--dump" in argv
    if dump:
        argv.remove("--dump")
    if "--screens" in argv:
        at = argv.index("--screens")
        screens = int(argv[at + 1])
        del argv[at:at + 2]
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    program = argv[argv.index("--") + 1:]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    child = subprocess.Popen(program, env=env)
    try:
        app = find_application(child.pid, 60)
        if app is None:
            print("the program never showed up on the accessibility bus", file=sys.stderr)
            return 2
        time.sleep(3)  # the first screen settles (the splash goes)
        failures = {}
        tabs = page_tabs(app)
        for index in range(max(1, min(screens, len(tabs)) if tabs else 1)):
            if tabs:
                press(page_tabs(app)[index])
                time.sleep(2)
                label = page_tabs(app)[index].name
            else:
                label = "the window"
            if dump:
                for node in walk(app):
                    print("   ", describe(node))
            missing = unnamed_controls(app)
            print(f"screen {index + 1} ({label}): {len(missing)} unnamed")
            if missing:
                failures[label] = missing
        for label, missing in failures.items():
            print(f"Unnamed controls on {label}:")
            for line in missing:
                print("  " + line)
        return 1 if failures else 0
    finally:
        child.terminate()
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
