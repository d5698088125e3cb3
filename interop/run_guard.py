"""Signals and child processes of a run of compose or the DXF bridge.

Ctrl-C, SIGTERM and SIGHUP become Interrupted in the main thread, so that the run cleans up on
its way out and ends with one line and the shell's exit code. Worker processes end with the run
even when it is killed. A run's work folder is marked with its owner; a watcher process ends the
run's child processes and removes the folder when the run ends in any way, and a later run
removes the folders of runs that no longer run."""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from live_processes import is_alive, own_tag, tag_of

SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
PR_SET_PDEATHSIG = 1
# The file of a work folder that names the process it belongs to.
OWNER = ".owner"
# How long a process group is given to end on SIGTERM before it is killed: enough for Xvfb to
# remove its lock and xvfb-run its folder; wine's processes are killed.
GRACE_SECONDS = 0.5
# How often a wait for a child process looks for a signal the run has taken and whether the
# child has ended.
WAKE_SECONDS = 0.02


class Interrupted(BaseException):
    """A signal that ends the run; a BaseException, so that no handler of errors takes it."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number
        self.exit_code = 128 + number

    def __str__(self):
        return f"interrupted ({signal.Signals(self.number).name})"


_received = None
# When Interrupted was raised where Python drops exceptions, it is raised again this much later.
AGAIN_SECONDS = 0.05


def handle_signals():
    """Raises Interrupted in the main thread at the first of SIGNALS; later ones are ignored,
    so that the clean-up on the way out is not cut short. Python drops an exception raised
    where it cannot be passed on (in a hook it runs at a fork, in a finalizer): Interrupted
    dropped there is raised again a moment later, by an alarm."""
    main = os.getpid()

    def interrupt(number, _frame):
        global _received
        if os.getpid() != main:
            # A worker just forked, before its initializer (end_with_parent): Ctrl-C is the
            # run's to handle, another signal ends the worker quietly.
            if number != signal.SIGINT:
                os._exit(128 + number)
            return
        for each in SIGNALS:
            signal.signal(each, signal.SIG_IGN)
        _received = number
        raise Interrupted(number)

    def again(_number, _frame):
        check_interrupted()

    def dropped(unraisable, default=sys.unraisablehook):
        if isinstance(unraisable.exc_value, Interrupted):
            signal.setitimer(signal.ITIMER_REAL, AGAIN_SECONDS)
        elif _received is None:
            # Once interrupted, what a finalizer cut short by Interrupted fails at later (a
            # half-made multiprocessing Finalize) is a consequence of the signal, not news.
            default(unraisable)

    for each in SIGNALS:
        signal.signal(each, interrupt)
    signal.signal(signal.SIGALRM, again)
    sys.unraisablehook = dropped


def check_interrupted():
    """Raises Interrupted again when a signal came, so that a run whose Interrupted was
    dropped never goes on to put its outputs in place."""
    if _received is not None:
        raise Interrupted(_received)


def end_with_parent(parent):
    """Initializer of a worker process forked from the process parent: it is killed when parent
    ends, however parent ends; Ctrl-C on the terminal is its parent's to handle."""
    prctl = getattr(ctypes.CDLL(None), "prctl", None)
    if prctl is not None:
        prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    # The parent may have ended before the request above was made.
    if os.getppid() != parent:
        os._exit(1)


def end_children(but=()):
    """Kills the child processes of this process, but for those of the ids in but, and waits
    for them: what an interrupted run still had running (workers of a pool being made, a
    picture being drawn)."""
    children = []
    for task in os.listdir("/proc/self/task"):
        try:
            with open(f"/proc/self/task/{task}/children", encoding="ascii") as f:
                children += [int(pid) for pid in f.read().split()]
        except OSError:
            pass
    for pid in children:
        if pid not in but:
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass


def _group_alive(group):
    """True while a process of the group runs. A zombie, whose parent has yet to reap it (the
    machine's first process, for an orphan), no longer runs."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        state, _parent, process_group = stat[stat.rfind(b")") + 2:].split()[:3]
        if int(process_group) == group and state not in (b"Z", b"X"):
            return True
    return False


def end_group(group, grace=GRACE_SECONDS):
    """Ends every process of the process group: SIGTERM, so that they clean up (Xvfb its lock,
    xvfb-run its folder), then SIGKILL for what is left after grace seconds."""
    for number in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(group, number)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + grace
        while _group_alive(group) and time.monotonic() < deadline:
            time.sleep(0.01)


def run_in_group(command, **options):
    """subprocess.run of a command in a process group of its own (GroupRun), waited for."""
    return GroupRun(command, **options).wait()


class GroupRun:
    """A command started in a process group of its own, its output and errors captured as text:
    the whole group is ended when its wait is left by an exception (Interrupted), and what the
    group's leader left running in it (Xvfb of xvfb-run) ends with it. The output goes through a
    file, not a pipe: processes that left the group (wine's server and services, which stop in
    their own time) keep it open, and the wait ends as soon as the leader has."""

    def __init__(self, command, **options):
        self.command = command
        self.ended = False
        self.output = tempfile.TemporaryFile()
        try:
            self.process = subprocess.Popen(command, start_new_session=True, stdout=self.output,
                                            stderr=subprocess.STDOUT, **options)
        except BaseException:
            self.output.close()
            raise
        try:
            if _watcher is not None:
                _watcher.add_group(self.process.pid)
        except BaseException:
            self.end()
            raise

    def wait(self):
        """Waits for the leader; returns the run (subprocess.CompletedProcess)."""
        try:
            while True:
                # In short waits, so that a signal taken by another thread of the run (whose
                # handler Python runs in this one) is acted on at once.
                try:
                    self.process.wait(timeout=WAKE_SECONDS)
                    break
                except subprocess.TimeoutExpired:
                    pass
        except BaseException:
            self.end()
            raise
        end_group(self.process.pid)
        self.ended = True
        if _watcher is not None:
            _watcher.drop_group(self.process.pid)
        with self.output:
            self.output.seek(0)
            text = self.output.read().decode("utf-8", errors="replace")
        return subprocess.CompletedProcess(self.command, self.process.returncode, text)

    def end(self):
        """Ends the whole group at once, whatever it is doing, and waits for its leader (nothing
        once the wait is over)."""
        if self.ended:
            return
        end_group(self.process.pid)
        self.process.wait()
        self.ended = True
        self.output.close()
        if _watcher is not None:
            try:
                _watcher.drop_group(self.process.pid)
            except OSError:
                pass  # the watcher is gone: it has nothing left to end


def _processes_in(folder):
    """The processes (tags of live_processes) that work in folder: whose temporary folder (the
    environment's TMPDIR, which a host session's processes and the processes they start inherit)
    or working folder lies in it."""
    folders = {os.fsencode(folder), os.fsencode(os.path.realpath(folder))}
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                temporary = [entry[len(b"TMPDIR="):] for entry in f.read().split(b"\0")
                             if entry.startswith(b"TMPDIR=")]
            cwd = os.readlink(f"/proc/{pid}/cwd".encode())
        except OSError:
            continue
        tag = tag_of(int(pid))
        if tag and any(path == top or path.startswith(top + b"/")
                       for path in temporary + [cwd] for top in folders):
            found.append(tag)
    return found


def end_processes_in(folder, grace=GRACE_SECONDS):
    """Ends the processes that still work in folder: wine's server and services, which leave the
    process group of the session that started them and stop by themselves within a second of
    its end (the server then saves the prefix's registry). They are given grace seconds, then
    killed (one of wine's driver processes does not end on SIGTERM). A folder is removed only
    once none works in it: wine's server would write its files into it again."""
    if not _wait_for_end(_processes_in(folder), grace):
        running = _processes_in(folder)
        for tag in running:
            try:
                os.kill(int(tag.partition("-")[0]), signal.SIGKILL)
            except ProcessLookupError:
                pass
        _wait_for_end(running, grace)


def _wait_for_end(running, seconds):
    """True once every process of running (tags) has ended, False when one runs after seconds."""
    deadline = time.monotonic() + seconds
    while running and time.monotonic() < deadline:
        time.sleep(0.01)
        running = [tag for tag in running if is_alive(tag)]
    return not running


class _Watcher:
    """The process that cleans up after the run, however the run ends: it reads the run's
    process groups from a pipe and, at its end (the run's end), ends them and removes the work
    folder, unless the run asked to keep it."""

    def __init__(self, work):
        self.process = subprocess.Popen(
            [sys.executable, "-B", os.path.abspath(__file__), work], stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def _send(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def add_group(self, group):
        self._send(f"group {group}")

    def drop_group(self, group):
        self._send(f"done {group}")

    def add_file(self, path):
        self._send(f"file {os.path.abspath(path)}")

    def close(self, keep):
        """Tells the watcher the run is over and waits for its clean-up. The pipe's end is
        not relied on: worker processes forked from the run hold it too."""
        try:
            if keep:
                self._send("keep")
            self._send("end")
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=4 * GRACE_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


_watcher = None


def watch_file(path):
    """A temporary file the watcher of the run removes if the run leaves it (killed)."""
    if _watcher is not None:
        try:
            _watcher.add_file(path)
        except OSError:
            pass


def _watch(work):
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    groups, files, keep = set(), [], False
    for line in sys.stdin:
        word, _, value = line.rstrip("\n").partition(" ")
        if word == "group":
            groups.add(int(value))
        elif word == "done":
            groups.discard(int(value))
        elif word == "file":
            files.append(value)
        elif word == "keep":
            keep = True
        elif word == "end":
            break
    for group in groups:
        end_group(group)
    end_processes_in(work)
    for path in files:
        try:
            os.unlink(path)
        except OSError:
            pass
    if not keep:
        shutil.rmtree(work, ignore_errors=True)


def remove_dead_work_folders(prefix):
    """Removes the work folders (prefix...) of this user's runs that no longer run; those of
    runs alive, kept ones (--keep) and any not marked by a run are left."""
    folder = tempfile.gettempdir()
    try:
        entries = [e for e in os.scandir(folder) if e.name.startswith(prefix)]
    except OSError:
        return
    for entry in entries:
        try:
            if not entry.is_dir(follow_symlinks=False) or \
                    entry.stat(follow_symlinks=False).st_uid != os.getuid():
                continue
            fd = os.open(os.path.join(entry.path, OWNER), os.O_RDONLY | os.O_NOFOLLOW)
            with open(fd, encoding="ascii", errors="replace") as f:
                owner = f.read(64).strip()
        except OSError:
            continue
        if not is_alive(owner):
            shutil.rmtree(entry.path, ignore_errors=True)


class WorkFolder:
    """A new work folder of the run, marked as this process's, and watched: it is removed when
    the run ends (unless kept), by the run itself or, when the run is killed, by its watcher."""

    def __init__(self, prefix):
        global _watcher
        remove_dead_work_folders(prefix)
        self.path = tempfile.mkdtemp(prefix=prefix)
        with open(os.path.join(self.path, OWNER), "w", encoding="ascii") as f:
            f.write(own_tag() + "\n")
        _watcher = self.watcher = _Watcher(self.path)

    def close(self, keep=False):
        """Removes the folder, or keeps it for a look (no later run removes it then)."""
        global _watcher
        end_processes_in(self.path)
        if keep:
            os.remove(os.path.join(self.path, OWNER))
        else:
            shutil.rmtree(self.path, ignore_errors=True)
        self.watcher.close(keep)
        _watcher = None


if __name__ == "__main__":
    _watch(sys.argv[1])
