#!/usr/bin/python3 -B
"""A peer of a batch composition as an ezdxf user writes it with blocks: each DXF's model space
imported as a block of one document, and a reference to it put at the drawing's place on a grid.

    tests/interop/ezdxf_block_peer.py OUT.dxf IN.dxf...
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
        block = target.blocks.new(f"DRAWING{i}")
        importer = Importer(source, target)
        importer.import_entities(source.modelspace(), block)
        importer.finalize()
        msp.add_blockref(block.name, ((i % COLUMNS) * CELL[0], -(i // COLUMNS) * CELL[1]))
    target.saveas(target_path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
