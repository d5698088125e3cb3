"""Which process left a file or a folder behind, and whether it still runs: a process is known
by its id and its start time, so that a later process given the same id is not taken for it."""

import os


def _start_time(pid):
    """The start time of the process (clock ticks since boot), None when there is none or it
    has ended (a zombie, not yet waited for, has ended)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read()
    except OSError:
        return None
    # The name in parentheses may hold spaces and parentheses: the fields follow its last one.
    fields = stat[stat.rfind(b")") + 2:].split()
    if fields[:1] in ([b"Z"], [b"X"]):
        return None
    try:
        return int(fields[19])
    except (IndexError, ValueError):
        return None


def tag_of(pid):
    """The process of the id as "PID-START", None when it has ended."""
    start = _start_time(pid)
    return None if start is None else f"{pid}-{start}"


def own_tag():
    """This process as "PID-START"."""
    return tag_of(os.getpid()) or f"{os.getpid()}-0"


def is_alive(tag):
    """True while the process of a tag of own_tag still runs; a tag that does not read as one
    is taken to be alive, so that nothing of unknown origin is removed."""
    pid, _, start = tag.partition("-")
    if not (pid.isdigit() and start.isdigit()):
        return True
    found = _start_time(int(pid))
    if found is None:
        return False
    return found == int(start) or start == "0"
