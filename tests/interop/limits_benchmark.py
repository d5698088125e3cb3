"""Prints what the import of a file at or past each limit of one drawing costs, end to end
(scripts/dxf import): seconds, peak memory, and whether it was imported or refused.

    /usr/bin/python3 tests/interop/limits_benchmark.py

The files are small; what they expand to is the limit (dxf_limits). Figures vary with the load
of the machine."""

import math
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "interop"))
from dxf_limits import MAX_EXPANDED, POLYLINE_POINTS, TRANSFORMED_WEIGHT  # noqa: E402

import hostile_dxf  # noqa: E402

DXF = os.path.join(HERE, "..", "..", "scripts", "dxf")


def grid_of(path, add, places):
    """A multiple insert of a block of one entity with about this many places."""
    doc = ezdxf.new("R2010", units=4)
    add(doc.blocks.new("ONE"))
    rows = int(places ** 0.5)
    doc.modelspace().add_blockref("ONE", (0, 0)).grid(size=(rows, places // rows),
                                                     spacing=(3, 3))
    doc.saveas(path)


def nested(path, entities):
    """Blocks three deep, each inserting the one below ten times, inserted until the lines and
    the references ezdxf copies come to about this many weighted entities."""
    doc = ezdxf.new("R2010", units=4)
    doc.blocks.new("L0").add_line((0, 0), (1, 0))
    for level in range(1, 4):
        block = doc.blocks.new(f"L{level}")
        for i in range(10):
            block.add_blockref(f"L{level - 1}", (0, i))
    per_insert = 1
    for _level in range(3):
        per_insert = 10 * (TRANSFORMED_WEIGHT + per_insert)
    for i in range(entities // per_insert):
        doc.modelspace().add_blockref("L3", (i * 20, 0))
    doc.saveas(path)


def polyline_grid(path, vertices, bulge):
    """A multiple insert of a polyline of this many vertices, its segments bulged or straight,
    with as many places as the limit of block references allows."""
    weight = 1 + vertices // POLYLINE_POINTS + (vertices if bulge else 0)
    grid_of(path, lambda b: b.add_lwpolyline([(i, i % 2, 0, 0, bulge) for i in range(vertices)],
                                             format="xyseb"), MAX_EXPANDED // weight)


def mtext_grid(path, lines):
    """A multiple insert of an MTEXT of this many lines, as many places as the limit allows."""
    grid_of(path, lambda b: b.add_mtext("\\P".join(["A1 B2"] * lines),
                                        dxfattribs={"char_height": 1}), MAX_EXPANDED // lines)


def spline(path, points, degree):
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_open_spline([(i, (i % 7) * 3.0) for i in range(points)], degree=degree)
    doc.saveas(path)


def fitted_spline(path, points):
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_spline([(i, math.sin(i * 0.37) * 3.0) for i in range(points)])
    doc.saveas(path)


def curves(path, points):
    """Circles whose flattened polylines come to about this many points."""
    doc = ezdxf.new("R2010", units=4)
    for i in range(points // 700):
        doc.modelspace().add_circle((0, 0), 200.0 + i, dxfattribs={"extrusion": (0, 1, 1)})
    doc.saveas(path)


CASES = [
    ("multiple insert of a line", lambda p: grid_of(
        p, lambda b: b.add_line((0, 0), (1, 1)), MAX_EXPANDED - 100)),
    ("multiple insert of a text", lambda p: grid_of(
        p, lambda b: b.add_text("A1", dxfattribs={"height": 1}), MAX_EXPANDED - 100)),
    ("multiple insert of an MTEXT", lambda p: grid_of(
        p, lambda b: b.add_mtext("A1", dxfattribs={"char_height": 1}),
        MAX_EXPANDED // TRANSFORMED_WEIGHT - 100)),
    ("multiple insert of bulged polylines", lambda p: polyline_grid(p, 11, 0.5)),
    ("multiple insert of polylines", lambda p: polyline_grid(p, 500, 0.0)),
    ("multiple insert of MTEXT of 100 lines", lambda p: mtext_grid(p, 100)),
    ("nested blocks", lambda p: nested(p, MAX_EXPANDED)),
    ("spline of 19,900 points, degree 2", lambda p: spline(p, 19_900, 2)),
    ("spline of 2,600 points, degree 10", lambda p: spline(p, 2_600, 10)),
    ("spline of 3,000 fit points", lambda p: fitted_spline(p, 3_000)),
    ("tilted circles, 190,000 points", lambda p: curves(p, 190_000)),
    ("multiple insert 10,000 x 10,000", hostile_dxf.minsert),
    ("eight levels of ten blocks", hostile_dxf.nested_blocks),
    ("spline of 200,000 points", hostile_dxf.long_spline),
    ("text of 10 M characters", hostile_dxf.long_text),
    ("tilted circle of radius 1e15", hostile_dxf.tilted_circle_1e15),
    ("MTEXT of 100,000 characters of \\S^", hostile_dxf.stacked_mtext),
    ("MTEXT of \\S^ in a block x 1,000", hostile_dxf.stacked_mtext_in_block),
    ("multiple insert of a polyline of arcs", hostile_dxf.minsert_of_bulged_polyline),
    ("spline of 2,000 points, degree 1,999", hostile_dxf.spline_of_high_degree),
    ("spline of 16,000 fit points", hostile_dxf.spline_of_many_fit_points),
]


def main():
    print(f"{'file':38} {'outcome':9} {'s':>6} {'MB':>6}")
    with tempfile.TemporaryDirectory() as folder:
        for name, make in CASES:
            path = os.path.join(folder, "case.dxf")
            # Made in a process of its own: an import started from a process that has grown
            # counts that process's memory in its peak.
            maker = multiprocessing.get_context("fork").Process(target=make, args=(path,))
            maker.start()
            maker.join()
            start = time.perf_counter()
            run = subprocess.Popen([DXF, "import", path], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            _pid, status, usage = os.wait4(run.pid, 0)
            seconds = time.perf_counter() - start
            outcome = "imported" if os.waitstatus_to_exitcode(status) == 0 else "refused"
            print(f"{name:38} {outcome:9} {seconds:6.1f} {usage.ru_maxrss / 1024:6.0f}",
                  flush=True)
            os.remove(path)
            if os.path.exists(path[:-4] + ".pls"):
                os.remove(path[:-4] + ".pls")


if __name__ == "__main__":
    main()
