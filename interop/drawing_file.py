"""Drawing files of the host (docs/drawing-format.md): reading, and saving without half a file
(output_files)."""

import json

from drawing_reader import DrawingRefusal, element, read_drawing_file, segment_of
from gc_paused import gc_paused
from output_files import not_regular, open_temporary, write_atomically


class DrawingFileError(Exception):
    """A drawing file that cannot be read or written; the message names the file."""


class DrawingWriteError(DrawingFileError):
    """A drawing file that cannot be written (a full disk); the message names it."""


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
    """The whole drawing file as the host reads it (preview segments of a dump left out).
    Raises DrawingFileError naming the file and the reason the host would refuse it for."""
    frames = {1: [], 2: []}
    origins = {}

    def keep(head, frame, origin, position, segment, text):
        try:
            segment = segment_of(text)
        except DrawingRefusal as error:
            raise DrawingRefusal(f"frame {frame}, segment {position}: {error}") from None
        for i, e in enumerate(segment["elements"], 1):
            try:
                element(e)
            except DrawingRefusal as error:
                raise DrawingRefusal(f"frame {frame}, segment {position}, element {i}: "
                                     f"{error}") from None
        origins[frame] = origin
        frames[frame].append(segment)

    with gc_paused():
        head = read_file(path, keep)
    drawing = dict(head)
    drawing["frames"] = [{"frame": n, "origin": origins.get(n, [0.0, 0.0]), "segments": frames[n]}
                         for n in (1, 2)]
    return drawing


def read_file(path, on_segment):
    """read_drawing_file of the file at path, with its failures as DrawingFileError."""
    reason = not_regular(path)
    if reason:
        raise DrawingFileError(f"{path}: cannot be read ({reason})")
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            return read_drawing_file(f, on_segment)
    except OSError as e:
        raise DrawingFileError(f"{path}: cannot be read ({e.strerror or e})") from e
    except DrawingRefusal as e:
        raise DrawingFileError(f"{path}: not a drawing file of the host: {e}") from None


def save_drawing(drawing, path):
    # Python writes floats in their shortest form that reads back as the same value; NaN or
    # infinity has no place in a drawing file and fails the save.
    save_drawing_text(json.dumps(drawing, ensure_ascii=False, allow_nan=False,
                                 separators=(",", ":")), path)


def save_drawing_text(text, path):
    """Saves a drawing file's text as save_drawing saves a drawing."""

    def write(temporary):
        with open_temporary(temporary, "w", encoding="utf-8") as f:
            f.write(text)

    write_atomically(path, write)
