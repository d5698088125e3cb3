"""The native DXF import (interop/native/import) against the Python import: for every file the
tool takes (LibreCAD's library, the hostile files, the drawings made here, seeded mutants of them
all) and every option set, the drawing file it gives is the Python import's, byte for byte, with
the same counts; a file it declines imports through ezdxf as before, and so does every file when
the tool is not there."""

import contextlib
import json
import multiprocessing
import os
import random
import tempfile

import ezdxf
import pytest

import dxf_import
import hostile_dxf
import native_import
from conftest import run_dxf
from drawing_outline import Outline
from dxf_import import UNIT_NAMES, import_file
from test_library import library_files
from test_mutated_library import mutant

# The options the import takes, as dxf import and compose pass them.
OPTION_SETS = [
    {},
    {"scale": 0.02, "units": "in"},
    {"force_units": "cm", "title_layers": ["0", "title"]},
    {"as_title": True, "scale": 2.0, "units": "m"},
]
MUTANTS = 400
SEED = 33

pytestmark = pytest.mark.skipif(not os.access(native_import.TOOL, os.X_OK),
                                reason="the native tool is not built (scripts/build)")


@contextlib.contextmanager
def python_only():
    """The import as it is without the native tool."""
    saved = dxf_import.native_imports
    dxf_import.native_imports = lambda sources, *_args: dict.fromkeys(sources)
    try:
        yield
    finally:
        dxf_import.native_imports = saved


def _tool(path, options):
    return native_import.native_import(
        path, options.get("scale"), options.get("title_layers", ()),
        options.get("as_title", False),
        [UNIT_NAMES.get(options.get(name)) for name in ("units", "force_units")])


def _outcome(path, folder, options):
    """What import_file gives: (drawing file bytes, written, skipped, notes), or the failure."""
    target = os.path.join(folder, "drawing.pls")
    try:
        imported = import_file(path, target, **options)
    except Exception as e:  # compared as it is
        return f"{type(e).__name__}: {e}"
    with open(target, "rb") as f:
        data = f.read()
    os.remove(target)
    return data, dict(imported.written), dict(imported.skipped), imported.notes


def _outline_values(outline):
    """The outline's numbers, -0.0 told from 0.0."""
    return repr((outline.scale, outline.frame_scale, outline.paper,
                 [(f.origin, f.box, f.segments, f.elements) for f in outline.frames.values()]))


def compare(job):
    """(path, options, whether the tool took the file, a description of a difference or None)."""
    path, options = job
    with tempfile.TemporaryDirectory() as folder:
        native = _tool(path, options)
        with python_only():
            expected = _outcome(path, folder, options)
        if native is not None:
            text, written, skipped, outline = native
            got = (text.encode("utf-8"), written, skipped, [])
            if got != expected:
                return path, options, True, f"the tool's {got[1:]} != Python's {expected[1:]}" \
                    if not isinstance(expected, str) else f"the tool took it, Python: {expected}"
            if _outline_values(Outline.of_json(outline)) != \
                    _outline_values(Outline.of_drawing(json.loads(text))):
                return path, options, True, "the tool's outline is not its drawing's"
        # Through import_file as the commands call it: the tool's or ezdxf's, the same.
        got = _outcome(path, folder, options)
        if got != expected:
            return path, options, native is not None, "import_file differs from Python's"
    return path, options, native is not None, None


def _run(jobs):
    with multiprocessing.get_context("fork").Pool(min(8, os.cpu_count() or 1)) as pool:
        return pool.map(compare, jobs, chunksize=4)


def made_drawing(path):
    """A drawing of everything the tool takes: lines, arcs, circles, points, polylines open and
    closed, texts aligned every way, linetypes by layer and by entity, a title layer."""
    doc = ezdxf.new("R2010", units=4)
    doc.layers.add("hidden", linetype="HIDDEN")
    doc.layers.add("title")
    msp = doc.modelspace()
    for i in range(600):
        msp.add_line((i * 0.1, -i), (i * 1.7, i * 0.3), dxfattribs={"layer": "hidden"})
    msp.add_line((0, 0), (10, 0), dxfattribs={"linetype": "CENTER"})
    msp.add_arc((5, 5), 3.3, 10, 350)
    msp.add_arc((-5, 5), 2, 200, 30, dxfattribs={"layer": "title"})
    msp.add_circle((1e-3, -7.25), 0.125)
    msp.add_point((3, 4))
    msp.add_lwpolyline([(0, 0), (1, 2), (3, 1)], close=True)
    msp.add_lwpolyline([(0, 0), (0, 0)])
    msp.add_lwpolyline([(5, 5)])
    for halign in range(6):
        for valign in range(4):
            msp.add_text(f"h{halign} v{valign} \"q\"", dxfattribs={
                "insert": (halign, valign), "align_point": (halign + 1, valign + 2),
                "halign": halign, "valign": valign, "height": 1.5, "rotation": 30,
                "width": 0.8, "layer": "title" if valign == 3 else "0"})
    msp.add_text("   ")
    doc.saveas(path)


@pytest.fixture(scope="module")
def sources(tmp_path_factory):
    """The library's files, the hostile files and the drawing made here."""
    folder = tmp_path_factory.mktemp("sources")
    files = library_files()
    for name in dir(hostile_dxf):
        maker = getattr(hostile_dxf, name)
        if not name.startswith("_") and callable(maker) and maker.__module__ == "hostile_dxf":
            files.append(str(folder / f"{name}.dxf"))
            maker(files[-1])
    files.append(str(folder / "made.dxf"))
    made_drawing(files[-1])
    return files


def test_every_file_the_tool_takes_is_what_python_writes(sources):
    jobs = [(path, {}) for path in sources]
    jobs += [(path, options) for path in sources[::9] + sources[-1:] for options in OPTION_SETS[1:]]
    results = _run(jobs)
    assert [r for r in results if r[3]] == []
    taken = {r[0] for r in results if r[2]}
    # The tool takes the library's plain drawings and the drawing made here.
    assert sources[-1] in taken
    assert len(taken) > len(library_files()) // 2


def test_mutants_the_tool_takes_are_what_python_writes(sources, tmp_path):
    rng = random.Random(SEED)
    plain = [path for path in sources if _tool(path, {}) is not None]
    jobs = []
    for i in range(MUTANTS):
        try:
            data = mutant(open(rng.choice(plain), "rb").read(), rng)
        except ValueError:  # a mutant with no line left
            continue
        path = tmp_path / f"mutant{i}.dxf"
        path.write_bytes(data)
        jobs.append((str(path), rng.choice(OPTION_SETS)))
    results = _run(jobs)
    assert [r for r in results if r[3]] == []
    assert any(r[2] for r in results)


def test_dxf_import_takes_both_ways_and_reports_as_before(tmp_path):
    made_drawing(tmp_path / "plain.dxf")
    doc = ezdxf.new("R2010")
    doc.modelspace().add_mtext("a\\Pb")
    doc.modelspace().add_line((0, 0), (1, 1))
    doc.saveas(tmp_path / "mtext.dxf")
    plain, mtext = str(tmp_path / "plain.dxf"), str(tmp_path / "mtext.dxf")
    assert _tool(plain, {}) is not None and _tool(mtext, {}) is None
    out = tmp_path / "out"
    out.mkdir()
    result = run_dxf("import", plain, mtext, "-o", str(out), "--title-layer", "title")
    assert result.returncode == 0, result.stderr
    with python_only():
        for source in (plain, mtext):
            expected = import_file(source, str(tmp_path / "expected.pls"), title_layers=["title"])
            name = os.path.splitext(os.path.basename(source))[0]
            assert (out / f"{name}.pls").read_bytes() == \
                (tmp_path / "expected.pls").read_bytes()
            assert f"{source} -> {out / name}.pls: {sum(expected.written.values())} entities" \
                in result.stdout
    assert result.stdout.count(" -> ") == 2


def test_one_run_of_many_files_gives_each_file_what_it_gives_alone(sources, tmp_path):
    doc = ezdxf.new("R2010")
    doc.modelspace().add_mtext("a\\Pb")
    doc.saveas(tmp_path / "mtext.dxf")
    files = [path for path in sources if _tool(path, {}) is not None][:6]
    # Declined files between the taken ones, and one named twice.
    files[1:1] = [str(tmp_path / "mtext.dxf"), str(tmp_path / "missing.dxf")]
    files.append(files[0])
    for options in OPTION_SETS:
        alone = {path: _tool(path, options) for path in files}
        together = native_import.native_imports(
            files, options.get("scale"), options.get("title_layers", ()),
            options.get("as_title", False),
            [UNIT_NAMES.get(options.get(name)) for name in ("units", "force_units")])
        assert together == alone
        assert sum(result is not None for result in together.values()) >= 5


def test_without_the_tool_every_file_imports_through_ezdxf(tmp_path, monkeypatch):
    made_drawing(tmp_path / "plain.dxf")
    with python_only():
        expected = _outcome(str(tmp_path / "plain.dxf"), str(tmp_path), {})
    monkeypatch.setattr(native_import, "TOOL", str(tmp_path / "not-built" / "dxf-import"))
    assert _outcome(str(tmp_path / "plain.dxf"), str(tmp_path), {}) == expected
