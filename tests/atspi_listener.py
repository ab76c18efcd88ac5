#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Records every AT-SPI event on the session's accessibility bus, as a
# screen reader hears them: one JSON object a line in EVENTS_FILE, with the
# event's type, details and data, and its source's role, name and
# description; for an alert, also every text in it. Prints "ready" once
# listening, and ends on SIGTERM.
#
#   atspi_listener.py EVENTS_FILE
#
# Or, as a client that asks rather than listens, finds the password text
# named NAME in the window titled WINDOW of the application APP, shown or
# not, and does each ACTION in turn: "read" prints, as one JSON object,
# everything its text interface, name and description give; "copy" and
# "cut" call its EditableText's CopyText and CutText over its whole text.
#
#   atspi_listener.py --box APP WINDOW NAME ACTION...
import json
import signal
import sys

import pyatspi
from gi.repository import GLib


def texts_below(node, depth=0):
    found = [node.name, node.description]
    try:
        text = node.queryText()
        found.append(text.getText(0, -1))
    except NotImplementedError:
        pass
    if depth < 10:
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                found += texts_below(child, depth + 1)
    return [text for text in found if text]


def plain(value):
    return value if isinstance(value, (str, int, float, bool)) or value is None else str(value)


def find_box(node, name, depth=0):
    if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT and node.name == name:
        return node
    if depth < 10:
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            found = find_box(child, name, depth + 1) if child is not None else None
            if found is not None:
                return found
    return None


def read(box):
    text = box.queryText()
    count = text.characterCount
    told = {"count": count, "text": text.getText(0, -1), "name": box.name,
            "description": box.description, "around": []}
    for offset in sorted({0, count // 2, max(count - 1, 0)}):
        for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START,
                         pyatspi.TEXT_BOUNDARY_LINE_START):
            for ask in (text.getTextAtOffset, text.getTextBeforeOffset, text.getTextAfterOffset):
                told["around"].append(ask(offset, boundary)[0])
    return told


def ask_box(app_name, window_name, box_name, actions):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != app_name:
            continue
        for window in app:
            if window is not None and window.name == window_name:
                box = find_box(window, box_name)
                if box is not None:
                    break
        else:
            continue
        break
    else:
        print("no box named %r in a window %r of %r" % (box_name, window_name, app_name), file=sys.stderr)
        return 1
    for action in actions:
        if action == "read":
            print(json.dumps(read(box)), flush=True)
        elif action in ("copy", "cut"):
            editable = box.queryEditableText()
            count = box.queryText().characterCount
            (editable.copyText if action == "copy" else editable.cutText)(0, count)
        else:
            print("unknown action %r" % action, file=sys.stderr)
            return 2
    return 0


def main():
    if sys.argv[1] == "--box":
        sys.exit(ask_box(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]))
    out = open(sys.argv[1], "w", encoding="utf-8", buffering=1)

    def record(event):
        entry = {"type": event.type, "detail1": event.detail1, "detail2": event.detail2,
                 "data": plain(event.any_data)}
        try:
            source = event.source
            # As it is now, not as first asked: a role can change.
            source.clearCache()
            entry.update(role=source.getRoleName(), name=source.name, description=source.description)
            if source.getRole() == pyatspi.ROLE_ALERT:
                entry["texts"] = texts_below(source)
        except Exception as error:  # the source may be gone by now
            entry["error"] = str(error)
        out.write(json.dumps(entry) + "\n")

    pyatspi.Registry.registerEventListener(record, "object", "window", "focus")
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
