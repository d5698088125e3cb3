"""The compose command's export: a composed drawing written as DXF, through the DXF bridge's
export (docs/dxf.md), and its picture as PNG."""

import inspect
import os
import subprocess

import dxf_export
from compose_list import PICTURE_PIXELS
from gc_paused import gc_paused


def write_dxf(drawing, path):
    """Writes the drawing as DXF to path; the drawing is no use after (its elements may be
    dropped as they are written). The bridge's export either writes the file itself, in worker
    processes (export_drawing(drawing, target, workers)), or gives an ezdxf document to save."""
    export = dxf_export.export_drawing
    if "target" in inspect.signature(export).parameters:
        workers = max(1, len(os.sched_getaffinity(0)) - 1)
        export(drawing, path, workers=workers)
        return
    with gc_paused():
        export(drawing, release=True).saveas(path)


def start_picture(svg_path, png_path):
    """Starts rendering a picture of the sheet to PNG, on white; returns the process."""
    return subprocess.Popen(["rsvg-convert", "-a", "-w", str(PICTURE_PIXELS), "-h", str(PICTURE_PIXELS),
                             "-b", "white", "-o", png_path, svg_path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
