"""Every DXF file of LibreCAD's library (Debian's librecad-data) imports, and no entity is lost
in silence: per file and type, entities written plus entities reported skipped are what ezdxf
finds in the file, block contents included."""

import collections
import multiprocessing
import os
import subprocess
import tempfile

import ezdxf
from ezdxf import recover

from drawing_file import read_drawing
from dxf_import import import_file


def library_files():
    listing = subprocess.run(["dpkg", "-L", "librecad-data"], capture_output=True, text=True,
                             check=True).stdout.split("\n")
    return sorted(p for p in listing if p.endswith(".dxf") and "/library/" in p)


def ezdxf_counts(path):
    """Entities by type in every layout, each block reference counted with what its block holds
    (once per place of a multiple insert) and its attributes."""
    try:
        doc = ezdxf.readfile(path)
    except ezdxf.DXFStructureError:
        doc, _auditor = recover.readfile(path)
    counts = collections.Counter()

    def count(entities, depth):
        for entity in entities:
            counts[entity.dxftype()] += 1
            if entity.dxftype() == "INSERT" and depth < 32:
                block = doc.blocks.get(entity.dxf.name)
                if block is None:
                    continue
                for _ in range(entity.mcount):
                    count(block, depth + 1)
                    count(entity.attribs, depth + 1)

    for layout in doc.layouts:
        count(layout, 0)
    return counts


def check_file(path):
    """A description of what went wrong with one file, or None."""
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "drawing.pls")
        try:
            imported = import_file(path, target)
            drawing = read_drawing(target)
        except Exception as e:  # the check is that nothing escapes
            return f"{path}: {type(e).__name__}: {e}"
    expected = ezdxf_counts(path)
    reported = imported.written + imported.skipped
    if reported != expected:
        return f"{path}: written {dict(imported.written)} + skipped {dict(imported.skipped)} " \
               f"!= ezdxf's {dict(expected)}"
    elements = sum(len(s["elements"]) for f in drawing["frames"] for s in f["segments"])
    drawn = sum(imported.written.values()) - imported.written["INSERT"]
    if elements < drawn:
        return f"{path}: {drawn} entities written but only {elements} elements in the drawing"
    return None


def test_whole_library_imports_and_accounts_for_every_entity():
    files = library_files()
    assert len(files) > 1200
    with multiprocessing.Pool(min(16, os.cpu_count() or 1)) as pool:
        faults = [f for f in pool.map(check_file, files, chunksize=8) if f]
    assert faults == []
