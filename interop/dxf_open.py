"""Opening a DXF file with ezdxf, with one clear reason when it cannot be used."""

import os

import ezdxf
from ezdxf import recover
from ezdxf.lldxf.const import DXFError


class DxfInputError(Exception):
    """A DXF file that cannot be imported; the message names the file and says why."""


def _ends_with_eof(path):
    """True when the file's last group is the end-of-file marker of a complete DXF."""
    with open(path, "rb") as f:
        f.seek(max(0, os.path.getsize(path) - 64))
        tail = f.read().replace(b"\0", b" ").split()
    return bool(tail) and tail[-1].upper() == b"EOF"


def open_dxf(path):
    """The ezdxf document of the file at path. A file with a structural fault that is still
    complete (several LibreCAD library files lack section headers) is read by ezdxf's recover
    mode; a truncated file is refused, so that nothing is imported from half a drawing."""
    if not os.path.exists(path):
        raise DxfInputError(f"{path}: no such file")
    if not os.path.isfile(path):
        raise DxfInputError(f"{path}: cannot be read (not a file)")
    try:
        with open(path, "rb") as f:
            f.read(1)
    except OSError as e:
        raise DxfInputError(f"{path}: cannot be read ({e.strerror or e})") from e
    first_error = None
    try:
        document = ezdxf.readfile(path)
    except (DXFError, UnicodeDecodeError, ValueError, IndexError) as e:
        document, first_error = None, e
    except OSError as e:
        # ezdxf says "not a DXF file" this way when the file's first group is not one.
        raise DxfInputError(f"{path}: not a DXF file") from e
    if not _ends_with_eof(path):
        raise DxfInputError(f"{path}: truncated DXF file (no end-of-file marker)")
    if document is not None:
        return document
    try:
        document, _auditor = recover.readfile(path)
    except Exception as e:
        raise DxfInputError(f"{path}: not a readable DXF file ({first_error})") from e
    return document
