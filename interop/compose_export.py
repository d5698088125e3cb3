"""The compose command's export: a composed drawing written as DXF, through the DXF bridge's
export (docs/dxf.md), and its picture as PNG."""

import os
import subprocess

import dxf_export
from compose_list import PICTURE_PIXELS


def write_dxf(drawing, path):
    """Writes the drawing as DXF to path, in a worker process per core but one."""
    dxf_export.export_drawing(drawing, path, workers=max(1, len(os.sched_getaffinity(0)) - 1))


def start_picture(svg_path, png_path):
    """Starts rendering a picture of the sheet to PNG, on white; returns the process."""
    return subprocess.Popen(["rsvg-convert", "-a", "-w", str(PICTURE_PIXELS), "-h", str(PICTURE_PIXELS),
                             "-b", "white", "-o", png_path, svg_path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
