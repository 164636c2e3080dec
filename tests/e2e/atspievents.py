#!/usr/bin/env python3
"""Writes what assistive technologies are told, one JSON object a line, to standard output: the
bar's text as it changes, and the focus, menus and controls as they show or hide. The end-to-end
tests wait on these lines instead of polling.

Every event is here, in order. A name, though, is read when its event is taken, as a screen
reader reads it (Qt's event names the control, not the text): a reader that lags behind two
quick changes reads the later text twice.

It prints {"ready": true} once its listeners are registered. Start it before the program under
test: a program reads the registered listeners as it starts, and learns of later ones only by a
signal that may come after the first events."""
import json
import sys
import time

import pyatspi

KINDS = (
    "object:property-change:accessible-name",
    "object:state-changed:focused",
    "object:state-changed:showing",
    "object:state-changed:checked",
    "window:activate",
    "window:deactivate",
)


def emit(**fields) -> None:
    print(json.dumps(fields, ensure_ascii=False), flush=True)


def on_event(event) -> None:
    try:
        source = event.source
        fields = {"t": time.monotonic(), "type": event.type, "on": event.detail1,
                  "role": source.getRoleName(), "name": source.name}
        if event.type.endswith("accessible-name"):
            fields["description"] = source.description
        if fields["role"] == "popup menu" and event.type.endswith("showing") and event.detail1:
            # What a menu offers as it shows: each item's name, and whether it can be chosen.
            fields["items"] = [[item.name, item.getState().contains(pyatspi.STATE_ENABLED)]
                               for item in source]
        emit(**fields)
    except Exception as error:  # noqa: BLE001 - a control that went away meanwhile
        emit(t=time.monotonic(), type="gone", error=str(error))


def main() -> None:
    for kind in KINDS:
        pyatspi.Registry.registerEventListener(on_event, kind)
    emit(ready=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    sys.exit(main())
