#!/usr/bin/python3
"""What a screen reader finds in tirvane, through AT-SPI (pyatspi).

Run by run_atspi.sh inside a D-Bus session of its own, on an X server with
Openbox. It starts tirvane itself, after it listens for the events, so that
the program's bridge knows from its start which events a reader wants.

    atspi_check.py TIRVANE WORK_DIRECTORY

WORK_DIRECTORY holds files/ (the program's current directory, with a.txt,
b.txt, sub1/ and sub2/) and is where the program's output goes. Each check
prints what it found; the first that fails ends the run with status 1 and
the tree of the window it looked at.
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

TIRVANE, WORK = sys.argv[1], sys.argv[2]
FILES = os.path.join(WORK, "files")
EVENTS = []  # (kind, role, name, detail) in the order they came
SOURCES = []  # the source of each event, for a look at its window later


class Failure(Exception):
    pass


def on_event(event):
    try:
        source = event.source
        EVENTS.append((event.type, source.getRoleName(), source.name or "", event.detail1))
        SOURCES.append(source)
    except Exception as error:  # an object already gone
        EVENTS.append((event.type, "?", str(error), 0))
        SOURCES.append(None)


def pump(seconds):
    """Lets the events come in for a while."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, seconds, probe):
    end = time.time() + seconds
    while time.time() < end:
        found = probe()
        if found:
            return found
        pump(0.1)
    raise Failure("gave up waiting for " + what)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "120"] + list(names), check=True)
    pump(0.6)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
    pump(0.6)


def focus_window(title):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                         capture_output=True, text=True).stdout.split()
    if not ids:
        raise Failure("no window titled %r" % title)
    subprocess.run(["timeout", "10", "xdotool", "windowfocus", "--sync", ids[0]], check=True)
    pump(0.5)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def describe(node, depth=0, lines=None):
    lines = [] if lines is None else lines
    interesting = {"checked", "focused", "is default", "modal", "sensitive"}
    lines.append("%s%s %r [%s]" % ("  " * depth, node.getRoleName(), node.name,
                                   ",".join(sorted(states(node) & interesting))))
    if node.getRoleName() not in ("popup menu", "list"):
        for child in children(node):
            describe(child, depth + 1, lines)
    return lines


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "tirvane":
            return app
    return None


def window(name):
    """The program's top-level window (frame, dialog or alert) named `name`."""
    app = application()
    if app is None:
        return None
    for child in children(app):
        if child is not None and child.name == name and "showing" in states(child):
            return child
    return None


def check(condition, message, node=None):
    if not condition:
        if node is not None:
            message += "\n" + "\n".join(describe(node))
        raise Failure(message)


def summary(nodes):
    return [(n.getRoleName(), n.name) for n in nodes]


def expect_members(node, expected, what):
    found = summary(children(node))
    check(found == expected, "%s: members %s, not %s" % (what, found, expected), node)
    for child in children(node):
        check(child.parent == node, "%s: %r does not name its parent" % (what, child.name), node)


def clear_events():
    EVENTS.clear()
    SOURCES.clear()


def top_of(node):
    """The window that holds `node`: its ancestor just below the application."""
    try:
        while node is not None and node.parent is not None and \
                node.parent.getRoleName() != "application":
            node = node.parent
        return node
    except Exception:
        return None


def focus_events():
    return [(role, name) for kind, role, name, _ in EVENTS if kind == "focus:"]


def opened(title, keys_to_press, comes_back=False):
    """Presses keys that open a window and returns it, after checking that no
    focus event came from the window before it was shown and that the main
    frame was not announced as activated on the way (but for its coming back
    from a menu or an earlier dialog)."""
    clear_events()
    keys(*keys_to_press)
    node = wait_for("the window " + title, 20, lambda: window(title))
    wait_for("the activation of " + title, 10,
             lambda: any(k == "window:activate" and n == title for k, _, n, _ in EVENTS))
    pump(0.5)
    before = []
    early = []
    for (kind, role, name, detail), source in zip(EVENTS, SOURCES):
        if kind == "window:activate" and name == title:
            break
        before.append((kind, role, name, detail))
        focused = kind == "focus:" or (kind == "object:state-changed:focused" and detail == 1)
        if focused and (source is None or top_of(source) == node):
            early.append((kind, role, name))
    check(not early, "focus events before %s was shown: %s" % (title, early))
    # The main frame may come back once on the way (from a menu, or from the
    # dialog before), but it is never announced as activated when the new
    # window takes the focus from it.
    # (The toolkit's bridge tells one change twice: once for the window and
    # once for its state.)
    frame = []
    for kind, _, name, _ in before:
        if kind.startswith("window:") and name == "Tirvane" and frame[-1:] != [kind]:
            frame.append(kind)
    check(frame.count("window:activate") <= (1 if comes_back else 0) and
          (not frame or frame[-1] == "window:deactivate"),
          "the main frame's announcements before %s: %s" % (title, before))
    print("atspi: %s opened; before it was shown: %s" % (title, before))
    # From here on only what came once the window was shown.
    del EVENTS[:len(before) + 1]
    del SOURCES[:len(before) + 1]
    return node


def main():
    pyatspi.Registry.registerEventListener(
        on_event, "focus:", "object:state-changed:focused", "object:state-changed:checked",
        "window:activate", "window:deactivate")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log = open(os.path.join(WORK, "tirvane.log"), "w")
    program = subprocess.Popen([TIRVANE], cwd=FILES, env=env, stdout=log, stderr=log)
    try:
        run()
    finally:
        if program.poll() is None:
            program.terminate()
            program.wait(10)


def run():
    main_frame = wait_for("the main window", 30, lambda: window("Tirvane"))
    check(main_frame.getRoleName() == "frame", "the main window is no frame", main_frame)
    bars = [c for c in children(main_frame) if c.getRoleName() == "menu bar"]
    check(len(bars) == 1, "the main window has no menu bar", main_frame)
    expect_members(bars[0], [("menu item", "File"), ("menu item", "Options"),
                             ("menu item", "Info"), ("menu item", "Help!")], "the menu bar")
    print("atspi: menu bar: File, Options, Info, Help!")
    focus_window("Tirvane")

    # ---- File Delete: its tree, then Tab and the arrow keys ----
    dialog = opened("File Delete", ["F3"])
    check(dialog.getRoleName() == "dialog" and "modal" in states(dialog),
          "File Delete is no modal dialog", dialog)
    directory = "C:" + FILES.replace("/", "\\")
    expect_members(dialog, [
        ("label", "Filename"), ("text", "Filename"),
        ("label", "Directory:"), ("label", directory),
        ("push button", "OK"),
        ("label", "Files:"), ("label", "Directories:"),
        ("list", "Files"), ("list", "Directories"),
        ("push button", "Cancel")], "File Delete")
    members = children(dialog)
    check("is default" in states(members[9]), "Cancel is not the default button", dialog)
    check("sensitive" not in states(members[4]), "OK is not greyed", dialog)
    check([c.name for c in children(members[7])] == ["a.txt", "b.txt"],
          "the Files list holds %s" % [c.name for c in children(members[7])], dialog)
    entries = [c.name for c in children(members[8])]
    check(entries[-3:] == ["[..]", "[sub1]", "[sub2]"] and all(
        c.getRoleName() == "list item" for c in children(members[8])),
        "the Directories list holds %s" % entries, dialog)
    check(focus_events() == [("text", "Filename")],
          "File Delete's first focus: %s" % focus_events())
    print("atspi: File Delete's tree and first focus as expected")

    clear_events()
    keys("Tab", "Tab", "Tab", "Tab")
    walked = focus_events()
    expected = [("list", "Files"), ("list", "Directories"), ("push button", "Cancel"),
                ("text", "Filename")]
    check(walked == expected, "Tab through File Delete: %s, not %s" % (walked, expected))
    clear_events()
    keys("Tab", "Down", "Up")
    walked = focus_events()
    expected = [("list", "Files"), ("list item", "b.txt"), ("list item", "a.txt")]
    check(walked == expected, "the arrows in the Files list: %s, not %s" % (walked, expected))
    print("atspi: File Delete by Tab and arrows: %s" % walked)
    keys("Escape")
    wait_for("File Delete to close", 10, lambda: window("File Delete") is None)

    # ---- Security Level: radio buttons in their panel ----
    focus_window("Tirvane")
    dialog = opened("Security Level", ["alt+o", "s"], comes_back=True)
    expect_members(dialog, [("panel", "Security Level"), ("push button", "OK"),
                            ("push button", "Cancel"), ("push button", "Help")],
                   "Security Level")
    panel = children(dialog)[0]
    expect_members(panel, [("radio button", "Top Secret"), ("radio button", "Secret"),
                           ("radio button", "Confidential")], "the level panel")
    checked = [r.name for r in children(panel) if "checked" in states(r)]
    check(checked == ["Secret"], "checked levels: %s" % checked, dialog)
    labelled = [target.name for relation in panel.getRelationSet()
                if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR
                for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    check(labelled == ["Top Secret", "Secret", "Confidential"],
          "the panel labels %s" % labelled, dialog)
    check("is default" in states(children(dialog)[1]), "OK is not the default", dialog)
    check(focus_events() == [("radio button", "Top Secret")],
          "Security Level's first focus: %s" % focus_events())

    clear_events()
    keys("Down", "Down", "Tab", "Tab", "Tab", "Tab")
    walked = focus_events()
    expected = [("radio button", "Secret"), ("radio button", "Confidential"),
                ("push button", "OK"), ("push button", "Cancel"), ("push button", "Help"),
                ("radio button", "Top Secret")]
    check(walked == expected, "Security Level by arrows and Tab: %s, not %s" % (walked, expected))
    checks = [(name, detail) for kind, _, name, detail in EVENTS
              if kind == "object:state-changed:checked"]
    check(("Confidential", 1) in checks and ("Secret", 0) in checks,
          "the arrows' choices were not told: %s" % checks)
    checked = [r.name for r in children(panel) if "checked" in states(r)]
    check(checked == ["Confidential"], "checked after the arrows: %s" % checked, dialog)
    print("atspi: Security Level by arrows and Tab: %s; checks %s" % (walked, checks))
    keys("Escape")
    wait_for("Security Level to close", 10, lambda: window("Security Level") is None)

    # ---- About: named by its topmost text, read from the top ----
    focus_window("Tirvane")
    about = opened("Tirvane For Win 3.1", ["alt+i", "a"], comes_back=True)
    names = [n for _, n in summary(children(about))]
    check(names[:4] == ["Tirvane For Win 3.1", "02/04/94", "", "Made by its contributors"],
          "About reads %s" % names, about)
    print("atspi: About named %r, read %s" % (about.name, names))
    keys("Return")
    wait_for("About to close", 10, lambda: window("Tirvane For Win 3.1") is None)

    # ---- A message box and the confirmation: alerts whose text is read ----
    focus_window("Tirvane")
    opened("File Delete", ["F3"])
    type_text("nothing.txt")
    keys("Tab", "Tab", "Tab")
    box = opened("File NOT Located", ["Return"])
    path = directory + "\\nothing.txt"
    texts = [c.name.replace("\n", "") for c in children(box) if c.getRoleName() == "label"]
    check(box.getRoleName() == "alert" and path in texts,
          "the box is a %s with the texts %s" % (box.getRoleName(), texts), box)
    print("atspi: File NOT Located is an alert that reads %s" % texts)
    keys("Escape")
    wait_for("the box and File Delete to close", 10,
             lambda: window("File NOT Located") is None and window("File Delete") is None)

    focus_window("Tirvane")
    opened("File Delete", ["F3"])
    type_text("a.txt")
    keys("Tab", "Tab", "Tab")
    question = opened("Secure Delete This File", ["Return"], comes_back=True)
    expect_members(question, [("label", directory + "\\a.txt"), ("push button", "OK"),
                              ("push button", "No"), ("push button", "Cancel")],
                   "the confirmation")
    check(question.getRoleName() == "alert", "the confirmation is no alert", question)
    buttons = children(question)[1:]
    check("is default" in states(buttons[0]) and "sensitive" not in states(buttons[2]),
          "OK is not the default, or Cancel not greyed", question)
    check(focus_events() == [("push button", "OK")],
          "the confirmation's first focus: %s" % focus_events())
    print("atspi: the confirmation is an alert that reads its path; OK has the focus")
    keys("Escape")
    wait_for("the confirmation to close", 10, lambda: window("Secure Delete This File") is None)
    check(os.path.exists(os.path.join(FILES, "a.txt")), "Escape in the confirmation wiped a.txt")
    print("atspi: Escape in the confirmation kept a.txt")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print("atspi: FAILED: %s" % failure, file=sys.stderr)
        sys.exit(1)
    print("atspi: passed")
