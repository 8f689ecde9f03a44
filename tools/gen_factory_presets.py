#!/usr/bin/env python3
"""Writes the 261 factory preset texts and their name list.

Run from anywhere: python3 tools/gen_factory_presets.py
Outputs resources/presets/presetNNN.xml (embedded as binary data) and
core/FactoryPresetList.generated.inc (names and resource symbols in table order).

Every text is a complete PARAMETERS document with one PARAM line per parameter
except currentPresetIndex, sorted by id. Presets 1-110 and 251-261 are stored in
the long form (UTF-8 declaration, 32-bit values printed the way JUCE prints
doubles); 111-250 in the short form (bare declaration, two decimals, no final
line end). The module values are the sound design; everything a preset does not
name stays at its default, with the filter Q controls at 0.71.
"""

import itertools
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
import parameter_declarations  # noqa: E402

PARAMS = {p.id: p for p in parameter_declarations.parameters()}
SORTED_IDS = sorted(pid for pid in PARAMS if pid != "currentPresetIndex")
NUM_PRESETS = 261
MIN_SIZE, MAX_SIZE = 12319, 14543

# Note-division indices of stutterTimeBpm / refreshTimeBpm.
T32, N32, D32 = 6, 7, 8
T16, N16, D16 = 9, 10, 11
T8, N8, D8 = 12, 13, 14
T4, N4, D4 = 15, 16, 17
T2, N2, D2 = 18, 19, 20
BAR, BARS2 = 21, 22

STUTTER, REFRESH = 0, 1  # follow modes

# The telling rows' own numbers, kept as the 32-bit values a host stored.
GATE_PULSE_THRESHOLD = -12.00000095367432
LP_SWEEP_END = 2715.35546875
CLASSIC_LOFI_DEGRADE = 91.85
NEAR_ZERO_GAIN = -5.364418029785156e-7  # the global gains as the long form stores 0 dB

# Presets whose values are stored exactly as typed, without knob noise.
EXACT_PRESETS = {1, 2, 12, 22, 41, 93, 111, 251}

NO_TWIN = {"sidechainShape", "fadeCurve", "lopassSlope", "hipassSlope", "phaserOrder",
           "delayPingPong", "delayPingPongDirection"}


def fx(prefix, follow=STUTTER, **controls):
    """Settings of one module; a (start, end) pair sweeps the control over the slice or cycle."""
    out = {prefix + "Follow": follow}
    for word, value in controls.items():
        pid = prefix + word
        assert pid in PARAMS, pid
        start, end = value if isinstance(value, tuple) else (value, value)
        out[pid] = start
        if pid in NO_TWIN:
            assert start == end, pid
        else:
            out[pid + "Range"] = end
    return out


def output_gain(out):
    """The module's output gain in dB, when the preset sets one."""
    return {} if out is None else {"Output": out}


def gate(threshold, mix=100, attack=1, release=50, f=STUTTER):
    return fx("gate", f, Threshold=threshold, Mix=mix, Attack=attack, Release=release)


def side(shape=0, mix=100, vol=0, f=STUTTER):
    return fx("sidechain", f, Vol=vol, Mix=mix, Shape=shape)


def fade(vol, mix=100, curve=2, f=STUTTER):
    return fx("fade", f, Vol=vol, Mix=mix, Curve=curve)


def lp(freq, mix=100, q=0.71, slope=0, f=STUTTER):
    return fx("lopass", f, Freq=freq, Mix=mix, Q=q, Slope=slope)


def hp(freq, mix=100, q=0.71, slope=0, f=STUTTER):
    return fx("hipass", f, Freq=freq, Mix=mix, Q=q, Slope=slope)


def phone(peak, mix=100, out=None, f=STUTTER):
    return fx("telephone", f, Peak=peak, Mix=mix, **output_gain(out))


def sat(drive, mix=100, warmth=50, f=STUTTER):
    return fx("saturation", f, Drive=drive, Warmth=warmth, Mix=mix)


def dist(drive, mix=100, tone=50, out=None, f=STUTTER):
    return fx("distortion", f, Drive=drive, Tone=tone, Mix=mix, **output_gain(out))


def exc(freq, mix=100, amount=50, f=STUTTER):
    return fx("exciter", f, Freq=freq, Mix=mix, Amt=amount)


def crush(bits, mix=100, f=STUTTER):
    return fx("bitcrusher", f, Bit=bits, Mix=mix)


def lofi(degrade, mix=100, f=STUTTER):
    return fx("lofi", f, Degrade=degrade, Mix=mix)


def vinyl(age, mix=100, f=STUTTER):
    return fx("vinyl", f, Age=age, Mix=mix)


def vib(rate, mix=100, depth=50, f=STUTTER):
    return fx("vibrato", f, Rate=rate, Mix=mix, Depth=depth)


def trem(speed, mix=100, depth=50, f=STUTTER):
    return fx("tremolo", f, Speed=speed, Mix=mix, Depth=depth)


def tape(wow, mix=100, flutter=25, f=STUTTER):
    return fx("tapesim", f, Wow=wow, Mix=mix, Flutter=flutter)


def chorus(depth, mix=100, rate=0.6, f=STUTTER):
    return fx("chorus", f, Depth=depth, Mix=mix, Rate=rate)


def flanger(depth, mix=100, rate=1, fb=0, f=STUTTER):
    return fx("flanger", f, Depth=depth, Mix=mix, Rate=rate, Feedback=fb)


def phaser(depth, mix=100, rate=1, order=2, f=STUTTER):
    return fx("phaser", f, Depth=depth, Mix=mix, Rate=rate, Order=order)


def delay(time, mix=100, fb=0.3, pingpong=0, direction=0, f=STUTTER):
    return fx("delay", f, Time=time, Mix=mix, Feedback=fb, PingPong=pingpong, PingPongDirection=direction)


def reverb(tail, mix=100, predelay=0, diffuse=70, f=STUTTER):
    return fx("reverb", f, Tail=tail, Mix=mix, PreDelay=predelay, Diffuse=diffuse)


def spread(width, mix=100, f=STUTTER):
    return fx("spread", f, Width=width, Mix=mix)


def limit(threshold, mix=100, release=10, f=STUTTER):
    return fx("limiter", f, Threshold=threshold, Mix=mix, Release=release)


def comp(threshold, mix=100, ratio=4, attack=1, release=100, f=STUTTER):
    return fx("compressor", f, Threshold=threshold, Mix=mix, Ratio=ratio, Attack=attack, Release=release)


PRESETS = []


ALL_MODULE_GAINS = tuple(m + g for m in parameter_declarations.MODULES for g in ("Input", "InputRange", "Output", "OutputRange"))


def P(number, title, s=14, r=16, *modules, page=None, free=None, mix=100, stutter_free=375, opened=()):
    """One preset: stutter and refresh divisions (or a free stutter time in ms), then its modules.

    `opened` lists gains that were touched in the session without being changed."""
    values = {"stutterTimeBpm": s, "refreshTimeBpm": r, "mix": mix, "stutterTimeFree": stutter_free}
    if free is not None:
        values.update(stutterSync=0, stutterTimeFree=free)
    for module in modules:
        values.update(module)
    assert len(PRESETS) + 1 == number, number
    PRESETS.append({"number": number, "title": title, "values": values, "page": page, "opened": opened})


# 1-11: the repeat itself and a few quick classics.
P(1, "Classic Eighths", N8, N4, stutter_free=23)
P(2, "Glitchy Triplet Chops", 14, T8, free=33)
P(3, "Clean Dotted Magic", D8, N2)
P(4, "Quick and Easy", N16, N4)
P(5, "Long Chops", N4, BAR)
P(6, "Triple Threat", T8, T2)
P(7, "EDM Synth Intro", N8, BAR, lp((300, 12000), f=REFRESH), hp(60))
P(8, "Digital Robotic Glitch", 14, N8, crush(8, 50), free=23)
P(9, "Machine Speech", 14, T8, crush(10, 40), phone(40, 35), free=5)
P(10, "Electric Fan", N32, D4, trem(14, 60, depth=40))
P(11, "Bubbles", T16, N4, lp((400, 2500), q=3.2, slope=1))
# 12-21: gate.
P(12, "Gate Pulse", N8, N4, fx("gate", Threshold=GATE_PULSE_THRESHOLD, Mix=100))
P(13, "Tight Gate Bounce", D16, N4, gate(-18, release=20))
P(14, "Gated Triplet Flow", T8, T2, gate(-24, 90, attack=2, release=80))
P(15, "Gate Clean Triplets", T4, BAR, gate(-20, release=40))
P(16, "Gate Eigth Groove", N8, N2, gate(-16, release=60))
P(17, "Gate Dotted Bounce", D8, N2, gate(-18, release=35))
P(18, "Gate + Reverb Slice", N8, N4, gate(-20, release=30), reverb(2.5, 35, predelay=10, diffuse=75))
P(19, "Gate + Fade Push", D8, N4, gate(-22), fade((-12, 0), curve=0))
P(20, "Gate + LP Sweep", N8, BAR, gate(-18), lp((400, 9000), f=REFRESH))
P(21, "Gate + Filter Pulse", N16, N4, gate(-15, release=25), lp((1200, 4000), 80, q=3))
# 22-31: sidechain ducking.
P(22, "Classic Sidechain", N4, N4, fx("sidechain", Mix=100))
P(23, "Sidechain Eighth", N8, N4, side(1))
P(24, "Sidechain Triplet Bounce", T8, T2, side(2))
P(25, "Sidechain Dotted Pump", D8, N2, side(0, vol=-2))
P(26, "Clean Sidechain Slice", N8, N4, side(5, 70))
P(27, "Sidechain + HP Sweep", N4, BAR, side(2, 65), hp((60, 500), q=1.1, f=REFRESH))
P(28, "Sidechain + LP Slide", N4, BAR, side(1, 80), lp((9000, 700), f=REFRESH))
P(29, "Sidechain In Space", N4, N2, side(0, 85), reverb(4.5, 40, predelay=20, diffuse=85))
P(30, "Sidechain + Flanger", D8, N2, side(3), flanger(45, 50, rate=0.5, fb=0.5))
P(31, "Sidechain Mysteries", T8, BAR, side(4, 90), lp(2500, 60), reverb(6, 45, predelay=30, diffuse=90))
# 32-40: fades.
P(32, "Fade In Chops", N8, N4, fade((-30, 0), 70, curve=0))
P(33, "Fade Out Chops", N8, N4, fade((0, -60.1), curve=0))
P(34, "Soft Fade Triplet", T8, T2, fade((-18, 0)))
P(35, "Fade Sharp Eighth", N8, N2, fade((0, -40), curve=1))
P(36, "Fade Dreams", N4, BAR, fade((-36, 0), f=REFRESH), reverb(5, 40, diffuse=90), chorus(40, 30, rate=0.4))
P(37, "Fade + Flanger Glide", D8, BAR, fade((-30, 0), 70, curve=0), flanger(45, 55, rate=0.3, fb=0.6))
P(38, "Fade + LP Bounce", D8, N4, fade((0, -30), curve=1), lp((6000, 800)))
P(39, "Choppy Tape", N16, N4, fade((-12, 0), curve=0), tape(45, 70, flutter=40))
P(40, "Fade Away", N4, BARS2, fade((0, -60.1), f=REFRESH), reverb(3, 30))
# 41-50: low-pass.
P(41, "LP Sweep", BAR, BAR, fx("lopass", Freq=(20, LP_SWEEP_END), Mix=100), fx("hipass", Freq=200, Mix=100))
P(42, "Lowpass Eighth", N8, N4, lp(1200, slope=1))
P(43, "LP Triplet Wash", T8, T2, lp((600, 3000)), reverb(4, 35, diffuse=85))
P(44, "LP Dotted Magic", D8, N2, lp((900, 5000), q=2.5), delay(375, 25, fb=0.35))
P(45, "LP + Gate Pulse", N8, N4, lp(1800, slope=1), gate(-18), page=1)
P(46, "LP + Sidechain Drift", N4, BAR, lp((5000, 1200), f=REFRESH), side(0, 65), page=1)
P(47, "Lowpass Whispers", N16, N2, lp(700, slope=2), hp(150), reverb(3.5, 30))
P(48, "Lowpass Slices", T16, N4, lp((3000, 500), slope=1))
P(49, "Lowpass Chorus", D8, N2, lp(2200), chorus(55, 45, rate=0.5))
P(50, "Lowpass Super Wide", N8, N2, lp(3000), spread(65, 40))
# 51-60: high-pass.
P(51, "Simple Highpass", N8, N4, hp(600))
P(52, "Thinner Stutters", N16, N4, hp(1200, slope=1))
P(53, "Highpass Down Sweeps", N4, BAR, hp((3000, 60)))
P(54, "HP + Electric Fan", N32, N4, hp(800), trem(14, 60, depth=45))
P(55, "Highpass Dotted Rhythm", D8, N2, hp(900, slope=1))
P(56, "Simply Highpass Pulses", N8, N4, hp((200, 1500)))
P(57, "Speedy HP + Chorus", N16, N4, hp(700), chorus(45, 45, rate=2.5))
P(58, "HP + Timeless Room", N4, N2, hp(500), reverb(6, 40, predelay=15, diffuse=85))
P(59, "HP + Sidechain Chops", N8, N4, hp(200), side(5, 75))
P(60, "Long HP Stutters", N2, BAR, hp((150, 900)))
# 61-70: telephone.
P(61, "Dope Phone FX", N8, N4, phone(80, out=-2))
P(62, "Stable Glitchy Rhythm", D16, N4, phone(60, 80))
P(63, "Unstable Glitchy Rhythm", T16, D4, phone((40, 90), 80), tape(60, 50, flutter=55))
P(64, "Phone Triplet Sweeps", T8, T2, phone((40, 80)))
P(65, "Phone in a box", D8, N4, phone(70), reverb(0.6, 30, diffuse=40))
P(66, "Far Away Phone", N4, N2, phone(85, 90), lp(3000, 60), reverb(5, 45, predelay=40))
P(67, "Phone + Phaser Cycles", N8, BAR, phone(65, 90), phaser((30, 80), 50, rate=0.5, order=3, f=REFRESH))
P(68, "Short Phone Pulses", N16, N4, phone(75), gate(-18, release=20))
P(69, "Phone Resonance Sweep", N4, BAR, phone((100, 30), 90, out=-2.5, f=REFRESH),
  lp((1800, 4000), 60, q=2.5, f=REFRESH))
P(70, "Triplet Phone Rhythm", T8, N4, phone(70))
# 71-80: saturation and tape.
P(71, "Analog Vibes", D8, N4, sat(35, 70, warmth=65), tape(30, 40))
P(72, "Classic Analog Stutter", N8, N4, sat(40, 80, warmth=60))
P(73, "Dotted Analog Feels", D8, N2, sat(30, 70, warmth=70), lp(9000, 50))
P(74, "Old Phone Triplet FX", T8, T2, sat(50, 70), phone(75, 90))
P(75, "Driven Sidechain", N4, N2, sat(55, 85, warmth=55), side(0), page=1)
P(76, "Simple Dotted Analog", D8, N4, sat(25, 60, warmth=60))
P(77, "Max Clean Saturation", N8, N4, sat(100))
P(78, "Saturation Triplet Swells", T8, BAR, sat((0, 80), f=REFRESH))
P(79, "Long Glitchy Riser", N8, BARS2, sat((10, 45), 80, f=REFRESH), hp((80, 1200), f=REFRESH))
P(80, "Tasteful Analog Stutter", D8, N4, sat(20, 50, warmth=55), tape(20, 30, flutter=15))
# 81-90: distortion.
P(81, "Destroyer", N16, N4, dist(90, tone=60, out=-6), crush(6, 50))
P(82, "Distorted Sidechain", N4, N2, dist(60, 80, tone=30, out=-4), side(1, 75), page=1)
P(83, "Broken Bot", T16, N8, dist(50, 70, out=-4), crush(5, 60))
P(84, "Harsh Distortion Only", N8, N4, dist(85, tone=75, out=-7))
P(85, "Distorted Pulses", N8, N4, dist(65, 90, out=-6.5), gate(-20, release=30))
P(86, "Crushed Chops", N16, N4, dist(45, 70, out=-4), crush(7, 70))
P(87, "Triplet Trash Phone", T8, T2, dist(70, 80, tone=40, out=-6.5), phone(80))
P(88, "Dirt to Clean", N4, BAR, dist((80, 0), (100, 0), out=-3, f=REFRESH))
P(89, "Passive Aggressive", D8, N2, dist((10, 75), 80, tone=35, out=-4))
P(90, "Screaming Riser", N8, BARS2, dist((8.5, 94.3), 58.5, tone=48.5, out=6.35, f=REFRESH),
  hp((97.3, 560.6), 65.5, q=(0.71, 1.45), f=REFRESH), exc(6170.5, 35.5, amount=55.2, f=REFRESH),
  reverb(3.35, 22.5, predelay=12, diffuse=82.5, f=REFRESH),
  comp(-14.65, 54.5, ratio=3.6, attack=4.3, release=86, f=REFRESH), limit(-4.35, 100, release=24),
  opened=ALL_MODULE_GAINS)
# 91-100: exciter.
P(91, "Airness", D8, N4, exc(8000, 50, amount=60))
P(92, "Subtle Air Spikes", N16, N4, exc(10000, 30, amount=45))
P(93, "Presence Bliss", N4, N4, fx("exciter", Freq=2000, Mix=75))
P(94, "Gradual Exciter Slices", N8, BAR, exc(5000, (10, 80), amount=(20, 80), f=REFRESH))
P(95, "Long Uplifting Sweeps", N4, BARS2, exc(6000, 60, amount=60, f=REFRESH), hp((60, 500), f=REFRESH))
P(96, "Brighter Sidechain", N4, N2, exc(6000, 50, amount=55), side(0), page=1)
P(97, "Sharp Exciter Chops", N16, N4, exc(4000, 70, amount=80))
P(98, "Air Robotic Signals", N32, N8, exc(9000, 60, amount=70), crush(9, 50))
P(99, "Air Bubbles", T16, N4, exc(7000, 50), lp((500, 3000), q=5))
P(100, "Shiny Phone", N8, N4, exc(6000, 60, amount=60), phone(70, out=7))
# 101-110: bitcrusher.
P(101, "Classic Bitcrush", N8, N4, crush(6, 80))
P(102, "Broken Radio", D16, N4, crush(5, 60), phone(85, out=-2), vinyl(60, 40))
P(103, "Tasteful Bitcrush", D8, N4, crush(10, 40))
P(104, "Bit It", N16, N4, crush(4, 90))
P(105, "Metallic Triplet Distort", T8, T2, crush(7, 60), dist(55, 70, tone=70, out=-4))
P(106, "Bitcrush Sweeps", N4, BAR, crush((16, 2), 90, f=REFRESH))
P(107, "Hard Crushed Risers", N8, BARS2, crush((12, 1), (50, 100), f=REFRESH), hp((80, 800), f=REFRESH))
P(108, "Bit Pulses", N8, N4, crush(6, 80), gate(-18, release=25), page=1)
P(109, "Robot Speech Cycles", N32, BAR, crush((8, 3), 80, f=REFRESH), phone(60, 60))
P(110, "Simple Bitcrush", N8, N4, crush(8, 70))
# 111-124: clean repeats.
P(111, "Glitchy Clean Quarter Chops", T2, T2)
P(112, "Clean Short Stutter", N16, N8)
P(113, "Clean Quarter Stutter", N4, N2)
P(114, "Clean Quarter Rhythm", N4, D4)
P(115, "Analog Clean Rhythm", D8, N4, sat(15, 30, warmth=60))
P(116, "Cold Clean Stutter", N8, N2, hp(300, 60))
P(117, "Simple Clean Chops", N8, N4)
P(118, "Light Clean Chops", N16, N4, mix=80)
P(119, "Harsh Clean Long Stutter", N2, BAR, exc(4000, 40, amount=70))
P(120, "Clean Rhythm", D8, D4)
P(121, "Clean Chops", N8, D4)
P(122, "Subtle Clean Rhythm", D16, N4, mix=65)
P(123, "Stable Clean Triplet Chops", T8, T4)
P(124, "Clean Stutter", N8, N4)
# 125-145: low-pass, often with vinyl.
P(125, "Gentle Lowpass Sweep", N4, BAR, lp((12000, 1500), f=REFRESH))
P(126, "Hard LP Vinyl Wash", N4, BAR, lp(900, slope=3), vinyl(75, 60), reverb(4, 30))
P(127, "Lowpass Vinyl Twist", D8, N2, lp((800, 6000), q=1.3), vinyl(55, 50))
P(128, "Lowpass Vinyl Pull", N4, BAR, lp((6000, 600), f=REFRESH), vinyl(50, 50))
P(129, "Lowpass Cycles", N8, BAR, lp((400, 5000), f=REFRESH))
P(130, "Lowpass Vinyl Bounce", D8, N4, lp(2000, q=1.5), vinyl(45, 45))
P(131, "LP Vinyl Cycles", N8, BAR, lp((500, 4000), f=REFRESH), vinyl(60, 50))
P(132, "Lowpass Cut", N8, N4, lp(1000, slope=2))
P(133, "LP Slide", N4, N2, lp((7000, 900)))
P(134, "LP Vinyl Flow", D8, N2, lp(3000), vinyl(40, 40), chorus(35, 30, rate=0.4))
P(135, "Lowpass Chops", N16, N4, lp(1500, slope=1))
P(136, "LP Bounce", D8, N4, lp((3500, 700), q=1.8))
P(137, "Thick LP Vinyl Twist", D8, N2, lp((600, 4500), q=1.2, slope=1), vinyl(65, 60), sat(30, 50))
P(138, "Lowpass Cut", T8, N4, lp(700, slope=3))
P(139, "Lowpass Spin", N8, N2, lp((1000, 5000)), phaser(40, 40, rate=2))
P(140, "Tight LP Spin", N16, N4, lp(2500, q=2), phaser(35, 35, rate=3))
P(141, "Simple LP Roll", N32, N4, lp(2000))
P(142, "LP Pull", N4, BAR, lp((9000, 400), f=REFRESH))
P(143, "Soft LP Drops", D8, N2, lp((4000, 500), 70))
P(144, "Lowpass Vinyl Push", N8, N2, lp((700, 6000), f=REFRESH), vinyl(50, 45))
P(145, "Lowpass Cut", N8, N2, lp(1400, slope=2))
# 146-159: high-pass.
P(146, "HP Glide", N4, BAR, hp((80, 2000), f=REFRESH))
P(147, "HP Sweep", N2, BAR, hp((40, 3000)))
P(148, "Classic HP Wash", D8, N2, hp(300), reverb(4, 40))
P(149, "Highpass Drops", N4, N2, hp((2500, 60)))
P(150, "Vintage HP Wash", D8, N2, hp(600), vinyl(40, 35), reverb(3.5, 35))
P(151, "Complex Highpass Pulse", D16, D4, hp((300, 1500), q=3), gate(-20, 90))
P(152, "HP Cycles", N8, BAR, hp((100, 1800), f=REFRESH))
P(153, "HP Pull", N4, BAR, hp((1500, 40), f=REFRESH))
P(154, "Highpass Pulse", N8, N4, hp(1000), trem(8, 60, depth=60))
P(155, "Highpass Drops", D8, N2, hp((1800, 100)))
P(156, "Gentle Highpass Riser", N4, BARS2, hp((40, 800), 80, f=REFRESH))
P(157, "Highpass Drops", N8, N4, hp((3000, 150), slope=1))
P(158, "Choppy HP Drops", N16, N4, hp((2000, 80)))
P(159, "Highpass Cut", N8, N4, hp(1100, slope=2))
# 160-173: gate, often into reverb.
P(160, "Gate Push", N8, N4, gate(-20), comp(-18, 60))
P(161, "Broken Gate + Reverb Pull", D16, BAR, gate(-14, release=20), lp((9000, 2000), f=REFRESH), reverb(5, 40), crush(10, 30))
P(162, "Gate Drops", D8, N2, gate((-30, -8)))
P(163, "Gate + Reverb Riser", N8, BARS2, gate(-18), hp((60, 600), f=REFRESH), reverb(6, 35))
P(164, "Gate + Reverb Wash", D8, N2, gate(-16), reverb(7, 40, diffuse=90))
P(165, "Gate Drift", N8, BAR, gate((-30, -10), release=80, f=REFRESH))
P(166, "Gate Riser", N8, BARS2, gate((-10, -40), f=REFRESH))
P(167, "Gate Drift", D8, BAR, gate((-12, -28), release=100, f=REFRESH))
P(168, "Gate Pulse", N8, N4, gate(-15, release=30))
P(169, "Gate + Reverb Sweep", N4, BAR, gate(-20), lp((1500, 9000), f=REFRESH), reverb(4, 30))
P(170, "Loose Gate + Reverb Glide", D8, BAR, gate(-24, 80, attack=10, release=200), reverb(5, 40, predelay=30))
P(171, "Gate + Reverb Drops", N8, N2, gate((-10, -30)), reverb(4, 35))
P(172, "Gate + Reverb Pull", N4, BAR, gate(-18), lp((9000, 1500), f=REFRESH), reverb(6, 40))
P(173, "Analog Gate Glide", D8, BAR, gate((-25, -12), f=REFRESH), sat(30, 60, warmth=65))
# 174-190: delay and reverb.
P(174, "Stable Delay Spin", N8, N2, delay(375, 40, fb=0.45, pingpong=1), page=7)
P(175, "Crushed Reverb Bounce", D8, N4, crush(7, 60), reverb(3, 40))
P(176, "Twisted Reverb Wash", N4, BAR, reverb(6, 45, diffuse=95), flanger(40, 35, rate=0.3, fb=0.5))
P(177, "Wild Delay Slice", N16, N4, delay(125, 50, fb=0.7, pingpong=1, direction=1), page=7)
P(178, "Reverb Twist", D8, N2, reverb(5, 50, predelay=20), phaser(40, 35, rate=0.6), page=7)
P(179, "Hard Reverb + Delay Slice", N8, N4, reverb(3, 50, diffuse=60), delay(250, 45, fb=0.5), comp(-20, 70, ratio=8))
P(180, "Light Delay Chops", N8, N4, delay(250, 25, fb=0.25))
P(181, "Dark Reverb Wash", N4, BAR, reverb(7, 45, diffuse=90), lp(1800), page=7)
P(182, "Harsh Reverb + Delay Bounce", D8, N2, reverb(3, 40), delay(375, 45, fb=0.55, pingpong=1), exc(5000, 40, amount=70))
P(183, "Reverb + Delay Wash", N4, BAR, reverb(7, 50), delay(500, 40, fb=0.5))
P(184, "Reverb + Delay Flow", D8, N2, reverb(4, 40), delay(375, 35, fb=0.4, pingpong=1), chorus(35, 25))
P(185, "Perfect Reverb Roll", N32, N2, reverb(3.5, 40, predelay=10), page=7)
P(186, "Reverb + Delay Bounce", D8, N4, reverb(2.5, 35), delay(187, 40, fb=0.45, pingpong=1))
P(187, "Delay Stutter", N8, N4, delay(125, 45, fb=0.5), page=7)
P(188, "Reverb + Delay Waves", N4, BAR, reverb(5, 45), delay(375, 35, fb=0.5), chorus(45, 30, rate=0.3))
P(189, "Broken Delay Drift", D16, BAR, delay((150, 600), 45, fb=0.6, f=REFRESH), crush(9, 35), tape(50, 50, flutter=45))
P(190, "Reverb Waves", N4, BAR, reverb(6, 40), chorus(50, 35, rate=0.3), page=7)
# 191-207: modulation.
P(191, "Sharp Phaser Flow", N8, N2, phaser(70, 60, rate=2.5, order=4), page=6)
P(192, "Flanger Flow", D8, N2, flanger(50, 50, rate=0.5, fb=0.5), page=6)
P(193, "Tasteful Phaser Stutter", N8, N4, phaser(35, 40, rate=0.8))
P(194, "Smooth Tremolo Drops", N4, BAR, trem((10, 2), 70, depth=(80, 30)))
P(195, "Flanger Bounce", D8, N4, flanger(60, 55, rate=1.5, fb=0.6), page=6)
P(196, "Flanger Slide", N4, BAR, flanger(60, 55, rate=0.2, fb=0.6))
P(197, "Tremolo Spin", N8, N2, trem(8, 80, depth=70), phaser(30, 30, rate=1.2), page=5)
P(198, "Flanger Flow", N8, BAR, flanger(45, 50, rate=0.35, fb=0.45))
P(199, "Phaser Waves", N4, BAR, phaser(50, 60, rate=0.4, order=5), page=6)
P(200, "Modern Tremolo Builds", N8, BARS2, trem((2, 16), 80, depth=70, f=REFRESH))
P(201, "Chorus Pulse", N8, N4, chorus(60, 50, rate=1.5), gate(-18, release=30))
P(202, "Vibrato Bounce", D8, N4, vib(5, 70, depth=45))
P(203, "Gentle Phaser Swells", N4, BAR, phaser(40, 35, rate=0.3))
P(204, "Classic Flanger Twist", D8, N2, flanger(55, 55, rate=0.8, fb=0.6), page=6)
P(205, "Light Vibrato Flow", N4, N2, vib(1.5, 40, depth=30))
P(206, "Tremolo Slice", N8, N4, trem(12, 90, depth=80))
P(207, "Crushed Tremolo Sweep", D8, BAR, trem((3, 14), 80, depth=70, f=REFRESH), crush(7, 55))
# 208-218: drive.
P(208, "Distortion Cut", N8, N4, dist(60, 80, tone=55, out=-6), lp(4000))
P(209, "Deep Heavy Drive Bounce", D8, N4, dist(85, 90, tone=25, out=-6), sat(50, 60, warmth=80))
P(210, "Distortion Drops", D8, N2, dist((80, 10), 90, out=-5))
P(211, "Distortion Swells", N4, BAR, dist((10, 80), 70, out=-4, f=REFRESH))
P(212, "Saturation Builds", N8, BARS2, sat((10, 70), 90, f=REFRESH))
P(213, "Warm Distortion Drops", D8, N2, dist((60, 15), 70, tone=30, out=-4), sat(30, 60, warmth=80))
P(214, "Heavy Drive Sweep", N4, BAR, dist(80, 90, tone=(25, 70), out=-6.5, f=REFRESH))
P(215, "Saturation Drift", D8, BAR, sat((25, 40), 80, warmth=60, f=REFRESH))
P(216, "Heavy Drive Chops", N16, N4, dist(85, 95, out=-7))
P(217, "Saturation Drops", D8, N2, sat((40, 15), 80))
P(218, "Distortion Slide", N4, BAR, dist((20, 70), 85, tone=(60, 40), out=-5, f=REFRESH))
# 219-232: crush, tape, vinyl and phone colours.
P(219, "Bitcrush Roll", N32, N4, crush(6, 75))
P(220, "Tight Tape Sweep", N16, BAR, tape(40, 70, flutter=35), lp((3000, 9000), f=REFRESH))
P(221, "Vinyl Glide", N4, BAR, vinyl((30, 90), 70, f=REFRESH), lp((8000, 2500), 60, f=REFRESH))
P(222, "Tape Push", D8, N4, tape(35, 70, flutter=30), sat(35, 60))
P(223, "Smooth Tape Slide", N4, BAR, tape((10, 60), 70, flutter=20, f=REFRESH))
P(224, "Phone Spin", N8, N2, phone(70, 75), phaser(45, 45, rate=1.2))
P(225, "Tape Push", N8, N2, tape(40, 75, flutter=35), comp(-16, 60))
P(226, "Bitcrush Riser", N8, BARS2, crush((14, 3), (40, 90), f=REFRESH))
P(227, "Phone Drift", N4, BAR, phone((30, 90), f=REFRESH))
P(228, "Cold Bitcrush Stutter", N8, N4, crush(5, 70), hp(400, 70))
P(229, "Bitcrush Drops", D8, N2, crush((12, 3), 85))
P(230, "Hard Vinyl Twist", D8, N2, vinyl(85, 70), lp((1200, 5000), 80, q=2), sat(40, 50))
P(231, "Stable Tape Stutter", N8, N4, tape(30, 60, flutter=20))
P(232, "Smooth Bitcrush Pulse", N8, N4, crush(8, 50), lp(5000, 60), gate(-20, 80, attack=5, release=80))
# 233-243: fades with filters.
P(233, "Choppy Fade + LP Wash", N16, N4, fade((-12, 0), curve=0), lp(1500), reverb(4, 35))
P(234, "Glitchy Fade Riser", T16, BARS2, fade((-18, 0), curve=0, f=REFRESH), hp((100, 800), 60, f=REFRESH))
P(235, "Fade + LP Push", D8, N2, fade((-15, 0), curve=0), lp((1500, 6000)))
P(236, "Thin Fade Sweep", N4, BAR, fade((0, -10), f=REFRESH), hp(300, q=1.2))
P(237, "Fade + LP Builds", N8, BARS2, fade((-36, 0), f=REFRESH), lp((500, 12000), f=REFRESH))
P(238, "Simple Fade Slice", N8, N4, fade((0, -24), curve=0))
P(239, "Fade Stutter", N8, N2, fade((-16, 0), curve=0))
P(240, "Fade Drops", D8, N2, fade((0, -60.1), curve=1))
P(241, "Thin Fade + LP Swells", N4, BAR, fade((-9, 0), curve=0, f=REFRESH), lp((2500, 9000), f=REFRESH), hp(150, 60))
P(242, "Tight Fade + LP Sweep", N16, N4, fade((-18, 0), curve=0), lp((600, 4000)))
P(243, "Tasteful Fade + LP Flow", D8, N2, fade((-12, 0)), lp(3500, 70), chorus(30, 25, rate=0.4))
# 244-250: layered patches.
P(244, "Complex Bliss", D8, BAR, lp(6000, 60), chorus(40, 30), delay(375, 25, fb=0.4), reverb(5, 40),
  spread(60, 35), page=8)
P(245, "Complex Pattern", D16, D4, gate(-18), side(2, 80), hp(300), delay(187, 30, fb=0.35))
P(246, "Mixed Signals", T8, BAR, phone(60, 60), crush(9, 50), flanger(40, 40))
P(247, "Twisted Mixed Bliss", D8, BAR, lp((3000, 9000), 70, f=REFRESH), flanger(50, 45, rate=0.4, fb=0.6),
  reverb(6, 45))
P(248, "Complex Mysteries", T8, BAR, lp(2500, 80), vinyl(35, 30), phaser(55, 45, rate=0.5, order=4),
  reverb(7, 35, predelay=40))
P(249, "Mixed Dreams", N4, BARS2, fade((-24, 0), f=REFRESH), exc(8000, 30), chorus(55, 40, rate=0.3), reverb(8, 55))
P(250, "Layered Pattern", N8, BAR, gate(-18), sat(30, 50), delay(250, 30, fb=0.4, pingpong=1), spread(70, 40),
  comp(-18, 70), page=8)
# 251-261: lo-fi.
P(251, "Classic Lo-fi", 14, 16, fx("lopass", Freq=800, Mix=100), fx("lofi", Degrade=CLASSIC_LOFI_DEGRADE, Mix=5))
P(252, "Subtle SR Degrade", N8, N4, lofi(35, 40))
P(253, "Eighth Degrade Sweeps", N8, N4, lofi((10, 80), 80))
P(254, "Crunchy Lo-fi", D8, N4, lofi(60, 70), sat(40, 50), lp(5000, 70))
P(255, "Grainy Lo-fi Pulses", N8, N4, lofi(55, 70), gate(-18, release=30), page=1)
P(256, "Droid Attack", N32, N8, lofi(75, 80), crush(6, 60))
P(257, "Gradual SR Reduction", N4, BARS2, lofi((0, 90), 90, f=REFRESH))
P(258, "Lo-fi Laser Spikes", T16, N4, lofi((90, 20), 80), exc(7000, 40))
P(259, "Quick Lo-fi Phone", N16, N4, lofi(50, 60), phone(75))
P(260, "Long Degrade Vibes", N2, BARS2, lofi((20, 70), 70, f=REFRESH), vinyl(45, 40), tape(30, 40))
P(261, "Tasteful Vinyl Noise", D8, N4, vinyl(40, 35))

def is_long_form(number):
    return number <= 110 or number >= 251


def carries_preset_index(number):
    return 78 <= number <= 110 or number >= 251


def default_page(preset):
    """The page of each group's main modules; the clean and mixed presets 111-250 open on page 1."""
    number = preset["number"]
    for last, page in ((40, 1), (70, 2), (100, 3), (110, 4), (250, 1), (261, 4)):
        if number <= last:
            return page
    raise AssertionError(number)


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def reduce_float_text(text):
    """Drops redundant zeros the way JUCE shortens its float texts."""
    mantissa, _, exponent = text.partition("e")
    if "." in mantissa:
        mantissa = mantissa.rstrip("0")
        if mantissa.endswith("."):
            mantissa += "0"
    if not exponent:
        return mantissa
    sign = "-" if exponent.startswith("-") else ""
    digits = exponent.lstrip("+-").lstrip("0")
    return mantissa + ("e" + sign + digits if digits else "")


def long_form_number(value):
    """A 32-bit value widened to double and printed as JUCE writes a double attribute."""
    x = f32(value)
    a = abs(x)
    if a >= 1e6 or a <= 1e-5:
        return reduce_float_text("%.15e" % x)
    if float(int(x)) == x:
        return "%.1f" % x
    if a < 1.0:
        places = 16 if a >= 1e-1 else 17 if a >= 1e-2 else 18 if a >= 1e-3 else 19 if a >= 1e-4 else 20
    elif a < 1e3:
        places = 15 if a < 1e1 else 14 if a < 1e2 else 13
    else:
        places = 12 if a < 1e4 else 11 if a < 1e5 else 10
    return reduce_float_text("%.*f" % (places, x))


def short_form_number(value):
    text = "%.2f" % value
    if float(text) == 0.0:
        return "0.0"
    return reduce_float_text(text)


def knob_value(pid, value):
    """The 32-bit value a control holds after being set through its 0..1 knob position."""
    p = PARAMS[pid]
    lo, hi = f32(p.min), f32(p.max)
    if p.kind == "logarithmic":
        c = f32(math.log(f32(hi / lo)))
        position = f32(f32(math.log(f32(value / lo))) / c)
        return min(max(f32(lo * f32(math.exp(f32(c * position)))), lo), hi)
    if p.kind != "linear":
        return value
    position = f32(f32(value - lo) / f32(hi - lo))
    x = f32(lo + f32(f32(hi - lo) * position))
    step = f32(p.step)
    x = f32(lo + f32(step * math.floor(f32(f32(x - lo) / step) + 0.5)))
    return min(max(x, lo), hi)


def full_values(preset):
    number = preset["number"]
    long_form = is_long_form(number)
    # The long texts were saved from sessions: knob-set values carry their 32-bit noise, and the
    # gains of every module that was opened read the same near-zero value as the global gains.
    session = long_form and number not in EXACT_PRESETS
    values = {pid: PARAMS[pid].default for pid in SORTED_IDS}
    for pid in ("lopassQ", "lopassQRange", "hipassQ", "hipassQRange"):
        values[pid] = 0.71
    if long_form:
        values["input"] = values["output"] = NEAR_ZERO_GAIN
    if session:
        for pid in preset["values"]:
            if pid.endswith("Follow"):
                prefix = pid[: -len("Follow")]
                for gain in ("Input", "InputRange", "Output", "OutputRange"):
                    values[prefix + gain] = NEAR_ZERO_GAIN
        for pid in preset["opened"]:
            values[pid] = NEAR_ZERO_GAIN if pid in ALL_MODULE_GAINS else knob_value(pid, values[pid])
    for pid, value in preset["values"].items():
        p = PARAMS[pid]
        assert p.min <= value <= p.max, (number, pid, value)
        values[pid] = knob_value(pid, value) if session else value
    values["pageNum"] = preset["page"] or default_page(preset)
    return values


def preset_text(preset):
    number = preset["number"]
    values = full_values(preset)
    long_form = is_long_form(number)
    fmt = long_form_number if long_form else short_form_number
    lines = ["<PARAMETERS>"]
    lines += ['  <PARAM id="%s" value="%s"/>' % (pid, fmt(values[pid])) for pid in SORTED_IDS]
    if carries_preset_index(number):
        # A leftover of the preset's first save; loading overwrites the parameter anyway.
        lines.append('  <PARAM id="currentPresetIndex" value="%s"/>' % fmt(90 if number == 93 else -1))
    lines.append("</PARAMETERS>")
    if long_form:
        return '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n' + "\r\n".join(lines) + "\r\n"
    return '<?xml version="1.0" ?>\r\n' + "\r\n".join(lines)


def pad_to(preset, size):
    """Brings a session preset to an exact byte size.

    It uses only what cannot be heard: the free stutter and refresh times (unused while both are
    synchronised) and knobs of idle modules touched at their defaults."""
    assert preset["values"].get("stutterSync", 1) == 1 and preset["values"].get("refreshSync", 1) == 1
    idle_knobs = ["lopassFreq", "lopassFreqRange", "tremoloSpeed", "tremoloSpeedRange", "delayFeedback",
                  "delayFeedbackRange"]
    base_opened = tuple(preset["opened"])
    free_times = [375, 500, 5, 10, 100, 1000, 10000]
    for count in range(len(idle_knobs) + 1):
        for touched in itertools.combinations(idle_knobs, count):
            preset["opened"] = base_opened + touched
            for stutter_free, refresh_free in itertools.product(free_times, free_times):
                preset["values"].update(stutterTimeFree=stutter_free, refreshTimeFree=refresh_free)
                if len(preset_text(preset).encode()) == size:
                    return
    raise AssertionError("cannot pad preset %d to %d bytes" % (preset["number"], size))


def check(texts):
    pages = {}
    for preset in PRESETS:
        page = full_values(preset)["pageNum"]
        pages[page] = pages.get(page, 0) + 1
    assert pages == {1: 172, 2: 28, 3: 27, 4: 19, 5: 1, 6: 5, 7: 7, 8: 2}, pages
    free = [p["number"] for p in PRESETS if p["values"].get("stutterSync", 1) == 0]
    assert free == [2, 8, 9], free
    sizes = [len(t.encode()) for t in texts]
    assert min(sizes) == MIN_SIZE and max(sizes) == MAX_SIZE, (min(sizes), max(sizes))
    for preset in PRESETS:
        # Every module a preset names must be heard: a raised start mix switches it on.
        for pid in preset["values"]:
            if pid.endswith("Follow"):
                prefix = pid[: -len("Follow")]
                assert preset["values"].get(prefix + "Mix", 0) > 0, (preset["number"], prefix)


def main():
    assert len(PRESETS) == NUM_PRESETS
    pad_to(PRESETS[90 - 1], MAX_SIZE)  # the session in which every module was opened
    texts = [preset_text(p) for p in PRESETS]
    check(texts)

    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = os.path.join(root, "resources", "presets")
    os.makedirs(folder, exist_ok=True)
    for preset, text in zip(PRESETS, texts):
        with open(os.path.join(folder, "preset%03d.xml" % preset["number"]), "wb") as f:
            f.write(text.encode("utf-8"))

    lines = ["// Generated by tools/gen_factory_presets.py; do not edit.", "",
             "#define KELVANE_FACTORY_PRESETS(ROW) \\"]
    rows = ['    ROW("%d-%s", preset%03d_xml)' % (p["number"], p["title"], p["number"]) for p in PRESETS]
    lines.append(" \\\n".join(rows))
    lines.append("")
    with open(os.path.join(root, "core", "FactoryPresetList.generated.inc"), "w", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
