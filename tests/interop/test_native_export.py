"""The export with the native tool (interop/native/export) against the export in Python alone:
the same DXF file, byte for byte but for ezdxf's stamps of time and identity, for drawings of
every element, number, text and name the export writes, a composed sheet and the round-trip
fixtures; and every drawing the export refuses is refused with the same message. What compose's
list and plot take of the same read is what they read of the dump themselves."""

import json
import os
import random
import re
import struct

import ezdxf
import pytest

import dxf_export
import native_entities
from compose_list import Sheet
from conftest import run_dxf
from drawing_file import DrawingFileError, new_drawing, save_drawing
from plot_sheets import spill_file, spill_written
from test_export_hostile import CASES, SAMPLE, bad_utf8_text, mutant, sample, text_of
from test_export_readers import composed_sheet, source_files
from test_round_trip import FIXTURES

# What ezdxf writes anew every time: creation and update times, identities, its version stamp.
STAMPS = re.compile(r"(\$(?:TDCREATE|TDUPDATE|TDUCREATE|TDUUPDATE|FINGERPRINTGUID|VERSIONGUID)"
                    r"\n *\d+\n)[^\n]*|\d+\.\d+\.\d+ @ [0-9T:.+-]+")


def outcome(source, target, added=()):
    """("written", the DXF text without its stamps, entity count) or ("refused", message)."""
    try:
        count = dxf_export.export_file(str(source), str(target), added=added,
                                       properties=[(1, "TILOMER")])
    except DrawingFileError as e:
        return "refused", str(e)
    text = target.read_text(encoding="ascii")
    return "written", STAMPS.sub(lambda m: (m.group(1) or "") + "STAMP", text), count


def both(source, tmp_path, monkeypatch, added=()):
    """The outcomes of the export with the tool and without, and whether the tool wrote it."""
    assert os.access(native_entities.TOOL, os.X_OK), "scripts/build builds the native tool"
    used = []
    write = dxf_export.write_entities

    def watched(*args):
        written = write(*args)
        used.append(written is not None)
        return written

    monkeypatch.setattr(dxf_export, "write_entities", watched)
    native = outcome(source, tmp_path / "native.dxf", added)
    monkeypatch.undo()
    monkeypatch.setattr(native_entities, "TOOL", str(tmp_path / "no-tool"))
    python = outcome(source, tmp_path / "python.dxf", added)
    monkeypatch.undo()
    return native, python, used == [True]


def saved(drawing, path):
    save_drawing(drawing, path)
    return path


def numbers_drawing():
    """Every kind of element the tool writes, at numbers of every size and form: exponents,
    negative zero, integers, the smallest double; in a frame moved and scaled."""
    rng = random.Random(7)
    values = [0.0, -0.0, 1, -3, 5e-324, 1e-5, 1e-4, 0.1 + 0.2, 1e15, 1e16, 9007199254740993.0,
              123456789012345, 2.5e-310, 1 / 3]
    values += [rng.uniform(-1, 1) * 10.0 ** rng.randrange(-30, 30) for _ in range(400)]
    # Doubles of any bits, but those that leave double on paper.
    bits = (struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0] for _ in range(4000))
    values += [v for v in bits if abs(v) < 1e300]

    def v():
        return rng.choice(values)

    elements = []
    for i in range(1400):
        kind = i % 7
        if kind == 0:
            elements.append({"line": [v(), v(), v(), v()], "style": rng.choice([2, 5, 2.0, 7, 0])})
        elif kind == 1:
            elements.append({"circle": [v(), v(), abs(v())]})
        elif kind == 2:
            elements.append({"arc": [v(), v(), v(), v(), v(), v(), abs(v())], "style": 5})
        elif kind == 3:
            elements.append({"point": [v(), v()]})
        elif kind == 4:
            elements.append({"polyline": [[v(), v()] for _ in range(rng.randrange(2, 6))]})
        elif kind == 5:
            elements.append({"rectangle": [v(), v(), v(), v()]})
        else:
            elements.append({"rectangle": [[v(), v()] for _ in range(4)], "style": 2})
    drawing = new_drawing(0.37, 2.5, (420.0, 297.0))
    drawing["frames"][0]["origin"] = [12.5, -7.25]
    drawing["frames"][0]["segments"] = [{"type": 0, "elements": elements[:700]},
                                        {"type": 0, "elements": []},
                                        {"type": 0, "attributes": [5], "elements": elements[700:]}]
    drawing["frames"][1]["origin"] = [1e-3, 3]
    drawing["frames"][1]["segments"] = [{"type": 0, "elements": elements[::5]}]
    return drawing


def texts_drawing():
    """Comments of every sort: ASCII, Hangul and Cyrillic, narrowed and turned, carets, control
    characters, characters beyond U+FFFF, texts long enough for MTEXT pieces, empty ones."""
    long_text = ("모서리는 R2로 다듬을 것. " * 40)[:700]
    texts = ["plain ASCII", "볼트 Болт", "caret^^", "^", "", "tab\there", "🙂 smile", long_text,
             "x" * 249 + "^^^" + "y" * 300, "가" * 35 + "^" * 300, "주기:\u3000끝", "a\u0085b"]
    elements = []
    for i, text in enumerate(texts):
        elements.append({"comment": {"kind": 33, "text": text, "at": [10, 10 * i]}})
        elements.append({"comment": {"kind": 34, "text": text, "at": [100, 10 * i], "angle": 0.5,
                                     "placement": 2, "charSize": [3.5, 2.0, 0, 6],
                                     "fields": {"120": 1.5, "264": 2}}})
        elements.append({"comment": {"kind": 35, "text": text, "at": [200, 10 * i], "angle": -0.0,
                                     "charSize": [0, 0, 0, 0]}})
        elements.append({"comment": {"kind": 39, "text": text, "at": [300, 10 * i], "angle": 3,
                                     "charSize": [1e-300, 5, 0, 1]}})
    drawing = new_drawing(1.0, 1.0, (420.0, 297.0))
    drawing["frames"][0]["segments"] = [{"type": 2, "elements": elements}]
    return drawing


# Sources of segments: layers by stem, the same stem in other folders and cases, characters a
# layer cannot hold, names of spaces, cases beyond ASCII that Python folds its own way.
SOURCES = ["C:\\work\\볼트-plate.pls", "D:/other/볼트-PLATE.pls", "C:\\work\\볼트-plate.pls",
           "a<b>:c|d.pls", "   .pls", "\u3000이름\u3000.pls", "noext", None, "",
           "dir.v2/name", "Z:\\x\\y.z.pls", "\"q\";=`*?.pls"]


def sources_drawing(sources=SOURCES):
    """Segments of the sources in both frames, the source given before the elements as the
    host dumps it or after them."""
    drawing = new_drawing(0.5, 1.0, (420.0, 297.0))
    for frame in (0, 1):
        drawing["frames"][frame]["segments"] = [
            dict({"type": 0}, **({} if source is None else {"source": source}),
                 elements=[{"line": [i, frame, i + 1, 2]}]) if i % 2 else
            dict({"type": 0, "elements": [{"line": [i, frame, i + 1, 2]}]},
                 **({} if source is None else {"source": source}))
            for i, source in enumerate(sources)]
    return drawing


def batches_drawing():
    """More elements than the tool makes the text of at a time: segments of many sources, with
    dimensions among their lines at their starts, middles and ends."""
    drawing = new_drawing(0.5, 1.0, (420.0, 297.0))
    dimension = {"dimension": {"kind": 16, "points": [[0, 0], [60, 0], [30, 10]]}}
    segments = []
    for i in range(40):
        elements = [{"line": [i, j, i + 1, j + 0.5], "style": 2 if j % 3 else 0}
                    for j in range(619 + i)]
        for at in (0, len(elements) // 2, len(elements)):
            elements.insert(at, dimension)
        segments.append({"type": 1, "source": f"C:\\parts\\part-{i % 7}.pls",
                         "elements": elements})
    drawing["frames"][0]["segments"] = segments
    drawing["frames"][1]["segments"] = segments[:3]
    return drawing


TABLE = [(2, {"type": 0, "elements": [{"rectangle": [800, 20, 1100, 80]},
                                      {"line": [800, 50, 1100, 50], "style": 2}]}),
         (2, {"type": 2, "source": "drawing list", "elements": [
             {"comment": {"kind": 33, "text": "도면 목록", "at": [805, 60]}}]}),
         (1, {"type": 1, "elements": [{"dimension": {"kind": 16, "points": [[0, 0], [60, 0],
                                                                              [30, 10]]}}]})]


@pytest.mark.parametrize("name,drawing,added", [
    ("every-kind", sample(), ()),
    ("every-kind-and-a-table", sample(), TABLE),
    ("numbers", numbers_drawing(), ()),
    ("texts", texts_drawing(), ()),
    ("sources", sources_drawing(), TABLE),
    ("empty", new_drawing(0.25, 2.0, (420.0, 297.0)), TABLE),
    ("batches", batches_drawing(), TABLE),
])
def test_the_native_export_writes_the_same_file(tmp_path, monkeypatch, name, drawing, added):
    native, python, used = both(saved(drawing, tmp_path / f"{name}.pls"), tmp_path, monkeypatch,
                                added)
    assert python[0] == "written", python
    assert native == python
    assert used


def host_text(drawing):
    """The drawing's text laid out as the host dumps it: a segment's keys on a line, an element
    a line."""
    def value(v):
        return json.dumps(v, ensure_ascii=False)

    head = ",\n".join(f"  {value(k)}: {value(v)}" for k, v in drawing.items() if k != "frames")
    frames = []
    for frame in drawing["frames"]:
        segments = []
        for segment in frame["segments"]:
            keys = "".join(f"{value(k)}: {value(v)}, " for k, v in segment.items()
                           if k != "elements")
            elements = ",\n".join("            " + value(e) for e in segment["elements"])
            segments.append("        {" + keys + '"elements": [\n' + elements + "\n          ]}")
        frames.append(f'    {{"frame": {frame["frame"]}, "origin": {value(frame["origin"])},\n'
                      '      "segments": [\n' + ",\n".join(segments) + "\n      ]}")
    return "{\n" + head + ',\n  "frames": [\n' + ",\n".join(frames) + "\n  ]\n}\n"


# Members of a dimension that the host never writes, on lines of their own that begin as a
# segment does: a segment whole, segments that end a list, a segment cut short.
LOOKALIKES = ['"note":\n        {"id": 7, "type": 0, "elements": [{"line": [0, 0, 1, 1]}]}',
              '"note": [\n        {"type": 1, "elements": []},\n        {"type": 0, "elements": []}]',
              '"note":\n {"source": "x.pls", "type": 2}']


def parts_text(bad=None):
    """A dump of some megabytes, which the tool reads in parts: segments of many sources in both
    frames, dimensions with lines that look like a segment's start in every other one; bad, when
    given, replaces an element late in the text."""
    drawing = new_drawing(0.5, 2.0, (1189.0, 841.0))
    drawing["frames"][0]["origin"] = [3.5, -2.0]
    for frame, count in ((0, 330), (1, 40)):
        segments = []
        for i in range(count):
            elements = [{"line": [i + j / 7, j, i + 1, j * 0.5], "style": 2 if j % 4 else 0}
                        for j in range(150)]
            elements[40:40] = [{"comment": {"kind": 33, "text": f"부품 {i}", "at": [i, 3]}},
                               {"arc": [i, 0, i + 1, 0, i, 1, 1]}]
            for at in range(140, 0, -7) if i % 2 else ():
                elements.insert(at, {"dimension": {"kind": 16, "points": [[i, 0], [i + 5, 0]],
                                                   "note": at % len(LOOKALIKES)}})
            segments.append({"type": i % 3, "source": f"C:\\parts\\part-{i % 11}.pls",
                             "elements": elements})
        drawing["frames"][frame]["segments"] = segments
    text = host_text(drawing)
    for n, lookalike in enumerate(LOOKALIKES):
        text = text.replace(f'"note": {n}', lookalike)
    if bad:
        text = text.replace('{"line": [317.0, 0, 318, 0.0], "style": 0}', bad)
    return text


@pytest.mark.parametrize("name,bad", [
    ("parts", None),
    ("parts-bad-kind", '{"comment": {"kind": 40, "text": "x", "at": [0, 0]}}'),
    ("parts-line-break", '{"comment": {"kind": 33, "text": "a\n        {\"type\": 0, \"x\": 1}",'
                         ' "at": [0, 0]}}'),
])
def test_a_dump_read_in_parts_is_written_as_one_read_whole(tmp_path, monkeypatch, name, bad):
    """Lines inside dimensions and texts that look like a segment's start, where the tool may
    cut the dump: written, or refused, as the export in Python writes or refuses the file."""
    source = tmp_path / f"{name}.pls"
    source.write_text(parts_text(bad), encoding="utf-8")
    assert source.stat().st_size > 3 << 20
    native, python, used = both(source, tmp_path, monkeypatch)
    assert native == python
    assert python[0] == ("written" if bad is None else "refused"), python
    assert used == (bad is None)


def test_layers_python_names_its_own_way_are_named_as_python_does(tmp_path, monkeypatch):
    """Stems equal only in Python's case folding beyond ASCII: the tool's names are checked
    and the export goes on in Python."""
    drawing = sources_drawing(["a/straße.pls", "b/STRASSE.pls", "c/Straße.pls"])
    native, python, _used = both(saved(drawing, tmp_path / "folded.pls"), tmp_path, monkeypatch)
    assert python[0] == "written" and native == python
    assert "STRASSE (2) figure" in python[1]


def test_a_composed_sheet_and_the_round_trip_fixtures_are_written_the_same(tmp_path, monkeypatch):
    folder = tmp_path / "sheet"
    folder.mkdir()
    sheet, _boxes = composed_sheet(source_files(str(folder)), str(folder))
    files = [sheet]
    for build in FIXTURES:
        doc = ezdxf.new("R2010", setup=True, units=4)
        build(doc.modelspace(), doc)
        doc.saveas(tmp_path / f"{build.__name__}.dxf")
        result = run_dxf("import", str(tmp_path / f"{build.__name__}.dxf"), "-o", str(tmp_path))
        assert result.returncode == 0, result.stderr
        files.append(tmp_path / f"{build.__name__}.pls")
    for path in files:
        native, python, used = both(path, tmp_path, monkeypatch)
        assert python[0] == "written", (path, python)
        assert native == python, path
        assert used, path


def test_what_the_export_refuses_is_refused_with_its_message(tmp_path, monkeypatch):
    """The drawing files of the export's refusals, and mutants of a drawing of every kind."""
    rng = random.Random(33)
    contents = [content for _name, content, _reason in CASES]
    contents += [mutant(rng, SAMPLE) for _ in range(150)]
    contents += [text_of(sources_drawing()).replace('"noext"', '"\\ud800x"'),
                 SAMPLE.replace('"charSize": [3.5, 3.5, 0, 6]', '"charSize": [3.5, 1e308, 0, 6]')]
    refused = 0
    for n, content in enumerate(contents):
        source = tmp_path / f"in{n}.pls"
        if content is None:
            source.write_bytes(bad_utf8_text())
        else:
            source.write_text(content, encoding="utf-8", errors="surrogatepass")
        native, python, _used = both(source, tmp_path, monkeypatch)
        assert native == python, content
        refused += python[0] == "refused"
    assert refused > len(CASES)


def test_the_list_and_the_plot_take_what_the_tool_read(tmp_path):
    """The boxes of frames and sources and the plot's segments, from the tool's read of a
    composed sheet and of drawings of every number and source, as read from the file."""
    folder = tmp_path / "sheet"
    folder.mkdir()
    sheet, _boxes = composed_sheet(source_files(str(folder)), str(folder))
    files = [sheet, saved(numbers_drawing(), tmp_path / "numbers.pls"),
             saved(sources_drawing(), tmp_path / "sources.pls"),
             saved(new_drawing(0.5, 1.0, (420.0, 297.0)), tmp_path / "empty.pls")]
    for path in files:
        path = str(path)
        spill_paths = (str(tmp_path / "spill.segments"), str(tmp_path / "spill.index"))
        with dxf_export.native_written(path, str(tmp_path / "out.dxf"), spill_paths) as written:
            assert written is not None, path
            listed = Sheet(path, written)
            spilt = spill_written(written, *spill_paths)
        read = Sheet(path)
        assert (listed.scales, listed.origins, listed.boxes, listed.sources) == \
               (read.scales, read.origins, read.boxes, read.sources), path
        assert [list(v) for v in listed.boxes.values()] == [list(v) for v in read.boxes.values()]
        spill = spill_file(path, check=False)
        try:
            assert len(spilt) == len(spill) and spilt.places == spill.places, path
            assert spilt.sources == spill.sources
            for i in range(len(spill)):
                assert spilt.frames[i] == spill.frames[i] and spilt.box(i) == spill.box(i)
                assert spilt.segment(i) == spill.segment(i)
        finally:
            spill.close()
            spilt.close()
        assert sorted(os.listdir(tmp_path)) == sorted(
            ["sheet", "numbers.pls", "sources.pls", "empty.pls", "spill.segments", "spill.index"])


def test_a_drawing_of_one_batch_is_written_without_worker_processes(tmp_path, monkeypatch):
    """Worker processes are started from a drawing's second batch on: not for the table's
    segments after the tool's entities, nor for a small drawing the tool declines (on a machine
    kept busy, an export of a small file that started a pool once did not end in a minute)."""
    def no_pool(*_args, **_kwargs):
        raise AssertionError("a pool of workers was started")

    monkeypatch.setattr(dxf_export.multiprocessing, "get_context", lambda _method: type(
        "Context", (), {"Pool": staticmethod(no_pool)}))
    sheet = saved(sources_drawing(), tmp_path / "sheet.pls")
    assert outcome(sheet, tmp_path / "sheet.dxf", TABLE)[0] == "written"
    name, content, _reason = next(case for case in CASES if case[0] == "frame-3.pls")
    declined = tmp_path / name
    declined.write_text(content, encoding="utf-8")
    assert outcome(declined, tmp_path / "declined.dxf")[0] == "refused"
