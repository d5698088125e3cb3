"""The DXF bridge's files, paths and signals: temporary files that are links or left by a killed
run, two sources of one name, an output that is an input, FIFOs and devices, names that are not
UTF-8, outputs put in place together or not at all, and an import interrupted by a signal."""

import os
import signal
import subprocess

import ezdxf
import pytest

from conftest import DXF_COMMAND, run_dxf
from drawing_file import new_drawing, read_drawing, save_drawing
import output_files
from output_files import OutputError, Outputs
from run_watch import marked_environment, processes_of, wait_until

VICTIM = "the victim's own text\n"
EARLIER = "the file that was there\n"
# A temporary name of a process that does not run.
STALE = "999999999-1-0123abcd"


def a_dxf(path, lines=3):
    doc = ezdxf.new("R2010", units=4)
    for i in range(lines):
        doc.modelspace().add_line((0, i), (10, i))
    doc.saveas(path)


def a_drawing(path):
    drawing = new_drawing(1.0, 1.0, (420.0, 297.0))
    drawing["frames"][0]["segments"] = [{"type": 0, "elements": [{"line": [0, 0, 10, 5]}]}]
    save_drawing(drawing, path)


def listing(folder):
    return sorted(os.listdir(folder))


@pytest.mark.parametrize("command, link", [
    ("export", "out.dxf.tmp"),
    ("export", "out.dxf.entities.tmp"),
    ("export", f"out.dxf.{STALE}.tmp"),
    ("export", f"out.dxf.{STALE}.entities.tmp"),
    ("import", "in.pls.tmp"),
    ("import", f"in.pls.{STALE}.tmp"),
])
def test_temporary_names_that_are_links_are_never_written_through(tmp_path, command, link):
    victim = tmp_path / "victim.txt"
    victim.write_text(VICTIM)
    (tmp_path / link).symlink_to(victim)
    if command == "export":
        a_drawing(tmp_path / "in.pls")
        run = run_dxf("export", tmp_path / "in.pls", tmp_path / "out.dxf")
        target = tmp_path / "out.dxf"
    else:
        a_dxf(tmp_path / "in.dxf")
        run = run_dxf("import", tmp_path / "in.dxf")
        target = tmp_path / "in.pls"
    assert run.returncode == 0, run.stderr
    assert victim.read_text() == VICTIM
    assert target.is_file() and not target.is_symlink()
    # A link a process that no longer runs left is removed (the link, not what it names).
    expected = {"in.pls", "victim.txt", target.name, "in.dxf" if command == "import" else None}
    if STALE not in link:
        expected.add(link)
    assert listing(tmp_path) == sorted(name for name in expected if name)


@pytest.mark.parametrize("count", [2, 20])
def test_two_sources_of_one_name_are_refused(tmp_path, count):
    """Into one folder, one by one and on the parallel path (16 files or more)."""
    sources = []
    for folder in ("a", "b"):
        (tmp_path / folder).mkdir()
        a_dxf(tmp_path / folder / "part.dxf")
        sources.append(tmp_path / folder / "part.dxf")
    for i in range(count - 2):
        a_dxf(tmp_path / "a" / f"other{i}.dxf")
        sources.append(tmp_path / "a" / f"other{i}.dxf")
    (tmp_path / "out").mkdir()
    run = run_dxf("import", *sources, "-o", tmp_path / "out")
    assert run.returncode == 1
    assert run.stderr == f"dxf: {sources[0]} and {sources[1]} would both be written to " \
                         f"{tmp_path / 'out' / 'part.pls'}: import them into different " \
                         "folders (-o)\n"
    assert listing(tmp_path / "out") == []


def test_the_parallel_import_gives_each_file_its_own_temporary(tmp_path):
    """Twenty files into one folder in parallel, twice: each drawing whole, nothing else left."""
    sources = []
    for i in range(20):
        a_dxf(tmp_path / f"part{i:02d}.dxf", lines=200 + i)
        sources.append(tmp_path / f"part{i:02d}.dxf")
    (tmp_path / "out").mkdir()
    for _run in range(2):
        run = run_dxf("import", *sources, "-o", tmp_path / "out")
        assert run.returncode == 0, run.stderr
    assert listing(tmp_path / "out") == [f"part{i:02d}.pls" for i in range(20)]
    for i in range(20):
        drawing = read_drawing(tmp_path / "out" / f"part{i:02d}.pls")
        assert sum(len(s["elements"]) for s in drawing["frames"][0]["segments"]) == 200 + i


@pytest.mark.parametrize("case", ["export onto its input", "export onto a link to its input",
                                  "import of a .pls onto itself"])
def test_an_output_that_is_an_input_is_refused(tmp_path, case):
    if case == "import of a .pls onto itself":
        a_dxf(tmp_path / "in.pls")
        args = ["import", tmp_path / "in.pls"]
    else:
        a_drawing(tmp_path / "in.pls")
        target = tmp_path / "in.pls"
        if case == "export onto a link to its input":
            target = tmp_path / "link.dxf"
            target.symlink_to(tmp_path / "in.pls")
        args = ["export", tmp_path / "in.pls", target]
    before = (tmp_path / "in.pls").read_bytes()
    files = listing(tmp_path)
    run = run_dxf(*args)
    assert run.returncode == 1
    assert run.stderr == f"dxf: {tmp_path / 'in.pls'}: an input would be written over by the " \
                         "output\n"
    assert (tmp_path / "in.pls").read_bytes() == before
    assert listing(tmp_path) == files


@pytest.mark.parametrize("case", ["export from a FIFO", "export to a FIFO", "import from a FIFO",
                                  "import to a FIFO", "export to a device"])
def test_what_is_not_a_regular_file_is_refused(tmp_path, case):
    """A FIFO read would wait for a writer for ever; one written, or a device, would be
    replaced by a regular file."""
    kind, _, where = case.partition(" ")
    if kind == "export":
        source, target = tmp_path / "in.pls", tmp_path / "out.dxf"
        if where == "from a FIFO":
            os.mkfifo(source)
        else:
            a_drawing(source)
    else:
        source, target = tmp_path / "in.dxf", tmp_path / "in.pls"
        if where == "from a FIFO":
            os.mkfifo(source)
        else:
            a_dxf(source)
    if where == "to a FIFO":
        os.mkfifo(target)
    elif where == "to a device":
        target.symlink_to("/dev/null")
    files = listing(tmp_path)
    run = subprocess.run([DXF_COMMAND, kind, source] + ([target] if kind == "export" else []),
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 1
    named = source if where == "from a FIFO" else target
    lines = run.stderr.splitlines()
    assert len(lines) == 1 + (kind == "import"), run.stderr
    assert str(named) in lines[0] and "not a " in lines[0] and "file" in lines[0], run.stderr
    assert listing(tmp_path) == files
    if where == "to a FIFO":
        assert target.is_fifo()


def test_names_that_are_not_utf8_never_stop_a_call(tmp_path):
    """Under a strict UTF-8 standard output, a file name of Latin-1 bytes."""
    folder = os.fsencode(tmp_path)
    source = folder + b"/caf\xe9.dxf"
    a_dxf(os.fsdecode(source))
    env = dict(os.environ, PYTHONIOENCODING="utf-8:strict")
    run = subprocess.run([os.fsencode(DXF_COMMAND), b"import", source], capture_output=True,
                         env=env)
    assert run.returncode == 0, run.stderr
    assert b"Traceback" not in run.stderr
    assert b"caf\\udce9.dxf -> " in run.stdout
    exported = subprocess.run([os.fsencode(DXF_COMMAND), b"export", folder + b"/caf\xe9.pls",
                               folder + b"/caf\xe9-out.dxf"], capture_output=True, env=env)
    assert exported.returncode == 0, exported.stderr
    assert len(ezdxf.readfile(os.fsdecode(folder + b"/caf\xe9-out.dxf")).modelspace()) == 3


def test_outputs_are_put_in_place_together_or_not_at_all(tmp_path):
    """The third of three outputs cannot be put in place (a folder took its name): the first
    two keep their old content, the third stays a folder, no temporary file is left."""
    targets = [tmp_path / name for name in ("out.dxf", "out.csv", "out.png")]
    for target in targets:
        target.write_text(f"old {target.name}\n")
    with pytest.raises(OutputError, match="out.png: not a regular file"):
        with Outputs() as outputs:
            for target in targets:
                with open(outputs.add(target), "w") as f:
                    f.write(f"new {target.name}\n")
            targets[2].unlink()
            targets[2].mkdir()
            (targets[2] / "inside").write_text("")
            outputs.commit()
    assert [t.read_text() for t in targets[:2]] == ["old out.dxf\n", "old out.csv\n"]
    assert listing(tmp_path) == ["out.csv", "out.dxf", "out.png"]
    assert listing(targets[2]) == ["inside"]


KILLED_IN_COMMIT = """
import os, sys
sys.path.insert(0, sys.argv[1])
import output_files
replace = os.replace
def killed_before_the_new_content_is_in(source, target):
    if source.endswith(".tmp") and not source.endswith(".old.tmp"):
        os._exit(9)
    replace(source, target)
os.replace = killed_before_the_new_content_is_in
if sys.argv[3] == "no links":
    def no_links(*_args, **_options):
        raise OSError(1, "no links on this file system")
    os.link = no_links
output_files.write_atomically(sys.argv[2], lambda path: open(path, "w").write("new\\n"))
"""


@pytest.mark.parametrize("file_system", ["links", "no links"])
def test_a_run_killed_as_it_puts_its_output_in_place_loses_nothing(tmp_path, file_system):
    """Killed after the target's old content is set aside and before the new one is in place:
    the target keeps its old content (where the file system has no links, the next run puts it
    back), and the next run puts its own in place and leaves nothing else."""
    target = tmp_path / "out.dxf"
    target.write_text("old\n")
    run = subprocess.run(["/usr/bin/python3", "-c", KILLED_IN_COMMIT,
                          os.path.dirname(output_files.__file__), str(target), file_system])
    assert run.returncode == 9
    output_files.remove_stale(target)
    assert target.read_text() == "old\n"
    assert listing(tmp_path) == ["out.dxf"]
    output_files.write_atomically(target, lambda path: open(path, "w").write("new\n"))
    assert target.read_text() == "new\n"
    assert listing(tmp_path) == ["out.dxf"]


def big_drawing(path, count):
    drawing = new_drawing(1.0, 1.0, (420.0, 297.0))
    drawing["frames"][0]["segments"] = [
        {"type": 0, "elements": [{"line": [i * 0.1, s * 0.5, i * 0.1 + 3.125, s * 0.5 + 1.0625]}
                                 for i in range(500)]} for s in range(count // 500)]
    save_drawing(drawing, path)


def start_call(tmp_path, command):
    """An import of forty files on the parallel path, or the export of a drawing big enough
    for worker processes; returns the process, its mark, the folder it writes to, and when it
    is under way."""
    out = tmp_path / "out"
    out.mkdir()
    env, mark = marked_environment()
    if command == "import":
        sources = []
        for i in range(40):
            a_dxf(tmp_path / f"part{i:02d}.dxf", lines=3000)
            sources.append(str(tmp_path / f"part{i:02d}.dxf"))
        args = ["import", *sources, "-o", str(out)]

        def under_way():
            return list(out.glob("*.pls"))
    else:
        big_drawing(tmp_path / "big.pls", 200_000)
        (out / "big.dxf").write_text(EARLIER)
        args = ["export", str(tmp_path / "big.pls"), str(out / "big.dxf")]

        def under_way():
            return [p for p in out.glob("big.dxf.*.entities.tmp") if p.stat().st_size > 0]
    process = subprocess.Popen([DXF_COMMAND, *args], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, env=env,
                               start_new_session=True)
    return process, mark, out, under_way, args


@pytest.mark.parametrize("command", ["import", "export"])
@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP,
                                    signal.SIGKILL], ids=lambda n: signal.Signals(n).name)
def test_an_interrupted_call_leaves_nothing_behind(tmp_path, command, number):
    """The signal once the call is under way (held still while it is sent): each drawing is
    whole or absent, the export's target as it was, no process and no temporary file left."""
    process, mark, out, under_way, args = start_call(tmp_path, command)
    assert wait_until(lambda: process.poll() is not None or under_way(), 300)
    assert process.poll() is None, "the call ended before the signal"
    process.send_signal(signal.SIGSTOP)
    if number == signal.SIGINT:
        os.killpg(process.pid, number)
    else:
        process.send_signal(number)
    process.send_signal(signal.SIGCONT)
    _, err = process.communicate(timeout=60)
    assert wait_until(lambda: not processes_of(mark), 5.0), processes_of(mark)
    if number == signal.SIGKILL:
        assert process.returncode == -signal.SIGKILL
        # The next write of a target removes what the killed processes left of it.
        run = run_dxf(*args)
        assert run.returncode == 0, run.stderr
    else:
        assert process.returncode == 128 + number, err
        assert "Traceback" not in err, err
        assert err.splitlines()[-1] == f"dxf: interrupted ({signal.Signals(number).name})"
        if command == "export":
            assert (out / "big.dxf").read_text() == EARLIER
    assert not [p.name for p in out.iterdir() if p.name.endswith(".tmp")]
    for drawing in out.glob("*.pls"):
        read_drawing(drawing)
