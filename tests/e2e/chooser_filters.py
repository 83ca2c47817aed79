#!/usr/bin/python3
"""Prints the names of the filters that the program's open file chooser
shows, one a line, as its accessibility tree gives them to a screen reader:
the items of its filter list. With --open, opens that list as a click
would, for a screenshot. Waits ten seconds at most for the chooser.
    chooser_filters.py APPLICATION [--open]
Needs the session's accessibility bus (at-spi2-core) and GObject's Python
bindings with Atspi (gir1.2-atspi-2.0).
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def descendants(node):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def filter_list(application):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        program = desktop.get_child_at_index(index)
        if program is None or program.get_name() != application:
            continue
        for node in descendants(program):
            if node.get_role() == Atspi.Role.FILE_CHOOSER:
                for inner in descendants(node):
                    if inner.get_role() == Atspi.Role.COMBO_BOX:
                        return inner
    return None


def main():
    application = sys.argv[1]
    combo = None
    for _ in range(100):
        combo = filter_list(application)
        if combo is not None:
            break
        time.sleep(0.1)
    if combo is None:
        sys.exit(f"chooser_filters: no file chooser with a filter list in {application}")
    for node in descendants(combo):
        if node.get_role() == Atspi.Role.MENU_ITEM:
            print(node.get_name())
    if "--open" in sys.argv[2:]:
        combo.get_action_iface().do_action(0)


main()
