"""The compose command's export: a composed drawing written as DXF, through the DXF bridge's
export (docs/dxf.md), and its picture as PNG."""

import os
import subprocess

import dxf_export
from compose_list import PICTURE_PIXELS


# The header's custom property that marks a sheet the command composed, so that a later run
# given it passes it over.
SHEET_MARK = ("Tilomer", "composed sheet")


def write_dxf(dump_path, added, path):
    """Writes the host's dump of a composed sheet, with the added segments ((frame, segment)
    each), as DXF to path, in a worker process per core but one, marked as a composed sheet;
    the dump is read a segment at a time."""
    dxf_export.export_file(dump_path, path, max(1, len(os.sched_getaffinity(0)) - 1), added,
                           [SHEET_MARK])


def is_composed_sheet(path):
    """True when the DXF file's header bears the mark of a composed sheet. Only the header is
    read, a line at a time."""
    tag, value = SHEET_MARK
    wanted = ["$CUSTOMPROPERTYTAG", "1", tag, "9", "$CUSTOMPROPERTY", "1", value]
    recent = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                recent = (recent + [line.strip()])[-len(wanted):]
                if recent == wanted:
                    return True
                if recent[-1] == "ENDSEC":
                    return False
    except OSError:
        return False
    return False


def start_picture(svg_path, png_path):
    """Starts rendering a picture of the sheet to PNG, on white; returns the process."""
    return subprocess.Popen(["rsvg-convert", "-a", "-w", str(PICTURE_PIXELS), "-h", str(PICTURE_PIXELS),
                             "-b", "white", "-o", png_path, svg_path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
