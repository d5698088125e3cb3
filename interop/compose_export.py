"""The compose command's export: a composed drawing written as DXF, through the DXF bridge's
export (docs/dxf.md), and its picture as PNG."""

import subprocess

from dxf_export import export_drawing
from gc_paused import gc_paused

# The picture's longer side, in pixels.
PICTURE_SIZE = 2400


def write_dxf(drawing, path):
    """Writes the drawing as DXF to path; the drawing is no use after (its elements are dropped
    as they are written). Returns the number of entities written."""
    with gc_paused():
        document = export_drawing(drawing, release=True)
        document.saveas(path)
        return len(document.modelspace())


def start_picture(svg_path, png_path):
    """Starts rendering the host's picture of the sheet to PNG, on white; returns the process."""
    return subprocess.Popen(["rsvg-convert", "-a", "-w", str(PICTURE_SIZE), "-h", str(PICTURE_SIZE),
                             "-b", "white", "-o", png_path, svg_path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
