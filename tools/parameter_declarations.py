"""The one declaration of Kelvane's 278 host parameters.

gen_parameter_table.py turns this into core/ParameterTable.{h,cpp}; the factory
preset generator imports it too, so every id, range and default lives here only.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from fx_modules import check_modules, fx_modules  # noqa: E402

# The modules, in chain order, as engine/FxModuleList.h lists them.
MODULES = fx_modules()

# Display words that differ from the control word.
DISPLAY_WORDS = {
    "Vol": "Volume",
    "Freq": "Frequency",
    "Amt": "Amount",
    "PreDelay": "Pre-Delay",
    "PingPong": "Ping Pong",
    "PingPongDirection": "Ping Pong Direction",
}

MIX = ("Mix", "linear", 0, 100, 0.01, 0, True)


def ctl(word, lo, hi, step, default, twin=True):
    return (word, "linear", lo, hi, step, default, twin)


def log(word, lo, hi, default):
    return (word, "logarithmic", lo, hi, 0.0, default, True)


# Each module's controls after its follow choice, before Input/Output: one row a module, in chain order.
MODULE_CONTROLS = [
    ("gate", [ctl("Threshold", -60, 0, 0.01, -30), MIX, ctl("Attack", 1, 100, 0.1, 1), ctl("Release", 10, 500, 1, 50)]),
    ("sidechain", [ctl("Vol", -60.1, 0, 0.01, 0), MIX, ctl("Shape", 0, 6, 1, 0, False)]),
    ("fade", [ctl("Vol", -60.1, 0, 0.01, 0), MIX, ctl("Curve", 0, 2, 1, 2, False)]),
    ("lopass", [log("Freq", 20, 18000, 8000), MIX, ctl("Q", 0.1, 18, 0.01, 0.707), ctl("Slope", 0, 4, 1, 0, False)]),
    ("hipass", [log("Freq", 20, 18000, 80), MIX, ctl("Q", 0.1, 18, 0.01, 0.707), ctl("Slope", 0, 4, 1, 0, False)]),
    ("telephone", [ctl("Peak", 0, 100, 0.01, 50), MIX]),
    ("saturation", [ctl("Drive", 0, 100, 0.01, 0), ctl("Warmth", 0, 100, 0.01, 50), MIX]),
    ("distortion", [ctl("Drive", 0, 100, 0.01, 0), ctl("Tone", 0, 100, 0.01, 50), MIX]),
    ("exciter", [log("Freq", 1000, 20000, 5000), MIX, ctl("Amt", 0, 100, 0.01, 50)]),
    ("bitcrusher", [ctl("Bit", 1, 16, 1, 16), MIX]),
    ("lofi", [ctl("Degrade", 0, 100, 0.01, 0), MIX]),
    ("vinyl", [ctl("Age", 0, 100, 0.01, 50), MIX]),
    ("vibrato", [ctl("Rate", 0.1, 10, 0.01, 1), MIX, ctl("Depth", 0, 100, 0.01, 50)]),
    ("tremolo", [ctl("Speed", 0.1, 20, 0.01, 4), MIX, ctl("Depth", 0, 100, 0.01, 50)]),
    ("tapesim", [ctl("Wow", 0, 100, 0.01, 25), MIX, ctl("Flutter", 0, 100, 0.01, 25)]),
    ("chorus", [ctl("Depth", 0, 100, 0.01, 30), MIX, ctl("Rate", 0.1, 5, 0.01, 0.6)]),
    ("flanger", [ctl("Depth", 0, 100, 0.01, 25), MIX, ctl("Rate", 0.1, 10, 0.01, 1),
                 ctl("Feedback", -0.95, 0.95, 0.01, 0)]),
    ("phaser", [ctl("Depth", 0, 100, 0.01, 25), MIX, ctl("Rate", 0.1, 10, 0.01, 1), ctl("Order", 0, 5, 1, 2, False)]),
    ("deesser", [log("Freq", 1000, 10000, 5000), MIX, ctl("Threshold", -50, 0, 0.01, -20)]),
    ("delay", [ctl("Time", 10, 2000, 1, 250), MIX, ctl("Feedback", 0, 0.95, 0.01, 0.3),
               ctl("PingPong", 0, 1, 1, 0, False), ctl("PingPongDirection", 0, 1, 1, 0, False)]),
    ("reverb", [ctl("Tail", 0.1, 20, 0.01, 2), MIX, ctl("PreDelay", 0, 250, 1, 0), ctl("Diffuse", 0, 100, 0.01, 70)]),
    ("spread", [ctl("Width", 0, 100, 0.01, 100), MIX]),
    ("compressor", [ctl("Threshold", -60, 0, 0.01, -12), MIX, ctl("Ratio", 1, 20, 0.1, 4),
                    ctl("Attack", 0.1, 100, 0.1, 1), ctl("Release", 1, 1000, 1, 100)]),
    ("limiter", [ctl("Threshold", -24, 0, 0.01, -3), MIX, ctl("Release", 1, 100, 1, 10)]),
]

GAIN_CONTROLS = [ctl("Input", -24, 24, 0.01, 0), ctl("Output", -24, 24, 0.01, 0)]


class Parameter:
    def __init__(self, pid, name, kind, lo, hi, step, default, module=-1, twin_of=-1):
        self.id, self.name, self.kind = pid, name, kind
        self.min, self.max, self.step, self.default = lo, hi, step, default
        self.module, self.twin_of = module, twin_of


def parameters():
    """All 278 parameters in host order."""
    out = [
        Parameter("currentPresetIndex", "Current Preset Index", "integer", -1, 1000, 1, -1),
        Parameter("pageNum", "Page Num", "integer", 1, 8, 1, 1),
        Parameter("input", "Input", "linear", -24, 24, 0.01, 0),
        Parameter("mix", "Mix", "linear", 0, 100, 0.01, 100),
        Parameter("output", "Output", "linear", -24, 24, 0.01, 0),
        Parameter("stutterSync", "Stutter Sync", "toggle", 0, 1, 1, 1),
        Parameter("stutterTimeFree", "Stutter Time Free", "linear", 5, 10000, 1, 375),
        Parameter("stutterTimeBpm", "Stutter Time BPM", "linear", 0, 22, 1, 14),
        Parameter("refreshSync", "Refresh Sync", "toggle", 0, 1, 1, 1),
        Parameter("refreshTimeFree", "Refresh Time Free", "linear", 5, 10000, 1, 500),
        Parameter("refreshTimeBpm", "Refresh Time BPM", "linear", 0, 22, 1, 16),
    ]
    check_modules([prefix for prefix, _ in MODULE_CONTROLS], "MODULE_CONTROLS in tools/parameter_declarations.py")
    for m, (prefix, controls) in enumerate(MODULE_CONTROLS):
        cap = prefix[0].upper() + prefix[1:]
        out.append(Parameter(prefix + "Follow", cap + " Follow", "followChoice", 0, 2, 1, 0, m))
        for word, kind, lo, hi, step, default, twin in controls + GAIN_CONTROLS:
            pid = prefix + word
            name = cap + " " + DISPLAY_WORDS.get(word, word)
            out.append(Parameter(pid, name, kind, lo, hi, step, default, m))
            if twin:
                out.append(Parameter(pid + "Range", name + " Range", kind, lo, hi, step, default, m, len(out) - 1))
    # The host sees this set; a module added or removed changes it, and this count with it.
    assert len(out) == 278, f"{len(out)} parameters where the host knows 278"
    return out
