"""Files that cannot be converted: one line naming each, a failing exit, the other files of the
call still converted, and no output file, whole or half, for the ones that failed."""

import os

import ezdxf
import pytest

from conftest import run_dxf


def good_dxf(path):
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_line((0, 0), (10, 5))
    doc.saveas(path)


# One good file: the files are converted one after the other; twelve: in parallel processes.
@pytest.mark.parametrize("good_files", [1, 12])
def test_import_reports_each_bad_file_and_converts_the_others(tmp_path, good_files):
    good = [f"good{i}" for i in range(good_files)]
    for name in good:
        good_dxf(tmp_path / f"{name}.dxf")
    (tmp_path / "notes.dxf").write_text("This is a letter, not a drawing.\n")
    (tmp_path / "binary.dxf").write_bytes(bytes(range(256)) * 4)
    whole = (tmp_path / "good0.dxf").read_bytes()
    (tmp_path / "cut.dxf").write_bytes(whole[: len(whole) // 2])
    (tmp_path / "folder.dxf").mkdir()
    (tmp_path / "empty.dxf").write_bytes(b"")
    bad = ["notes", "binary", "cut", "folder", "empty", "missing"]
    out = tmp_path / "out"
    out.mkdir()

    result = run_dxf("import", *[str(tmp_path / f"{n}.dxf") for n in bad[:3] + good + bad[3:]],
                     "-o", str(out))

    assert result.returncode != 0
    lines = result.stderr.strip().split("\n")
    for name in bad:
        naming = [line for line in lines if f"{name}.dxf" in line]
        assert len(naming) == 1, (name, result.stderr)
    assert "truncated" in next(line for line in lines if "cut.dxf" in line)
    assert sorted(os.listdir(out)) == sorted(f"{name}.pls" for name in good)
    assert all('"line"' in (out / f"{name}.pls").read_text(encoding="utf-8") for name in good)


def test_export_of_a_bad_drawing_writes_nothing(tmp_path):
    (tmp_path / "old.dxf").write_text("the file that was there\n")
    cases = {
        "not-json.pls": '{"format": "vek-drawing", "version": 3, "scale": 1,',
        "other-format.pls": '{"format": "something", "version": 3, "scale": 1, "frameScale": 1}',
        # Fails halfway through the elements: a comment without its text.
        "bad-element.pls": '{"format": "vek-drawing", "version": 3, "scale": 1, "frameScale": 1,'
                           ' "frames": [{"frame": 1, "segments": [{"type": 0, "elements": ['
                           '{"line": [0, 0, 1, 1]}, {"comment": {"kind": 33, "at": [0, 0]}}]}]}]}',
    }
    for name, text in cases.items():
        (tmp_path / name).write_text(text)
        for target in ("new.dxf", "old.dxf"):
            result = run_dxf("export", str(tmp_path / name), str(tmp_path / target))
            assert result.returncode != 0
            assert len(result.stderr.strip().split("\n")) == 1 and name in result.stderr
    assert sorted(os.listdir(tmp_path)) == ["bad-element.pls", "not-json.pls", "old.dxf",
                                            "other-format.pls"]
    assert (tmp_path / "old.dxf").read_text() == "the file that was there\n"

    missing = run_dxf("export", str(tmp_path / "none.pls"), str(tmp_path / "new.dxf"))
    assert missing.returncode != 0 and "none.pls" in missing.stderr


DXF_TEXT = "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n"
WIDE = "not a DXF file (DXF is 8-bit text, or binary DXF)"
# Files that are not DXF, each with the reason its line gives.
NOT_DXF = [
    ("empty", b"", "empty file"),
    ("blank", b"\n  \r\n", "blank lines only, not a DXF file"),
    ("utf16", DXF_TEXT.encode("utf-16"), "UTF-16 text, " + WIDE),
    ("utf16-without-mark", DXF_TEXT.encode("utf-16-be"), "UTF-16 text, " + WIDE),
    ("utf32", DXF_TEXT.encode("utf-32"), "UTF-32 text, " + WIDE),
    ("dwg", b"AC1032\0\0\0\0\0\x0f\x01" + bytes(range(256)), "a DWG drawing, not a DXF file"),
    ("pdf", b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n", "a PDF document, not a DXF file"),
    ("svg", b'<?xml version="1.0"?>\n<svg/>\n', "XML or HTML text, not a DXF file"),
    ("letter", b"This is a letter, not a drawing.\n", "text, not a DXF file"),
    ("noise", bytes(range(256)) * 4, "binary data, not a DXF file"),
]


@pytest.mark.parametrize("name, content, reason", NOT_DXF, ids=[case[0] for case in NOT_DXF])
def test_the_line_of_a_file_that_is_not_dxf_says_what_it_is(tmp_path, name, content, reason):
    path = tmp_path / f"{name}.dxf"
    path.write_bytes(content)
    result = run_dxf("import", str(path))
    assert result.returncode == 1
    assert result.stderr.splitlines()[0] == f"dxf: {path}: {reason}", result.stderr
    assert os.listdir(tmp_path) == [f"{name}.dxf"]
