"""DXF files written at test time by programs no one here wrote: pstoedit, OpenSCAD, GDAL's
ogr2ogr, inkscape (all from Debian, installed by scripts/setup) and ezdxf at several DXF
versions. Each file comes with what its writer meant: the figure's size in millimetres, the
texts it holds, the entity kinds the import reports as not converted, and the units to give
the import where the file does not state them (or states them wrongly).

    corpus = write_corpus(folder)   # every writer whose program is installed
    for item in corpus: item.path, item.size, item.units, item.texts, item.skipped

The figure of every file is a frame of known size with everything else inside it, so its size
does not depend on how a reader measures texts or curves.
"""

import json
import os
import shutil
import subprocess
from dataclasses import dataclass, field

import ezdxf


@dataclass
class CorpusFile:
    writer: str            # the program and output form, e.g. "pstoedit R12"
    path: str
    size: tuple            # (width, height) of the figure in millimetres
    units: str = None      # the units the file needs, None where its own are right
    texts: list = field(default_factory=list)     # texts that must come through, whole
    skipped: set = field(default_factory=set)     # DXF kinds reported as not converted
    forced: bool = False   # the file states wrong units: they are given with --force-units

    def unit_options(self):
        """The import's options for the file's units."""
        if self.units is None:
            return []
        return ["--force-units" if self.forced else "--units", self.units]


# The programs each writer runs; a writer whose program is missing is left out.
PROGRAMS = {"pstoedit": "pstoedit", "openscad": "openscad", "gdal": "ogr2ogr",
            "inkscape": "inkscape", "ezdxf": None}


def _run(command, cwd):
    # inkscape's DXF outputs are Python extensions run by the first python3 on PATH: Debian's,
    # which has the modules they import.
    env = dict(os.environ, PATH="/usr/bin:/bin", HOME=cwd)
    subprocess.run(command, cwd=cwd, env=env, check=True, capture_output=True, timeout=120)


# A 2 x 1 inch box with a label, in PostScript points (1/72 inch). pstoedit writes inches:
# its R12 output says nothing of units, its R2000 (dxf_14) output says inches.
POSTSCRIPT = """%!PS
newpath 72 72 moveto 216 72 lineto 216 144 lineto 72 144 lineto closepath stroke
newpath 144 108 18 0 360 arc stroke
/Helvetica findfont 12 scalefont setfont 80 84 moveto (Bracket 7) show
showpage
"""


def pstoedit(folder):
    ps = os.path.join(folder, "box.ps")
    with open(ps, "w") as f:
        f.write(POSTSCRIPT)
    made = []
    for driver, form, units in (("dxf", "R12", "in"), ("dxf_14", "R2000", None)):
        path = os.path.join(folder, f"pstoedit-{form}.dxf")
        _run(["pstoedit", "-f", driver, ps, path], folder)
        made.append(CorpusFile(f"pstoedit {form}", path, (50.8, 25.4), units, ["Bracket 7"]))
    return made


# OpenSCAD's units are millimetres; its DXF has no HEADER. A plate 30 x 20 with a hole,
# projected from 3-D, beside a 60 x 20 plate with letters cut out.
OPENSCAD = """
projection() difference() { cube([30, 20, 10]); translate([15, 10, -1]) cylinder(r=5, h=12, $fn=48); }
translate([40, 0]) difference() { square([60, 20]); translate([5, 5]) text("Ab", size=8); }
"""


def openscad(folder):
    scad = os.path.join(folder, "plate.scad")
    with open(scad, "w") as f:
        f.write(OPENSCAD)
    path = os.path.join(folder, "openscad.dxf")
    _run(["openscad", "-o", path, scad], folder)
    return [CorpusFile("openscad", path, (100.0, 20.0))]


# A parcel 120 x 80 m in survey coordinates (metres, UTM-like), a road and a label. GDAL's
# header template declares inches, so the import is told metres whatever the file says.
GEOJSON = {"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"Layer": "parcel"},
     "geometry": {"type": "Polygon", "coordinates": [[[350000.0, 5400000.0], [350120.0, 5400000.0],
                                                      [350120.0, 5400080.0], [350000.0, 5400080.0],
                                                      [350000.0, 5400000.0]]]}},
    {"type": "Feature", "properties": {"Layer": "road"},
     "geometry": {"type": "LineString", "coordinates": [[350010.5, 5400010.25],
                                                        [350110.0, 5400070.0]]}},
    {"type": "Feature", "properties": {"Layer": "label",
                                       "OGR_STYLE": 'LABEL(f:"Arial",t:"Участок 7 필지",s:3g)'},
     "geometry": {"type": "Point", "coordinates": [350060.0, 5400040.0]}}]}


def gdal(folder):
    source = os.path.join(folder, "parcel.geojson")
    with open(source, "w", encoding="utf-8") as f:
        json.dump(GEOJSON, f, ensure_ascii=False)
    path = os.path.join(folder, "ogr2ogr.dxf")
    _run(["ogr2ogr", "-f", "DXF", path, source], folder)
    return [CorpusFile("ogr2ogr", path, (120000.0, 80000.0), "m", ["Участок 7 필지"],
                       forced=True)]


# inkscape's R12 output (paths only) is in millimetres without saying so; its R14 output uses
# the document's unit and says so. One document in px (96 to the inch), one in mm. R14 closes
# the circle's curves with a polyline of one point, which the import reports as not converted.
SVG_PX = """<svg xmlns="http://www.w3.org/2000/svg" width="384" height="192" viewBox="0 0 384 192">
 <path d="M 48 24 H 336 V 168 H 48 Z" fill="none" stroke="black"/>
 <path d="M 96 96 C 144 48 240 144 288 96" fill="none" stroke="black"/>
</svg>
"""
SVG_MM = """<svg xmlns="http://www.w3.org/2000/svg" width="80mm" height="40mm" viewBox="0 0 80 40">
 <rect x="10" y="5" width="60" height="30" fill="none" stroke="black" stroke-width="0.5"/>
 <circle cx="40" cy="20" r="8" fill="none" stroke="black" stroke-width="0.5"/>
 <path d="M 20 25 C 30 15 50 35 60 25" fill="none" stroke="black" stroke-width="0.5"/>
</svg>
"""


def inkscape(folder):
    made = []
    for name, svg, extension, size, skipped in (
            ("inkscape-R12", SVG_PX, "org.inkscape.output.dxf_twelve", (76.2, 38.1), set()),
            ("inkscape-R14", SVG_MM, "org.ekips.output.dxf_outlines", (60.0, 30.0),
             {"LWPOLYLINE"})):
        source = os.path.join(folder, name + ".svg")
        with open(source, "w") as f:
            f.write(svg)
        path = os.path.join(folder, name + ".dxf")
        _run(["inkscape", source, "--export-filename=" + path, "--export-extension=" + extension],
             folder)
        made.append(CorpusFile(name.replace("-", " "), path, size, skipped=skipped))
    return made


def _ezdxf_drawing(version, insunits, unit):
    """A 200 x 120 mm frame drawn in the given unit (drawing units per mm) holding the kinds the
    version has; returns the document, the texts that must come through and the kinds that the
    import does not convert."""
    doc = ezdxf.new(version, setup=True)
    if insunits is not None:
        doc.header["$INSUNITS"] = insunits
    msp = doc.modelspace()

    def u(*mm):
        return tuple(v * unit for v in mm)

    modern = version != "R12"
    frame = [u(0, 0), u(200, 0), u(200, 120), u(0, 120)]
    if modern:
        msp.add_lwpolyline(frame, close=True)
        msp.add_lwpolyline([u(20, 20) + (0.5,), u(60, 20) + (0,), u(60, 40) + (0,)],
                           format="xyb")
        msp.add_ellipse(u(100, 60), major_axis=u(30, 0), ratio=0.5, start_param=0.3,
                        end_param=2.8)
        msp.add_spline(fit_points=[u(20, 80), u(50, 100), u(80, 70), u(110, 95)])
        hatch = msp.add_hatch()
        hatch.paths.add_polyline_path([u(140, 10), u(180, 10), u(180, 40), u(140, 40)])
        edges = hatch.paths.add_edge_path()
        edges.add_arc(u(160, 25), radius=8 * unit, start_angle=0, end_angle=360)
        msp.add_mtext(r"{\fArial|b1;Bolt} M8\~x\~20\P%%c25\S+0.1^-0.2;",
                      dxfattribs={"insert": u(120, 110), "char_height": 3.5 * unit})
        texts = ["Bolt M8 x 20", "Ø25 +0.1/-0.2"]
    else:
        msp.add_polyline2d(frame, close=True)
        msp.add_polyline2d([u(20, 20) + (0.5,), u(60, 20) + (0,), u(60, 40) + (0,)],
                           format="xyb")
        texts = []
    msp.add_text("Кронштейн 브래킷", dxfattribs={"insert": u(10, 5), "height": 5 * unit})
    texts.append("Кронштейн 브래킷")
    block = doc.blocks.new("TAG")
    block.add_circle((0, 0), 4 * unit)
    block.add_attdef("PART", (5 * unit, 0), dxfattribs={"height": 2.5 * unit})
    insert = msp.add_blockref("TAG", u(170, 80))
    insert.add_attrib("PART", "PART-7", u(175, 80), dxfattribs={"height": 2.5 * unit})
    texts.append("PART-7")
    skipped = {"ATTDEF"}
    # Dimensions of a 40 mm line and a 10 mm circle, every kind ezdxf makes.
    msp.add_line(u(20, 50), u(60, 50))
    msp.add_circle(u(150, 60), 10 * unit)
    msp.add_linear_dim(base=u(40, 56), p1=u(20, 50), p2=u(60, 50)).render()
    msp.add_aligned_dim(p1=u(20, 50), p2=u(60, 50), distance=3 * unit).render()
    msp.add_radius_dim(center=u(150, 60), radius=10 * unit, angle=45).render()
    msp.add_diameter_dim(center=u(150, 60), radius=10 * unit, angle=135).render()
    if modern:
        msp.add_angular_dim_3p(base=u(45, 65), center=u(20, 50), p1=u(60, 50),
                               p2=u(50, 70)).render()
        msp.add_angular_dim_2l(base=u(70, 60), line1=(u(60, 50), u(60, 40)),
                               line2=(u(60, 50), u(80, 55))).render()
        msp.add_ordinate_x_dim(feature_location=u(60, 50), offset=u(0, -10)).render()
        msp.add_arc_dim_3p(base=u(150, 80), center=u(150, 60), p1=u(160, 60),
                           p2=u(150, 70)).render()
        msp.add_leader([u(130, 100), u(120, 108)])
        skipped |= {"DIMENSION", "ARC_DIMENSION", "LEADER"}
    return doc, texts, skipped


def ezdxf_versions(folder):
    made = []
    # (version, $INSUNITS, drawing units per mm): R12 states no units, the others mm, cm, inch.
    for version, insunits, unit in (("R12", None, 1.0), ("R2000", 4, 1.0), ("R2007", 5, 0.1),
                                    ("R2018", 1, 1 / 25.4)):
        doc, texts, skipped = _ezdxf_drawing(version, insunits, unit)
        path = os.path.join(folder, f"ezdxf-{version}.dxf")
        doc.saveas(path)
        made.append(CorpusFile(f"ezdxf {version}", path, (200.0, 120.0), None, texts, skipped))
    return made


WRITERS = {"pstoedit": pstoedit, "openscad": openscad, "gdal": gdal, "inkscape": inkscape,
           "ezdxf": ezdxf_versions}


def missing_program(writer):
    """The program a writer needs that is not installed, or None."""
    program = PROGRAMS[writer]
    return program if program is not None and shutil.which(program) is None else None


def write_corpus(folder, writers=None):
    """Writes the corpus into folder (which must exist): every file of the writers named (all by
    default) whose program is installed. Returns the CorpusFile of each."""
    made = []
    for name in writers or WRITERS:
        if missing_program(name) is None:
            made += WRITERS[name](str(folder))
    return made
