"""scripts/compose interrupted (Ctrl-C, SIGTERM, SIGHUP) and killed (SIGKILL) while it imports,
while the host session runs and while it exports: the run ends with one line and the shell's
exit code, no process of it is left (host, display, workers, watcher), no file is left but the
outputs of the run before, and the next run composes."""

import argparse
import os
import signal
import subprocess
import tempfile
import time

import ezdxf
import pytest

from compose_session import START_PROMPT
from conftest import SOURCE_DIR
from run_watch import MARK, marked_environment, processes_of, wait_until

COMPOSE = os.path.join(SOURCE_DIR, "scripts", "compose")
DRAWINGS = 24
# How long the processes of an ended run may take to go: a second or two on a quiet machine
# (the test prints each time), up to about five while the rest of the suite loads every core.
GONE_SECONDS = 10.0
# Bound of a whole run.
RUN_SECONDS = 600


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    """Drawings enough for the parallel import, big enough for the export's workers."""
    folder = tmp_path_factory.mktemp("in")
    for i in range(DRAWINGS):
        doc = ezdxf.new("R2010", units=4)
        msp = doc.modelspace()
        for j in range(2_500):
            msp.add_line((j * 0.1, i), (j * 0.1 + 3, i + 1 + j % 7))
        doc.saveas(folder / f"part{i:02d}.dxf")
    return folder


def start(inputs, out, tmp, isolated=True):
    """A run of compose; not isolated, its session uses the build tree's prefix as a user's does."""
    env, mark = marked_environment(TMPDIR=str(tmp))
    if not isolated:
        env.pop("TILOMER_ISOLATE", None)
    process = subprocess.Popen([COMPOSE, str(inputs), "-o", str(out / "sheet.dxf"),
                                "--frame", "none"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=env, start_new_session=True)
    return process, mark


def drives_into(tmp):
    """The drive letters of the build tree's prefix that lead into tmp (a run's drawings)."""
    bin_dir = os.environ.get("TILOMER_BIN_DIR") or os.path.join(SOURCE_DIR, "build", "bin")
    devices = os.path.join(os.path.dirname(bin_dir), "wineprefix", "dosdevices")
    return [name for name in os.listdir(devices)
            if os.path.islink(os.path.join(devices, name)) and
            os.readlink(os.path.join(devices, name)).startswith(str(tmp))]


def end_held(process, mark, number, label):
    """Sends number to the run held still (SIGSTOP), lets it go on and waits until it and every
    process of it are gone, soon enough; returns what it wrote on stderr."""
    sent = time.monotonic()
    deliver(process, number)
    process.send_signal(signal.SIGCONT)
    _, err = process.communicate(timeout=60)
    gone = wait_until(lambda: not processes_of(mark), 60)
    seconds = time.monotonic() - sent
    print(f"\n{label} {signal.Signals(number).name}: ended and cleaned up in {seconds:.1f} s")
    assert gone, processes_of(mark)
    assert seconds < GONE_SECONDS, f"the run's processes took {seconds:.1f} s to go"
    return err


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(base, name), folder)
                  for base, _dirs, names in os.walk(folder) for name in names)


def work_files(tmp, pattern):
    return [p for p in tmp.glob(pattern)]


# When each stage is under way: a work copy written, the host's transcript begun, the export's
# entities being written.
STAGES = {
    "import": lambda tmp, out: work_files(tmp, "compose-*/drawings/*.pls"),
    "session": lambda tmp, out: [p for p in work_files(tmp, "compose-*/transcript.txt")
                                 if p.stat().st_size > 0],
    "export": lambda tmp, out: [p for p in out.glob("sheet.dxf.*.entities.tmp")
                                if p.stat().st_size > 0],
}


def deliver(process, number):
    """Ctrl-C as a terminal sends it, to the whole process group; the others to the run."""
    if number == signal.SIGINT:
        os.killpg(process.pid, number)
    else:
        process.send_signal(number)


@pytest.fixture(scope="module")
def earlier(inputs, tmp_path_factory):
    """The outputs of a run before, which an ended run must leave as they were."""
    out = tmp_path_factory.mktemp("earlier")
    tmp = out / "tmp"
    tmp.mkdir()
    process, _mark = start(inputs, out, tmp)
    _, err = process.communicate(timeout=RUN_SECONDS)
    assert process.returncode == 0, err
    return {name: (out / name).read_bytes() for name in ("sheet.dxf", "sheet.csv", "sheet.png")}


@pytest.mark.parametrize("stage", list(STAGES))
@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP,
                                    signal.SIGKILL], ids=lambda n: signal.Signals(n).name)
def test_an_ended_run_leaves_nothing_behind(inputs, earlier, tmp_path, stage, number):
    out = tmp_path / "out"
    out.mkdir()
    for name, data in earlier.items():
        (out / name).write_bytes(data)
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    process, mark = start(inputs, out, tmp)
    reached = wait_until(lambda: process.poll() is not None or STAGES[stage](tmp, out),
                         RUN_SECONDS)
    assert reached and process.poll() is None, f"the run ended before the {stage}"
    # Held still while the signal is sent, so that it arrives in the stage.
    process.send_signal(signal.SIGSTOP)
    err = end_held(process, mark, number, stage)

    if number == signal.SIGKILL:
        assert process.returncode == -signal.SIGKILL
    else:
        assert process.returncode == 128 + number, err
        assert "Traceback" not in err, err
        assert err.strip().splitlines()[-1] == \
            f"compose: interrupted ({signal.Signals(number).name})", err
    assert files_below(tmp) == [], "the work folder or a temporary file was left"
    assert sorted(os.listdir(out)) == sorted(earlier)
    for name, data in earlier.items():
        assert (out / name).read_bytes() == data, name


def test_the_next_run_composes_and_removes_dead_runs_work_folders(inputs, tmp_path):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    # A killed run's folder whose watcher was killed too, one of a run alive, one kept.
    dead = tmp / "compose-dead"
    dead.mkdir()
    (dead / ".owner").write_text("999999999-1\n")
    (dead / "drawings").mkdir()
    alive = tmp / "compose-alive"
    alive.mkdir()
    (alive / ".owner").write_text(f"{os.getpid()}-0\n")
    kept = tmp / "compose-kept"
    kept.mkdir()
    out = tmp_path / "out"
    out.mkdir()
    process, mark = start(inputs, out, tmp)
    _, err = process.communicate(timeout=RUN_SECONDS)
    assert process.returncode == 0, err
    assert wait_until(lambda: not processes_of(mark), GONE_SECONDS), processes_of(mark)
    assert sorted(os.listdir(tmp)) == ["compose-alive", "compose-kept"]
    assert sorted(os.listdir(out)) == ["sheet.csv", "sheet.dxf", "sheet.pdf", "sheet.png"]


def test_a_run_on_the_shared_prefix_leaves_no_wine_process(inputs, tmp_path):
    """Outside the tests' isolation, as a user runs it: wine's server and services leave the
    session's process group and stop in their own time; none of them may outlive the run, nor
    write into its work folder once it is removed."""
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    out = tmp_path / "out"
    out.mkdir()
    env, mark = marked_environment(TMPDIR=str(tmp))
    env.pop("TILOMER_ISOLATE", None)
    run = subprocess.run([COMPOSE, str(inputs / "part00.dxf"), "-o", str(out / "sheet.dxf"),
                          "--frame", "none", "--no-pdf"],
                         capture_output=True, text=True, env=env, timeout=RUN_SECONDS)
    left = processes_of(mark)
    assert run.returncode == 0, run.stderr
    assert left == [], f"processes of the run outlived it: {left}"
    assert os.listdir(tmp) == [], "the work folder was left"
    assert drives_into(tmp) == [], "the drawings' drive letter was left"


# Wine starting (its server's socket made, the host not yet at the script) and the session run.
WINE_STAGES = {
    "wine-starting": lambda tmp, out: work_files(tmp, "compose-*/wine-*/server-*/socket") and
    not STAGES["session"](tmp, out),
    "session": STAGES["session"],
}


@pytest.mark.parametrize("stage", list(WINE_STAGES))
@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGKILL],
                         ids=lambda n: signal.Signals(n).name)
def test_a_run_ended_in_its_session_on_the_shared_prefix_leaves_nothing(inputs, tmp_path, stage,
                                                                        number):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    out = tmp_path / "out"
    out.mkdir()
    process, mark = start(inputs, out, tmp, isolated=False)
    reached = wait_until(lambda: process.poll() is not None or WINE_STAGES[stage](tmp, out),
                         RUN_SECONDS, step=0.005)
    assert reached and process.poll() is None, f"the run ended before {stage}"
    deliver(process, number)
    _, err = process.communicate(timeout=60)
    assert wait_until(lambda: not processes_of(mark), GONE_SECONDS), processes_of(mark)
    assert process.returncode == (-number if number == signal.SIGKILL else 128 + number), err
    assert os.listdir(tmp) == [], "the work folder was left"
    assert drives_into(tmp) == [], "the drawings' drive letter was left"
    assert os.listdir(out) == []


def host_waiting(tmp):
    """The host of a run has opened the plug-in's dialog on the empty sheet: it waits for the
    rest of its script, which the run writes once the drawings are imported."""
    return any(START_PROMPT in p.read_text(encoding="utf-8", errors="replace")
               for p in work_files(tmp, "compose-*/transcript.txt"))


# The host session starts with the import. While the run is held still in its import, the
# session goes on: wine starting (its server's socket made), then the host waiting at the dialog.
IMPORT_STAGES = {
    "wine-starting": lambda tmp: work_files(tmp, "compose-*/wine-*/server-*/socket"),
    "host-waiting": host_waiting,
}


@pytest.mark.parametrize("isolated", [True, False], ids=["own-prefix", "shared-prefix"])
@pytest.mark.parametrize("stage", list(IMPORT_STAGES))
@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM, signal.SIGKILL],
                         ids=lambda n: signal.Signals(n).name)
def test_a_run_ended_in_its_import_ends_the_session_started_with_it(inputs, tmp_path, stage,
                                                                     number, isolated):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    out = tmp_path / "out"
    out.mkdir()
    process, mark = start(inputs, out, tmp, isolated)
    reached = wait_until(lambda: process.poll() is not None or STAGES["import"](tmp, out),
                         RUN_SECONDS, step=0.005)
    assert reached and process.poll() is None, "the run ended before its import"
    process.send_signal(signal.SIGSTOP)
    assert wait_until(lambda: IMPORT_STAGES[stage](tmp), RUN_SECONDS), \
        f"the session never reached {stage}: {processes_of(mark)}"
    err = end_held(process, mark, number, f"import, {stage}")
    if number == signal.SIGKILL:
        assert process.returncode == -signal.SIGKILL
    else:
        assert process.returncode == 128 + number, err
        assert err.strip().splitlines()[-1] == \
            f"compose: interrupted ({signal.Signals(number).name})", err
    assert files_below(tmp) == [], "the work folder or a temporary file was left"
    assert os.listdir(out) == []


def _nothing_composable(items, real, *args):
    real(items, *args)


def _a_write_failure(items, real, *args):
    real(items, *args)
    items[-1].write_failure = items[-1].reason = f"{items[-1].target}: cannot be written " \
                                                 "(No space left on device)"


@pytest.mark.parametrize("failure", [_nothing_composable, _a_write_failure],
                         ids=["nothing-composable", "write-failure"])
def test_an_import_that_fails_ends_the_waiting_session(inputs, tmp_path, monkeypatch, failure):
    """The run's import (in the run's own process here) fails once the host waits for the rest of
    its script: the run fails with its own message, and the session ends with it."""
    import compose_cli

    tmp = tmp_path / "tmp"
    tmp.mkdir()
    monkeypatch.setattr(tempfile, "tempdir", str(tmp))
    _env, mark = marked_environment()
    monkeypatch.setenv(MARK, mark)
    if failure is _nothing_composable:
        (tmp_path / "in").mkdir()
        (tmp_path / "in" / "empty.dxf").write_bytes(b"")
        (tmp_path / "in" / "text.dxf").write_text("not a drawing\n")
        sources = tmp_path / "in"
    else:
        sources = inputs / "part00.dxf"
    real = compose_cli.prepare_all

    def held_import(items, *args):
        assert wait_until(lambda: host_waiting(tmp), RUN_SECONDS), processes_of(mark)
        failure(items, real, *args)

    monkeypatch.setattr(compose_cli, "prepare_all", held_import)
    out = tmp_path / "out"
    out.mkdir()
    args = argparse.Namespace(inputs=[str(sources)], output=str(out / "sheet.dxf"),
                              layout="horizontal", policy=0, frame="none", units=None,
                              force_units=None, scale=None, paper=None, keep=False, no_pdf=False)
    with pytest.raises(compose_cli.ComposeError) as raised:
        compose_cli.run(args)
    expected = "nothing could be composed" if failure is _nothing_composable else \
        "cannot be written (No space left on device)"
    assert expected in str(raised.value)
    assert wait_until(lambda: not processes_of(mark), GONE_SECONDS), processes_of(mark)
    assert files_below(tmp) == [] and os.listdir(out) == []
