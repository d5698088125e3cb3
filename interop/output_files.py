"""Files the DXF bridge and compose write: each through a temporary file of its own beside it,
created new (never through a link, never shared with another process), and put in place whole;
the outputs of one run together or none of them.

A temporary file is named TARGET.PID-START-RANDOM.tmp (TARGET.PID-START-RANDOM.PART.tmp for a
part of it), after the process that writes it. One left by a process that no longer runs (a run
killed halfway) is removed by the next write of the same target."""

import os
import re
import secrets
import stat

from live_processes import is_alive, own_tag
from run_guard import check_interrupted, watch_file


class OutputError(Exception):
    """A target that cannot be written; the message names it."""


_TEMPORARY = re.compile(r"\.(\d+-\d+)-[0-9a-f]{8}(\.[a-z]+)?\.tmp")


def not_regular(path):
    """Why path (followed through links) is no file to read or replace: "not a regular file"
    for a folder, FIFO, socket or device; None for a regular file or a missing one."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return None
    return None if stat.S_ISREG(mode) else "not a regular file"


def check_target(path):
    """Raises OutputError when path exists and is not a regular file: it is never replaced."""
    reason = not_regular(path)
    if reason:
        raise OutputError(f"{path}: {reason}")


def remove_stale(target):
    """Removes the temporary files of target that processes which no longer run left; links
    among them are removed themselves, never followed. Target's old content that such a process
    had moved aside while target is missing is put back in its place."""
    folder, base = os.path.split(os.path.abspath(target))
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return
    for entry in entries:
        name = entry.name
        if not name.startswith(base) or not name.endswith(".tmp"):
            continue
        found = _TEMPORARY.fullmatch(name, len(base))
        if found and not is_alive(found.group(1)):
            try:
                if found.group(2) == ".old" and not os.path.lexists(target):
                    # Killed while target's old content was moved aside: it goes back.
                    os.replace(entry.path, target)
                else:
                    os.unlink(entry.path)
            except FileNotFoundError:
                pass


def create_temporary(target, part=""):
    """A new, empty temporary file for target, beside it, created exclusively and never through
    a link; returns its path. Stale ones of target are removed first. Raises OutputError for a
    target that is not a regular file."""
    check_target(target)
    remove_stale(target)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
    while True:
        path = f"{target}.{own_tag()}-{secrets.token_hex(4)}{'.' + part if part else ''}.tmp"
        try:
            os.close(os.open(path, flags, 0o666))
            if part != "old":
                watch_file(path)
            return path
        except FileExistsError:
            continue


def open_temporary(path, mode="w", **options):
    """Opens a temporary file of create_temporary for writing, refusing a link put in its
    place since."""
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC | os.O_NOFOLLOW | os.O_CLOEXEC)
    return open(fd, mode, **options)


def remove(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def _keep_old(target, old):
    """Keeps target's content under the temporary name old until the new content is in place: a
    second link to it where the file system has links, so that target is there all the time (a
    run killed before its new content is in place leaves it as it was); else target is moved."""
    try:
        os.unlink(old)
        os.link(target, old, follow_symlinks=False)
    except OSError:
        os.replace(target, old)


def write_atomically(path, write):
    """Calls write(temporary path) for a new file beside path, then puts it in place; on any
    failure the temporary file is removed and path is left as it was."""
    with Outputs() as outputs:
        write(outputs.add(path))
        outputs.commit()


class Outputs:
    """The outputs of a run: each written to its temporary file (add), then all put in place
    together (commit). When one cannot be put in place, those already moved get their old
    content back, so the targets are all new or all as they were. Leaving the with block
    without a commit removes the temporary files."""

    def __init__(self):
        self.entries = []  # (target, temporary)

    def __enter__(self):
        return self

    def __exit__(self, *_exception):
        self.discard()

    def add(self, target):
        """The temporary file to write target's content to."""
        temporary = create_temporary(target)
        self.entries.append((target, temporary))
        return temporary

    def commit(self):
        check_interrupted()
        done = []  # (target, its old content's temporary name or None)
        try:
            for target, temporary in self.entries:
                check_target(target)
                old = None
                if os.path.lexists(target):
                    old = create_temporary(target, "old")
                    try:
                        _keep_old(target, old)
                    except BaseException:
                        remove(old)
                        raise
                done.append((target, old))
                os.replace(temporary, target)
        except BaseException:
            for target, old in reversed(done):
                if old is None:
                    remove(target)
                else:
                    os.replace(old, target)
                    remove(old)  # still there when it was a link to target itself
            raise
        for _target, old in done:
            if old is not None:
                remove(old)
        self.entries = []

    def discard(self):
        for _target, temporary in self.entries:
            remove(temporary)
        self.entries = []
