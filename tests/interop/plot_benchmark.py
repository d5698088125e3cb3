#!/usr/bin/python3 -B
"""Prints what plotting a composed sheet of 999 drawings as a PDF drawing set costs: the plot
step of scripts/compose (a page per drawing and the drawing list), and scripts/plot of the same
composed drawing (the host's dump) alone with its pages a second and largest process, beside
LibreCAD's dxf2pdf of the composed DXF (the whole sheet on one page).

    tests/interop/plot_benchmark.py [--drawings 999] [--keep DIR] [--librecad-seconds 900]

The drawings are those of peer_benchmark.py: parts of LibreCAD's library, each in one of the
library's dense ISO sheets (about 4,000 elements each), prepared first and not timed (with --keep
DIR they are kept there and used again). Run it after scripts/build.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

from peer_benchmark import prepare  # noqa: E402


def timed(args, timeout=None, **kw):
    """Runs a program under /usr/bin/time; returns its time in seconds, the largest resident
    size (MB) of it and of the processes it waited for, its exit code (None when it ran out of
    time, and then it is killed) and its outputs."""
    t0 = time.perf_counter()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", *args], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, start_new_session=True, **kw)
    try:
        output, errors = child.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        return time.perf_counter() - t0, 0.0, None, "", ""
    seconds = time.perf_counter() - t0
    peak = int(errors.strip().splitlines()[-1]) / 1024
    return seconds, peak, child.returncode, output, errors


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--drawings", type=int, default=999)
    parser.add_argument("--keep", help="keep the files in this folder, and use its drawings again")
    parser.add_argument("--librecad-seconds", type=float, default=900.0)
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="plot-benchmark-")
    inputs = os.path.join(work, "dxf")
    os.makedirs(inputs, exist_ok=True)
    paths, average = prepare(inputs, args.drawings)
    print(f"{len(paths)} drawings, {average:.0f} elements each on average")

    composed = os.path.join(work, "composed.dxf")
    seconds, peak, code, output, errors = timed(
        [os.path.join(ROOT, "scripts", "compose"), *paths, "-o", composed, "--frame", "none",
         "--keep"])
    if code != 0:
        raise SystemExit(f"compose failed ({code}): {errors[-2000:]}")
    kept = re.search(r"work folder kept: (\S+)", errors).group(1)
    plot_step = float(re.search(r"plot ([0-9.]+) s", output).group(1))
    n = pages(composed[:-4] + ".pdf")
    print(f"scripts/compose, whole way {seconds:.1f} s; its plot step {plot_step:.1f} s for "
          f"{n} pages ({n / plot_step:.1f} pages a second), "
          f"PDF {os.path.getsize(composed[:-4] + '.pdf') / 1e6:.1f} MB; largest process "
          f"{peak:.0f} MB")

    dump = os.path.join(kept, "sheet-1.json")
    dump_mb = os.path.getsize(dump) / 1e6
    plotted = os.path.join(work, "plotted.pdf")
    seconds, peak, code, _output, errors = timed(
        [os.path.join(ROOT, "scripts", "plot"), dump, "-o", plotted])
    if code != 0:
        raise SystemExit(f"plot failed ({code}): {errors[-2000:]}")
    n = pages(plotted)
    print(f"scripts/plot of the composed drawing ({dump_mb:.0f} MB dump): {seconds:.1f} s for "
          f"{n} pages ({n / seconds:.1f} pages a second), largest process {peak:.0f} MB")

    # LibreCAD names its PDF after the DXF: a copy of its own, beside compose's PDF.
    librecad = os.path.join(work, "librecad.dxf")
    shutil.copy(composed, librecad)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    seconds, peak, code, _output, _errors = timed(
        ["librecad", "dxf2pdf", "-a", os.path.basename(librecad)],
        timeout=args.librecad_seconds, cwd=work, env=env)
    if code is None:
        print(f"LibreCAD dxf2pdf of the composed DXF: not done in {args.librecad_seconds:.0f} s")
    else:
        n = pages(librecad[:-4] + ".pdf") if os.path.exists(librecad[:-4] + ".pdf") else 0
        print(f"LibreCAD dxf2pdf of the composed DXF: {seconds:.1f} s for {n} page (exit "
              f"{code}), largest process {peak:.0f} MB")
    shutil.rmtree(kept, ignore_errors=True)
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
