"""The effect modules as engine/FxModuleList.h lists them, in chain order.

The C++ side builds every list keyed by module from that one X-macro list; the
generators read it here, so their module names cannot drift from it.
"""

import os
import re

LIST_PATH = "engine/FxModuleList.h"


def fx_modules():
    """The ids of KELVANE_FX_MODULES, in order."""
    path = os.path.join(os.path.dirname(__file__), "..", LIST_PATH)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("#define KELVANE_FX_MODULES")), None)
    if start is None:
        raise SystemExit(f"{LIST_PATH} has no #define KELVANE_FX_MODULES")
    # The macro's body: the lines after the #define for as long as each line before ends in a backslash.
    body = []
    i = start
    while lines[i].rstrip().endswith("\\"):
        i += 1
        body.append(lines[i])
    ids = re.findall(r"\b(?:CHAIN|BLOCK)\s*\(\s*(\w+)\s*,", "\n".join(body))
    if not ids:
        raise SystemExit(f"{LIST_PATH}: KELVANE_FX_MODULES lists no module")
    return ids


def check_modules(names, where):
    """Stops with a message naming `where` and engine/FxModuleList.h unless `names` are its modules in its order."""
    modules = fx_modules()
    if names == modules:
        return
    problems = []
    missing = [m for m in modules if m not in names]
    unknown = [n for n in names if n not in modules]
    doubled = sorted({n for n in names if names.count(n) > 1})
    if missing:
        problems.append("no row for " + ", ".join(missing))
    if unknown:
        problems.append("rows for modules it does not list: " + ", ".join(unknown))
    if doubled:
        problems.append("more than one row for " + ", ".join(doubled))
    if not problems:
        problems.append("the rows are not in its order: " + ", ".join(modules))
    raise SystemExit(f"{where} does not match the modules of {LIST_PATH}: " + "; ".join(problems))
