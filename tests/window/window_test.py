#!/usr/bin/env python3
"""The host's interactive drawing window, driven as a person drives it: real X input from
xdotool (moves, clicks, the wheel, keys) into vekhost.exe under wine on the test's X display,
results read from the host's dump, its transcript and screenshots of the screen.

Run by ctest (TILOMER_BIN_DIR, TILOMER_SOURCE_DIR and DISPLAY set)."""
import json
import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

BIN = os.environ["TILOMER_BIN_DIR"]
SOURCE = os.environ["TILOMER_SOURCE_DIR"]
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run")
PREFIX = os.path.join(os.path.dirname(BIN), "wineprefix")
PREVIEW = (0xD8, 0x1B, 0x60)
INK = (0, 0, 0)
SETTINGS_KEY = r"HKCU\SOFTWARE\Quenlow\VEK\Tilomer"
START_PROMPT = "prompt: 계속 진행하시려면 종료버튼을 누르세요.(종료버튼:설정창OPEN)"
CONTINUOUS_BOX = ("box: 현재 선택한 배치 방식은 ULMORA가 활성화되어 있어야 정상 작동됩니다.\\n"
                  "작업을 마칠때까지 다른 동작을 하지 마세요.")


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def wine_env():
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", PREFIX)
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree=;mshtml=")
    return env


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, capture_output=True)


def drawing(figure=(), title=()):
    return {"format": "vek-drawing", "version": 3, "scale": 1, "frameScale": 1, "paper": [420, 297],
            "frames": [{"frame": 1, "origin": [0, 0], "segments": list(figure)},
                       {"frame": 2, "origin": [0, 0], "segments": list(title)}]}


def framed(width, height, title_x, title_height):
    """A drawing whose figure is one line from (0, 0) and whose title frame holds another."""
    return drawing([{"type": 0, "elements": [{"line": [0, 0, width, height]}]}],
                   [{"type": 0, "elements": [{"line": [title_x, 0, width, title_height]}]}])


class Screenshot:
    """The whole screen as RGB pixels."""

    def __init__(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        fields = data.split(maxsplit=4)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4][-self.width * self.height * 3:]

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])

    def count(self, colour, x0, y0, x1, y1, tolerance=60):
        """Pixels near the colour in the box (inclusive)."""
        found = 0
        for y in range(max(y0, 0), min(y1, self.height - 1) + 1):
            for x in range(max(x0, 0), min(x1, self.width - 1) + 1):
                p = self.pixel(x, y)
                if sum(abs(a - b) for a, b in zip(p, colour)) <= tolerance:
                    found += 1
        return found

    def region(self, x0, y0, x1, y1):
        return bytes(b for y in range(y0, y1) for b in self.pixels[(y * self.width + x0) * 3:(y * self.width + x1) * 3])


def screen_when(condition, timeout=15):
    """The first screenshot, taken every 0.2 s, on which condition holds (the window has caught up
    with the input); the last one when it never does within the timeout."""
    end = time.time() + timeout
    while True:
        shot = Screenshot()
        if condition(shot) or time.time() > end:
            return shot
        time.sleep(0.2)


def steady_screen(timeout=15):
    """A screenshot once the screen has not changed for half a second."""
    last = Screenshot()
    since = time.time()
    end = since + timeout
    while time.time() < end:
        time.sleep(0.25)
        shot = Screenshot()
        if shot.pixels != last.pixels:
            last, since = shot, time.time()
        elif time.time() - since >= 0.5:
            break
    return last


class Host:
    """One folder with the host and the plug-in in ROOT/host/bin, drawings below ROOT, and at
    most one running vekhost.exe without a script (the interactive window)."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tilomer-window-", dir="/tmp")
        self.bin = os.path.join(self.root, "host", "bin")
        os.makedirs(self.bin)
        for name in ("vekhost.exe", "VekLib.dll", "Tilomer.dll"):
            shutil.copy(os.path.join(BIN, name), self.bin)
        self.process = None
        self.log = os.path.join(self.root, "transcript.txt")
        self.dump = os.path.join(self.root, "dump.json")

    def path(self, relative):
        return os.path.join(self.root, relative)

    def write(self, relative, content):
        path = self.path(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content if isinstance(content, str) else json.dumps(content))
        return path

    def start(self, *args):
        self.process = subprocess.Popen(
            [WINE_RUN, os.path.join(self.bin, "vekhost.exe"), *args, "--log", wine_path(self.log), "--dump",
             wine_path(self.dump)], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_for(lambda: self.has_line_starting("startup: ") or self.has_line_starting("message: "),
                      "the host to start", 90)
        self.wait_for(lambda: self.find_window("VEK$"), "the host window")
        time.sleep(0.5)

    def transcript(self):
        try:
            with open(self.log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def has_line(self, line):
        return line in self.transcript()

    def has_line_starting(self, prefix):
        return any(l.startswith(prefix) for l in self.transcript())

    def count(self, line):
        return self.transcript().count(line)

    def lines_starting(self, prefix):
        return [l[len(prefix):] for l in self.transcript() if l.startswith(prefix)]

    def wait_for(self, condition, what, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if condition():
                return
            if self.process and self.process.poll() is not None and not condition():
                raise AssertionError("the host ended while waiting for " + what + "\n" + "\n".join(self.transcript()))
            time.sleep(0.1)
        raise AssertionError("timed out waiting for " + what + "\n" + "\n".join(self.transcript()))

    def wait_for_line(self, line, timeout=30):
        self.wait_for(lambda: self.has_line(line), repr(line), timeout)

    @staticmethod
    def find_window(name):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
        return found.stdout.split()

    def wait_for_window(self, name, timeout=30):
        self.wait_for(lambda: self.find_window(name), "the window " + name, timeout)
        time.sleep(0.5)

    def wait_for_no_window(self, name, timeout=30):
        self.wait_for(lambda: not self.find_window(name), "the window " + name + " to close", timeout)
        time.sleep(0.3)

    def wait_for_exit(self, timeout=30):
        self.process.wait(timeout)

    def wait_for_dump(self):
        """Waits until the dump that the end of the command writes is there."""
        self.wait_for(lambda: self.has_line_starting("dumped: "), "the dump")

    def read_dump(self):
        with open(self.dump, encoding="utf-8") as f:
            return json.load(f)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def set_settings(**values):
    """The plug-in's settings in the registry of the test prefix."""
    subprocess.run(["wine", "reg", "delete", SETTINGS_KEY, "/f"], env=wine_env(), capture_output=True)
    for name, value in values.items():
        subprocess.run(["wine", "reg", "add", SETTINGS_KEY, "/v", name, "/d", str(value), "/f"], env=wine_env(),
                       check=True, capture_output=True)


def setUpModule():
    # The first wine run makes the test prefix (without window management) before the registry
    # is written directly; a wrong argument ends vekhost.exe at once.
    subprocess.run([WINE_RUN, os.path.join(BIN, "vekhost.exe"), "--no-such-option"], env=wine_env(),
                   capture_output=True)


# Where things are on the screen: the window sits at the top left of the screen.
END_BUTTON = (965, 739)
VIEW_POINT = (500, 400)


def placed_lower_left(dump, source):
    """The lower-left corner of what was inserted from the file into frame 1, or None."""
    xs, ys = [], []
    for frame in dump["frames"]:
        if frame["frame"] != 1:
            continue
        for segment in frame["segments"]:
            if segment.get("source", "").lower().endswith("\\" + source):
                for element in segment["elements"]:
                    line = element.get("line")
                    if line:
                        xs += [line[0], line[2]]
                        ys += [line[1], line[3]]
    return (min(xs), min(ys)) if xs else None


class WindowCase(unittest.TestCase):
    def setUp(self):
        self.host = Host()
        self.addCleanup(self.host.stop)
        self.addCleanup(set_settings)

    def open_batch_dialog(self, folder, names, use_keys=False, then_keys=()):
        """Starts the command from the Command menu (or by typing its name), opens the dialog with
        the end button (or Esc) and adds the files through the file dialog; closes the dialog
        with OK, and types then_keys as soon as it is gone."""
        h = self.host
        xdo("mousemove", *VIEW_POINT)
        if use_keys:
            xdo("type", "--delay", 15, "tilomer")
            xdo("key", "Return")
        else:
            xdo("key", "alt+c", "Return")
        h.wait_for_line(START_PROMPT)
        if use_keys:
            xdo("key", "Escape")
        else:
            xdo("mousemove", *END_BUTTON, "click", 1)
        h.wait_for_window("도면일괄합성")
        # The focus starts on OK; the add button is three tab stops on.
        xdo("key", "Tab", "Tab", "Tab", "space")
        h.wait_for_window("^Open$")
        xdo("type", "--delay", 15, wine_path(folder))
        xdo("key", "Return")
        time.sleep(0.7)
        xdo("type", "--delay", 15, " ".join('"%s"' % n for n in names))
        xdo("key", "Return")
        h.wait_for_no_window("^Open$")
        # Back on the add button: three tab stops back is OK.
        xdo("key", "shift+Tab", "shift+Tab", "shift+Tab", "space")
        if then_keys:
            h.wait_for(lambda: not h.find_window("도면일괄합성"), "the dialog to close")
            xdo("key", *then_keys)
            return
        h.wait_for_no_window("도면일괄합성")


def dark_box(shot, x0, y0, x1, y1):
    """The box around the drawing's dark pixels in the screen region, or None."""
    xs, ys = [], []
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            if sum(shot.pixel(x, y)) < 200:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


# The view's part of the screen, without the frame markers at its lower left.
VIEW = (180, 50, 1000, 640)


class ManualPlacement(WindowCase):
    def setUp(self):
        super().setUp()
        h = self.host
        h.write("host.pls", drawing())
        for name, (w, hgt, tx, th) in {"a.pls": (100, 50, 60, 20), "b.pls": (80, 40, 50, 10),
                                       "c.pls": (120, 70, 80, 20)}.items():
            h.write("drawings/" + name, framed(w, hgt, tx, th))
        set_settings(ARRANGE=0, DIR=0, m_isFigureFirst=1)
        h.start(wine_path(h.path("host.pls")))
        self.open_batch_dialog(h.path("drawings"), ["a.pls", "b.pls", "c.pls"])
        h.wait_for_line("prompt: 배치원점지시[a.pls]")

    def test_preview_follows_the_mouse_and_each_click_lands_there(self):
        h = self.host
        clicks = [(300, 500), (520, 300), (700, 520)]
        for number, ((x, y), name) in enumerate(zip(clicks, ["a.pls", "b.pls", "c.pls"])):
            # The preview's figure box has its lower-left corner at the cursor: preview ink
            # right of and above the cursor, none left of and below it.
            for px, py in ((x - 40, y + 30), (x, y)):
                xdo("mousemove", px, py)
                shot = screen_when(lambda s: s.count(PREVIEW, px, py - 12, px + 12, py) > 4)
                self.assertGreater(shot.count(PREVIEW, px, py - 12, px + 12, py), 4,
                                   "preview of %s at the cursor (%d, %d)" % (name, px, py))
                self.assertEqual(shot.count(PREVIEW, px - 14, py + 3, px - 3, py + 14), 0)
            xdo("click", 1)
            h.wait_for(lambda: len(h.lines_starting("click: ")) == number + 1, "the click")
        h.wait_for_line("done")
        h.wait_for_dump()
        clicked = [tuple(float(v) for v in c.split()) for c in h.lines_starting("click: ")]
        self.assertEqual(len(clicked), 3)
        dump = h.read_dump()
        for name, at in zip(["a.pls", "b.pls", "c.pls"], clicked):
            corner = placed_lower_left(dump, name)
            self.assertIsNotNone(corner, name + " was not placed")
            self.assertAlmostEqual(corner[0], at[0], places=6)
            self.assertAlmostEqual(corner[1], at[1], places=6)
        # On screen the placed drawings start where the mouse was clicked, and no preview is left.
        xdo("mousemove", 20, 60)
        ink_at_clicks = lambda s: all(s.count(INK, x - 1, y - 6, x + 6, y + 1, tolerance=450) > 3 for x, y in clicks)
        shot = screen_when(lambda s: ink_at_clicks(s) and s.count(PREVIEW, 0, 40, 1020, 680) == 0)
        for x, y in clicks:
            self.assertGreater(shot.count(INK, x - 1, y - 6, x + 6, y + 1, tolerance=450), 3, "ink at %d, %d" % (x, y))
        self.assertEqual(shot.count(PREVIEW, 0, 40, 1020, 680), 0)

    def test_zoom_and_pan_leave_no_preview_behind(self):
        xdo("mousemove", 500, 400)
        screen_when(lambda s: s.count(PREVIEW, 500, 388, 512, 400) > 4)
        # Three wheel notches up about the cursor, then a middle-button drag.
        for _ in range(3):
            xdo("click", 4)
        time.sleep(0.5)
        xdo("mousedown", 2)
        xdo("mousemove", 560, 440)
        xdo("mouseup", 2)
        time.sleep(0.5)
        # The preview hangs right of and above the cursor: at the lower right of the view it
        # covers only that corner, and nothing of it may be left anywhere else.
        xdo("mousemove", 1000, 630)
        clean = lambda s: s.count(PREVIEW, 0, 42, 990, 700) == 0 and s.count(PREVIEW, 1000, 600, 1012, 630) > 4
        shot = screen_when(clean, timeout=8)
        self.assertEqual(shot.count(PREVIEW, 0, 42, 990, 700), 0)
        self.assertGreater(shot.count(PREVIEW, 1000, 600, 1012, 630), 4)

    def test_a_deep_zoom_leaves_no_wide_preview_stroke_behind(self):
        # Twenty notches in: the preview's lines are many pixels wide, and each motion repaints
        # where their ink was, not only where their centrelines were.
        xdo("mousemove", 500, 400)
        screen_when(lambda s: s.count(PREVIEW, 500, 388, 512, 400) > 4)
        for _ in range(20):
            xdo("click", 4)
        time.sleep(0.5)
        for x, y in ((540, 360), (600, 330), (660, 300)):
            xdo("mousemove", x, y)
            # The box hangs right of and above the cursor: nothing of it is left of or below it.
            clean = lambda s: s.count(PREVIEW, 180, 50, x - 40, 640) == 0 and s.count(PREVIEW, x, y - 30, x + 30, y) > 4
            shot = screen_when(clean, timeout=8)
            self.assertEqual(shot.count(PREVIEW, 180, 50, x - 40, 640), 0, "preview left behind at %d, %d" % (x, y))
            self.assertGreater(shot.count(PREVIEW, x, y - 30, x + 30, y), 4)

    def place_all(self):
        for number, point in enumerate([(300, 500), (520, 300), (700, 520)]):
            xdo("mousemove", *point)
            time.sleep(0.3)
            xdo("click", 1)
            self.host.wait_for(lambda: len(self.host.lines_starting("click: ")) == number + 1, "the click")
        self.host.wait_for_line("done")
        self.host.wait_for_dump()

    def test_escape_and_the_end_button_both_give_the_end_event(self):
        h = self.host
        # The manual placement answers the end event by asking for the same drawing again.
        xdo("mousemove", 300, 500)
        time.sleep(0.3)
        prompts = h.count("prompt: 배치원점지시[a.pls]")
        xdo("key", "Escape")
        h.wait_for(lambda: h.count("prompt: 배치원점지시[a.pls]") == prompts + 1, "the end event from Esc")
        xdo("mousemove", *END_BUTTON, "click", 1)
        h.wait_for(lambda: h.count("prompt: 배치원점지시[a.pls]") == prompts + 2, "the end event from the button")
        self.assertFalse(h.has_line_starting("ignored: "))
        self.assertEqual(h.lines_starting("click: "), [])
        self.place_all()
        dump = h.read_dump()
        for name in ("a.pls", "b.pls", "c.pls"):
            self.assertIsNotNone(placed_lower_left(dump, name))

    def test_closing_with_unsaved_changes_asks_first(self):
        h = self.host
        self.place_all()
        xdo("key", "alt+f", "x")
        h.wait_for_window("^VEK$")
        self.assertTrue(h.has_line("question: Save the changes to host.pls?"))
        xdo("key", "Escape")  # Cancel: the window stays
        h.wait_for_no_window("^VEK$")
        time.sleep(1)
        self.assertIsNone(h.process.poll())
        xdo("key", "alt+f", "x")
        h.wait_for_window("^VEK$")
        xdo("key", "Return")  # Yes: saved, then closed
        h.wait_for_exit()
        with open(h.path("host.pls"), encoding="utf-8") as f:
            saved = json.load(f)
        figure = [s for fr in saved["frames"] if fr["frame"] == 1 for s in fr["segments"]]
        self.assertEqual(len(figure), 3)
        self.assertEqual(h.count("question: Save the changes to host.pls?"), 2)


COMMAND_RUNNING = "message: A command is running. Finish it first."
# File > New, Open... and Save As... by their keys.
FILE_COMMANDS = {"new": ("alt+f", "n"), "open": ("alt+f", "o"), "save as": ("alt+f", "a")}


class FileCommandsDuringACommand(WindowCase):
    """A host runs one command at a time: the file commands that would replace the drawing or its
    path are refused with a message while the plug-in's command runs, and the batch goes on in
    its own sheet."""

    def start_batch(self, then_keys=()):
        h = self.host
        h.write("host.pls", drawing())
        # Drawings large enough that preparing them takes the plug-in a while.
        os.makedirs(h.path("drawings"))
        for name in ("a.pls", "b.pls", "c.pls"):
            subprocess.run([WINE_RUN, os.path.join(BIN, "window_sheet_writer.exe"), "6",
                            wine_path(h.path("drawings/" + name)), "3"], env=wine_env(), check=True,
                           capture_output=True)
        h.write("other.pls", framed(10, 10, 5, 5))
        set_settings(ARRANGE=0, DIR=0, m_isFigureFirst=1)
        h.start(wine_path(h.path("host.pls")))
        self.open_batch_dialog(h.path("drawings"), ["a.pls", "b.pls", "c.pls"], then_keys=then_keys)

    def refused(self, count):
        """Waits for the count-th refusal and closes its message box."""
        h = self.host
        h.wait_for(lambda: h.count(COMMAND_RUNNING) == count, "refusal %d" % count, 60)
        h.wait_for_window("^VEK$")
        xdo("key", "Return")
        h.wait_for_no_window("^VEK$")

    def place_and_check(self, clicks):
        h = self.host
        for point in clicks:
            placed = len(h.lines_starting("click: "))
            xdo("mousemove", *point)
            time.sleep(0.3)
            xdo("click", 1)
            h.wait_for(lambda: len(h.lines_starting("click: ")) == placed + 1, "the click")
        h.wait_for_line("done", 60)
        h.wait_for_dump()
        dump = h.read_dump()
        self.assertEqual(dump["path"].lower(), wine_path(h.path("host.pls")).lower())
        for name in ("a.pls", "b.pls", "c.pls"):
            self.assertIsNotNone(placed_lower_left(dump, name), name + " was not placed in the sheet")
        self.assertEqual(h.lines_starting("opened: "), [wine_path(h.path("host.pls"))])
        self.assertFalse(h.has_line_starting("saved: "))

    def test_refused_during_a_manual_placement(self):
        h = self.host
        self.start_batch()
        h.wait_for_line("prompt: 배치원점지시[a.pls]", 60)
        for number, point in enumerate([(300, 500), (520, 300)]):
            xdo("mousemove", *point)
            time.sleep(0.3)
            xdo("click", 1)
            h.wait_for(lambda: len(h.lines_starting("click: ")) == number + 1, "the click")
        h.wait_for_line("prompt: 배치원점지시[c.pls]", 60)
        for number, (what, keys) in enumerate(FILE_COMMANDS.items(), 1):
            with self.subTest(command=what):
                xdo("mousemove", *VIEW_POINT)
                xdo("key", *keys)
                self.refused(number)
                self.assertFalse(h.find_window("^Open$") or h.find_window("^Save As$"))
        self.place_and_check([(700, 520)])

    def test_refused_during_the_preparation_pass(self):
        # File > Open given as the dialog closes reaches the window through the plug-in's own
        # message pump while it prepares the drawings.
        self.start_batch(then_keys=FILE_COMMANDS["open"])
        self.refused(1)
        self.host.wait_for_line("prompt: 배치원점지시[a.pls]", 60)
        self.place_and_check([(300, 500), (520, 300), (700, 520)])


class ContinuousFlow(WindowCase):
    def test_runs_to_the_end_by_itself_after_the_start_point(self):
        h = self.host
        h.write("host.pls", drawing())
        for name, (w, hgt, tx, th) in {"a.pls": (100, 50, 60, 20), "b.pls": (80, 40, 50, 10),
                                       "c.pls": (120, 70, 80, 20)}.items():
            h.write("drawings/" + name, framed(w, hgt, tx, th))
        set_settings(ARRANGE=1, DIR=1, m_isFigureFirst=2)
        h.start(wine_path(h.path("host.pls")))
        # Typing the command's name starts it; Esc opens the dialog as the end button does.
        self.open_batch_dialog(h.path("drawings"), ["a.pls", "b.pls", "c.pls"], use_keys=True)
        # The plug-in's warning is a real message box now.
        h.wait_for_line(CONTINUOUS_BOX)
        h.wait_for_window("^VEK$")
        xdo("key", "Return")
        h.wait_for_no_window("^VEK$")
        h.wait_for_line("prompt: 배치 시작점 지시, 사이간격입력 :")
        # A spacing typed into the key-in line goes to the command.
        xdo("type", "--delay", 15, "25")
        xdo("key", "Return")
        h.wait_for_line("typed: 25")
        xdo("mousemove", 300, 400, "click", 1)
        h.wait_for_line("done", 90)
        h.wait_for_dump()
        # Its own keystrokes reached the window's key-in line: one command word per further drawing.
        self.assertEqual(h.count("typed: con"), 2)
        dump = h.read_dump()
        x, y = (float(v) for v in h.lines_starting("click: ")[0].split())
        # Horizontal: one row from the clicked point, the typed spacing before each drawing
        # (100, 80 and 120 wide), bottom edges on the point.
        for name, left in (("a.pls", 25), ("b.pls", 150), ("c.pls", 255)):
            corner = placed_lower_left(dump, name)
            self.assertIsNotNone(corner, name)
            self.assertAlmostEqual(corner[0], x + left, places=6)
            self.assertAlmostEqual(corner[1], y, places=6)


class ViewMoves(WindowCase):
    def test_zoom_and_pan_change_the_screen_not_the_drawing(self):
        h = self.host
        source = h.path("bracket.pls")
        shutil.copy(os.path.join(SOURCE, "examples", "drawings", "bracket-a4.pls"), source)
        h.start(wine_path(source))
        xdo("mousemove", *VIEW_POINT)
        fit_box = dark_box(steady_screen(), *VIEW)
        self.assertIsNotNone(fit_box)
        width = lambda box: box[2] - box[0] if box else 0
        shift = lambda box: (box[0] - fit_box[0], box[1] - fit_box[1]) if box else None
        # Wheel up zooms in about the cursor: the drawing grows on screen.
        xdo("click", 4)
        xdo("click", 4)
        grown = lambda s: width(dark_box(s, 0, 42, 1020, 680)) > width(fit_box) * 1.3
        self.assertTrue(grown(screen_when(grown)))
        # Home fits again; the middle button and Space + left button drag the paper along.
        xdo("key", "Home")
        self.assertEqual(dark_box(screen_when(lambda s: dark_box(s, *VIEW) == fit_box), *VIEW), fit_box)
        xdo("mousedown", 2)
        xdo("mousemove", VIEW_POINT[0] + 60, VIEW_POINT[1] + 40)
        xdo("mouseup", 2)
        self.assertEqual(shift(dark_box(screen_when(lambda s: shift(dark_box(s, *VIEW)) == (60, 40)), *VIEW)),
                         (60, 40))
        xdo("mousemove", *VIEW_POINT)
        xdo("keydown", "space", "mousedown", 1, "mousemove", VIEW_POINT[0] + 20, VIEW_POINT[1] + 40)
        xdo("mouseup", 1, "keyup", "space")
        self.assertEqual(shift(dark_box(screen_when(lambda s: shift(dark_box(s, *VIEW)) == (80, 80)), *VIEW)),
                         (80, 80))
        xdo("key", "Home")
        self.assertEqual(dark_box(screen_when(lambda s: dark_box(s, *VIEW) == fit_box), *VIEW), fit_box)
        # The drawing itself is untouched: closing asks nothing and the content is the file's.
        xdo("key", "alt+f", "x")
        h.wait_for_exit()
        self.assertFalse(h.has_line_starting("question: "))
        dump = h.read_dump()
        self.assertFalse(dump["modified"])
        with open(source, encoding="utf-8") as f:
            original = json.load(f)
        elements = lambda d: [[s["elements"] for s in fr["segments"]] for fr in d["frames"]]
        self.assertEqual(elements(dump), elements(original))


    def test_zoom_and_pan_over_a_sheet_of_drawings_keep_the_host_alive(self):
        """A sheet of twelve drawings like real ones (title frames, fillet arcs, dashed lines,
        dimensions, hatching, full-precision coordinates), zoomed into notch by notch at several
        places to the finest zoom and panned there: the host stays up, and Home shows the sheet as
        at the start."""
        h = self.host
        sheet = h.path("sheet.pls")
        subprocess.run([WINE_RUN, os.path.join(BIN, "window_sheet_writer.exe"), "12", wine_path(sheet), "4"],
                       env=wine_env(), check=True, capture_output=True)
        h.start(wine_path(sheet))
        xdo("mousemove", 20, 60)
        fit = steady_screen().region(*VIEW)
        for x, y in [(300, 200), (520, 330), (760, 450), (430, 560), (880, 150)]:
            xdo("mousemove", x, y)
            for burst in range(8):
                for _ in range(7):
                    xdo("click", 4)
                if burst % 2:
                    xdo("mousedown", 2, "mousemove", x + 37, y - 23, "mouseup", 2, "mousemove", x, y)
                steady_screen(timeout=10)
                self.assertIsNone(h.process.poll(), "the host ended zoomed in at (%d, %d)" % (x, y))
                self.assertTrue(h.find_window("sheet.pls - VEK$"))
            xdo("key", "Home")
            xdo("mousemove", 20, 60)
            self.assertEqual(screen_when(lambda s: s.region(*VIEW) == fit).region(*VIEW), fit)
        xdo("key", "alt+f", "x")
        h.wait_for_exit()
        self.assertFalse(h.read_dump()["modified"])


class OpeningASheet(WindowCase):
    """A sheet of many drawings is read while the window goes on answering. The sheet is big
    enough (about half a second to read) that input given just after the open is handled while
    it is read."""

    def write_sheet(self):
        sheet = self.host.path("sheet.pls")
        subprocess.run([WINE_RUN, os.path.join(BIN, "window_sheet_writer.exe"), "600", wine_path(sheet), "30"],
                       env=wine_env(), check=True, capture_output=True)
        return sheet

    def test_a_sheet_opened_by_the_menu_is_drawn_whole_after_the_view_moved_meanwhile(self):
        sheet = self.write_sheet()
        h = self.host
        h.start(wine_path(sheet))
        h.wait_for_window("^sheet.pls - VEK$", 120)
        xdo("mousemove", 20, 60)
        at_start = steady_screen(60).region(*VIEW)
        xdo("key", "alt+f", "x")
        h.wait_for_exit()

        other = Host()
        self.addCleanup(other.stop)
        bracket = other.path("bracket.pls")
        shutil.copy(os.path.join(SOURCE, "examples", "drawings", "bracket-a4.pls"), bracket)
        other.start(wine_path(bracket))
        xdo("key", "alt+f", "o")
        other.wait_for_window("^Open$")
        xdo("type", "--delay", 15, wine_path(sheet))
        # Wheel notches and a pan while the sheet is read: they move the view of the drawing
        # shown; the sheet comes in fitted to the window, whole.
        xdo("key", "Return", "mousemove", *VIEW_POINT, "click", 4, "click", 4, "mousedown", 2, "mousemove",
            VIEW_POINT[0] + 30, VIEW_POINT[1] + 20, "mouseup", 2, "mousemove", 20, 60)
        other.wait_for_window("^sheet.pls - VEK$", 120)
        self.assertEqual(screen_when(lambda s: s.region(*VIEW) == at_start, 60).region(*VIEW), at_start)
        self.assertFalse(other.has_line_starting("message: "), "\n".join(other.transcript()))

    def test_closing_while_a_sheet_is_read_closes_once_it_is_in(self):
        sheet = self.write_sheet()
        h = self.host
        h.start()
        xdo("key", "alt+f", "o")
        h.wait_for_window("^Open$")
        xdo("type", "--delay", 15, wine_path(sheet))
        xdo("key", "Return", "alt+f", "x")
        h.wait_for_exit(120)
        lines = h.transcript()
        self.assertIn("opened: " + wine_path(sheet), lines)
        self.assertLess(lines.index("opened: " + wine_path(sheet)), lines.index("dumped: " + wine_path(h.dump)))
        self.assertEqual(h.read_dump()["path"].lower(), wine_path(sheet).lower())
        self.assertFalse(h.has_line_starting("message: "), "\n".join(lines))


class BadInput(WindowCase):
    def test_a_drawing_that_does_not_open_says_why_and_leaves_the_window_as_it_was(self):
        h = self.host
        good = h.path("bracket.pls")
        shutil.copy(os.path.join(SOURCE, "examples", "drawings", "bracket-a4.pls"), good)
        with open(good, encoding="utf-8") as f:
            text = f.read()
        bad = {"random.pls": (random.Random(7).randbytes(2048), "binary data, not a drawing file"),
               "empty.pls": (b"", "the file is empty"),
               "cut.pls": (text[:len(text) // 2].encode(), "the text ends too soon"),
               "utf16.pls": (text.encode("utf-16"), "UTF-16 text; drawing files are UTF-8"),
               "sheet.pls": (b"  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
                             "a DXF file, not a drawing file (scripts/dxf import converts it)")}
        for name, (content, _) in bad.items():
            with open(h.path(name), "wb") as f:
                f.write(content)
        h.start(wine_path(good))
        xdo("mousemove", 20, 60)
        before = steady_screen().region(0, 0, 1024, 768)
        for name, (_, reason) in bad.items():
            with self.subTest(file=name):
                xdo("key", "alt+f", "o")
                h.wait_for_window("^Open$")
                xdo("type", "--delay", 15, wine_path(h.path(name)))
                xdo("key", "Return")
                message = "message: The drawing cannot be opened:\\n%s\\n%s" % (wine_path(h.path(name)), reason)
                h.wait_for_window("^VEK$")
                self.assertTrue(h.has_line(message), "\n".join(h.lines_starting("message: ")))
                xdo("key", "Return")
                h.wait_for_no_window("^VEK$")
        self.assertEqual(screen_when(lambda s: s.region(0, 0, 1024, 768) == before).region(0, 0, 1024, 768), before)
        self.assertTrue(h.find_window("^bracket.pls - VEK$"))
        xdo("key", "alt+f", "x")
        h.wait_for_exit()
        self.assertEqual(h.read_dump()["path"].lower(), wine_path(good).lower())

    def test_a_plugin_that_fails_is_reported_and_drawings_still_open(self):
        cases = [(["--plugin", "missing.dll"], "message: The plug-in is not available: cannot load the plug-in "),
                 (["--refuse-registration"], "message: The plug-in's command is not available: the plug-in ")]
        for args, message in cases:
            with self.subTest(args=args):
                h = Host()
                self.addCleanup(h.stop)
                drawing_path = h.path("bracket.pls")
                shutil.copy(os.path.join(SOURCE, "examples", "drawings", "bracket-a4.pls"), drawing_path)
                h.start(*args)
                h.wait_for_window("^VEK$")
                self.assertTrue(h.has_line_starting(message), "\n".join(h.transcript()))
                xdo("key", "Return")
                h.wait_for_no_window("^VEK$")
                xdo("mousemove", *VIEW_POINT)
                xdo("key", "alt+f", "o")
                h.wait_for_window("^Open$")
                xdo("type", "--delay", 15, wine_path(drawing_path))
                xdo("key", "Return")
                h.wait_for_window("^bracket.pls - VEK$")
                # Typing the plug-in's name starts nothing.
                xdo("type", "Tilomer")
                xdo("key", "Return")
                time.sleep(1)
                self.assertFalse(h.has_line(START_PROMPT))
                xdo("key", "alt+f", "x")
                h.wait_for_exit()
                self.assertTrue(h.has_line("opened: " + wine_path(drawing_path)))


if __name__ == "__main__":
    unittest.main(verbosity=2)
