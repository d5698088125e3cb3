#!/usr/bin/python3 -B
"""Prints what composing the same DXF drawings costs with scripts/compose and with a plain ezdxf
merge script (tests/interop/ezdxf_merge.py), the whole way from the DXF files to one DXF.

    tests/interop/peer_benchmark.py [--drawings 999] [--small 20] [--keep DIR]

The drawings are parts of LibreCAD's library, each framed in one of the library's ISO sheets
with a full title block and parts list (A4V.dxf, A3H.dxf: about 4,000 entities each), and
written as a DXF of its own (prepared first, not timed; with --keep DIR they are kept there and
used again by the next run). The headline is scripts/compose of all of them (import, one session
of the host stand-in under wine on a virtual display, export, the picture and the drawing list)
against the script; its steps and the largest process of each side are beside it. Then the
first --small drawings composed on two cores (taskset -c 0,1), start-up included. Run it after
scripts/build.
"""

import argparse
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "interop"))
sys.path.insert(0, os.path.join(ROOT, "examples"))
sys.path.insert(0, HERE)

from dxf_export import export_drawing  # noqa: E402
from dxf_import import import_document  # noqa: E402
from dxf_library_demo import LIBRARY, sheet_and_scale  # noqa: E402
from dxf_open import open_dxf  # noqa: E402
from test_library import library_files  # noqa: E402

# The library's sheets with a full title block and parts list, by the paper the part needs.
DENSE_SHEETS = {"A4": "A4V.dxf", "A3": "A3H.dxf"}


def _prepare_one(job):
    """Writes drawing i (a part in its sheet) unless an earlier run did; returns its path and
    its number of elements."""
    folder, i, part = job
    path = os.path.join(folder, f"d{i:04d}-{os.path.splitext(os.path.basename(part))[0]}.dxf")
    if os.path.exists(path) and os.path.exists(path + ".count"):
        with open(path + ".count") as f:
            return path, int(f.read())
    sheet, scale = sheet_and_scale(part)
    a, b = (float(n) for n in scale.split(":"))
    sheet_document = open_dxf(os.path.join(LIBRARY, "sheets", DENSE_SHEETS[sheet]))
    drawing = import_document(open_dxf(part), a / b, sheet=sheet_document).drawing
    n = sum(len(s["elements"]) for f in drawing["frames"] for s in f["segments"])
    export_drawing(drawing, path)
    with open(path + ".count", "w") as f:
        f.write(str(n))
    return path, n


def prepare(folder, count):
    """count DXF files, each a library part in its sheet, written as model space only (so that
    scripts/compose frames none of them again), in parallel; returns their paths and the average
    number of elements. Files of an earlier run in folder are used again."""
    parts = [p for p in library_files() if "/sheets/" not in p and "/templates/" not in p]
    jobs = [(folder, i, parts[i % len(parts)]) for i in range(count)]
    with multiprocessing.Pool() as pool:
        made = pool.map(_prepare_one, jobs, chunksize=4)
    return [path for path, _n in made], sum(n for _p, n in made) / count


def timed(args, **kw):
    """Runs a program; returns its time in seconds, the largest resident size (MB) of it and of
    the processes it waited for, and its standard output."""
    t0 = time.perf_counter()
    child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             **kw)
    output = child.stdout.read()
    _pid, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - t0
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise SystemExit(f"{args[0]} failed ({code})")
    return seconds, usage.ru_maxrss / 1024, output


def steps(output):
    """The step times scripts/compose printed: {"import": s, "compose": s, "export": s}."""
    return {step: float(s) for step, s in re.findall(r"(import|compose|export) ([0-9.]+) s", output)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--drawings", type=int, default=999)
    parser.add_argument("--small", type=int, default=20)
    parser.add_argument("--keep", help="keep the files in this folder, and use its drawings again")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="peer-")
    inputs = os.path.join(work, "dxf")
    os.makedirs(inputs, exist_ok=True)
    t0 = time.perf_counter()
    paths, average = prepare(inputs, max(args.drawings, args.small))
    print(f"{len(paths)} drawings, {average:.0f} elements each on average "
          f"(prepared in {time.perf_counter() - t0:.1f} s)")
    compose = os.path.join(ROOT, "scripts", "compose")
    batch = paths[:args.drawings]

    t_compose, rss_compose, output = timed(
        [compose, *batch, "-o", os.path.join(work, "composed.dxf"), "--frame", "none"])
    parts = steps(output)
    t_script, rss_script, _ = timed([sys.executable, os.path.join(HERE, "ezdxf_merge.py"),
                                     os.path.join(work, "merged.dxf"), *batch])
    n = len(batch)
    print(f"whole way, {n} drawings from DXF to DXF:")
    print(f"  scripts/compose {t_compose:.1f} s ({1000 * t_compose / n:.0f} ms a drawing), "
          f"largest process {rss_compose:.0f} MB")
    print(f"  ezdxf script    {t_script:.1f} s ({1000 * t_script / n:.0f} ms a drawing), "
          f"largest process {rss_script:.0f} MB")
    print(f"  script / compose: {t_script / t_compose:.2f}")
    print("  compose's steps: " + ", ".join(f"{k} {v:.1f} s" for k, v in parts.items())
          + f", start and the rest {t_compose - sum(parts.values()):.1f} s")

    small = paths[:args.small]
    t_small, rss_small, output = timed(
        ["taskset", "-c", "0,1", compose, *small, "-o", os.path.join(work, "small.dxf"),
         "--frame", "none"])
    parts = steps(output)
    print(f"{len(small)} drawings on 2 cores (taskset -c 0,1), start-up included: "
          f"{t_small:.1f} s, largest process {rss_small:.0f} MB; "
          + ", ".join(f"{k} {v:.1f} s" for k, v in parts.items()))
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
