"""Broken and hostile drawing files given to the export: one line naming the file and the reason
(the host's), exit 1, no traceback, no output file, each under a time and memory cap; a seeded
mutation run of drawing files; an export killed while it writes."""

import json
import math
import os
import random
import resource
import signal
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

import ezdxf
import pytest
from ezdxf.lldxf.encoding import decode_dxf_unicode

from conftest import DXF_COMMAND
from run_watch import children, wait_until
from drawing_file import DrawingFileError, new_drawing, save_drawing
from dxf_export import export_drawing

# What one export of a small file may take.
SECONDS, MEMORY = 60, 1 << 30


def capped():
    resource.setrlimit(resource.RLIMIT_AS, (2 * MEMORY, 2 * MEMORY))
    resource.setrlimit(resource.RLIMIT_DATA, (MEMORY, MEMORY))


def export(source, target):
    return subprocess.run([DXF_COMMAND, "export", str(source), str(target)], capture_output=True,
                          text=True, timeout=SECONDS, preexec_fn=capped)


def sample():
    """A small drawing with an element of every kind, in both frames."""
    drawing = new_drawing(0.5, 1.0, (420.0, 297.0))
    drawing["frames"][0]["origin"] = [10.0, 20.0]
    drawing["frames"][0]["segments"] = [
        {"type": 0, "elements": [{"line": [0, 0, 100, 50], "style": 2}, {"circle": [50, 50, 20]},
                                 {"arc": [0, 0, 10, 0, 0, 10, 10]}, {"point": [5, 5]},
                                 {"polyline": [[0, 0], [10, 0], [10, 10]], "style": 5},
                                 {"rectangle": [0, 0, 40, 20]}]},
        {"type": 1, "elements": [{"dimension": {"kind": 16, "mode": 1, "measure": 60,
                                                "points": [[0, 0], [60, 0], [30, 10]]}}]},
        {"type": 2, "elements": [{"comment": {"kind": 33, "text": "볼트 Болт", "at": [0, 80],
                                              "charSize": [3.5, 3.5, 0, 6], "fields": {"120": 1.5}}}]}]
    drawing["frames"][1]["segments"] = [{"type": 0, "elements": [{"rectangle": [10, 10, 410, 287]}]}]
    return drawing


def text_of(drawing):
    return json.dumps(drawing, ensure_ascii=False)


def with_element(element, frame=0, **top):
    drawing = sample()
    drawing.update(top)
    drawing["frames"][frame]["segments"][0]["elements"].append(element)
    return text_of(drawing)


NESTED = "[" * 100_000 + "]" * 100_000
SAMPLE = text_of(sample())
# (file name, content, words the one line must have)
CASES = [
    ("empty.pls", "", "the text ends too soon"),
    ("cut.pls", SAMPLE[: len(SAMPLE) // 2], "the text ends too soon"),
    ("not-json.pls", "this is a letter", "an object was expected"),
    ("other-format.pls", SAMPLE.replace("vek-drawing", "something"), "not a drawing file"),
    ("frames-number.pls", SAMPLE.replace('"frames": [', '"frames": 5, "x": [', 1),
     "a list was expected"),
    ("segments-object.pls", text_of(dict(sample(), frames=[{"frame": 1, "segments": {}}])),
     "frame 1: a list was expected"),
    ("element-number.pls", with_element(7), "element 7: an object was expected"),
    ("elements-text.pls", text_of(dict(sample(), frames=[
        {"frame": 1, "segments": [{"type": 0, "elements": "line"}]}])), "segment 1: a list"),
    ("digits.pls", SAMPLE.replace('"scale": 0.5', '"scale": ' + "9" * 401), "beyond double"),
    # More digits than Python converts to an integer.
    ("digits-5000.pls", SAMPLE.replace('"scale": 0.5', '"scale": ' + "9" * 5000),
     "the number is beyond double"),
    ("element-digits.pls", with_element({"line": [0, 0, 1, 1]}).replace(
        "[0, 0, 1, 1]", "[0, 0, 1, -" + "9" * 5000 + "]"),
     "element 7: the number is beyond double"),
    ("nested-top.pls", NESTED, "an object was expected"),
    ("nested-inside.pls", SAMPLE.replace('"paper"', '"deep": ' + NESTED + ', "paper"'),
     "nested too deeply"),
    ("nested-65.pls", with_element({"line": [0, 0, 1, 1], "note": "[" * 60 + "]" * 60}
                                   ).replace('"[[', '[[').replace(']]"', ']]'), "nested too deeply"),
    ("nan.pls", SAMPLE.replace('"scale": 0.5', '"scale": NaN'), "not a JSON value"),
    ("infinity.pls", SAMPLE.replace('"scale": 0.5', '"scale": Infinity'), "not a JSON value"),
    ("1e999.pls", with_element({"line": [0, 0, 1e300, 1]}).replace("1e+300", "1e999"),
     "element 7: the number is beyond double"),
    ("overflow.pls", with_element({"line": [0, 0, 1e308, 1]}).replace(
        '"origin": [10.0, 20.0]', '"origin": [1e308, 20.0]'), "element 7: its place on paper"),
    ("scale-overflow.pls", with_element({"circle": [0, 0, 1e308]}, frame=1,
                                        frameScale=1e10), "element 2: its place on paper"),
    ("far-points.pls", with_element({"dimension": {"kind": 16, "points": [[-1e308, 0], [1e308, 0]]}}),
     "element 7: the measure is beyond double"),
    ("tiny-scale.pls", SAMPLE.replace('"scale": 0.5', '"scale": 5e-324'),
     "segment 2, element 1: the length factor of its scale is beyond double"),
    ("tiny-scale-lines.pls", text_of(dict(new_drawing(5e-324, 1.0, (420.0, 297.0)), frames=[
        {"frame": 1, "segments": [{"type": 0, "elements": [{"line": [0, 0, 1, 1]}]}]}])),
     "frame 1: the length factor of its scale is beyond double"),
    ("frozen-far.pls", with_element({"dimension": {"kind": 16, "mode": 2, "measure": 5,
                                                   "points": [[-1e308, 0], [1e308, 0]]}}, frame=1),
     "frame 2, segment 1, element 2: its place on paper is beyond double"),
    ("huge-arrows.pls", with_element({"dimension": {
        "kind": 16, "points": [[0, 0], [60, 0], [30, 10]], "arrows": [[1e308, 1], [1e308, 1]]}}),
     "element 7: its place on paper is beyond double"),
    ("key-twice.pls", SAMPLE.replace('"version": 3', '"version": 3, "version": 3'),
     "a key is given twice"),
    ("field-twice.pls", SAMPLE.replace('{"120": 1.5}', '{"120": 1.5, "0120": 2}'),
     "a comment field is given twice"),
    ("frame-3.pls", SAMPLE.replace('"frame": 2', '"frame": 3'), "frame 1 or 2 was expected"),
    ("three-numbers.pls", with_element({"line": [0, 0, 1]}), "element 7: too few numbers"),
    ("no-text.pls", with_element({"comment": {"kind": 33, "at": [0, 0]}}),
     "element 7: a comment has a kind, a text and a position"),
    ("two-kinds.pls", with_element({"line": [0, 0, 1, 1], "point": [0, 0]}),
     "an element has exactly one kind"),
    ("lone-surrogate.pls", with_element({"comment": {"kind": 33, "text": "x", "at": [0, 0]}}
                                        ).replace('"text": "x"', '"text": "\\ud800"'),
     "UTF-8 text was expected"),
    ("bad-utf8.pls", None, "UTF-8 text was expected"),
]


def non_finite(path):
    """The numbers of a DXF file that are inf or nan: (group code, value) each."""
    lines = path.read_text(encoding="ascii").split("\n")
    found = []
    for code, value in zip(lines[0::2], lines[1::2]):
        code = int(code)
        if (10 <= code < 60 or 110 <= code < 150 or 210 <= code < 240 or 460 <= code < 470
                or 1010 <= code < 1060) and not math.isfinite(float(value)):
            found.append((code, value))
    return found


def bad_utf8_text():
    text = with_element({"comment": {"kind": 33, "text": "BAD", "at": [0, 0]}}).encode("utf-8")
    return text.replace(b"BAD", b"\xff\xfe")


@pytest.mark.parametrize("name,content,reason", CASES, ids=[c[0] for c in CASES])
def test_a_bad_drawing_file_is_refused_in_one_line(tmp_path, name, content, reason):
    source = tmp_path / name
    if content is None:
        source.write_bytes(bad_utf8_text())
    else:
        source.write_text(content, encoding="utf-8")
    result = export(source, tmp_path / "out.dxf")
    assert result.returncode == 1, result.stdout
    lines = result.stderr.strip().split("\n")
    assert len(lines) == 1 and name in lines[0] and reason in lines[0], result.stderr
    assert "Traceback" not in result.stderr
    assert sorted(os.listdir(tmp_path)) == [name]


def test_a_drawing_file_with_a_byte_order_mark_is_read_as_the_host_reads_it(tmp_path):
    source = tmp_path / "bom.pls"
    source.write_bytes(b"\xef\xbb\xbf" + SAMPLE.encode("utf-8"))
    result = export(source, tmp_path / "bom.dxf")
    assert result.returncode == 0, result.stderr
    texts = [decode_dxf_unicode(e.plain_text())
             for e in ezdxf.readfile(tmp_path / "bom.dxf").modelspace().query("MTEXT")]
    assert texts == ["볼트 Болт"]



@pytest.mark.parametrize("levels", [64, 65])
def test_a_drawing_file_nested_64_levels_deep_is_read_and_one_deeper_refused(tmp_path, levels):
    """As the host: the file's object is level 1, an element level 7, the lists of an element's
    extra member the levels below it."""
    lists = levels - 7
    source = tmp_path / "deep.pls"
    source.write_text(with_element({"line": [0, 0, 1, 1], "note": "[" * lists + "]" * lists}
                                   ).replace('"[[', '[[').replace(']]"', ']]'), encoding="utf-8")
    result = export(source, tmp_path / "deep.dxf")
    if levels == 64:
        assert result.returncode == 0, result.stderr
        assert len(ezdxf.readfile(tmp_path / "deep.dxf").modelspace().query("LINE")) == 2
    else:
        assert result.returncode == 1
        assert "deep.pls" in result.stderr and "nested too deeply" in result.stderr
        assert sorted(os.listdir(tmp_path)) == ["deep.pls"]

MUTANTS = 300


def mutant(rng, text):
    """The text of a drawing file changed as damage or a hostile hand would."""
    how = rng.randrange(6)
    i = rng.randrange(len(text))
    if how == 0:
        return text[:i]
    if how == 1:
        j = min(len(text), i + rng.randrange(1, 40))
        return text[:i] + text[j:]
    if how == 2:
        token = rng.choice(['"', "[", "]", "{", "}", ",", ":", "-", "1e999", "NaN", "null",
                            "true", '"x"', "[[[[", "9" * 400, "\\u", "\u00e9", "\x00"])
        return text[:i] + token + text[i:]
    if how == 3:
        j = min(len(text), i + rng.randrange(1, 200))
        return text[:j] + text[i:]
    numbers = [k for k, c in enumerate(text) if c.isdigit() and not text[k - 1].isdigit()]
    k = rng.choice(numbers)
    replacement = rng.choice(["-1", "0", "1e308", "-1e308", "1e-400", "2147483648", "3.5", '"7"',
                              "[]", "{}", "null", "1" + "0" * 310])
    if how == 5:
        # Move the value into another place: a key's value of the wrong kind.
        replacement = rng.choice(['{"line": [0,0,1,1]}', '[[0,0],[1,1]]', '"line"'])
    end = k
    while end < len(text) and (text[end].isdigit() or text[end] in ".e-+"):
        end += 1
    return text[:k] + replacement + text[end:]


def test_mutated_drawing_files_are_exported_or_refused_in_one_line(tmp_path):
    rng = random.Random(20)
    bases = [SAMPLE, text_of(new_drawing(1.0, 1.0, (420.0, 297.0)))]
    jobs = []
    for n in range(MUTANTS):
        folder = tmp_path / f"m{n:03d}"
        folder.mkdir()
        (folder / "in.pls").write_text(mutant(rng, rng.choice(bases)), encoding="utf-8",
                                       errors="surrogatepass")
        jobs.append(folder)

    def run(folder):
        started = time.monotonic()
        result = export(folder / "in.pls", folder / "out.dxf")
        return folder, result, time.monotonic() - started

    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(run, jobs))
    refused = 0
    for folder, result, seconds in results:
        assert "Traceback" not in result.stderr, (folder, result.stderr)
        assert seconds < SECONDS
        if result.returncode == 0:
            ezdxf.readfile(folder / "out.dxf")
            assert non_finite(folder / "out.dxf") == [], folder
            assert sorted(os.listdir(folder)) == ["in.pls", "out.dxf"]
        else:
            refused += 1
            assert result.returncode == 1
            lines = result.stderr.strip().split("\n")
            assert len(lines) == 1 and "in.pls" in lines[0], result.stderr
            assert os.listdir(folder) == ["in.pls"]
    # The mutants are neither all harmless nor all fatal.
    assert 0 < refused < MUTANTS


def big_drawing(path, count):
    drawing = new_drawing(1.0, 1.0, (420.0, 297.0))
    drawing["frames"][0]["segments"] = [
        {"type": 0, "source": f"part{s}.pls",
         "elements": [{"line": [i * 0.1, s * 0.5, i * 0.1 + 3.125, s * 0.5 + 1.0625]}
                      for i in range(500)]} for s in range(count // 500)]
    save_drawing(drawing, path)


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rfind(b")") + 2:][:1] not in (b"Z", b"X")


def written(temporaries):
    """Whether one of the export's temporary files (not the target's old content, set aside as
    the new one is put in place) has content; they come and go as it runs."""
    for path in temporaries:
        try:
            if not path.name.endswith(".old.tmp") and path.stat().st_size > 0:
                return True
        except FileNotFoundError:
            pass
    return False


@pytest.mark.parametrize("pattern", ["out.dxf.*.entities.tmp", "out.dxf.*[0-9a-f].tmp"])
def test_a_killed_export_leaves_the_target_whole_and_the_next_cleans_up(tmp_path, pattern):
    """Killed while it writes its entities, and while it writes the whole file: the export is
    stopped as soon as the temporary file has content, and killed; a drawing twice as big is
    tried when it ended before it could be stopped."""
    source = tmp_path / "big.pls"
    target = tmp_path / "out.dxf"
    count = 120_000
    for _attempt in range(5):
        big_drawing(source, count)
        target.write_text("the file that was there\n")
        process = subprocess.Popen([DXF_COMMAND, "export", str(source), str(target)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: process.poll() is not None or written(tmp_path.glob(pattern)), 300)
        if process.poll() is None:
            process.send_signal(signal.SIGSTOP)
            if process.poll() is None:
                break
        count *= 2
    else:
        pytest.fail("the export always ended before it could be stopped")
    workers = children(process.pid)
    process.send_signal(signal.SIGKILL)
    process.wait()
    assert target.read_text() == "the file that was there\n"
    # The workers end with the export.
    assert wait_until(lambda: not [pid for pid in workers if alive(pid)], 60)

    result = export(source, target)
    assert result.returncode == 0, result.stderr
    assert sorted(os.listdir(tmp_path)) == ["big.pls", "out.dxf"]
    assert len(ezdxf.readfile(target).modelspace()) == count


@pytest.mark.parametrize("value,reason", [(float("nan"), "segment 1: not a JSON value"),
                                          (float("inf"), "segment 1: not a JSON value"),
                                          (1e308, "element 7: its place on paper")])
def test_a_drawing_in_memory_is_refused_as_its_file_would_be(tmp_path, value, reason):
    drawing = sample()
    drawing["frames"][0]["origin"] = [1e308, 0.0]
    drawing["frames"][0]["segments"][0]["elements"].append({"line": [0, 0, value, 1]})
    with pytest.raises(DrawingFileError, match=reason):
        export_drawing(drawing, tmp_path / "out.dxf")
    assert os.listdir(tmp_path) == []
