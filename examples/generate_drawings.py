#!/usr/bin/env python3
"""Writes the example drawings of examples/drawings/.

    python3 examples/generate_drawings.py

Every sheet is drawn so that its paper lies centred on the drawing's origin: the automatic
layout puts a drawing's origin on the centre of its cell. The two sheets of no standard size
hang from their origin instead (paper from x 0 to w and y -h to 0), since the layout puts them
by their top-left corner. Title blocks are drawn in paper millimetres in the title frame; figures
in real-world millimetres in the figure frame at the drawing's scale.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "drawings")

OFFICE = "한빛설계사무소  HANBIT DESIGN OFFICE"
WORKSHOP = "동진정밀  DONGJIN PRECISION"
PROJECT = "새봄마을 주택단지  SAEBOM VILLAGE HOUSING"
MACHINE = "포장기 7호  PACKING LINE 7"
DIM_CHARS = [2.5, 2.5, 1.0]
DIM_ARROWS = [[3.0, 1.0], [3.0, 1.0]]


# --- elements ---------------------------------------------------------------------------------

def line(x1, y1, x2, y2):
    return {"line": [x1, y1, x2, y2]}


def circle(cx, cy, r):
    return {"circle": [cx, cy, r]}


def arc(cx, cy, r, a1, a2):
    """Arc of radius r about (cx, cy), counter-clockwise from angle a1 to a2 (degrees)."""
    p1 = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))
    p2 = (cx + r * math.cos(math.radians(a2)), cy + r * math.sin(math.radians(a2)))
    return {"arc": [cx, cy, p1[0], p1[1], p2[0], p2[1], r]}


def box(x1, y1, x2, y2):
    return [line(x1, y1, x2, y1), line(x2, y1, x2, y2), line(x2, y2, x1, y2), line(x1, y2, x1, y1)]


def path(points, closed=False):
    pts = list(points) + ([points[0]] if closed else [])
    return [line(a[0], a[1], b[0], b[1]) for a, b in zip(pts, pts[1:])]


def text(x, y, s, h):
    """One line of text with its lower-left corner at (x, y); h is the height in paper mm."""
    return {"comment": {"kind": 33, "text": s, "at": [x, y], "angle": 0, "placement": 0,
                        "charSize": [h, h, 0.0, h * 1.6], "fields": {}}}


def dimension(p1, p2, at):
    """A dimension measuring p1 to p2, its line placed through at."""
    measure = math.hypot(p2[0] - p1[0], p2[1] - p1[1])
    return {"dimension": {"kind": 16, "measure": measure, "mode": 1, "charSize": DIM_CHARS,
                          "arrows": DIM_ARROWS, "points": [list(p1), list(p2), list(at)]}}


# --- segments ---------------------------------------------------------------------------------

def figure(*element_lists):
    return {"type": 0, "elements": [e for group in element_lists for e in group]}


def dimensions(*dims):
    return {"type": 1, "elements": list(dims)}


def comment(x, y, s, h):
    """A one-line comment, its lower-left corner at (x, y); h is the character height in mm."""
    return {"type": 2, "elements": [text(x, y, s, h)]}


def note(x, y, lines, h, unit):
    """A multi-line comment, one element per line, the lines stepping down by 1.6 h paper mm
    (unit: frame units per paper mm)."""
    return {"type": 2, "elements": [text(x, y - i * 1.6 * h * unit, s, h)
                                    for i, s in enumerate(lines)]}


# --- the title frame --------------------------------------------------------------------------

def title_sheet(w, h, fields, x0, y0, k):
    """Sheet edge, drawing border and title block of a w x h sheet in paper mm, its lower-left
    corner at (x0, y0). k scales the title block."""
    segs = [figure(box(x0, y0, x0 + w, y0 + h),
                   box(x0 + 20, y0 + 10, x0 + w - 10, y0 + h - 10))]
    # Title block in the lower right corner: five rows, label and value columns.
    bw, rows = 180 * k, [8 * k, 8 * k, 12 * k, 8 * k, 8 * k]
    right, bottom = x0 + w - 10, y0 + 10
    left, top = right - bw, bottom + sum(rows)
    grid = box(left, bottom, right, top)
    ys = [bottom]
    for r in rows:
        ys.append(ys[-1] + r)
    for y in ys[1:-1]:
        grid.append(line(left, y, right, y))
    label = 22 * k
    for y1, y2 in zip(ys[:3], ys[1:4]):  # label column of the three lower rows
        grid.append(line(left + label, y1, left + label, y2))
    for y1, y2 in zip(ys[:2], ys[1:3]):  # second label and value column of the two lowest rows
        grid.append(line(left + bw / 2, y1, left + bw / 2, y2))
        grid.append(line(left + bw / 2 + label, y1, left + bw / 2 + label, y2))
    segs.append(figure(grid))

    def cell_text(col_x, row, s, size):
        y = ys[row] + (rows[row] - size * k) / 2
        return comment(col_x + 2 * k, y, s, size * k)

    small, value = 2.5, 3.5
    segs += [
        cell_text(left, 0, "작성 DRAWN", small), cell_text(left + label, 0, fields["drawn"], value),
        cell_text(left + bw / 2, 0, "도면번호 NO.", small),
        cell_text(left + bw / 2 + label, 0, fields["number"], value),
        cell_text(left, 1, "축척 SCALE", small), cell_text(left + label, 1, fields["scale"], value),
        cell_text(left + bw / 2, 1, "일자 DATE", small),
        cell_text(left + bw / 2 + label, 1, fields["date"], value),
        cell_text(left, 2, "도면명 TITLE", small),
        cell_text(left + label, 2, fields["title"], 5.0),
        cell_text(left, 3, fields["project"], value),
        cell_text(left, 4, fields["office"], value),
    ]
    return segs


# --- figures ----------------------------------------------------------------------------------

def bracket():
    """Bracket plate, 1:1, real mm = paper mm. Centred at (5, 40)."""
    cx, cy, w, h, r = 5, 40, 140, 90, 10
    x1, y1, x2, y2 = cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2
    outline = [line(x1 + r, y1, x2 - r, y1), arc(x2 - r, y1 + r, r, 270, 360),
               line(x2, y1 + r, x2, y2 - r), arc(x2 - r, y2 - r, r, 0, 90),
               line(x2 - r, y2, x1 + r, y2), arc(x1 + r, y2 - r, r, 90, 180),
               line(x1, y2 - r, x1, y1 + r), arc(x1 + r, y1 + r, r, 180, 270)]
    holes = [circle(cx + dx, cy + dy, 6.5) for dx in (-55, 55) for dy in (-30, 30)]
    slot = [arc(cx - 20, cy, 8, 90, 270), line(cx - 20, cy - 8, cx + 20, cy - 8),
            arc(cx + 20, cy, 8, 270, 90), line(cx + 20, cy + 8, cx - 20, cy + 8)]
    return [
        figure(outline), figure(holes, slot),
        dimensions(dimension((x1, y2), (x2, y2), (cx, y2 + 12)),
                   dimension((x2, y1), (x2, y2), (x2 + 12, cy)),
                   dimension((cx - 55, y1), (cx + 55, y1), (cx, y1 - 10))),
        comment(x1, y1 - 30, "브래킷  BRACKET PLATE  t=6  SS400   S=1:1", 5),
        note(x1, y1 - 45, ["NOTES", "1. ALL DIMENSIONS IN MM.", "2. HOLES 4-Ø13 THRU.",
                           "3. REMOVE BURRS AND SHARP EDGES."], 3.5, 1),
    ]


def flange():
    """Flange, 1:1, front view centred at (5, 52)."""
    cx, cy = 5, 52
    holes = [circle(cx + 55 * math.cos(math.radians(a)), cy + 55 * math.sin(math.radians(a)), 7)
             for a in range(0, 360, 60)]
    centre = [line(cx - 82, cy, cx + 82, cy), line(cx, cy - 82, cx, cy + 82)]
    return [
        figure([circle(cx, cy, 75), circle(cx, cy, 30)], holes),
        figure(centre),
        dimensions(dimension((cx - 75, cy), (cx + 75, cy), (cx, cy + 80)),
                   dimension((cx - 30, cy - 10), (cx + 30, cy - 10), (cx, cy - 40))),
        comment(cx - 80, cy - 100, "플랜지  FLANGE  S=1:1", 5),
        note(cx - 80, cy - 112, ["주기", "1. 재질: SS400", "2. 볼트구멍 6-Ø14 (P.C.D 110)",
                                 "3. 지시없는 모따기 C1"], 3.5, 1),
    ]


def shaft():
    """Stepped shaft, 1:1, axis along x at y = 35, centred at x = 5."""
    steps = [(30, 40), (40, 80), (50, 30), (40, 60), (30, 40)]  # (diameter, length)
    ax, ay = 5 - sum(l for _, l in steps) / 2, 35
    outline, x = [], ax
    edges = [(ax, 0)]
    for d, l in steps:
        outline += [line(x, ay + d / 2, x + l, ay + d / 2), line(x, ay - d / 2, x + l, ay - d / 2)]
        x += l
        edges.append((x, d))
    for (ex, _), (d1, _), (d2, _) in zip(edges[1:-1], steps, steps[1:]):
        m = max(d1, d2) / 2
        outline.append(line(ex, ay - m, ex, ay + m))
    outline += [line(ax, ay - 15, ax, ay + 15), line(x, ay - 15, x, ay + 15)]
    key = [line(ax + 60, ay + 5, ax + 100, ay + 5), line(ax + 60, ay - 5, ax + 100, ay - 5),
           arc(ax + 60, ay, 5, 90, 270), arc(ax + 100, ay, 5, 270, 90)]
    return [
        figure(outline, key),
        figure([line(ax - 8, ay, x + 8, ay)]),
        dimensions(dimension((ax, ay - 25), (x, ay - 25), (5, ay - 45)),
                   dimension((ax + 120, ay - 25), (ax + 120, ay + 25), (ax + 135, ay + 35)),
                   dimension((ax + 60, ay), (ax + 100, ay), (ax + 80, ay + 32))),
        comment(ax, ay - 62, "축  SHAFT  S45C  S=1:1", 5),
        note(ax + 120, ay - 62, ["1. 열처리: 고주파 담금질 HRC 50~55", "2. 표면거칠기 Ra 1.6",
                                 "3. KEYWAY 10 x 5"], 3.5, 1),
    ]


def cover():
    """Gearbox cover, 1:1: front view and a section beside it."""
    cx, cy, w, h, r = -40, 40, 260, 170, 20
    x1, y1, x2, y2 = cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2
    outline = [line(x1 + r, y1, x2 - r, y1), arc(x2 - r, y1 + r, r, 270, 360),
               line(x2, y1 + r, x2, y2 - r), arc(x2 - r, y2 - r, r, 0, 90),
               line(x2 - r, y2, x1 + r, y2), arc(x1 + r, y2 - r, r, 90, 180),
               line(x1, y2 - r, x1, y1 + r), arc(x1 + r, y1 + r, r, 180, 270)]
    bolts = [circle(x, y, 5.5) for x in (x1 + 15, cx, x2 - 15) for y in (y1 + 15, y2 - 15)]
    bolts += [circle(x, cy, 5.5) for x in (x1 + 15, x2 - 15)]
    bearing = [circle(cx - 50, cy, 36), circle(cx - 50, cy, 26), circle(cx + 60, cy, 28),
               circle(cx + 60, cy, 20)]
    sx = x2 + 40  # the section: plate 12 thick with two bosses
    side = path([(sx, y1), (sx + 12, y1), (sx + 12, cy + 28), (sx + 30, cy + 28), (sx + 30, cy - 28),
                 (sx + 12, cy - 28), (sx + 12, y1), (sx + 12, y2), (sx, y2)], closed=True)
    return [
        figure(outline, bolts), figure(bearing), figure(side),
        dimensions(dimension((x1, y2), (x2, y2), (cx, y2 + 12)),
                   dimension((x1, y1), (x1, y2), (x1 - 12, cy)),
                   dimension((cx - 50, cy), (cx + 60, cy), (cx + 5, y1 - 12)),
                   dimension((sx, y1), (sx + 12, y1), (sx + 6, y1 - 12))),
        comment(x1, y1 - 32, "기어박스 커버  GEARBOX COVER  AC4C-T6  S=1:1", 5),
        note(x1, y1 - 46, ["주기 NOTES", "1. 볼트구멍 8-Ø11 / BOLT HOLES 8-Ø11",
                           "2. 베어링 구멍 H7 / BEARING BORES H7",
                           "3. 도장: 회색 에폭시 / PAINT: GREY EPOXY"], 3.5, 1),
    ]


def stair():
    """Stair section, 1:50, real mm; the figure frame's origin puts it on paper."""
    run, rise, n = 280, 175, 12
    pts = [(0, 0)]
    for i in range(n):
        x, y = pts[-1]
        pts += [(x, y + rise), (x + run, y + rise)] if i < n - 1 else [(x, y + rise)]
    top = pts[-1]
    steps = path(pts + [(top[0] + 1500, top[1])])
    slab = path([(top[0] + 1500, top[1] - 200), (top[0], top[1] - 200),
                 (250, -150), (-1200, -150)])
    ground = [line(-1200, 0, 0, 0), line(-1200, -150, -1200, 0),
              line(top[0] + 1500, top[1] - 200, top[0] + 1500, top[1])]
    rail = path([(0, 900), (top[0], top[1] + 900), (top[0] + 1500, top[1] + 900)])
    return [
        figure(steps, slab, ground), figure(rail),
        dimensions(dimension((0, -150), (top[0], -150), (top[0] / 2, -700)),
                   dimension((top[0] + 1500, 0), (top[0] + 1500, top[1]),
                             (top[0] + 2100, top[1] / 2))),
        comment(-1200, top[1] + 1300, "2FL  +2,100", 3.5),
        comment(-1200, 250, "1FL  ±0", 3.5),
        comment(-1200, -1500, "계단 단면도  STAIR SECTION  S=1:50", 5),
        note(-1200, -2100, ["디딤판 280, 챌판 175 (12단)", "TREAD 280, RISER 175, 12 RISERS"],
             3.5, 50),
    ]


def floor_plan():
    """Ground floor plan of a house, 1:50, drawn from its lower-left corner in real mm."""
    W, H, t, ti = 12000, 8400, 200, 120
    walls = box(0, 0, W, H) + box(t, t, W - t, H - t)
    # Interior walls: living | bedrooms at x = 7000, bath/bed split at y = 4200, kitchen at x = 3800.
    walls += [line(7000, t, 7000, 3200), line(7000 + ti, t, 7000 + ti, 3200),
              line(7000, 4100, 7000, H - t), line(7000 + ti, 4100, 7000 + ti, H - t),
              line(7000 + ti, 4200, W - t, 4200), line(7000 + ti, 4200 + ti, W - t, 4200 + ti),
              line(t, 5200, 2900, 5200), line(t, 5200 + ti, 2900, 5200 + ti),
              line(3800, 5200, 3800, H - t), line(3800 + ti, 5200, 3800 + ti, H - t)]
    doors = [arc(7000, 3200, 900, 0, 90), line(7000, 3200, 7000 + 900, 3200),
             arc(3800, 5200, 900, 90, 180), line(3800, 5200, 3800, 6100),
             arc(5000, 0, 1000, 0, 90), line(5000, 0, 5000, 1000)]
    windows = []
    for x1, x2 in ((1000, 3000), (8000, 10500)):
        windows += [line(x1, t / 2, x2, t / 2), line(x1, H - t / 2, x2, H - t / 2)]
    windows += [line(W - t / 2, 1200, W - t / 2, 3200), line(W - t / 2, 5200, W - t / 2, 7400)]
    names = [(2200, 2600, "거실 LIVING"), (1000, 6600, "주방 KITCHEN"), (5000, 6600, "욕실 BATH"),
             (8600, 2000, "침실1 BEDROOM 1"), (8600, 6200, "침실2 BEDROOM 2")]
    return [
        figure(walls), figure(doors, windows),
        dimensions(dimension((0, H), (W, H), (W / 2, H + 900)),
                   dimension((0, H), (7000, H), (3500, H + 450)),
                   dimension((7000, H), (W, H), (9500, H + 450)),
                   dimension((W, 0), (W, H), (W + 900, H / 2))),
        *[comment(x, y, s, 3.5) for x, y, s in names],
        comment(0, -1500, "1층 평면도  GROUND FLOOR PLAN  S=1:50", 5),
        note(0, -2400, ["벽체: 외벽 200, 내벽 120", "WALLS: EXTERIOR 200, INTERIOR 120"], 3.5, 50),
    ]


def elevation():
    """Front elevation of a four-storey block, 1:100, real mm about its base centre."""
    W, storey, n = 24000, 3000, 4
    top = storey * n + 900
    body = box(-W / 2, 0, W / 2, top) + [line(-W / 2 - 2000, 0, W / 2 + 2000, 0)]
    for i in range(1, n + 1):
        body.append(line(-W / 2, storey * i, W / 2, storey * i))
    windows = []
    for i in range(n):
        for j in range(6):
            x = -W / 2 + 1200 + j * 3800
            y = storey * i + 900
            if i == 0 and j in (2, 3):
                continue
            windows += box(x, y, x + 1800, y + 1500)
    door = box(-1800, 0, 1800, 2400)
    levels = [comment(W / 2 + 600, storey * i + 150, "▽ %dFL  +%s" % (i + 1, f"{storey * i:,}"),
                      2.5) for i in range(n)]
    return [
        figure(body), figure(windows, door),
        dimensions(dimension((-W / 2, 0), (W / 2, 0), (0, -1500)),
                   dimension((-W / 2, 0), (-W / 2, top), (-W / 2 - 1500, top / 2))),
        *levels,
        comment(-W / 2, -3500, "정면도  FRONT ELEVATION  S=1:100", 5),
        note(-W / 2, -4600, ["외벽: 적벽돌 치장쌓기", "FACADE: FACE BRICK, ALUMINIUM WINDOWS"],
             3.5, 100),
    ]


def tower():
    """Elevation of an eight-storey tower, 1:100, real mm about its base centre."""
    W, storey, n = 15000, 3000, 8
    top = storey * n
    body = box(-W / 2, 0, W / 2, top) + path([(-W / 2, top), (-4000, top + 2000),
                                               (4000, top + 2000), (W / 2, top)])
    body.append(line(-W / 2 - 1500, 0, W / 2 + 1500, 0))
    bands = [line(-W / 2, storey * i, W / 2, storey * i) for i in range(1, n)]
    windows = []
    for i in range(n):
        windows += box(-W / 2 + 800, storey * i + 800, W / 2 - 800, storey * i + 2300)
    return [
        figure(body), figure(bands, windows),
        dimensions(dimension((W / 2, 0), (W / 2, top), (W / 2 + 1500, top / 2)),
                   dimension((-W / 2, 0), (W / 2, 0), (0, -1200))),
        comment(-W / 2, top + 2600, "PH  +%s" % f"{top:,}", 3.5),
        comment(-W / 2, -3200, "타워동 입면도  TOWER ELEVATION  S=1:100", 5),
        note(-W / 2, -4300, ["커튼월 CURTAIN WALL", "층고 3,000 x 8층"], 3.5, 100),
    ]


def site_plan():
    """Site plan, 1:100, real mm from the site's lower-left corner."""
    W, H = 36000, 20000
    boundary = path([(0, 0), (W, 0), (W, H - 4000), (W - 5000, H), (0, H)], closed=True)
    road = [line(-2000, -1500, W + 2000, -1500), line(-2000, -6500, W + 2000, -6500)]
    centre = [line(-2000 + i * 4000, -4000, -2000 + i * 4000 + 2500, -4000) for i in range(10)]
    blocks = box(2500, 9500, 13500, 17000) + box(16500, 9500, 27500, 17000) \
        + box(2500, 2000, 11000, 7000)
    parking = box(15000, 2000, 33000, 7000)
    for i in range(1, 8):
        parking.append(line(15000 + i * 2250, 2000, 15000 + i * 2250, 6000))
    trees = [circle(x, 18600, 600) for x in range(2000, 30000, 3500)] + \
            [circle(34500, y, 600) for y in range(3000, 15000, 3500)]
    north = [circle(W - 1500, H + 1200, 1000), line(W - 1500, H + 200, W - 1500, H + 2400),
             line(W - 2000, H + 1400, W - 1500, H + 2400), line(W - 1000, H + 1400, W - 1500, H + 2400)]
    return [
        figure(boundary), figure(road, centre), figure(blocks, parking), figure(trees, north),
        dimensions(dimension((0, H), (W - 5000, H), ((W - 5000) / 2, H + 1500)),
                   dimension((0, 0), (0, H), (-1500, H / 2))),
        comment(5000, 12800, "101동", 5), comment(19000, 12800, "102동", 5),
        comment(3500, 4200, "관리동 OFFICE", 3.5), comment(21000, 7300, "주차장 PARKING", 3.5),
        comment(13000, -3600, "진입도로 ACCESS ROAD  B=5.0m", 3.5),
        comment(W - 1800, H + 2700, "N", 3.5),
        comment(0, -9000, "배치도  SITE PLAN  S=1:100", 7),
        note(0, -10500, ["대지면적 677 ㎡", "SITE AREA 677 m2, 2 BLOCKS + OFFICE"], 3.5, 100),
    ]


def section():
    """Building section, 1:50, real mm about the ground line's centre."""
    W, storey, n = 30000, 3500, 5
    slabs = []
    for i in range(n + 1):
        slabs += box(-W / 2, storey * i - 200, W / 2, storey * i)
    columns = []
    for x in range(int(-W / 2), int(W / 2) + 1, 7500):
        xl = max(-W / 2, min(x - 250, W / 2 - 500))
        columns += box(xl, -1500, xl + 500, storey * n - 200)
    footing = [line(-W / 2 - 1000, -1500, W / 2 + 1000, -1500),
               line(-W / 2 - 3000, 0, -W / 2, 0), line(W / 2, 0, W / 2 + 3000, 0)]
    stair = []
    for i in range(n):
        x0, y0 = 3500, storey * i
        stair += path([(x0 + k * 280, y0 + k * 175) for k in range(0, 21, 4)])
    roof = path([(-W / 2, storey * n), (-W / 2, storey * n + 1200), (W / 2, storey * n + 1200),
                 (W / 2, storey * n)])
    levels = [comment(W / 2 + 800, storey * i + 200, "%dFL  +%s" % (i + 1, f"{storey * i:,}"),
                      3.5) for i in range(n)]
    return [
        figure(slabs, columns, roof), figure(footing, stair),
        dimensions(dimension((-W / 2, 0), (-W / 2, storey * n), (-W / 2 - 2000, storey * n / 2)),
                   dimension((-W / 2, -1500), (W / 2, -1500), (0, -2800)),
                   *[dimension((x, storey * n + 1200), (x + 7500, storey * n + 1200),
                               (x + 3750, storey * n + 2400))
                     for x in range(int(-W / 2), int(W / 2), 7500)]),
        *levels,
        comment(-W / 2, -5500, "A-A' 단면도  SECTION A-A'  S=1:50", 7),
        note(-W / 2, -6800, ["구조: 철근콘크리트 라멘조", "STRUCTURE: REINFORCED CONCRETE FRAME",
                             "기둥 500 x 500, 슬래브 200"], 5, 50),
    ]


def master_plan():
    """Housing estate layout, 1:100, real mm about the estate's centre."""
    W, H, R = 100000, 62000, 5000
    edge = box(-W / 2, -H / 2, W / 2, H / 2)
    gap = math.sqrt(R * R - 2000 * 2000)
    roads = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            roads += [line(sx * gap, sy * 2000, sx * W / 2, sy * 2000),
                      line(sx * 2000, sy * gap, sx * 2000, sy * H / 2)]
    roundabout = [circle(0, 0, R), circle(0, 0, 2500)]
    blocks, labels = [], []
    for name, (x0, y0) in zip("ABCD", [(-46000, 6000), (8000, 6000), (-46000, -27000),
                                       (8000, -27000)]):
        for i in range(4):
            for j in range(2):
                x, y = x0 + i * 10000, y0 + j * 11000
                blocks += box(x, y, x + 7000, y + 8000)
        labels.append(comment(x0, y0 + 20500, "%s블록  BLOCK %s" % (name, name), 7))
    trees = [circle(x, -29000, 1200) for x in range(-44000, 46000, 6000) if abs(x) > 3000]
    return [
        figure(edge), figure(roads, roundabout), figure(blocks), figure(trees),
        dimensions(dimension((-W / 2, H / 2), (W / 2, H / 2), (0, H / 2 + 2500)),
                   dimension((W / 2, -H / 2), (W / 2, H / 2), (W / 2 + 2500, 0))),
        *labels,
        comment(-W / 2, -H / 2 - 5000, "단지 배치도  ESTATE LAYOUT  S=1:100", 10),
        note(-W / 2, -H / 2 - 7500, ["4개 블록, 32개동", "4 BLOCKS, 32 HOUSES, CENTRAL ROUNDABOUT"],
             5, 100),
    ]


def sewer_profile():
    """Longitudinal profile of a storm sewer, 1:100, real mm from station 0+000."""
    L = 120000
    survey = [(0, 4000), (20000, 5600), (45000, 3800), (70000, 6400), (95000, 4800), (L, 6000)]

    def ground_at(x):
        for (x1, g1), (x2, g2) in zip(survey, survey[1:]):
            if x1 <= x <= x2:
                return g1 + (g2 - g1) * (x - x1) / (x2 - x1)
        return survey[-1][1]

    ground = path(survey)
    pipe = [line(0, 1200, L, 0), line(0, 600, L, -600)]
    datum = [line(0, -3000, L, -3000)]
    holes, dims, labels = [], [], []
    for i, x in enumerate(range(0, L + 1, 30000)):
        holes += box(x - 600, 600 - x / 100 - 300, x + 600, ground_at(x))
        datum.append(line(x, -3000, x, -2400))
        labels.append(comment(x + 800, -4500, "No.%d+%03d  MH-%d" % (x // 1000, x % 1000, i + 1),
                              3.5))
        if x < L:
            dims.append(dimension((x, -3000), (x + 30000, -3000), (x + 15000, -6000)))
    return [
        figure(ground, pipe, datum), figure(holes),
        dimensions(*dims),
        *labels,
        comment(0, 10000, "우수관로 종단면도  STORM SEWER PROFILE  S=1:100", 7),
        note(0, 8500, ["관로 D600 흄관, 구배 1.0 %", "PIPE D600, FALL 1.0 %"], 3.5, 100),
    ]


def lattice_mast():
    """Elevation of a 70 m lattice mast, 1:100, real mm from its foot's centre."""
    Hm, base, tip, panel = 70000, 6000, 1500, 5000

    def half(y):
        return base / 2 - (base - tip) / 2 * y / Hm

    legs = [line(-base / 2, 0, -tip / 2, Hm), line(base / 2, 0, tip / 2, Hm)]
    braces = []
    for i in range(Hm // panel):
        y1, y2 = i * panel, (i + 1) * panel
        braces += [line(-half(y1), y1, half(y2), y2), line(half(y1), y1, -half(y2), y2),
                   line(-half(y2), y2, half(y2), y2)]
    top = box(-300, Hm, 300, Hm + 4000) + box(-1200, Hm + 1500, -300, Hm + 3500) \
        + box(300, Hm + 1500, 1200, Hm + 3500)
    footing = box(-base / 2 - 1500, -1500, base / 2 + 1500, 0) + [line(-12000, 0, 12000, 0)]
    return [
        figure(legs, footing), figure(braces, top),
        dimensions(dimension((base / 2, 0), (base / 2, Hm), (base / 2 + 5000, Hm / 2)),
                   dimension((-base / 2, 0), (base / 2, 0), (0, -3000))),
        comment(2500, Hm + 4500, "안테나 ANTENNA  +74,000", 3.5),
        comment(-18000, -5500, "통신철탑 입면도  S=1:100", 7),
        note(-18000, -6800, ["LATTICE MAST ELEVATION", "높이 70 m, 14 패널 HEIGHT 70 m"], 4, 100),
    ]


# --- drawings ---------------------------------------------------------------------------------

def fields(title, scale, number, date, drawn, office=OFFICE, project=PROJECT):
    return {"title": title, "scale": scale, "number": number, "date": date, "drawn": drawn,
            "office": office, "project": project}


class Sheet:
    """One example drawing: a w x h sheet at `scale` whose figure's real point `real` sits on
    paper point `on_paper`. The paper lies centred on the origin, or hangs from it (x 0 to w,
    y -h to 0) for the sheets of no standard size. With `title_from_corner` the title block is
    drawn from the sheet's lower-left corner and the title frame's origin puts it in place."""

    def __init__(self, name, scale, size, figure, title, real, on_paper, hanging=False,
                 title_from_corner=False, k=1.0):
        self.name, self.scale, self.size, self.k = name, scale, size, k
        w, h = size
        self.x0, self.y0 = (0, -h) if hanging else (-w / 2, -h / 2)
        self.title_origin = (self.x0, self.y0) if title_from_corner else (0, 0)
        cx, cy = (0, 0) if title_from_corner else (self.x0, self.y0)
        self.figure = figure()
        self.title = title_sheet(w, h, title, cx, cy, k)
        self.figure_origin = (on_paper[0] / scale - real[0], on_paper[1] / scale - real[1])

    def drawing(self):
        frames = [{"frame": 1, "origin": list(self.figure_origin), "segments": self.figure},
                  {"frame": 2, "origin": list(self.title_origin), "segments": self.title}]
        return {"format": "vek-drawing", "version": 3, "scale": self.scale, "frameScale": 1,
                "paper": list(self.size), "frames": frames}

    def check(self):
        """Fails when the figure leaves the drawing border or runs into the title block."""
        w, h = self.size
        border = (self.x0 + 20, self.y0 + 10, self.x0 + w - 10, self.y0 + h - 10)
        block = (border[2] - 180 * self.k, border[1], border[2], border[1] + 44 * self.k)
        for x1, y1, x2, y2, what in paper_extents(self.figure, self.figure_origin, self.scale):
            inside = border[0] <= x1 and x2 <= border[2] and border[1] <= y1 and y2 <= border[3]
            clear = x2 <= block[0] or y1 >= block[3]
            if not (inside and clear):
                raise SystemExit("%s: %s at (%.0f, %.0f)-(%.0f, %.0f) leaves the drawing area"
                                 % (self.name, what, x1, y1, x2, y2))


def paper_extents(segments, origin, scale):
    """Paper boxes of the elements: arcs as their whole circle, texts by an estimate of their
    width."""
    def pt(x, y):
        return (origin[0] + x) * scale, (origin[1] + y) * scale

    for s in segments:
        for e in s["elements"]:
            (key, v), = e.items()
            if key == "line":
                pts = [pt(v[0], v[1]), pt(v[2], v[3])]
            elif key in ("circle", "arc"):
                r = v[-1]
                pts = [pt(v[0] - r, v[1] - r), pt(v[0] + r, v[1] + r)]
            elif key == "dimension":
                pts = [pt(*p) for p in v["points"]]
            else:
                x, y = pt(*v["at"])
                hgt = v["charSize"][0]
                width = sum(hgt if ord(c) > 0x2000 else 0.62 * hgt for c in v["text"])
                pts = [(x, y), (x + width, y + hgt)]
            xs, ys = [p[0] for p in pts], [p[1] for p in pts]
            yield min(xs), min(ys), max(xs), max(ys), key


def examples():
    mech = dict(office=WORKSHOP, project=MACHINE)
    sheets = [
        Sheet("bracket-a4.pls", 1, (210, 297), bracket,
              fields("브래킷 BRACKET PLATE", "1:1", "DJ-M-011", "2024-03-04", "박지호", **mech),
              (0, 0), (0, 0)),
        Sheet("flange-a4.pls", 1, (210, 297), flange,
              fields("플랜지 FLANGE", "1:1", "DJ-M-012", "2024-03-05", "박지호", **mech),
              (0, 0), (0, 0), title_from_corner=True),
        Sheet("shaft-a4-lying.pls", 1, (297, 210), shaft,
              fields("축 DRIVE SHAFT", "1:1", "DJ-M-021", "2024-03-11", "최유나", **mech),
              (0, 0), (0, 0)),
        Sheet("cover-a3.pls", 1, (420, 297), cover,
              fields("기어박스 커버 GEARBOX COVER", "1:1", "DJ-M-031", "2024-03-14", "최유나",
                     **mech),
              (0, 0), (0, 0)),
        Sheet("stair-a4-lying.pls", 0.02, (297, 210), stair,
              fields("계단 상세 STAIR DETAIL", "1:50", "A-501", "2024-04-22", "김민준"),
              (1700, 1000), (0, 35)),
        Sheet("floor-plan-a3.pls", 0.02, (420, 297), floor_plan,
              fields("1층 평면도 GROUND FLOOR PLAN", "1:50", "A-101", "2024-04-15", "김민준"),
              (6000, 4200), (5, 32)),
        Sheet("elevation-a3.pls", 0.01, (420, 297), elevation,
              fields("정면도 FRONT ELEVATION", "1:100", "A-201", "2024-04-16", "이서연"),
              (0, 0), (5, -25)),
        # An upright A3 sheet: only A4 is tried upright, so this one goes with the A2 sheets.
        Sheet("tower-a3-upright.pls", 0.01, (297, 420), tower,
              fields("타워동 입면도 TOWER ELEVATION", "1:100", "A-202", "2024-04-18", "이서연"),
              (0, 0), (5, -95)),
        Sheet("site-plan-a2.pls", 0.01, (594, 420), site_plan,
              fields("배치도 SITE PLAN", "1:100", "A-001", "2024-04-10", "김민준"),
              (18000, 5500), (0, 24), title_from_corner=True, k=1.4),
        Sheet("section-a1.pls", 0.02, (841, 594), section,
              fields("단면도 SECTION A-A'", "1:50", "A-301", "2024-05-02", "최유나"),
              (0, 0), (0, -120), k=1.4),
        Sheet("estate-layout-a0.pls", 0.01, (1189, 841), master_plan,
              fields("단지 배치도 ESTATE LAYOUT", "1:100", "A-000", "2024-03-28", "김민준"),
              (0, 0), (5, 60), k=2),
        Sheet("sewer-profile-long.pls", 0.01, (1400, 297), sewer_profile,
              fields("우수관로 종단면도 SEWER PROFILE", "1:100", "C-110", "2024-05-20", "정하늘"),
              (0, 0), (80, -170), hanging=True),
        Sheet("lattice-mast-tall.pls", 0.01, (420, 1000), lattice_mast,
              fields("통신철탑 LATTICE MAST", "1:100", "S-210", "2024-05-27", "정하늘"),
              (0, 0), (210, -860), hanging=True, title_from_corner=True),
    ]
    drawings = {}
    for sheet in sheets:
        sheet.check()
        drawings[sheet.name] = sheet.drawing()
    # Sheets to compose into: empty drawings at 1:1 and at 1:100.
    for name, scale in (("sheet-1to1.pls", 1), ("sheet-1to100.pls", 0.01)):
        drawings[name] = {"format": "vek-drawing", "version": 3, "scale": scale, "frameScale": 1,
                          "paper": [1189, 841],
                          "frames": [{"frame": 1, "origin": [0, 0], "segments": []},
                                     {"frame": 2, "origin": [0, 0], "segments": []}]}
    return drawings


# --- writing ----------------------------------------------------------------------------------

def number(v):
    v = round(float(v), 6)
    if v == int(v):
        return str(int(v))
    return ("%.6f" % v).rstrip("0")


def value_text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return number(v)
    if isinstance(v, str):
        return '"' + v.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(v, list):
        return "[" + ", ".join(value_text(x) for x in v) + "]"
    return "{" + ", ".join('"%s": %s' % (k, value_text(x)) for k, x in v.items()) + "}"


def drawing_text(d):
    """The drawing as JSON text: one element per line."""
    out = ["{"]
    for key in ("format", "version", "scale", "frameScale", "paper"):
        out.append('  "%s": %s,' % (key, value_text(d[key])))
    out.append('  "frames": [')
    for fi, f in enumerate(d["frames"]):
        out.append('    {"frame": %d, "origin": %s, "segments": [' % (f["frame"],
                                                                    value_text(f["origin"])))
        for si, s in enumerate(f["segments"]):
            head = '      {"type": %d, "elements": [' % s["type"]
            body = [("        " + value_text(e)) for e in s["elements"]]
            out.append(head)
            out.append(",\n".join(body))
            out.append("      ]}" + ("," if si < len(f["segments"]) - 1 else ""))
        out.append("    ]}" + ("," if fi < len(d["frames"]) - 1 else ""))
    out.append("  ]")
    out.append("}")
    return "\n".join(out) + "\n"


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, d in examples().items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            f.write(drawing_text(d))
        print("wrote", os.path.relpath(os.path.join(OUT, name), os.getcwd()))


if __name__ == "__main__":
    main()
