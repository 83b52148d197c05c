#!/usr/bin/python3
"""Walks the editor window by Tab (xdotool) and reads what a screen reader reads (AT-SPI through
pyatspi): for each stop its role, name and, for a text, its text, one line per stop. Before the
walk it writes a start time to the millisecond into the "Start" field through AT-SPI. Exits 1
when a stop has no name, when the walk is short, or when a selection time is not an editable
text holding the exact time. Run by tools/a11y-walk.sh inside a session bus under Xvfb."""
import re
import subprocess
import sys
import time

import pyatspi


def find_app(name, tries=100):
    for _ in range(tries):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name and name in app.name.lower():
                return app
        time.sleep(0.2)
    return None


def focused(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
        for child in node:
            hit = focused(child, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        return None
    return None


def by_role_and_name(node, role, depth=0, found=None):
    found = [] if found is None else found
    if node is None or depth > 40:
        return found
    try:
        if node.getRole() == role:
            found.append(node)
        for child in node:
            by_role_and_name(child, role, depth + 1, found)
    except Exception:
        pass
    return found


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def describe(node):
    return "%s | %s | %s" % (node.getRoleName(), node.name, text_of(node))


def main():
    window = sys.argv[1]
    app = find_app("vellumtone")
    if app is None:
        print("no application on the accessibility bus")
        return 1
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    faults = []
    entries = {node.name: node for node in by_role_and_name(app, pyatspi.ROLE_TEXT)}
    start = entries.get("Start") or entries.get("开始时间")
    if start is None:
        faults.append("no Start field among the entries: %s" % sorted(entries))
    else:
        start.queryEditableText().setTextContents("0:02.345")
        time.sleep(0.5)
        if text_of(start) != "00:02.345":
            faults.append("Start holds %r after 0:02.345 was written" % text_of(start))
    seen = []
    for _ in range(60):
        subprocess.run(["xdotool", "key", "--window", window, "Tab"], check=True)
        time.sleep(0.3)
        node = focused(app)
        line = describe(node) if node is not None else "(nothing focused)"
        if seen and line == seen[0]:
            break
        seen.append(line)
    for line in seen:
        print("stop:", line)
        role, name, _ = line.split(" | ", 2)
        if not name.strip():
            faults.append("a stop without a name: " + line)
    if len(seen) < 30:
        faults.append("Tab reached %d stops" % len(seen))
    exact = re.compile(r"\d\d:\d\d\.\d\d\d$")
    for node in by_role_and_name(app, pyatspi.ROLE_TEXT):
        if node.name in ("Start", "End", "Length", "开始时间", "结束时间", "选中时间"):
            print("time:", describe(node))
            if not node.getState().contains(pyatspi.STATE_EDITABLE) or not exact.match(text_of(node) or ""):
                faults.append("not an editable exact time: " + describe(node))
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
