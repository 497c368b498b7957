#!/usr/bin/python3
"""Reads tirvane's Wayland protocol log (WAYLAND_DEBUG=1) and the
compositor's tree, and checks what a Wayland desktop saw:

  - no request to activate the main window (xdg_activation_v1.activate for
    its surface) while another window of the program (a dialog, a box, the
    status window) was up;
  - no window of the program left urgent at the end (swaymsg -t get_tree).

    wayland_check.py PROTOCOL_LOG TREE_JSON MAIN_TITLE

Prints the windows it saw and every activation request; exits 1 on a fault.
"""
import json
import re
import sys

REQUEST = re.compile(r"^\[\s*[\d.]+\]\s+->\s+(\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def main():
    log_path, tree_path, main_title = sys.argv[1], sys.argv[2], sys.argv[3]
    xdg_surface_of = {}  # xdg_surface id -> wl_surface id
    toplevel_of = {}  # xdg_toplevel id -> wl_surface id
    title_of = {}  # wl_surface id -> title
    up = set()  # wl_surface ids with a live toplevel
    main_surface = None
    activations = []
    faults = []
    with open(log_path, errors="replace") as log:
        for line in log:
            m = REQUEST.match(line)
            if not m:
                continue
            interface, obj, request, args = m.group(1), int(m.group(2)), m.group(3), m.group(4)
            ids = [int(i) for i in re.findall(r"@(\d+)", args)]
            if interface == "xdg_wm_base" and request == "get_xdg_surface":
                xdg_surface_of[ids[0]] = ids[1]
            elif interface == "xdg_surface" and request == "get_toplevel":
                surface = xdg_surface_of.get(obj)
                toplevel_of[ids[0]] = surface
                up.add(surface)
            elif interface == "xdg_toplevel" and request == "set_title":
                surface = toplevel_of.get(obj)
                title = re.match(r'"(.*)"', args).group(1)
                title_of[surface] = title
                if title == main_title and main_surface is None:
                    main_surface = surface
            elif interface == "xdg_toplevel" and request == "destroy":
                up.discard(toplevel_of.pop(obj, None))
            elif interface == "xdg_activation_v1" and request == "activate":
                surface = ids[-1]
                others = sorted(title_of.get(s, "?") for s in up if s != surface)
                name = title_of.get(surface, "surface %d" % surface)
                activations.append((name, others))
                if surface == main_surface and others:
                    faults.append("the main window was asked to be activated while %s was up"
                                  % " and ".join(others))
    if main_surface is None:
        print("wayland: no main window titled %r in the protocol log" % main_title)
        return 1
    print("wayland: windows seen: %s" % sorted(set(title_of.values())))
    print("wayland: %d activation requests: %s" % (
        len(activations), ["%s (others up: %s)" % (n, ", ".join(o) or "none")
                           for n, o in activations]))

    with open(tree_path) as f:
        tree = json.load(f)
    urgent = []

    def walk(node):
        if node.get("urgent") and node.get("type") in ("con", "floating_con"):
            urgent.append(node.get("name"))
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(tree)
    if urgent:
        faults.append("left urgent: %s" % urgent)
    print("wayland: urgent windows at the end: %s" % (urgent or "none"))
    for fault in faults:
        print("wayland: FAULT: %s" % fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
