#!/usr/bin/python3 -B
"""Prints what the DXF bridge costs against ezdxf's own read and write of the same files: on
every DXF file of LibreCAD's library, and on one generated DXF of 100,000 entities; then the
time and largest process of scripts/dxf export of a composed sheet of 999 drawings like real
ones (the tests' generator, tests/support/sheet_like.h: about 4,230 elements each, 4.2 million
entities). Run it after scripts/build.

    tests/interop/dxf_benchmark.py [--entities N] [--sheet-drawings N]

import = read the DXF with ezdxf, convert, save the drawing file; export = read the drawing file,
build the DXF document (dropping the drawing's elements as they go in, as scripts/dxf export does),
save it. The baseline is ezdxf reading the DXF and saving it again. Beside them, the import as the
commands run it: the native tool's for the files it takes (native_import), ezdxf's for the others.
"""

import argparse
import gc
import os
import subprocess
import sys
import tempfile
import time

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "interop"))
sys.path.insert(0, HERE)

from drawing_file import save_drawing  # noqa: E402
from dxf_export import export_file  # noqa: E402
from dxf_import import import_document, import_file  # noqa: E402
from dxf_open import open_dxf  # noqa: E402
from native_import import native_import  # noqa: E402
from test_library import library_files  # noqa: E402

DXF_COMMAND = os.path.join(HERE, "..", "..", "scripts", "dxf")
WINE_RUN = os.path.join(HERE, "..", "..", "scripts", "wine-run")
SHEET_WRITER = os.path.join(os.environ.get("TILOMER_BIN_DIR") or
                            os.path.join(HERE, "..", "..", "build", "bin"), "window_sheet_writer.exe")


def generated_dxf(path, count):
    """A DXF of count entities as a drawing holds them: mostly lines, then arcs, circles,
    polylines with bulges, texts, multi-line texts and block references."""
    doc = ezdxf.new("R2010", units=4)
    block = doc.blocks.new("BOLT")
    block.add_circle((0, 0), 2)
    block.add_line((-3, 0), (3, 0))
    msp = doc.modelspace()
    for i in range(count):
        x, y = (i % 300) * 10.0, (i // 300) * 10.0
        kind = i % 20
        if kind < 12:
            msp.add_line((x, y), (x + 7.5, y + 3.25))
        elif kind < 14:
            msp.add_arc((x, y), 4.0, 15.0, 200.0)
        elif kind < 16:
            msp.add_circle((x, y), 3.0)
        elif kind == 16:
            msp.add_lwpolyline([(x, y, 0.3), (x + 5, y, 0), (x + 5, y + 5, 0)], format="xyb")
        elif kind == 17:
            msp.add_text(f"부품 {i}", dxfattribs={"insert": (x, y), "height": 2.5})
        elif kind == 18:
            msp.add_mtext(f"주기 {i}\\P둘째 줄", dxfattribs={"insert": (x, y), "char_height": 2.5})
        else:
            msp.add_blockref("BOLT", (x, y), dxfattribs={"rotation": i % 360})
    doc.saveas(path)


def measure(paths, folder):
    times = {"read": 0.0, "write": 0.0, "import": 0.0, "export": 0.0, "as run": 0.0,
             "native": 0}
    drawing_path = os.path.join(folder, "drawing.pls")
    out_path = os.path.join(folder, "out.dxf")
    for path in paths:
        # Every step starts with no document of an earlier step left in memory: freeing that
        # (ezdxf's entities refer to each other, only the cycle collector frees them) and the
        # collector's walks over it would be charged to the step.
        gc.collect()
        t0 = time.perf_counter()
        doc = open_dxf(path)
        t1 = time.perf_counter()
        doc.saveas(out_path)
        times["write"] += time.perf_counter() - t1
        times["read"] += t1 - t0
        del doc

        gc.collect()
        t0 = time.perf_counter()
        save_drawing(import_document(open_dxf(path)).drawing, drawing_path)
        times["import"] += time.perf_counter() - t0

        gc.collect()
        t0 = time.perf_counter()
        export_file(drawing_path, out_path, workers=1)
        times["export"] += time.perf_counter() - t0

        gc.collect()
        t0 = time.perf_counter()
        import_file(path, drawing_path)
        times["as run"] += time.perf_counter() - t0
        times["native"] += native_import(path, None, (), False, [None, None]) is not None
    return times


def report(title, count, times):
    base = times["read"] + times["write"]
    ours = times["import"] + times["export"]
    print(f"{title} ({count}):")
    print(f"  ezdxf read {times['read']:.2f} s + write {times['write']:.2f} s = {base:.2f} s")
    print(f"  import {times['import']:.2f} s ({times['import'] / times['read']:.2f}x the read), "
          f"export {times['export']:.2f} s ({times['export'] / times['write']:.2f}x the write)")
    print(f"  import + export {ours:.2f} s = {ours / base:.2f}x ezdxf's read + write")
    print(f"  import as the commands run it {times['as run']:.2f} s, the native tool "
          f"taking {times['native']} of {count}")


def sheet_export(folder, drawings):
    """Time and largest process of scripts/dxf export of a composed sheet of drawings like real
    ones, written by the tests' generator (window_sheet_writer.exe)."""
    source = os.path.join(folder, "sheet.pls")
    subprocess.run([WINE_RUN, SHEET_WRITER, str(drawings), "Z:" + source.replace("/", "\\")],
                   check=True)
    size = os.path.getsize(source) / 1e6
    t0 = time.perf_counter()
    export = subprocess.Popen([DXF_COMMAND, "export", source, os.path.join(folder, "sheet.dxf")],
                              stdout=subprocess.PIPE, text=True)
    output = export.stdout.read()
    # The export's own largest process, not the generator's.
    _pid, status, usage = os.wait4(export.pid, 0)
    seconds = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("scripts/dxf export failed")
    peak = usage.ru_maxrss / 1024
    print(f"export of a composed sheet of {drawings} drawings ({size:.0f} MB drawing file):")
    print(f"  {output.strip()}")
    print(f"  {seconds:.1f} s, largest process {peak:.0f} MB, on {os.cpu_count()} cores")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--entities", type=int, default=100_000)
    parser.add_argument("--sheet-drawings", type=int, default=999)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        files = library_files()
        report("LibreCAD library", f"{len(files)} files", measure(files, folder))
        big = os.path.join(folder, "big.dxf")
        generated_dxf(big, args.entities)
        report("generated DXF", f"{args.entities} entities", measure([big], folder))
        sheet_export(folder, args.sheet_drawings)


if __name__ == "__main__":
    main()
