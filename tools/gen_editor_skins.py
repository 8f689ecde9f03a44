#!/usr/bin/env python3
"""Draws the editor's eight page skins and the two popup backgrounds as 3200 x 2400 PNGs.

Everything is placed from the design rectangles of tools/editor_layout.py, the table the
editor's layout is generated from, so every invisible control lies on what is drawn here.
The skins carry the static look: panels, dark knob bodies under the white rings and
pointers the editor draws, meter backings, progress tracks, buttons and captions.
Flat colours and a palette keep the files small. Needs python3-pil and the League Spartan
font in resources/fonts.

It also rewrites the editor's layout header from the same table, so one run keeps both in step.

Usage: /usr/bin/python3 tools/gen_editor_skins.py [output dir]   (default: resources/skins)
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

import editor_layout as layout

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_PATH = os.path.join(ROOT, "resources", "fonts", "LeagueSpartan-Bold.otf")
K = 4  # pixels per design unit
WIDTH, HEIGHT = 800 * K, 600 * K

BACKGROUND = (23, 25, 31)
TOP_BAR = (16, 17, 22)
PANEL = (33, 36, 44)
PANEL_EDGE = (55, 60, 73)
BODY = (10, 11, 14)
TRACK = (50, 54, 65)
TEXT = (232, 234, 240)
DIM = (150, 156, 172)
# One accent per page, so a page is recognisable at a glance.
ACCENTS = [(255, 92, 92), (255, 160, 64), (240, 208, 64), (120, 214, 96),
           (64, 200, 200), (80, 150, 255), (160, 110, 255), (240, 96, 200)]

# JUCE's default rotary angles, clockwise from 12 o'clock.
ROTARY_START = 1.2 * math.pi
ROTARY_END = 2.8 * math.pi

_fonts = {}


def font(size):
    if size not in _fonts:
        _fonts[size] = ImageFont.truetype(FONT_PATH, int(round(size * K)))
    return _fonts[size]


def box(rect):
    x, y, w, h = rect
    return [x * K, y * K, (x + w) * K - 1, (y + h) * K - 1]


def centre(rect):
    x, y, w, h = rect
    return (x + w / 2) * K, (y + h / 2) * K


def circle(d, cx, cy, r, fill=None, outline=None, width=0):
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=fill, outline=outline, width=int(width))


def text(d, rect, words, size, colour, spacing=0.0):
    """Draws words centred in a design rectangle, with extra letter spacing in design units."""
    f = font(size)
    letters = [(ch, d.textlength(ch, font=f)) for ch in words]
    total = sum(w for _, w in letters) + spacing * K * (len(letters) - 1)
    cx, cy = centre(rect)
    x = cx - total / 2
    for ch, w in letters:
        d.text((x, cy), ch, font=f, fill=colour, anchor="lm")
        x += w + spacing * K


def left_text(d, x, y_centre, words, size, colour, spacing=0.0):
    f = font(size)
    x *= K
    for ch in words:
        d.text((x, y_centre * K), ch, font=f, fill=colour, anchor="lm")
        x += d.textlength(ch, font=f) + spacing * K


def rotary_track(d, rect, radius, width, colour):
    """The arc a knob's value travels, in PIL's angles (clockwise from 3 o'clock)."""
    cx, cy = centre(rect)
    start = math.degrees(ROTARY_START) - 90
    end = math.degrees(ROTARY_END) - 90
    d.arc([cx - radius, cy - radius, cx + radius, cy + radius], start, end, fill=colour, width=int(width))


def large_knob(d, rect, accent):
    x, y, w, h = rect
    r = min(int(w * K) // 2, int(h * K) // 2) * 0.95  # the editor's value ring radius
    cx, cy = centre(rect)
    circle(d, cx, cy, r + 3 * K, fill=PANEL_EDGE)
    circle(d, cx, cy, r, fill=BODY)
    rotary_track(d, rect, r, r * 0.1, TRACK)  # the ring's unlit part
    circle(d, cx, cy, r * 0.86, fill=PANEL, outline=BODY, width=K)
    circle(d, cx, cy, r * 0.80, fill=BODY)
    # A short accent tick at each end of the travel.
    for angle in (ROTARY_START, ROTARY_END):
        ax, ay = math.sin(angle), -math.cos(angle)
        d.line([cx + ax * (r + 4 * K), cy + ay * (r + 4 * K), cx + ax * (r + 9 * K), cy + ay * (r + 9 * K)],
               fill=accent, width=int(1.5 * K))


def small_knob(d, rect):
    x, y, w, h = rect
    r = min(w, h) * 0.5 * 0.95 * K
    cx, cy = centre(rect)
    rotary_track(d, rect, r + 3.5 * K, 1.2 * K, TRACK)
    circle(d, cx, cy, r, fill=BODY, outline=PANEL_EDGE, width=K)
    circle(d, cx, cy, r * 0.55, fill=PANEL)


def gear(d, rect, colour):
    cx, cy = centre(rect)
    r = rect[2] * K / 2
    for i in range(8):
        a = i * math.pi / 4
        d.line([cx + math.cos(a) * r * 0.4, cy + math.sin(a) * r * 0.4, cx + math.cos(a) * r, cy + math.sin(a) * r],
               fill=colour, width=int(2.4 * K))
    circle(d, cx, cy, r * 0.72, fill=colour)
    circle(d, cx, cy, r * 0.3, fill=PANEL)


def chevron(d, rect, direction, colour):
    cx, cy = centre(rect)
    circle(d, cx, cy, rect[2] * K / 2, fill=PANEL, outline=PANEL_EDGE, width=K)
    s = 5 * K
    tip = cx + direction * s * 0.6
    back = cx - direction * s * 0.5
    d.line([back, cy - s, tip, cy, back, cy + s], fill=colour, width=int(2.2 * K), joint="curve")


def snowflake(d, rect, colour):
    cx, cy = centre(rect)
    cy -= 5 * K
    r = 11 * K
    for i in range(3):
        a = i * math.pi / 3 + math.pi / 2
        dx, dy = math.cos(a) * r, math.sin(a) * r
        d.line([cx - dx, cy - dy, cx + dx, cy + dy], fill=colour, width=int(2 * K))


def text_lines_icon(d, rect, colour):
    cx, cy = centre(rect)
    cy -= 5 * K
    for i, w in enumerate((20, 20, 13)):
        yy = cy + (i - 1) * 6 * K
        d.line([cx - 10 * K, yy, cx - 10 * K + w * K, yy], fill=colour, width=int(2 * K))


def preset_strip(d, rect):
    """The preset bar on a 300 x 25 grid: menu, save, a light box for the preset name, previous and next."""
    x, y, w, h = rect
    unit = w / 300
    d.rounded_rectangle(box(rect), radius=5 * K, fill=BODY, outline=PANEL_EDGE, width=K)
    # The editor writes the preset name in black, so its box is light.
    d.rounded_rectangle(box((x + 51 * unit, y + 3, 198 * unit, h - 6)), radius=3 * K, fill=TEXT)
    for cell in (25, 250, 275):
        d.line([(x + cell * unit) * K, (y + 4) * K, (x + cell * unit) * K, (y + h - 4) * K], fill=PANEL_EDGE,
               width=K)
    # Menu: three lines.
    cx, cy = centre((x, y, 25 * unit, h))
    for i in (-1, 0, 1):
        d.line([cx - 6 * K, cy + i * 4.5 * K, cx + 6 * K, cy + i * 4.5 * K], fill=TEXT, width=int(1.6 * K))
    # Save: an arrow down onto a tray.
    cx, cy = centre((x + 25 * unit, y, 25 * unit, h))
    d.line([cx, cy - 7 * K, cx, cy + 2 * K], fill=TEXT, width=int(1.6 * K))
    d.line([cx - 4 * K, cy - 2 * K, cx, cy + 2.5 * K, cx + 4 * K, cy - 2 * K], fill=TEXT, width=int(1.6 * K),
           joint="curve")
    d.line([cx - 7 * K, cy + 3 * K, cx - 7 * K, cy + 7 * K, cx + 7 * K, cy + 7 * K, cx + 7 * K, cy + 3 * K],
           fill=TEXT, width=int(1.6 * K))
    # Previous and next: small filled triangles.
    for cell, direction in ((250, -1), (275, 1)):
        cx, cy = centre((x + cell * unit, y, 25 * unit, h))
        s = 4.5 * K
        d.polygon([(cx + direction * s, cy), (cx - direction * s * 0.8, cy - s), (cx - direction * s * 0.8, cy + s)],
                  fill=TEXT)


def draw_page(page):
    accent = ACCENTS[page - 1]
    img = Image.new("RGB", (WIDTH, HEIGHT), BACKGROUND)
    d = ImageDraw.Draw(img)
    R = layout.RECTS

    # Top bar: name, preset strip, tagline.
    d.rectangle([0, 0, WIDTH, 39 * K], fill=TOP_BAR)
    left_text(d, 25, 20, "KELVANE", 20, accent, spacing=1.5)
    left_text(d, 640, 20.5, "BEAT REPEATER", 9, DIM, spacing=1.2)
    preset_strip(d, R["presetBar"])

    # Main panel: meters, time knobs, sync, describe and freeze, progress.
    d.rounded_rectangle(box((18, 88, 764, 314)), radius=10 * K, fill=PANEL, outline=PANEL_EDGE, width=K)
    for name, caption in (("inputMeter", "IN"), ("outputMeter", "OUT")):
        x, y, w, h = R[name]
        pair = (x - 3, y - 3, 2 * w + layout.METER_GAP + 6, h + 6)
        d.rounded_rectangle(box(pair), radius=3 * K, fill=BODY)
        text(d, (pair[0] - 10, y + h + 6, pair[2] + 20, 12), caption, 9, DIM, spacing=1)

    for knob, title, sync, progress, progress_caption in (
            ("stutterTimeKnob", "STUTTER", "stutterSyncButton", "sliceProgress", "SLICE"),
            ("refreshTimeKnob", "REFRESH", "refreshSyncButton", "cycleProgress", "CYCLE")):
        x, y, w, h = R[knob]
        text(d, (x, y - 26, w, 18), title, 15, TEXT, spacing=2)
        large_knob(d, R[knob], accent)
        sx, sy, sw, sh = R[sync]
        d.rounded_rectangle(box((sx - 1, sy - 1, sw + 2, sh + 2)), radius=(sh / 2 + 1) * K, fill=BODY,
                            outline=PANEL_EDGE, width=K)
        text(d, (sx + 16, sy, sw - 18, sh), "TEMPO SYNC", 8.5, DIM, spacing=0.8)
        px, py, pw, ph = R[progress]
        d.rectangle(box(R[progress]), fill=TRACK)
        text(d, (px, py + ph + 3, pw, 11), progress_caption, 8, DIM, spacing=1.2)

    for name, caption, icon in (("descriptionButton", "DESCRIBE", text_lines_icon),
                                ("freezeButton", "FREEZE", snowflake)):
        x, y, w, h = R[name]
        d.rounded_rectangle(box(R[name]), radius=6 * K, fill=BODY, outline=PANEL_EDGE, width=K)
        icon(d, R[name], accent)
        text(d, (x, y + h - 15, w, 11), caption, 7, DIM, spacing=0.6)

    # Centre of the main panel: which page this is and what it holds.
    modules = layout.PAGE_MODULES[3 * (page - 1): 3 * page]
    text(d, (300, 132, 200, 16), "PAGE %d / 8" % page, 11, DIM, spacing=1.5)
    for i, module in enumerate(modules):
        text(d, (300, 156 + i * 22, 200, 18), module[3], 15, accent if i == 1 else TEXT, spacing=1.2)

    # Module slots.
    for k in range(3):
        gx, gy, gw, gh = R["gearButton%d" % k]
        slot = (gx - 11.5, 424, 205, 112)
        d.rounded_rectangle(box(slot), radius=8 * K, fill=PANEL, outline=PANEL_EDGE, width=K)
        gear(d, R["gearButton%d" % k], DIM)
        left_text(d, gx + gw + 7, gy + gh / 2 + 0.5, modules[k][3], 12, accent, spacing=1)
        for knob, caption in (("moduleKnob%d" % k, modules[k][4]), ("mixKnob%d" % k, "MIX")):
            small_knob(d, R[knob])
            text(d, layout.knob_label(knob), caption, 8.5, DIM, spacing=0.8)

    chevron(d, R["prevPageButton"], -1, TEXT)
    chevron(d, R["nextPageButton"], 1, TEXT)

    # Global sliders: the track under the thumb the editor draws, and the caption under the value label.
    for name, caption in (("inputSlider", "INPUT"), ("mixSlider", "MIX"), ("outputSlider", "OUTPUT")):
        x, y, w, h = R[name]
        cy = y + h / 2
        d.rounded_rectangle(box((x, cy - 2, w, 4)), radius=2 * K, fill=TRACK)
        text(d, layout.main_label(name), caption, 10, DIM, spacing=1.2)
    return img


def popup_base():
    img = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 204))
    return img, ImageDraw.Draw(img)


def close_mark(d, rect):
    cx, cy = centre(rect)
    s = 7 * K
    d.line([cx - s, cy - s, cx + s, cy + s], fill=(30, 32, 38, 255), width=int(2.5 * K))
    d.line([cx - s, cy + s, cx + s, cy - s], fill=(30, 32, 38, 255), width=int(2.5 * K))


def draw_module_popup():
    # Title at (275, 150), close at (600, 150), rows from y 190 every 35 units in columns from x 180 to 620.
    img, d = popup_base()
    d.rounded_rectangle(box((160, 132, 480, 282)), radius=12 * K, fill=(246, 247, 250, 255),
                        outline=(200, 204, 214, 255), width=K)
    d.line([180 * K, 180 * K, 620 * K, 180 * K], fill=(210, 214, 222, 255), width=K)
    close_mark(d, (600, 150, 25, 25))
    return img


def draw_description_popup():
    # Field at (175, 180, 450, 150), Generate at (340, 345), result at (175, 385, 450, 100), close at (600, 125).
    img, d = popup_base()
    d.rounded_rectangle(box((155, 108, 490, 392)), radius=12 * K, fill=(246, 247, 250, 255),
                        outline=(200, 204, 214, 255), width=K)
    left_text(d, 175, 150, "DESCRIBE A SOUND", 16, (30, 32, 38, 255), spacing=1.5)
    d.rectangle(box((174, 179, 452, 152)), outline=(30, 32, 38, 255), width=K)
    close_mark(d, (600, 125, 25, 25))
    return img


def save(img, path):
    colours = 48 if img.mode == "RGB" else 32
    img.quantize(colors=colours, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE).save(
        path, optimize=True)


def main(out_dir):
    layout.write_header(os.path.join(ROOT, "editor", "EditorLayout.generated.h"))
    os.makedirs(out_dir, exist_ok=True)
    for page in range(1, 9):
        save(draw_page(page), os.path.join(out_dir, "page%d.png" % page))
    save(draw_module_popup(), os.path.join(out_dir, "popup_module.png"))
    save(draw_description_popup(), os.path.join(out_dir, "popup_description.png"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "skins"))
