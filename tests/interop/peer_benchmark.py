#!/usr/bin/python3 -B
"""Prints what composing the same DXF drawings costs with Tilomer and with a plain ezdxf merge
script (tests/interop/ezdxf_merge.py).

    tests/interop/peer_benchmark.py [--drawings 999] [--keep DIR]

The drawings are parts of LibreCAD's library, each framed in one of the library's ISO sheets
with a full title block and parts list (A4V.dxf, A3H.dxf: about 4,000 entities each), and
written as a DXF of its own (prepared first, not timed). Tilomer's way: scripts/dxf import
of all of them, one session of the host stand-in (vekhost.exe under wine on a virtual display)
that composes them with the automatic layout, picking them all in the dialog at once, and
scripts/dxf export of the composed sheet. Run it after scripts/build.
"""

import argparse
import os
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

from drawing_file import new_drawing, save_drawing  # noqa: E402
from dxf_export import export_drawing  # noqa: E402
from dxf_import import import_document  # noqa: E402
from dxf_library_demo import LIBRARY, sheet_and_scale  # noqa: E402
from dxf_open import open_dxf  # noqa: E402
from test_library import library_files  # noqa: E402

PICK = 999
# The library's sheets with a full title block and parts list, by the paper the part needs.
DENSE_SHEETS = {"A4": "A4V.dxf", "A3": "A3H.dxf"}


def prepare(folder, count):
    """count DXF files, each a library part in its sheet; returns their paths."""
    parts = [p for p in library_files() if "/sheets/" not in p and "/templates/" not in p]
    sheets = {name: open_dxf(os.path.join(LIBRARY, "sheets", f)) for name, f in DENSE_SHEETS.items()}
    paths, primitives = [], 0
    for i in range(count):
        part = parts[i % len(parts)]
        sheet, scale = sheet_and_scale(part)
        a, b = (float(n) for n in scale.split(":"))
        drawing = import_document(open_dxf(part), a / b, sheet=sheets[sheet]).drawing
        primitives += sum(len(s["elements"]) for f in drawing["frames"] for s in f["segments"])
        path = os.path.join(folder, f"d{i:04d}-{os.path.splitext(os.path.basename(part))[0]}.dxf")
        export_drawing(drawing, path)
        paths.append(path)
    return paths, primitives / count


def timed(args, **kw):
    """Runs a program; returns its time in seconds and the largest resident size (MB) of it
    and the processes it waited for."""
    t0 = time.perf_counter()
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL, **kw)
    _pid, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit(f"{args[0]} failed ({child.returncode})")
    return time.perf_counter() - t0, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--drawings", type=int, default=999)
    parser.add_argument("--keep", help="leave the files in this folder")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="peer-")
    os.makedirs(work, exist_ok=True)
    inputs = os.path.join(work, "dxf")
    os.makedirs(inputs, exist_ok=True)
    t0 = time.perf_counter()
    paths, average = prepare(inputs, args.drawings)
    print(f"{len(paths)} drawings, {average:.0f} elements each on average "
          f"(prepared in {time.perf_counter() - t0:.1f} s)")

    # Tilomer: import, compose in the host stand-in, export.
    parts = os.path.join(work, "parts")
    host = os.path.join(work, "host", "bin")
    os.makedirs(parts, exist_ok=True)
    os.makedirs(host, exist_ok=True)
    for name in ("vekhost.exe", "VekLib.dll", "Tilomer.dll"):
        shutil.copy(os.path.join(ROOT, "build", "bin", name), host)
    save_drawing(new_drawing(1.0, 1.0, (1189.0, 841.0)), os.path.join(work, "empty.pls"))
    names = [f"parts/{os.path.splitext(os.path.basename(p))[0]}.pls" for p in paths]
    lines = ["open empty.pls", "start", "end", "dialog delete-all"]
    lines += ["dialog add " + " ".join(names[i:i + PICK]) for i in range(0, len(names), PICK)]
    lines += ["dialog arrange 1", "dialog dir 1", "dialog policy 0", "dialog ok", "point 0 0",
              "save composed.pls", "dump composed.json", ""]
    with open(os.path.join(work, "compose.vks"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    dxf = os.path.join(ROOT, "scripts", "dxf")
    env = dict(os.environ, WINEPREFIX=os.path.join(ROOT, "build", "wineprefix"))
    t_import, rss_import = timed([dxf, "import", *paths, "-o", parts])
    t_session, rss_session = timed(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                       os.path.join(ROOT, "scripts", "wine-run"), os.path.join(host, "vekhost.exe"),
                       os.path.join(work, "compose.vks"), "--log",
                       os.path.join(work, "transcript.txt")], env=env)
    t_export, rss_export = timed([dxf, "export", os.path.join(work, "composed.json"),
                      os.path.join(work, "composed.dxf")])
    t_script, rss_script = timed([sys.executable, os.path.join(HERE, "ezdxf_merge.py"),
                                  os.path.join(work, "merged.dxf"), *paths])

    n = len(paths)
    tilomer = t_import + t_session + t_export
    print(f"Tilomer:      import {t_import:.1f} s, session {t_session:.1f} s, export "
          f"{t_export:.1f} s: {tilomer:.1f} s = {1000 * tilomer / n:.0f} ms a drawing "
          f"(session alone {1000 * t_session / n:.0f} ms a drawing)")
    print(f"              largest process: import {rss_import:.0f} MB, session "
          f"{rss_session:.0f} MB, export {rss_export:.0f} MB")
    print(f"ezdxf script: {t_script:.1f} s = {1000 * t_script / n:.0f} ms a drawing, "
          f"{rss_script:.0f} MB")
    print(f"ratio script / Tilomer: {t_script / tilomer:.2f} (whole way), "
          f"{t_script / t_session:.2f} (session alone, drawings already in the host's format)")
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
