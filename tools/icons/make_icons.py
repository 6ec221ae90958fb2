#!/usr/bin/env python3
"""Draws the window's vector icons and writes them as the framework's binary path data.

Each icon is drawn in its own design box from filled outlines ("fill") and cut-outs ("hole").
The writer orients every fill one way and every hole the other, so the icons fill correctly
with non-zero winding, and maps each drawing so that the extent of all its coordinates (the
curves' control points included) equals the icon's design box exactly.

    python3 tools/icons/make_icons.py            # rewrites src/resources/KwIcons.cpp
    python3 tools/icons/make_icons.py --check    # fails when the file is out of date
"""

import math
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUTPUT = ROOT / "src" / "resources" / "KwIcons.cpp"


# ---------------------------------------------------------------- geometry

class Contour:
    """A closed outline: a start point, then ("L", p) and ("C", c1, c2, p) segments."""

    def __init__(self, start, hole=False):
        self.start = start
        self.segments = []
        self.hole = hole

    def line(self, p):
        self.segments.append(("L", p))
        return self

    def cubic(self, c1, c2, p):
        self.segments.append(("C", c1, c2, p))
        return self

    def end(self):
        return self.segments[-1][-1] if self.segments else self.start

    def points(self):
        yield self.start
        for seg in self.segments:
            yield from seg[1:]

    def samples(self):
        prev = self.start
        yield prev
        for seg in self.segments:
            if seg[0] == "L":
                prev = seg[1]
                yield prev
            else:
                c1, c2, p = seg[1:]
                for i in range(1, 9):
                    t = i / 8
                    u = 1 - t
                    yield (u ** 3 * prev[0] + 3 * u * u * t * c1[0] + 3 * u * t * t * c2[0] + t ** 3 * p[0],
                           u ** 3 * prev[1] + 3 * u * u * t * c1[1] + 3 * u * t * t * c2[1] + t ** 3 * p[1])
                prev = p

    def signed_area(self):
        pts = list(self.samples())
        return 0.5 * sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(pts, pts[1:] + pts[:1]))

    def reversed(self):
        nodes = [self.start] + [seg[-1] for seg in self.segments]
        out = Contour(nodes[-1], self.hole)
        for i in range(len(self.segments) - 1, -1, -1):
            seg = self.segments[i]
            if seg[0] == "L":
                out.line(nodes[i])
            else:
                out.cubic(seg[2], seg[1], nodes[i])
        return out

    def mapped(self, f):
        out = Contour(f(self.start), self.hole)
        for seg in self.segments:
            out.segments.append((seg[0],) + tuple(f(p) for p in seg[1:]))
        return out


def polygon(points, hole=False):
    c = Contour(points[0], hole)
    for p in points[1:]:
        c.line(p)
    return c


def arc_segments(cx, cy, r, a0, a1):
    """Cubic pieces of a circular arc from angle a0 to a1 (radians, y downwards), split at the
    quarter angles so that no control point lies outside the arc's own extent."""
    cuts = [a0]
    step = math.pi / 2
    if a1 > a0:
        k = math.floor(a0 / step) + 1
        while k * step < a1 - 1e-9:
            cuts.append(k * step)
            k += 1
    else:
        k = math.ceil(a0 / step) - 1
        while k * step > a1 + 1e-9:
            cuts.append(k * step)
            k -= 1
    cuts.append(a1)
    pieces = []
    for b0, b1 in zip(cuts, cuts[1:]):
        kappa = 4 / 3 * math.tan((b1 - b0) / 4)
        p0 = (cx + r * math.cos(b0), cy + r * math.sin(b0))
        p3 = (cx + r * math.cos(b1), cy + r * math.sin(b1))
        c1 = (p0[0] - kappa * r * math.sin(b0), p0[1] + kappa * r * math.cos(b0))
        c2 = (p3[0] + kappa * r * math.sin(b1), p3[1] - kappa * r * math.cos(b1))
        pieces.append((c1, c2, p3))
    return pieces


def add_arc(contour, cx, cy, r, a0, a1):
    for c1, c2, p in arc_segments(cx, cy, r, a0, a1):
        contour.cubic(c1, c2, p)
    return contour


def ellipse(cx, cy, rx, ry, hole=False):
    c = Contour((cx + rx, cy), hole)
    for c1, c2, p in arc_segments(0, 0, 1, 0, 2 * math.pi):
        c.cubic((cx + rx * c1[0], cy + ry * c1[1]), (cx + rx * c2[0], cy + ry * c2[1]),
                (cx + rx * p[0], cy + ry * p[1]))
    return c


def circle(cx, cy, r, hole=False):
    return ellipse(cx, cy, r, r, hole)


def rounded_rect(x0, y0, x1, y1, radius, hole=False):
    r = min(radius, (x1 - x0) / 2, (y1 - y0) / 2)
    c = Contour((x0 + r, y0), hole)
    c.line((x1 - r, y0))
    add_arc(c, x1 - r, y0 + r, r, -math.pi / 2, 0)
    c.line((x1, y1 - r))
    add_arc(c, x1 - r, y1 - r, r, 0, math.pi / 2)
    c.line((x0 + r, y1))
    add_arc(c, x0 + r, y1 - r, r, math.pi / 2, math.pi)
    c.line((x0, y0 + r))
    add_arc(c, x0 + r, y0 + r, r, math.pi, 1.5 * math.pi)
    return c


def rect(x0, y0, x1, y1, hole=False):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], hole)


def arc_band(cx, cy, r, width, a0, a1, round_caps=False):
    """A stroke of the given width along an arc, as one outline."""
    ro, ri, h = r + width / 2, r - width / 2, width / 2
    c = Contour((cx + ro * math.cos(a0), cy + ro * math.sin(a0)))
    add_arc(c, cx, cy, ro, a0, a1)
    if round_caps:
        add_arc(c, cx + r * math.cos(a1), cy + r * math.sin(a1), h, a1, a1 + math.pi)
    else:
        c.line((cx + ri * math.cos(a1), cy + ri * math.sin(a1)))
    add_arc(c, cx, cy, ri, a1, a0)
    if round_caps:
        add_arc(c, cx + r * math.cos(a0), cy + r * math.sin(a0), h, a0 + math.pi, a0 + 2 * math.pi)
    return c


def ring(cx, cy, r, width):
    return [circle(cx, cy, r + width / 2), circle(cx, cy, r - width / 2, hole=True)]


def bar(a, b, width):
    """A straight stroke from a to b with butt ends."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dy)
    ox, oy = -dy / n * width / 2, dx / n * width / 2
    return polygon([(a[0] + ox, a[1] + oy), (b[0] + ox, b[1] + oy), (b[0] - ox, b[1] - oy), (a[0] - ox, a[1] - oy)])


def curve_band(f, t0, t1, width, steps=24):
    """A stroke of the given width along the curve t -> f(t), sampled, with butt ends."""
    ts = [t0 + (t1 - t0) * i / steps for i in range(steps + 1)]
    pts = [f(t) for t in ts]
    left, right = [], []
    for i, p in enumerate(pts):
        a = pts[max(i - 1, 0)]
        b = pts[min(i + 1, steps)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy)
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        left.append((p[0] + ox, p[1] + oy))
        right.append((p[0] - ox, p[1] - oy))
    return polygon(left + right[::-1])


def mirror_x(contours, axis):
    return [c.mapped(lambda p: (2 * axis - p[0], p[1])) for c in contours]


# ---------------------------------------------------------------- the icons

def target():
    c, r, w = 600, 400, 110
    shapes = ring(c, c, r, w)
    tick, inner = 100, 330
    shapes += [rect(c - tick / 2, 0, c + tick / 2, inner), rect(c - tick / 2, 1200 - inner, c + tick / 2, 1200),
               rect(0, c - tick / 2, inner, c + tick / 2), rect(1200 - inner, c - tick / 2, 1200, c + tick / 2),
               circle(c, c, 70)]
    return shapes


def info():
    cx, cy = 462, 461.35
    return [ellipse(cx, cy, 462, 461.35),
            circle(cx, 255, 72, hole=True),
            rounded_rect(cx - 62, 375, cx + 62, 720, 30, hole=True)]


def arrow_left():
    return [polygon([(0, 7.2), (7.0, 0.2), (9.8, 3.0), (5.6, 7.2), (9.8, 11.4), (7.0, 14.2)])]


def arrow_right():
    return mirror_x(arrow_left(), 5.0)


def undo():
    width = 1.1
    rm = (4.0 - width / 2) / 2
    cx, cy = 8.0 - rm - width / 2, 2.0 + rm
    return [polygon([(0, 2.0), (2.6, 0), (2.6, 4.0)]),
            rect(2.4, 2.0 - width / 2, cx + 0.05, 2.0 + width / 2),
            arc_band(cx, cy, rm, width, -math.pi / 2, math.pi / 2),
            rect(3.0, cy + rm - width / 2, cx + 0.05, cy + rm + width / 2)]


def redo():
    return mirror_x(undo(), 4.0)


def menu():
    return [rounded_rect(0, y, 700, y + 100, 50) for y in (0, 200, 400)]


def metronome():
    body = polygon([(27.0, 0), (36.9, 0), (50.0, 64.0), (13.9, 64.0)])
    window = polygon([(29.6, 6.0), (34.3, 6.0), (42.6, 46.0), (21.3, 46.0)], hole=True)
    pivot, top = (31.95, 43.0), (34.9, 15.0)
    arm = bar(pivot, top, 1.8)
    # The weight sits a third of the way up the arm.
    t = 0.55
    wx, wy = pivot[0] + (top[0] - pivot[0]) * t, pivot[1] + (top[1] - pivot[1]) * t
    weight = rect(wx - 2.6, wy - 1.8, wx + 2.6, wy + 1.8)
    return [body, window, arm, weight]


def phi():
    cx, cy = (275.3 - 2.0) / 2, (273.3 - 2.0) / 2
    shapes = ring(cx, cy, 92, 26)
    h = 13 / math.sqrt(2)
    shapes.append(bar((-2.0 + h, 273.3 - h), (275.3 - h, -2.0 + h), 26))
    return shapes


def exp_curves():
    k = 3.2

    def rising(t):
        return (3.0 + 56.0 * t, 49.0 - 46.0 * (math.exp(k * t) - 1) / (math.exp(k) - 1))

    def falling(t):
        x, y = rising(t)
        return (62.0 - x, y)

    return [curve_band(rising, 0, 1, 4.4, 32), curve_band(falling, 0, 1, 4.4, 32)]


def sat():
    cx, cy, ro, wall = 150.15, 179.5, 120.0, 16.0
    neck_l, neck_r = cx - 35, cx + 35
    # Outer outline: the neck, then the round body.
    ya = cy - math.sqrt(ro ** 2 - 35 ** 2)
    a_r = math.atan2(ya - cy, neck_r - cx)
    a_l = math.atan2(ya - cy, neck_l - cx)
    outer = Contour((neck_l, 18.0)).line((neck_r, 18.0)).line((neck_r, ya))
    add_arc(outer, cx, cy, ro, a_r, a_l + 2 * math.pi)
    outer.line((neck_l, 18.0))
    stopper = rounded_rect(neck_l - 10, -0.8, neck_r + 10, 22.0, 5)
    # The empty upper part, cut out down to the liquid's wavy surface.
    ri = ro - wall
    il, ir = neck_l + wall, neck_r - wall
    yi = cy - math.sqrt(ri ** 2 - (ir - cx) ** 2)
    level = 196.0
    dx = math.sqrt(ri ** 2 - (level - cy) ** 2)
    a_level_r = math.atan2(level - cy, dx)
    a_level_l = math.atan2(level - cy, -dx)
    a_ir = math.atan2(yi - cy, ir - cx)
    a_il = math.atan2(yi - cy, il - cx)
    empty = Contour((il, 22.0), hole=True).line((ir, 22.0)).line((ir, yi))
    add_arc(empty, cx, cy, ri, a_ir, a_level_r)
    x_r, x_l = cx + dx, cx - dx
    third = (x_r - x_l) / 3
    empty.cubic((x_r - third, level - 22), (x_l + third, level + 22), (x_l, level))
    add_arc(empty, cx, cy, ri, a_level_l, a_il + 2 * math.pi)
    empty.line((il, 22.0))
    return [outer, stopper, empty]


def side_chain():
    y0, y1 = 217.7, 257.7
    return [rect(0, y0, 196, y1), rect(316, y0, 512, y1),
            rect(236, 99.6, 276, 200), polygon([(206, 190), (306, 190), (256, 257.7)])]


def panel_hide():
    return [polygon([(0, 0), (576, 512), (0, 1024)])]


def panel_show():
    return [polygon([(0, 0), (1024, 0), (512, 576)])]


def on_off():
    cx, cy, width = 256.0, 268.6, 56.0
    rm = 243.4 - width / 2
    gap = math.radians(38)
    top = -math.pi / 2
    return [arc_band(cx, cy, rm, width, top + gap, top + 2 * math.pi - gap, round_caps=True),
            rounded_rect(cx - width / 2, 0, cx + width / 2, 262, width / 2)]


def dice():
    shapes = [rounded_rect(36, 36, 476, 476, 72)]
    for x, y in ((146, 146), (366, 146), (256, 256), (146, 366), (366, 366)):
        shapes.append(circle(x, y, 42, hole=True))
    return shapes


def eraser():
    # The block rests on the line; its rubber end (lower left) is drawn hollow.
    angle = math.radians(-27)
    u = (math.cos(angle), math.sin(angle))
    v = (-u[1], u[0])
    centre, length, width = (262.0, 186.0), 540.0, 232.0

    def at(s, w):
        return (centre[0] + u[0] * s + v[0] * w, centre[1] + u[1] * s + v[1] * w)

    tip_end = -length / 2 + 200
    edge = 30.0
    tip = polygon([at(-length / 2, -width / 2), at(tip_end, -width / 2), at(tip_end, width / 2),
                   at(-length / 2, width / 2)])
    tip_hollow = polygon([at(-length / 2 + edge, -width / 2 + edge), at(tip_end - edge / 2, -width / 2 + edge),
                          at(tip_end - edge / 2, width / 2 - edge), at(-length / 2 + edge, width / 2 - edge)],
                         hole=True)
    sleeve = polygon([at(tip_end - 1, -width / 2), at(length / 2, -width / 2), at(length / 2, width / 2),
                      at(tip_end - 1, width / 2)])
    floor = rect(250, 452.0, 516.7, 480.0)
    return [tip, tip_hollow, sleeve, floor]


def keyhole(cx, cy):
    r, half_top, half_bottom, bottom = 55.0, 24.0, 38.0, cy + 160
    dy = math.sqrt(r * r - half_top * half_top)
    a_r = math.atan2(dy, half_top)
    a_l = math.atan2(dy, -half_top)
    c = Contour((cx + half_top, cy + dy), hole=True)
    add_arc(c, cx, cy, r, a_r, a_l - 2 * math.pi)
    c.line((cx - half_bottom, bottom)).line((cx + half_bottom, bottom))
    return c


def lock(open_shackle):
    body_top = 400.0 if open_shackle else 350.0
    cx, cy, rm, width = 350.0, 270.0, 230.0, 80.0
    shapes = [rounded_rect(0, body_top, 700, body_top + 500, 60),
              arc_band(cx, cy, rm, width, math.pi, 2 * math.pi),
              rect(cx - rm - width / 2, cy - 0.5, cx - rm + width / 2, body_top + 30)]
    right_end = 330.0 if open_shackle else body_top + 30
    shapes.append(rect(cx + rm - width / 2, cy - 0.5, cx + rm + width / 2, right_end))
    shapes.append(keyhole(cx, body_top + 210))
    return shapes


def up_down():
    return [polygon([(2.5, 0), (5.0, 2.6), (3.2, 2.6), (3.2, 5.4), (5.0, 5.4), (2.5, 8.0), (0, 5.4), (1.8, 5.4),
                     (1.8, 2.6), (0, 2.6)])]


DRAG_VERTICES = [(512, 256), (398, 182.16), (398, 224.18), (287.82, 224.18), (287.82, 114), (329.85, 114),
                 (256.01, 0), (182.16, 114), (224.2, 114), (224.2, 224.18), (114.02, 224.18), (114.02, 182.16),
                 (0, 256), (114.02, 329.84), (114.02, 287.82), (224.2, 287.82), (224.2, 398), (182.16, 398),
                 (256.01, 512), (329.85, 398), (287.82, 398), (287.82, 287.82), (398, 287.82), (398, 329.84)]

# name, what it shows, design box (x0, x1, y0, y1), drawing (None: written exactly as given)
ICONS = [
    ("svgTarget", "ring with cross-hair ticks: a modulation slot without source", (0, 1200, 0, 1200), target),
    ("infoSvgData", "disc with an i cut out", (0, 924, 0, 922.7), info),
    ("arrowLeftSvgData", "chevron pointing left", (0, 9.8, 0.2, 14.2), arrow_left),
    ("arrowRightSvgData", "chevron pointing right", (0.2, 10.0, 0.2, 14.2), arrow_right),
    ("undoSvgData", "arrow turning back to the left", (0, 8.0, 0, 6.0), undo),
    ("redoSvgData", "arrow turning to the right", (0, 8.0, 0, 6.0), redo),
    ("menuSvgData", "three bars", (0, 700, 0, 500), menu),
    ("svgMetronome", "metronome", (13.9, 50.0, 0, 64.0), metronome),
    ("svgPhi", "circle crossed by a diagonal stroke (phase)", (-2.0, 275.3, -2.0, 273.3), phi),
    ("svgExp", "two crossing exponential curves", (0.3, 61.7, 0, 52.0), exp_curves),
    ("svgSat", "flask half full (saturation)", (29.7, 270.6, -0.8, 299.5), sat),
    ("svgSc", "line broken by a gap with an arrow into it (side-chain)", (0, 512, 99.6, 257.7), side_chain),
    ("panelHideSvgData", "triangle pointing right", (0, 576, 0, 1024), panel_hide),
    ("panelShowSvgData", "triangle pointing down", (0, 1024, 0, 576), panel_show),
    ("onoffSvgData", "power symbol", (12.6, 499.4, 0, 512), on_off),
    ("diceSvgData", "die showing five", (36, 476, 36, 476), dice),
    ("eraserSvgData", "eraser over a line", (-4.7, 516.7, 27.3, 480), eraser),
    ("lockCloseSvg", "closed padlock", (0, 700, 0, 850), lambda: lock(False)),
    ("lockOpenSvg", "open padlock", (0, 700, 0, 900), lambda: lock(True)),
    ("svgUpDown", "double-headed vertical arrow", (0, 5.0, 0, 8.0), up_down),
    ("dragIconSvgData", "four-way arrow cross (move)", (0, 512, 0, 512), None),
]


# ---------------------------------------------------------------- writing

def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def fit_to_box(contours, box):
    x0, x1, y0, y1 = box
    pts = [p for c in contours for p in c.points()]
    ax0, ax1 = min(p[0] for p in pts), max(p[0] for p in pts)
    ay0, ay1 = min(p[1] for p in pts), max(p[1] for p in pts)
    sx, sy = (x1 - x0) / (ax1 - ax0), (y1 - y0) / (ay1 - ay0)
    if abs(sx / sy - 1) > 0.06:
        raise SystemExit(f"drawing distorted by {sx / sy:.3f} when fitted to {box}")

    def axis(v, a0, a1, b0, b1, s):
        # The extremes land on the box exactly; everything else stays strictly inside.
        if v == a0:
            return f32(b0)
        if v == a1:
            return f32(b1)
        return min(max(f32(b0 + (v - a0) * s), f32(b0)), f32(b1))

    return [c.mapped(lambda p: (axis(p[0], ax0, ax1, x0, x1, sx), axis(p[1], ay0, ay1, y0, y1, sy)))
            for c in contours]


def oriented(contours):
    out = []
    for c in contours:
        positive = c.signed_area() > 0
        out.append(c if positive != c.hole else c.reversed())
    return out


def encode(contours):
    data = bytearray(b"n")

    def xy(p):
        return struct.pack("<ff", *p)

    for c in contours:
        data += b"m" + xy(c.start)
        for seg in c.segments:
            if seg[0] == "L":
                data += b"l" + xy(seg[1])
            else:
                data += b"b" + xy(seg[1]) + xy(seg[2]) + xy(seg[3])
        data += b"c"
    data += b"e\x00\x00"
    return bytes(data)


def icon_bytes(name, box, draw):
    if draw is None:
        return encode([polygon([(f32(x), f32(y)) for x, y in DRAG_VERTICES])])
    return encode(fit_to_box(oriented(draw()), box))


def cpp_float(v):
    text = repr(float(v))
    return text + "f"


def render():
    lines = [
        "// Generated by tools/icons/make_icons.py from the drawings there; edit those, not this file.",
        "#include \"KwIcons.h\"",
        "",
        "namespace KwIcons",
        "{",
        "namespace",
        "{",
    ]
    for name, _, box, draw in ICONS:
        data = icon_bytes(name, box, draw)
        lines.append(f"const unsigned char {name}Data[] = {{")
        for i in range(0, len(data), 20):
            lines.append("    " + ", ".join(str(b) for b in data[i:i + 20]) + ",")
        lines.append("};")
        lines.append("")
    lines += ["} // namespace", ""]
    for name, what, box, _ in ICONS:
        x0, x1, y0, y1 = box
        lines.append(f"// {what}")
        lines.append(f"const Icon {name} {{ \"{name}\", {name}Data, sizeof ({name}Data), "
                     f"{{ {cpp_float(x0)}, {cpp_float(x1)}, {cpp_float(y0)}, {cpp_float(y1)} }} }};")
    lines += ["", "const std::array<const Icon*, numIcons>& allIcons()", "{"]
    lines.append("    static const std::array<const Icon*, numIcons> icons { "
                 + ", ".join("&" + name for name, *_ in ICONS) + " };")
    lines += ["    return icons;", "}", "} // namespace KwIcons", ""]
    return "\n".join(lines)


def main():
    text = render()
    if "--check" in sys.argv:
        if OUTPUT.read_text() != text:
            raise SystemExit(f"{OUTPUT} is out of date: run tools/icons/make_icons.py")
        return
    OUTPUT.write_text(text)


if __name__ == "__main__":
    main()
