"""Opening a DXF file with ezdxf, with one clear reason when it cannot be used."""

import logging
import os
import re

import ezdxf
from ezdxf import recover
from ezdxf.lldxf.const import DXFError

# ezdxf logs what its recover mode mends; the file's line says it instead.
logging.getLogger("ezdxf").addHandler(logging.NullHandler())
logging.getLogger("ezdxf").propagate = False

# The units variable of a text DXF's header and its value.
_INSUNITS = re.compile(rb"\$INSUNITS[ \t]*\r?\n[ \t]*70[ \t]*\r?\n[ \t]*([-+]?\d+)")
_BINARY_SENTINEL = b"AutoCAD Binary DXF"


class DxfInputError(Exception):
    """A DXF file that cannot be imported; the message names the file and says why."""


_UNPRINTABLE = re.compile("[\x00-\x1f\x7f\ud800-\udfff]")


def one_line(error):
    """An exception's message on one line (ezdxf's messages carry line breaks), with bytes of
    the file that are no text shown as U+FFFD."""
    text = _UNPRINTABLE.sub("\ufffd", " ".join(str(error).split()))
    return text or type(error).__name__


def _reason(error):
    """Why ezdxf could not read a file, on one line: its own message, or for a fault that is not
    one of its DXF errors (a damaged handle, a value out of range) the kind of fault too."""
    if isinstance(error, DXFError):
        return one_line(error)
    return f"{type(error).__name__}: {one_line(error)}"


def _lines(data, value):
    """How many lines of the file are value (as the group of a section's start or end is)."""
    return data.count(b"\n" + value + b"\n") + data.count(b"\n" + value + b"\r\n")


def _ends_with_eof(data):
    """True when the file's last group is the end-of-file marker of a complete DXF, maybe
    followed by the DOS end-of-file byte (Ctrl-Z) old DOS and Windows programs wrote."""
    tail = data[-64:].replace(b"\0", b" ").rstrip(b"\x1a").split()
    return bool(tail) and tail[-1].upper() == b"EOF"


# Files taken for DXF files by their name or by mistake, by their first bytes.
_KINDS = [(re.compile(rb"AC1\d\d\d"), "a DWG drawing"), (re.compile(rb"%PDF-"), "a PDF document"),
          (re.compile(rb"PK\x03\x04"), "a ZIP archive"),
          (re.compile(rb"(\xef\xbb\xbf)?\s*<[?!a-zA-Z]"), "XML or HTML text")]
_UTF16 = re.compile(rb"\xff\xfe|\xfe\xff|([^\0]\0){4}|(\0[^\0]){4}")
_BINARY = re.compile(rb"[\0-\x08\x0e-\x1f]")


def _what_it_is(data):
    """The reason for a file ezdxf does not take for DXF: what the file is, as far as its first
    bytes tell."""
    if not data:
        return "empty file"
    if not data.strip():
        return "blank lines only, not a DXF file"
    head = data[:256]
    if head.startswith((b"\xff\xfe\0\0", b"\0\0\xfe\xff")):
        return "UTF-32 text, not a DXF file (DXF is 8-bit text, or binary DXF)"
    if _UTF16.match(head):
        return "UTF-16 text, not a DXF file (DXF is 8-bit text, or binary DXF)"
    for kind, name in _KINDS:
        if kind.match(head):
            return f"{name}, not a DXF file"
    if _BINARY.search(head):
        return "binary data, not a DXF file"
    return "text, not a DXF file"


def _stated_units(data, document):
    """The $INSUNITS the file itself states; 0 (none) where it states none. ezdxf fills in a
    default header, whose units are metres, for a file without one."""
    if data.startswith(_BINARY_SENTINEL):
        return document.header.get("$INSUNITS", 0) if b"$INSUNITS\0" in data else 0
    found = _INSUNITS.search(data)
    return int(found.group(1)) if found else 0


def open_dxf(path, notes=None):
    """The ezdxf document of the file at path. A file with a structural fault that is still
    complete (several LibreCAD library files lack section headers) is read by ezdxf's recover
    mode; a truncated file is refused, so that nothing is imported from half a drawing.
    notes, a list, receives what the user should know of a file that was read all the same:
    that it was repaired, or that a section of it had no end."""
    if not os.path.exists(path):
        raise DxfInputError(f"{path}: no such file")
    if not os.path.isfile(path):
        raise DxfInputError(f"{path}: cannot be read (not a file)")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise DxfInputError(f"{path}: cannot be read ({e.strerror or e})") from e
    first_error = None
    try:
        document = ezdxf.readfile(path)
    except OSError as e:
        # ezdxf says "not a DXF file" this way when the file's first group is not one.
        raise DxfInputError(f"{path}: {_what_it_is(data)}") from e
    except MemoryError:
        raise
    except Exception as e:  # ezdxf's reader raises many kinds on damaged input
        document, first_error = None, e
    if not _ends_with_eof(data):
        raise DxfInputError(f"{path}: truncated DXF file (no end-of-file marker)")
    if document is None:
        try:
            document, auditor = recover.readfile(path)
        except MemoryError:
            raise
        except Exception as e:
            raise DxfInputError(f"{path}: not a readable DXF file ({_reason(first_error)})") \
                from e
        if notes is not None:
            repairs = len(auditor.fixes) + len(auditor.errors)
            notes.append(f"repaired by ezdxf's recover mode ({_reason(first_error)}; "
                         f"{repairs} repair{'s' if repairs != 1 else ''})")
    if notes is not None and not data.startswith(_BINARY_SENTINEL):
        missing = _lines(data, b"SECTION") - _lines(data, b"ENDSEC")
        if missing > 0:
            notes.append(f"{missing} section{'s' if missing != 1 else ''} without an end: "
                         "the file may be cut short")
    document.header["$INSUNITS"] = _stated_units(data, document)
    return document
