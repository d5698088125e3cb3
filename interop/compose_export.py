"""The compose command's export: a composed drawing written as DXF, through the DXF bridge's
export (docs/dxf.md), and its picture as PNG."""

import os
import subprocess

import dxf_export
from compose_list import PICTURE_PIXELS
from output_files import open_temporary


def write_dxf(dump_path, added, path):
    """Writes the host's dump of a composed sheet, with the added segments ((frame, segment)
    each), as DXF to path, in a worker process per core but one; the dump is read a segment at
    a time."""
    dxf_export.export_file(dump_path, path, max(1, len(os.sched_getaffinity(0)) - 1), added)


def start_picture(svg_path, png_path):
    """Starts rendering a picture of the sheet to PNG, on white, into png_path (a temporary
    file of output_files); returns the process."""
    with open_temporary(png_path, "wb") as png:
        return subprocess.Popen(["rsvg-convert", "-a", "-w", str(PICTURE_PIXELS),
                                 "-h", str(PICTURE_PIXELS), "-b", "white", svg_path],
                                stdout=png, stderr=subprocess.PIPE)
