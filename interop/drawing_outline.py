"""What the compose command asks of a drawing to ready it for the layout, without its elements:
the header's scale, frame scale and paper, and each frame's origin, the box of its elements, the
number of its segments and of its elements. The native import gives it beside the drawing
file's text, so that a drawing the layout leaves as it is never has its text parsed."""

from drawing_file import frame_of
from drawing_geometry import segments_box


class FrameOutline:
    def __init__(self, origin, box, segments, elements):
        self.origin = origin  # [x, y]
        self.box = box  # segments_box of its elements, in its own coordinates; None for none
        self.segments = segments  # their number
        self.elements = elements


class Outline:
    def __init__(self, scale, frame_scale, paper, frames):
        self.scale = scale
        self.frame_scale = frame_scale
        self.paper = paper
        self.frames = frames  # {1: FrameOutline, 2: FrameOutline}
        self.moved = False  # the frames' origins were moved

    @classmethod
    def of_drawing(cls, drawing):
        """The outline of a drawing (drawing_file)."""
        frames = {}
        for number in (1, 2):
            frame = frame_of(drawing, number)
            segments = frame.get("segments", [])
            frames[number] = FrameOutline(frame.get("origin", [0.0, 0.0]),
                                          segments_box(segments), len(segments),
                                          sum(len(s.get("elements", [])) for s in segments))
        return cls(drawing["scale"], drawing["frameScale"], drawing.get("paper", [420.0, 297.0]),
                   frames)

    @classmethod
    def of_json(cls, value):
        """The outline the native import writes (its "outline" object, parsed)."""
        frames = {number: FrameOutline(frame["origin"], frame["box"] and tuple(frame["box"]),
                                       frame["segments"], frame["elements"])
                  for number, frame in zip((1, 2), value["frames"])}
        return cls(value["scale"], value["frameScale"], value["paper"], frames)

    @property
    def elements(self):
        return sum(frame.elements for frame in self.frames.values())

    def apply(self, drawing):
        """Gives the drawing the outline's scale, and its origins where they were moved."""
        drawing["scale"] = self.scale
        if self.moved:
            for number, frame in self.frames.items():
                frame_of(drawing, number)["origin"] = frame.origin
