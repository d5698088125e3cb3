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
