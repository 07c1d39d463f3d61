#!/usr/bin/python3
"""What a screen reader learns from the application over the accessibility bus.

  accessibility_reader.py tree PID LIST
      prints the names of the children of the list named LIST (of the
      first column's cells for a table), one a line, then "focused NAME"
      for the one that has the focus, if one has.
  accessibility_reader.py keys PID LIST KEY...
      presses End and Home until the focus events arrive (the application
      learns of a new listener over the bus some time after it registers),
      then each KEY (xdotool), and prints "KEY NAME" with the name of the
      item or menu entry that the focus events end on, then "selected NAME..." and
      "unselected NAME..." with the items whose selected state went on and
      off during the KEYs.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# How long the events of one key may take to arrive, and how long to go on
# listening after the first focus event, for one that follows it.
EVENT_TIMEOUT_MS = 15000
SETTLE_MS = 300
# How often End and Home are tried before the application's events come.
PROBE_MS = 1000
PROBE_TRIES = 30


def find_application(pid):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is not None and application.get_process_id() == pid:
                return application
        time.sleep(0.1)
    sys.exit(f"no application with process {pid} on the accessibility bus")


def find_list(node, name):
    if node is None:
        return None
    if node.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                          pyatspi.ROLE_TABLE) and node.name == name:
        return node
    if node.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_MENU_BAR):
        return None
    for child in node:
        found = find_list(child, name)
        if found is not None:
            return found
    return None


def tree(application, list_name):
    found = find_list(application, list_name)
    if found is None:
        sys.exit(f"no list named {list_name}")
    focused = None
    children = list(found)
    if found.getRole() != pyatspi.ROLE_LIST:
        # A table: the cells of its first column, one for each row.
        table = found.queryTable()
        children = [table.getAccessibleAt(row, 0) for row in range(table.nRows)]
    for child in children:
        if child is None:
            print("<null child>")
            continue
        print(child.name)
        if child.getState().contains(pyatspi.STATE_FOCUSED):
            focused = child.name
    if focused is not None:
        print(f"focused {focused}")


def keys(application, list_name, pressed):
    found = find_list(application, list_name)
    if found is None:
        sys.exit(f"no list named {list_name}")
    # phase: "probe" while End and Home wait for a first event, "home" while
    # the Home back to the first item is on its way, then "keys".
    state = {"phase": "probe", "last_probe": None, "key": None, "focus": None,
             "selected": [], "unselected": []}
    loop = GLib.MainLoop()

    def from_list(source):
        try:
            return source.parent is not None and source.parent.name == list_name
        except Exception:
            return False

    def heard(source):
        try:
            return from_list(source) or source.getRole() == pyatspi.ROLE_MENU_ITEM
        except Exception:
            return False

    def press(key):
        subprocess.run(["xdotool", "key", key], check=True)

    def listen(event):
        if not heard(event.source):
            return
        if event.type == "object:state-changed:selected":
            if state["phase"] == "keys" and from_list(event.source):
                state["selected" if event.detail1 == 1 else "unselected"].append(
                    event.source.name)
            return
        if event.type != "object:state-changed:focused" or event.detail1 != 1:
            return
        if state["phase"] != "keys" and not from_list(event.source):
            return
        if state["phase"] == "probe":
            if state["last_probe"] == "End":
                state["phase"] = "home"
                press("Home")
            else:
                state["phase"] = "keys"
                GLib.timeout_add(SETTLE_MS, press_next)
        elif state["phase"] == "home":
            state["phase"] = "keys"
            GLib.timeout_add(SETTLE_MS, press_next)
        elif state["key"] is not None:
            first = state["focus"] is None
            state["focus"] = event.source.name
            if first:
                GLib.timeout_add(SETTLE_MS, report)

    def probe(tries):
        if state["phase"] != "probe":
            return False
        if tries == 0:
            sys.exit("no focus event came from the application")
        key = "End" if state["last_probe"] != "End" else "Home"
        state["last_probe"] = key
        press(key)
        GLib.timeout_add(PROBE_MS, probe, tries - 1)
        return False

    def report():
        if state["key"] is None:
            return False
        print(f"{state['key']} {state['focus']}", flush=True)
        state["key"] = None
        GLib.idle_add(press_next)
        return False

    def timed_out(key):
        if state["key"] == key:
            print(f"{key} <no focus event>", flush=True)
            state["key"] = None
            GLib.idle_add(press_next)
        return False

    def press_next():
        if not pressed:
            loop.quit()
            return False
        key = pressed.pop(0)
        state["key"] = key
        state["focus"] = None
        GLib.timeout_add(EVENT_TIMEOUT_MS, timed_out, key)
        press(key)
        return False

    for kind in ("object:state-changed:focused", "object:state-changed:selected"):
        pyatspi.Registry.registerEventListener(listen, kind)
    GLib.idle_add(probe, PROBE_TRIES)
    loop.run()
    print("selected " + " ".join(state["selected"]))
    print("unselected " + " ".join(state["unselected"]))


def main():
    command, pid, list_name = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    application = find_application(pid)
    if command == "tree":
        tree(application, list_name)
    elif command == "keys":
        keys(application, list_name, sys.argv[4:])
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
