"""The entities of a drawing file written by the native tool (interop/native/export, built by
scripts/build into build/native): the export's entity text for a whole dump in one fast pass.

The tool writes exactly what the export in Python writes for the same drawing, or declines:
for anything it does not handle or any element the export refuses it writes nothing of use and
the export reads the drawing in Python, which gives the refusal its message. Without the tool
(not built) the export is in Python all the way."""

import json
import os
import subprocess
from dataclasses import dataclass

from output_files import not_regular

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "native",
                    "export", "dxf-entities")


@dataclass
class Written:
    """What the export needs to go on after the tool: the next handle, the drawing's scales,
    the figure frame's scale (None without segments), each frame's origin as its segments gave
    it, the layers (source or "", frame, name) in order of use, and the dimensions left for the
    export to write: (where in the text they go, frame, segment number, element number, the
    frame's origin, layer, the element's JSON text) each, in drawing order."""
    handle: int
    scales: tuple
    figure_scale: float
    origins: dict
    layers: list
    dimensions: list


def write_entities(source, target, dimensions_path, owner, first_handle, text_style,
                   linetypes):
    """Writes the entities of the drawing file source but its dimensions to the file target,
    handles from first_handle up, and its dimensions to the file dimensions_path; owner is their layout's handle, linetypes {style: DXF linetype name}. Returns
    Written, or None when the tool is missing or declines (target is then to be discarded)."""
    if not os.access(TOOL, os.X_OK) or not_regular(source):
        return None
    command = [TOOL, source, target, dimensions_path, "--owner", owner,
               "--first-handle", "%X" % first_handle, "--text-style", text_style,
               "--parent", str(os.getpid())]
    for style, name in linetypes.items():
        command += ["--linetype", f"{style}={name}"]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        return None
    with open(dimensions_path, encoding="utf-8") as f:
        dimensions = [json.loads(line) for line in f]
    summary = json.loads(result.stdout.decode("utf-8"))
    return Written(summary["handle"], tuple(summary["scales"]), summary["figure_scale"],
                   {int(frame): xy for frame, xy in summary["origins"].items()},
                   [tuple(layer) for layer in summary["layers"]],
                   [(d["at"], d["frame"], d["segment"], d["element"], d["origin"], d["layer"],
                     d["text"]) for d in dimensions])
