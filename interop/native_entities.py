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
    """What the tool wrote and read of a drawing file: the file of its entities (entities) with
    owner, the layout handle they were written with, and what the export needs to go on: the
    next handle, the drawing's scales, the figure frame's scale (None without segments), each
    frame's origin as its segments gave it, the layers (source or "", frame, name) in order of
    use, and the dimensions left for the export to write: (where in the text they go, frame,
    segment number, element number, the frame's origin, layer, the element's JSON text) each,
    in drawing order. What compose's drawing list reads of the drawing: boxes {frame: box} and
    sources {frame: {source: box or None}} in frame coordinates. spill_sources {index: source}
    of the segments written for the plot, when asked for."""
    entities: str
    owner: str
    handle: int
    scales: tuple
    figure_scale: float
    origins: dict
    layers: list
    dimensions: list
    boxes: dict
    sources: dict
    spill_sources: dict


def write_entities(source, target, dimensions_path, owner, first_handle, text_style,
                   linetypes, spill=None):
    """Writes the entities of the drawing file source but its dimensions to the file target,
    handles from first_handle up, and its dimensions to the file dimensions_path; owner is
    their layout's handle, linetypes {style: DXF linetype name}. spill: (text path, index path)
    for the segments the plot reads (plot_sheets.spill_written). Returns Written, or None when
    the tool is missing or declines (the files are then to be discarded)."""
    if not os.access(TOOL, os.X_OK) or not_regular(source):
        return None
    command = [TOOL, source, target, dimensions_path, "--owner", owner,
               "--first-handle", "%X" % first_handle, "--text-style", text_style,
               "--parent", str(os.getpid())]
    for style, name in linetypes.items():
        command += ["--linetype", f"{style}={name}"]
    if spill:
        command += ["--spill-text", spill[0], "--spill-index", spill[1]]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        return None
    with open(dimensions_path, encoding="utf-8") as f:
        dimensions = [json.loads(line) for line in f]
    summary = json.loads(result.stdout.decode("utf-8"))
    return Written(
        target, owner, summary["handle"], tuple(summary["scales"]), summary["figure_scale"],
        {int(frame): xy for frame, xy in summary["origins"].items()},
        [tuple(layer) for layer in summary["layers"]],
        [(d["at"], d["frame"], d["segment"], d["element"], d["origin"], d["layer"], d["text"])
         for d in dimensions],
        {int(frame): tuple(box) for frame, box in summary["boxes"].items()},
        {int(frame): {source: tuple(box) if box else None for source, box in sources}
         for frame, sources in summary["sources"].items()},
        {index: source for index, source in summary["spill_sources"]})
