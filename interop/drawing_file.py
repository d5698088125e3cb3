"""Drawing files of the host (docs/drawing-format.md): reading, and saving without half a file."""

import json
import os
import tempfile

from gc_paused import gc_paused


class DrawingFileError(Exception):
    """A drawing file that cannot be read or written; the message names the file."""


def new_drawing(scale, frame_scale, paper):
    return {"format": "vek-drawing", "version": 3, "scale": scale, "frameScale": frame_scale,
            "paper": list(paper),
            "frames": [{"frame": 1, "origin": [0.0, 0.0], "segments": []},
                       {"frame": 2, "origin": [0.0, 0.0], "segments": []}]}


def frame_of(drawing, number):
    """The frame object of the drawing with this number; a missing one is empty at (0, 0)."""
    for frame in drawing.get("frames", []):
        if frame.get("frame") == number:
            return frame
    return {"frame": number, "origin": [0.0, 0.0], "segments": []}


def read_drawing(path):
    try:
        with open(path, encoding="utf-8") as f, gc_paused():
            drawing = json.load(f)
    except OSError as e:
        raise DrawingFileError(f"{path}: cannot be read ({e.strerror or e})") from e
    except (UnicodeDecodeError, json.JSONDecodeError) as e:
        raise DrawingFileError(f"{path}: not a drawing file ({e})") from e
    if not isinstance(drawing, dict) or drawing.get("format") != "vek-drawing" \
            or drawing.get("version") not in (2, 3):
        raise DrawingFileError(f"{path}: not a drawing file of the host (format vek-drawing, "
                               "version 2 or 3)")
    for key in ("scale", "frameScale"):
        value = drawing.get(key)
        if not isinstance(value, (int, float)) or isinstance(value, bool) or not value > 0:
            raise DrawingFileError(f"{path}: \"{key}\" is not a number above 0")
    return drawing


def write_atomically(path, write):
    """Calls write(temporary path) for a file beside path, then puts it in place; on any failure
    the temporary file is removed and path is left as it was."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".tmp-", suffix=os.path.splitext(path)[1], dir=folder)
    os.close(fd)
    # The permissions of a file made the ordinary way, not mkstemp's owner-only ones.
    umask = os.umask(0)
    os.umask(umask)
    os.chmod(temporary, 0o666 & ~umask)
    try:
        write(temporary)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise


def save_drawing(drawing, path):
    # Python writes floats in their shortest form that reads back as the same value; NaN or
    # infinity has no place in a drawing file and fails the save.
    text = json.dumps(drawing, ensure_ascii=False, allow_nan=False, separators=(",", ":"))

    def write(temporary):
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(text)

    write_atomically(path, write)
