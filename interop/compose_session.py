"""The compose command's host session: one run of the host stand-in (vekhost.exe under wine, on
a virtual display) that composes every sheet through the plug-in's dialog, as a user would with
a session script, and leaves a dump and a picture of each sheet.

Layouts: "horizontal" and "vertical" are the plug-in's automatic placement (bands or columns
under policies 0 and 1, a continuous line under policy 2); "row" clicks the drawings in a row,
one point each (the manual placement under policies 0 and 1, the spaced row under policy 2).
"""

import os
import re
import shutil
import signal
import threading
import time

from compose_layout import placed_box
from compose_list import Sheet
from drawing_file import new_drawing, read_drawing, save_drawing
from drive_letter import DriveLetter
from output_files import open_temporary, write_atomically
from run_guard import SIGNALS, GroupRun, run_in_group

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
HOST_FILES = ("vekhost.exe", "VekLib.dll", "Tilomer.dll")
# The sheet the drawings are composed into: 1:1, frame scale 1, the largest A size.
SHEET_PAPER = (1189.0, 841.0)
# Spacing of a row, in sheet mm: the plug-in's own default for the spaced row.
ROW_SPACING = 20.0
# The folder of the work folder the drawings are in, named by a drive letter of its own.
DRAWINGS = "drawings"
# The drive letter of the drawings in a prefix of scripts/isolate, which is the run's own.
ISOLATED_LETTER = "D"
# The prompt of the command's start: each sheet's part of the transcript begins with it.
START_PROMPT = "prompt: 계속 진행하시려면 종료버튼을 누르세요.(종료버튼:설정창OPEN)"
# The lines of a session's script that need no drawing: the empty sheet opened and the command
# started, its dialog opened. A session started early runs them while the drawings are imported.
EARLY_LINES = ["open sheet.pls", "start", "end"]
# The rest of the script of a session started early, written whole once the drawings are ready.
REST_SCRIPT = "compose-rest.vks"


class SessionError(Exception):
    """The host session failed; the message says where and why."""


class BadDrawing(SessionError):
    """The host would not open one of the drawings it was first given to open (index into
    them)."""

    def __init__(self, index, message):
        super().__init__(message)
        self.index = index


def host_binaries():
    """The folder of the built host and plug-in."""
    return os.environ.get("TILOMER_BIN_DIR") or os.path.join(ROOT, "build", "bin")


def _quoted(path):
    return f'"{path}"' if re.search(r"\s|#", path) else path


def _row_points(paths, policy):
    """The clicks of a row: each drawing ROW_SPACING right of the one before, bottoms on y 0."""
    points, right = [], 0.0
    for path in paths:
        box = placed_box(read_drawing(path), policy)
        if policy == 2:
            # The spaced row puts the figure box's lower left corner at the click plus the spacing.
            points.append((right, 0.0))
            right += ROW_SPACING + (box[2] - box[0])
        else:
            x = right + ROW_SPACING - box[0]
            points.append((x, -box[1]))
            right = x + box[2]
    return points


def _number(value):
    return repr(float(value))


def _picked(path, drive):
    """The path the file dialog is given for a drawing (relative to work): on the drawings'
    drive where there is one."""
    inside = DRAWINGS + "/"
    if drive is None or drive.letter is None or not path.startswith(inside):
        return path
    return drive.path(path[len(inside):])


def script_text(work, sheets, layout, policy, opened=(), drawn=None, drive=None):
    """The session script: for each sheet (a list of drawing paths relative to work) the empty
    sheet opened, the command started, the batch picked and set in the dialog, placed, dumped
    and drawn (the sheets whose number, from 1, is in drawn; all by default). opened: drawings
    the host first opens one by one, so that one it refuses is named. drive: the drive letter
    of work/drawings, by which the dialog is given the drawings (short paths are quicker for
    it), or None."""
    lines = [f"open {_quoted(path)}" for path in opened]
    for number, paths in enumerate(sheets, 1):
        arrange = 0 if layout == "row" else 1
        direction = 0 if layout == "vertical" else 1
        lines += ["open sheet.pls", "start", "end", "dialog delete-all",
                  "dialog add " + " ".join(_quoted(_picked(p, drive)) for p in paths),
                  f"dialog arrange {arrange}"]
        # The orientation is the automatic placement's: its buttons are off for the manual one.
        if arrange:
            lines.append(f"dialog dir {direction}")
        lines += [f"dialog policy {policy}", "dialog ok"]
        if layout == "row":
            if policy == 2:
                lines.append(f"type {ROW_SPACING:g}")
            for x, y in _row_points([os.path.join(work, p) for p in paths], policy):
                lines.append(f"point {_number(x)} {_number(y)}")
        else:
            lines.append("point 0 0")
        lines.append(f"dump sheet-{number}.json")
        if drawn is None or number in drawn:
            lines.append(f"svg sheet-{number}.svg")
    return "\n".join(lines) + "\n"


def write_script(work, sheets, layout, policy, opened=(), drawn=None, drive=None):
    """The session script (script_text) in work/compose.vks, and the empty sheet it opens;
    returns its path."""
    _write_sheet(work)
    path = os.path.join(work, "compose.vks")
    with open(path, "w", encoding="utf-8") as f:
        f.write(script_text(work, sheets, layout, policy, opened, drawn, drive))
    return path


def _write_sheet(work):
    """The empty sheet the drawings are composed into: work/sheet.pls."""
    save_drawing(new_drawing(1.0, 1.0, SHEET_PAPER), os.path.join(work, "sheet.pls"))


def install_host(work):
    """The host and the plug-in in work/host/bin; the plug-in's workspace is work/host/vek_ap/Tmp."""
    source = host_binaries()
    missing = [name for name in HOST_FILES if not os.path.isfile(os.path.join(source, name))]
    if missing:
        raise SessionError(f"{source}: {', '.join(missing)} missing: run scripts/build first")
    target = os.path.join(work, "host", "bin")
    os.makedirs(target, exist_ok=True)
    for name in HOST_FILES:
        try:
            shutil.copy(os.path.join(source, name), target)
        except OSError as e:
            raise SessionError(f"{os.path.join(target, name)}: cannot be written "
                               f"({e.strerror or e})") from e
    return os.path.join(target, "vekhost.exe")


def _command(host, script, transcript):
    wine_run = os.path.join(ROOT, "scripts", "wine-run")
    run = [wine_run, host, script, "--log", transcript]
    if os.environ.get("TILOMER_ISOLATE"):
        return run  # scripts/isolate gives it a prefix and a display of its own
    return ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + run


def _environment(work):
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", os.path.join(os.path.dirname(host_binaries()), "wineprefix"))
    # xvfb-run's folder goes with the work folder, whatever becomes of xvfb-run.
    env["TMPDIR"] = work
    return env


class _IsolatedDrive(DriveLetter):
    """The drawings' drive in the prefix scripts/isolate makes for the run (TILOMER_DRIVE)."""

    def __init__(self, env, folder):
        self.letter, self.link = ISOLATED_LETTER, None
        env["TILOMER_DRIVE"] = f"{self.letter}:={folder}"


def _drive(work, env):
    """The drive letter of work's drawings for the session (a context manager)."""
    folder = os.path.join(work, DRAWINGS)
    if os.environ.get("TILOMER_ISOLATE"):
        return _IsolatedDrive(env, folder)
    return DriveLetter(env.get("WINEPREFIX"), folder)


def _count_prepared(folder, since):
    """Drawings the plug-in has prepared: saved again in place or copied to its workspace."""
    count = 0
    for base, _folders, files in os.walk(folder):
        for name in files:
            try:
                if os.path.getmtime(os.path.join(base, name)) >= since:
                    count += 1
            except OSError:
                pass
    return count


class _Watcher(threading.Thread):
    """Follows a running session: drawings prepared (files the plug-in wrote) and placed (the
    transcript's prompts and typed command words, and every drawing of a sheet whose dump is
    written), reported to progress(prepared, placed)."""

    def __init__(self, work, progress, sizes):
        super().__init__(daemon=True)
        self.work = work
        self.progress = progress
        self.sizes = sizes  # the drawings of each sheet
        self.stop = threading.Event()
        self.since = time.time() - 1.0

    def run(self):
        # The run's signals are for the main thread, which they wake from its wait for the host.
        signal.pthread_sigmask(signal.SIG_BLOCK, SIGNALS)
        while not self.stop.wait(0.25):
            self.report()

    def report(self):
        prepared = _count_prepared(os.path.join(self.work, "host", "vek_ap", "Tmp"), self.since)
        prepared = max(prepared, _count_prepared(os.path.join(self.work, DRAWINGS), self.since))
        placed = 0
        try:
            with open(os.path.join(self.work, "transcript.txt"), encoding="utf-8",
                      errors="replace") as f:
                for line in f:
                    if line.startswith("prompt: 배치원점지시[") or line.startswith("typed: CON") \
                            or line.startswith("prompt: 배치 시작점 지시"):
                        placed += 1
        except OSError:
            pass
        dumped = sum(size for number, size in enumerate(self.sizes, 1)
                     if os.path.exists(os.path.join(self.work, f"sheet-{number}.json")))
        self.progress(prepared, max(placed, dumped))


def run_session(work, sheets, layout, policy, opened=(), progress=None, drawn=None,
                early=None):
    """Runs the session over the sheets, in the session started early (an EarlySession) or in
    a new one; returns the dumps' paths. Raises BadDrawing when the host refuses to open a
    drawing of `opened`, SessionError for any other failure."""
    if early is not None:
        return early.run(sheets, layout, policy, opened, progress, drawn)

    def run():
        host = install_host(work)
        env = _environment(work)
        with _drive(work, env) as drive:
            script = write_script(work, sheets, layout, policy, opened, drawn, drive)
            return run_in_group(_command(host, script, _transcript(work)), cwd=work, env=env)

    return _dumps(_watched(work, sheets, progress, run), work, sheets, opened)


class EarlySession:
    """The host session started before its drawings are imported: wine, the display and the host
    come up meanwhile and run the first sheet's EARLY_LINES (none when the host first opens
    drawings of the user's, which the import copies), then wait for the rest of the script
    (REST_SCRIPT), which run() writes once the drawings are ready. stop() ends a session that
    will not be given it."""

    def __init__(self, work, opens_drawings):
        self.work = work
        self.head = [] if opens_drawings else EARLY_LINES
        host = install_host(work)
        _write_sheet(work)
        script = os.path.join(work, "compose.vks")
        with open(script, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in self.head + [f"include {REST_SCRIPT}"]))
        env = _environment(work)
        self.drive = _drive(work, env)
        try:
            self.group = GroupRun(_command(host, script, _transcript(work)), cwd=work, env=env)
        except BaseException:
            self.drive.close()
            raise

    def run(self, sheets, layout, policy, opened=(), progress=None, drawn=None):
        """run_session's work in this session."""

        def run():
            lines = script_text(self.work, sheets, layout, policy, opened, drawn,
                                self.drive).splitlines(keepends=True)
            if [line.rstrip("\n") for line in lines[:len(self.head)]] != self.head:
                raise SessionError("the session's script does not begin with the lines it "
                                   "ran early")

            def write(temporary):
                with open_temporary(temporary, "w", encoding="utf-8") as f:
                    f.writelines(lines[len(self.head):])

            # Put in place whole, so that the host never reads it half written.
            write_atomically(os.path.join(self.work, REST_SCRIPT), write)
            try:
                return self.group.wait()
            finally:
                self.drive.close()

        return _dumps(_watched(self.work, sheets, progress, run), self.work, sheets, opened,
                      REST_SCRIPT + " ")

    def stop(self):
        """Ends the session at once, whatever it is doing."""
        self.group.end()
        self.drive.close()


def _transcript(work):
    return os.path.join(work, "transcript.txt")


def _watched(work, sheets, progress, run):
    """run() (a session's run) with its progress reported."""
    watcher = _Watcher(work, progress, [len(sheet) for sheet in sheets]) if progress else None
    if watcher:
        watcher.start()
    try:
        return run()
    finally:
        if watcher:
            watcher.stop.set()
            watcher.join()
            watcher.report()


def _dumps(run, work, sheets, opened, script=""):
    """The dumps' paths of a session's run, or its failure raised (run_session). script: how
    vekhost names the script of the lines that open `opened` ("" for its own, else the included
    script's name and a blank)."""
    transcript = _transcript(work)
    dumps = [os.path.join(work, f"sheet-{n}.json") for n in range(1, len(sheets) + 1)]
    if run.returncode != 0:
        message = _failure(run.stdout, transcript)
        found = re.match(re.escape(script) + r"line (\d+) \(open ", message)
        if found and int(found.group(1)) <= len(opened):
            raise BadDrawing(int(found.group(1)) - 1, message)
        missing = cut_short(transcript, sheets, dumps)
        raise SessionError(f"{missing}: {message}" if missing else message)
    missing = cut_short(transcript, sheets, dumps)
    if missing:
        raise SessionError(f"{missing}: the session went on before the plug-in had placed them "
                           "or shown why not")
    return dumps


def cut_short(transcript, sheets, dumps):
    """None when the plug-in's command ended by itself ("done") on every sheet: it ends a batch
    only once it has placed each drawing or shown why not. Otherwise how many drawings of the
    first sheet cut short (by the next sheet's start or the session's end) are not in its dump."""
    ended = []
    try:
        with open(transcript, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                if line == START_PROMPT:
                    ended.append(False)
                elif line == "done" and ended:
                    ended[-1] = True
    except OSError:
        pass
    for number, (paths, dump) in enumerate(zip(sheets, dumps), 1):
        if number <= len(ended) and ended[number - 1]:
            continue
        placed = len({source for sources in Sheet(dump).sources.values() for source in sources}) \
            if os.path.exists(dump) else 0
        return f"sheet {number}: {len(paths) - placed} of {len(paths)} drawings missing"
    return None


def _failure(output, transcript):
    """vekhost's own message, and what the plug-in showed last."""
    lines = [line for line in output.splitlines() if line.startswith("vekhost:")]
    message = lines[-1][len("vekhost: "):] if lines else (output.strip().splitlines() or
                                                          ["the host session failed"])[-1]
    try:
        with open(transcript, encoding="utf-8", errors="replace") as f:
            shown = [line.rstrip("\n") for line in f
                     if line.startswith(("box:", "error:"))]
    except OSError:
        shown = []
    if shown:
        message += f" (the plug-in showed: {shown[-1]})"
    return message

