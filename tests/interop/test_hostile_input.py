"""Broken and hostile DXF files: each import ends within a time and memory cap with one line
naming the file and why it was refused, or what was mended, never a traceback; a refused file
leaves no drawing file, and the other files of the call still convert."""

import os
import resource
import subprocess

import ezdxf
import pytest

import hostile_dxf
from conftest import DXF_COMMAND
from drawing_file import read_drawing

# Far above what any of these files may take once bounded; a runaway fails here.
SECONDS = 60
MEMORY = 2 << 30


def capped():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY, MEMORY))


def run_capped(*args):
    return subprocess.run([DXF_COMMAND, *args], capture_output=True, text=True, errors="replace",
                          timeout=SECONDS, preexec_fn=capped)


REFUSED = [
    ("infinite_integer", "cannot convert float infinity to integer"),
    ("bad_group_code", 'Invalid group code "U40 " at line'),
    ("dangling_owner", "KeyError"),
    ("truncated_binary", "truncated DXF file"),
    ("nested_blocks", "block references expand to more than 100,000 entities"),
    ("minsert", "block references expand to more than 100,000 entities"),
    ("block_inserting_itself", "block 'LOOP' inserts itself"),
    ("long_spline", "a spline of 200,000 points (the limit is 20,000)"),
    ("long_text", "a text of 10,000,000 characters (the limit is 100,000)"),
    ("minsert_of_bulged_polyline", "block references expand to more than 100,000 entities"),
    ("spline_of_high_degree", "a spline of 2,000 points at degree 1,999"),
    ("spline_of_many_fit_points", "a spline of 16,000 fit points (the limit is 3,000)"),
]

# Imported, with what the file's line says of it, and the number of elements in the figure.
MENDED = [
    ("huge_integer", "repaired by ezdxf's recover mode", 1),
    ("truncated_with_eof", "1 section without an end", 20),
    ("viewport_of_height_zero", "its viewport has no usable size", 1),
    ("viewport_of_negative_height", "its viewport has no usable size", 1),
    ("text_not_in_encoding", "read as replacement characters (U+FFFD)", 2),
    ("ellipse_nan", "skipped ELLIPSE 1", 1),
    ("ellipse_inf", "skipped ELLIPSE 1", 1),
    ("ellipse_1e308", "skipped ELLIPSE 1", 1),
    ("ellipse_huge", "2 entities", 2),
    ("tilted_circle_1e9", "2 entities", 2),
    ("tilted_circle_1e15", "2 entities", 2),
    ("stacked_mtext", "2 entities", 2),
    ("stacked_mtext_in_block", "2001 entities", 1001),
    ("line_at_infinity", "skipped LINE 1", 1),
    ("line_at_nan", "skipped LINE 1", 1),
    ("dos_end_of_file", "1 entities", 1),
]


def made(folder, name):
    path = folder / f"{name}.dxf"
    getattr(hostile_dxf, name)(str(path))
    return path


def the_line(result, path):
    """The one line of the output that names the file."""
    assert "Traceback" not in result.stdout + result.stderr
    naming = [line for line in (result.stdout + result.stderr).splitlines() if str(path) in line]
    assert len(naming) == 1, result.stdout + result.stderr
    return naming[0]


@pytest.mark.parametrize("name, reason", REFUSED)
def test_hostile_file_is_refused_in_one_line(tmp_path, name, reason):
    path = made(tmp_path, name)
    result = run_capped("import", str(path))
    assert result.returncode == 1
    line = the_line(result, path)
    assert line.startswith(f"dxf: {path}: ") and reason in line, line
    assert not (tmp_path / f"{name}.pls").exists()


@pytest.mark.parametrize("name, note, figure_elements", MENDED)
def test_damaged_file_is_imported_and_its_line_says_what_was_mended(tmp_path, name, note,
                                                                    figure_elements):
    path = made(tmp_path, name)
    result = run_capped("import", str(path))
    assert result.returncode == 0, result.stderr
    line = the_line(result, path)
    assert note in line, line
    drawing = read_drawing(tmp_path / f"{name}.pls")
    assert drawing["scale"] == 1.0
    figure = next(f for f in drawing["frames"] if f["frame"] == 1)
    assert sum(len(s["elements"]) for s in figure["segments"]) == figure_elements
    if name == "text_not_in_encoding":
        comment, = [e["comment"]["text"] for s in figure["segments"] for e in s["elements"]
                    if "comment" in e] or [None]
        assert comment == "Bolt \ufffd\ufffd M8"  # one for each byte


def test_all_of_them_in_one_parallel_call_each_get_their_line(tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    paths = [made(tmp_path, name) for name, *_ in REFUSED + MENDED]
    assert len(paths) >= 16  # converted in parallel processes
    result = run_capped("import", *map(str, paths), "-o", str(out))
    assert result.returncode == 1
    for path in paths:
        the_line(result, path)
    assert sorted(os.listdir(out)) == sorted(f"{name}.pls" for name, *_ in MENDED)
    assert f"dxf: {len(REFUSED)} of {len(paths)} files not imported" in result.stderr


def test_a_parallel_call_survives_a_process_killed_on_one_file(tmp_path):
    """A worker process killed while it converts one file (here by a limit of processor time
    that only the slow file exceeds) costs that file, not the call."""
    good = []
    for i in range(16):
        doc = ezdxf.new("R2010", units=4)
        doc.modelspace().add_line((0, 0), (i, 1))
        good.append(tmp_path / f"good{i}.dxf")
        doc.saveas(good[-1])
    # 300,000 lines: seconds of ezdxf's reading on any machine.
    slow = tmp_path / "slow.dxf"
    slow.write_text("0\nSECTION\n2\nENTITIES\n" + "".join(
        f"0\nLINE\n8\n0\n10\n{i}\n20\n0\n11\n{i}\n21\n1\n" for i in range(300_000))
        + "0\nENDSEC\n0\nEOF\n")
    paths = good[:8] + [slow] + good[8:]

    def cpu_capped():
        capped()
        resource.setrlimit(resource.RLIMIT_CPU, (2, resource.RLIM_INFINITY))

    result = subprocess.run([DXF_COMMAND, "import", *map(str, paths)], capture_output=True,
                            text=True, errors="replace", timeout=SECONDS, preexec_fn=cpu_capped)
    assert result.returncode == 1
    for path in paths:
        the_line(result, path)
    assert the_line(result, slow) == \
        f"dxf: {slow}: cannot be imported (the import process ended, killed by SIGXCPU)"
    assert all((tmp_path / f"good{i}.pls").exists() for i in range(16))
    assert not (tmp_path / "slow.pls").exists()
