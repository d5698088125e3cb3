#!/usr/bin/python3 -B
"""A peer of a batch composition as a competent ezdxf user writes it for speed: each DXF read
in a worker process (one per core), its model space moved to its place on a grid and written as
DXF tags straight away, and the pieces put into one document's entity section in order.

    tests/interop/ezdxf_stream_peer.py OUT.dxf IN.dxf...
"""

import io
import multiprocessing
import shutil
import sys
import tempfile

import ezdxf
from ezdxf.lldxf.tagwriter import TagWriter

COLUMNS = 32
CELL = (450.0, 330.0)  # an A3 sheet and a gap
# Handles of a drawing's entities start at its number times this, above the document's own.
HANDLES = 0x100000


def convert(job):
    """The entities of drawing i, moved to its cell, as DXF text in a file of its own."""
    i, path, owner, folder = job
    source = ezdxf.readfile(path)
    dx, dy = (i % COLUMNS) * CELL[0], -(i // COLUMNS) * CELL[1]
    piece = f"{folder}/{i}.dxf"
    with open(piece, "w", encoding="utf-8") as f:
        writer = TagWriter(f, dxfversion=ezdxf.const.DXF2010)
        for n, entity in enumerate(source.modelspace()):
            entity.translate(dx, dy, 0)
            entity.dxf.handle = "%X" % ((i + 1) * HANDLES + n)
            entity.dxf.owner = owner
            entity.export_dxf(writer)
    return piece


def main(target_path, sources):
    target = ezdxf.new("R2010", units=4)
    owner = target.modelspace().layout_key
    target.entitydb.handles.reset("%X" % ((len(sources) + 1) * HANDLES))
    text = io.StringIO()
    target.write(text)
    text = text.getvalue()
    start = text.index("ENTITIES\n") + len("ENTITIES\n")
    folder = tempfile.mkdtemp()
    try:
        with multiprocessing.Pool() as pool, \
                open(target_path, "w", encoding="utf-8") as out:
            out.write(text[:start])
            jobs = [(i, path, owner, folder) for i, path in enumerate(sources)]
            for piece in pool.imap(convert, jobs):
                with open(piece, encoding="utf-8") as f:
                    shutil.copyfileobj(f, out)
            out.write(text[start:])
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
