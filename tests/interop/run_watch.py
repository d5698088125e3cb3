"""Helpers of the tests that interrupt and kill runs: waiting for a condition up to a bound (never
for a fixed time), and finding the processes of one run wherever they went, by a mark in their
environment that every child inherits."""

import os
import time
import uuid

MARK = "TILOMER_TEST_RUN"


def wait_until(condition, bound, step=0.02):
    """Polls condition until it holds (returns its value) or bound seconds pass (returns the
    last, false, value)."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def marked_environment(**more):
    """The environment of a run whose processes processes_of finds: (environment, mark)."""
    mark = uuid.uuid4().hex
    env = dict(os.environ, **more)
    env[MARK] = mark
    return env, mark


def processes_of(mark):
    """The processes, alive and not zombies, whose environment carries the mark: [(pid, name)]."""
    found = []
    wanted = f"{MARK}={mark}".encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        if stat[stat.rfind(b")") + 2:][:1] in (b"Z", b"X"):
            continue
        found.append((int(pid), stat[stat.find(b"(") + 1:stat.rfind(b")")].decode(errors="replace")))
    return found


def children(pid):
    """The ids of the processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat", "rb") as f:
                    stat = f.read()
            except OSError:
                continue
            if int(stat[stat.rfind(b")") + 2:].split()[1]) == pid:
                found.append(int(entry))
    return found
