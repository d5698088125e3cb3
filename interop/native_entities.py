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
    the figure frame's scale as the last segment gave it (None without segments), each frame's
    origin as its segments gave it, the layers (source or "", frame, name) in order of use."""
    handle: int
    scales: tuple
    figure_scale: float
    origins: dict
    layers: list


def write_entities(source, target, owner, first_handle, text_style, linetypes):
    """Writes the entities of the drawing file source to the file target, handles from
    first_handle up; owner is their layout's handle, linetypes {style: DXF linetype name}.
    Returns Written, or None when the tool is missing or declines (target is then to be
    discarded)."""
    if not os.access(TOOL, os.X_OK) or not_regular(source):
        return None
    command = [TOOL, source, target, "--owner", owner, "--first-handle", "%X" % first_handle,
               "--text-style", text_style, "--parent", str(os.getpid())]
    for style, name in linetypes.items():
        command += ["--linetype", f"{style}={name}"]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        return None
    summary = json.loads(result.stdout.decode("utf-8"))
    return Written(summary["handle"], tuple(summary["scales"]), summary["figure_scale"],
                   {int(frame): xy for frame, xy in summary["origins"].items()},
                   [tuple(layer) for layer in summary["layers"]])
