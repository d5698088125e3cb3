"""Shared helpers of the DXF bridge's tests: the bridge's modules and its command."""

import os
import subprocess
import sys

SOURCE_DIR = os.environ.get("TILOMER_SOURCE_DIR") or \
    os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "interop"))

DXF_COMMAND = os.path.join(SOURCE_DIR, "scripts", "dxf")


def run_dxf(*args, cwd=None):
    """Runs scripts/dxf; returns the completed process with its text output."""
    return subprocess.run([DXF_COMMAND, *args], capture_output=True, text=True, cwd=cwd)


def paper_elements(drawing):
    """Every element of the drawing with its coordinates on paper (mm): a list of
    (frame, kind, numbers, text) in file order. Numbers are positions and sizes."""
    result = []
    scales = {1: drawing["scale"], 2: drawing["frameScale"]}
    for frame in drawing["frames"]:
        k = scales[frame["frame"]]
        ox, oy = frame.get("origin", [0, 0])

        def at(x, y):
            return [(ox + x) * k, (oy + y) * k]

        for segment in frame["segments"]:
            for element in segment["elements"]:
                kind = next(key for key in element if key != "style")
                value, text = element[kind], None
                if kind == "line":
                    numbers = at(*value[:2]) + at(*value[2:])
                elif kind == "point":
                    numbers = at(*value)
                elif kind == "circle":
                    numbers = at(*value[:2]) + [value[2] * k]
                elif kind == "arc":
                    numbers = at(*value[:2]) + at(*value[2:4]) + at(*value[4:6]) + [value[6] * k]
                elif kind == "polyline":
                    numbers = [n for p in value for n in at(*p)]
                elif kind == "comment":
                    numbers, text = at(*value["at"]) + [value["angle"]] + value["charSize"][:2], \
                        value["text"]
                elif kind == "dimension":
                    numbers = [n for p in value["points"] for n in at(*p)] + [value["measure"]]
                    text = value["mode"]
                else:
                    raise AssertionError(f"unexpected element {kind}")
                result.append((frame["frame"], kind, numbers, text, element.get("style", 0)))
    return result
