#!/usr/bin/python3 -B
"""The peer of a batch composition: a plain ezdxf script that reads each DXF, moves its
model space to its place on a grid and copies it into one document, and saves it.

    tests/interop/ezdxf_merge.py OUT.dxf IN.dxf...
"""

import sys

import ezdxf
from ezdxf.addons.importer import Importer

COLUMNS = 32
CELL = (450.0, 330.0)  # an A3 sheet and a gap


def main(target_path, sources):
    target = ezdxf.new("R2010", units=4)
    msp = target.modelspace()
    for i, path in enumerate(sources):
        source = ezdxf.readfile(path)
        dx, dy = (i % COLUMNS) * CELL[0], -(i // COLUMNS) * CELL[1]
        for entity in source.modelspace():
            entity.translate(dx, dy, 0)
        importer = Importer(source, target)
        importer.import_modelspace(msp)
        importer.finalize()
    target.saveas(target_path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
