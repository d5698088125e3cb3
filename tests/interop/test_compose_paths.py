"""scripts/compose with hostile paths: outputs that are inputs, targets that are no regular
files, a third output that fails, drawings named as Windows devices, long and non-UTF-8 names,
a FIFO and a missing file among the inputs, a full disk."""

import csv
import os
import resource
import shutil
import subprocess

import pytest

from conftest import DXF_COMMAND, SOURCE_DIR

COMPOSE = os.path.join(SOURCE_DIR, "scripts", "compose")
LIBRARY = "/usr/share/librecad/library"
TUX = os.path.join(LIBRARY, "misc", "tux.dxf")
SCREW = os.path.join(LIBRARY, "misc", "screw.dxf")
LONG = "a-drawing-with-a-very-long-name-" * 6


def compose(*args, **options):
    return subprocess.run([os.fsencode(COMPOSE), *map(os.fsencode, args)], capture_output=True,
                          timeout=600, **options)


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def snapshot(folder):
    """Every file below folder (links as links) with its content."""
    result = {}
    for base, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            result[os.path.relpath(path, folder)] = \
                os.readlink(path) if os.path.islink(path) else \
                open(path, "rb").read() if os.path.isfile(path) else "special"
    return result


@pytest.mark.parametrize("case", ["-o an input", "-o a drawing of an input folder",
                                  "-o a link to an input", "an output is a FIFO",
                                  "an output is a device"])
def test_outputs_that_are_inputs_or_no_files_are_refused(tmp_path, case):
    folder = tmp_path / "in"
    folder.mkdir()
    shutil.copy(TUX, folder / "a.dxf")
    shutil.copy(SCREW, folder / "b.dxf")
    inputs, output = [folder / "a.dxf", folder / "b.dxf"], folder / "a.dxf"
    if case == "-o a drawing of an input folder":
        inputs = [folder]
    elif case == "-o a link to an input":
        output = tmp_path / "link.dxf"
        output.symlink_to(folder / "a.dxf")
    elif case == "an output is a FIFO":
        output = tmp_path / "out.dxf"
        os.mkfifo(tmp_path / "out.png")
    elif case == "an output is a device":
        output = tmp_path / "out.dxf"
        (tmp_path / "out.csv").symlink_to("/dev/null")
    before = snapshot(tmp_path)
    run = compose(*inputs, "-o", output)
    assert run.returncode == 2, run.stderr
    lines = run.stderr.decode().splitlines()
    assert len(lines) == 1 and lines[0].startswith("compose: "), lines
    if case.startswith("-o"):
        assert "an input would be written over by the output" in lines[0]
    else:
        assert "not a regular file" in lines[0]
    assert snapshot(tmp_path) == before


def test_a_failed_third_output_leaves_the_earlier_outputs_as_they_were(tmp_path):
    """The picture (the third output) cannot be made: neither the DXF nor the CSV is replaced."""
    folder = tmp_path / "in"
    folder.mkdir()
    shutil.copy(TUX, folder)
    out = tmp_path / "out"
    out.mkdir()
    for name in ("sheet.dxf", "sheet.csv", "sheet.png"):
        (out / name).write_text(f"the earlier {name}\n")
    # cairo refuses the memory of a part's layer, as when it runs out of it.
    tools = tmp_path / "tools"
    tools.mkdir()
    (tools / "sitecustomize.py").write_text(
        "import cairo\n"
        "_surface = cairo.ImageSurface\n"
        "class ImageSurface:\n"
        "    format_stride_for_width = staticmethod(_surface.format_stride_for_width)\n"
        "    def __new__(cls, *args):\n"
        "        return _surface(*args)\n"
        "    @staticmethod\n"
        "    def create_for_data(*args):\n"
        "        raise cairo.Error('no picture today')\n"
        "cairo.ImageSurface = ImageSurface\n")
    env = dict(os.environ, PYTHONPATH=str(tools))
    run = compose(folder, "-o", out / "sheet.dxf", env=env)
    assert run.returncode == 2, run.stderr
    assert run.stderr.decode().splitlines()[-1] == \
        "compose: the picture could not be made (no picture today)"
    assert snapshot(out) == {name: f"the earlier {name}\n".encode()
                             for name in ("sheet.dxf", "sheet.csv", "sheet.png")}


@pytest.fixture(scope="module")
def hostile_names(tmp_path_factory):
    """One run over drawings named as Windows devices, a long name, a name of Latin-1 bytes,
    a FIFO named as a DXF, and a file named on the command line that is not there."""
    root = tmp_path_factory.mktemp("names")
    folder = root / "in"
    folder.mkdir()
    for name in ("aux", "con", "nul", "com1", "lpt1", "AUX.part", LONG):
        shutil.copy(TUX, folder / f"{name}.dxf")
    shutil.copy(SCREW, os.fsdecode(os.fsencode(folder) + b"/caf\xe9.dxf"))
    os.mkfifo(folder / "pipe.dxf")
    out = root / "out"
    out.mkdir()
    run = compose(folder, root / "absent.dxf", "-o", out / "sheet.dxf")
    rows = {row["name"]: row for row in read_csv(out / "sheet.csv")}
    return root, run, rows


@pytest.mark.parametrize("name", ["aux", "con", "nul", "com1", "lpt1", "AUX.part", LONG,
                                  "caf\ufffd"])
def test_drawings_of_any_name_are_composed_under_their_own_names(hostile_names, name):
    _root, run, rows = hostile_names
    assert run.returncode == 1, run.stderr
    assert b"Traceback" not in run.stderr
    assert rows[name]["note"] == "" and rows[name]["left_mm"] != "", rows[name]


@pytest.mark.parametrize("name, reason", [("pipe", "cannot be read (not a file)"),
                                          ("absent", "no such file or folder")])
def test_a_fifo_and_a_missing_input_are_left_out_and_listed(hostile_names, name, reason):
    root, run, rows = hostile_names
    source = root / "in" / "pipe.dxf" if name == "pipe" else root / "absent.dxf"
    assert f"compose: {source}: {reason}; left out".encode() in run.stderr
    assert rows[name]["note"] == reason and rows[name]["left_mm"] == ""


def full_disk():
    """Files of at most 4 KB: a write beyond fails as on a full disk."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))


@pytest.mark.parametrize("command", ["compose", "dxf import"])
def test_a_full_disk_names_the_file_being_written(tmp_path, command):
    shutil.copy(TUX, tmp_path / "tux.dxf")
    out = tmp_path / "out"
    out.mkdir()
    if command == "compose":
        run = subprocess.run([COMPOSE, tmp_path / "tux.dxf", "-o", out / "sheet.dxf"],
                             capture_output=True, text=True, timeout=600, preexec_fn=full_disk,
                             env=dict(os.environ, TMPDIR=str(out)))
        assert run.returncode == 2
        # The first file of the work folder that outgrows the disk: the host's copy, made while
        # the drawings are imported, or a drawing's work copy.
        line = run.stderr.splitlines()[-1]
        assert line.startswith(f"compose: {out}/compose-") and \
            line.endswith(": cannot be written (File too large)"), run.stderr
    else:
        run = subprocess.run([DXF_COMMAND, "import", tmp_path / "tux.dxf", "-o", out],
                             capture_output=True, text=True, timeout=600, preexec_fn=full_disk)
        assert run.returncode == 1
        assert run.stderr.splitlines()[0] == \
            f"dxf: {out}/tux.pls: cannot be written (File too large)", run.stderr
    assert os.listdir(out) == []
