#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Records every AT-SPI event on the session's accessibility bus, as a
# screen reader hears them: one JSON object a line in EVENTS_FILE, with the
# event's type, details and data, and its source's role, name and
# description; for an alert, also every text in it. Prints "ready" once
# listening, and ends on SIGTERM.
#
#   atspi_listener.py EVENTS_FILE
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


def main():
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
