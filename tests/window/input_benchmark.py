#!/usr/bin/env python3
"""Benchmark (not a test): how long the drawing window takes to open a composed sheet of drawings
like real ones (999 of them by default: about 4.5 million shapes) and from an input to its change
on the screen, driven with X input as a person drives it and timed with grabs of the screen.

    WINEPREFIX=$PWD/build/wineprefix scripts/isolate input-benchmark \\
        python3 tests/window/input_benchmark.py [COUNT]

The sheet is written once with window_sheet_writer.exe into out/bench/, beside a screenshot of
its fit view. The open is timed twice: by File > Open in a window already running (no wine
start in it), and from starting vekhost.exe with the sheet, with when the window first shows, when
the plug-in has started, when the host logs the drawing opened and when the whole sheet is on
screen (the view's last change before it stays still). Input goes in through
the X test extension, the view is grabbed with XGetSubImage as fast as the X server allows (a few
milliseconds a grab); "shown" is the first grab that differs after the input, "settled" the last
change before the view stayed still for 0.3 s. Other work on the machine makes the figures
noisy."""
import ctypes
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
os.environ.setdefault("TILOMER_SOURCE_DIR", SOURCE)
os.environ.setdefault("TILOMER_BIN_DIR", os.path.join(SOURCE, "build", "bin"))
sys.path.insert(0, HERE)
import window_test as wt  # noqa: E402  (the window tests' host and helpers)

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 999
VIEW = (4, 46, 1012, 690)  # the view's part of the screen, inside its edges
BAND = 16  # rows grabbed about the input's place: a small grab is a fast one
CENTRE = (508, 368)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


class Screen:
    """Fake input and fast grabs of the view on the X display."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetSubImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.POINTER(XImage),
                                          ctypes.c_int, ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.size = (VIEW[2] - VIEW[0], BAND)
        self.band = VIEW[1]
        self.image = self.x11.XGetImage(self.display, self.root, VIEW[0], VIEW[1], self.size[0], BAND,
                                        0xFFFFFFFF, 2)
        self.whole = self.x11.XGetImage(self.display, self.root, VIEW[0], VIEW[1], self.size[0],
                                        VIEW[3] - VIEW[1], 0xFFFFFFFF, 2)

    def grab_view(self):
        """All of the view."""
        self.x11.XGetSubImage(self.display, self.root, VIEW[0], VIEW[1], self.size[0], VIEW[3] - VIEW[1],
                              0xFFFFFFFF, 2, self.whole, 0, 0)
        return ctypes.string_at(self.whole.contents.data, self.whole.contents.bytes_per_line * (VIEW[3] - VIEW[1]))

    def watch(self, y):
        """Grabs the rows about y of the view from now on."""
        self.band = min(max(y - BAND // 2, VIEW[1]), VIEW[3] - BAND)

    def grab(self):
        self.x11.XGetSubImage(self.display, self.root, VIEW[0], self.band, self.size[0], BAND, 0xFFFFFFFF, 2,
                              self.image, 0, 0)
        return ctypes.string_at(self.image.contents.data, self.image.contents.bytes_per_line * BAND)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def button(self, number, press):
        self.xtst.XTestFakeButtonEvent(self.display, number, 1 if press else 0, 0)
        self.x11.XFlush(self.display)

    def click(self, number):
        self.button(number, True)
        self.button(number, False)

    def timed(self, action, timeout=20.0, still=0.3):
        """(shown, settled) in ms after the action, or None where the view did not change."""
        last = self.grab()
        start = time.perf_counter()
        action()
        shown = changed = None
        while True:
            shot = self.grab()
            now = time.perf_counter()
            if shot != last:
                last, changed = shot, now
                shown = shown or now
            if changed and now - changed > still:
                break
            if not changed and now - start > timeout:
                return None, None
        return (shown - start) * 1000, (changed - start) * 1000

    def settle(self):
        self.timed(lambda: None, timeout=0.5)


def row(what, figures):
    shown = [s for s, _ in figures if s is not None]
    settled = [t for _, t in figures if t is not None]
    if not shown:
        print("  %-44s no change on screen" % what)
        return
    print("  %-44s shown %7.1f ms median, %7.1f max;  settled %7.1f ms median  (%d)" %
          (what, statistics.median(shown), max(shown), statistics.median(settled), len(shown)))


def open_timeline(host, screen, started, lines, still=0.5, timeout=600):
    """Seconds from started to: the view's first change, each transcript line starting with one
    of lines, and the view's last change before it stayed still (a change after the lines came:
    the window shows the drawing after it has logged it opened)."""
    before = screen.grab_view()
    first = last = None
    seen = {}
    while time.perf_counter() - started < timeout:
        shot = screen.grab_view()
        now = time.perf_counter()
        if shot != before:
            before, last = shot, now
            first = first or now
        transcript = host.transcript()
        for prefix in lines:
            if prefix not in seen and any(l.startswith(prefix) for l in transcript):
                seen[prefix] = now
        if len(seen) == len(lines) and last and last >= max(seen.values()) and now - last > still:
            break
        if host.process.poll() is not None:
            raise AssertionError("the host ended while opening\n" + "\n".join(transcript))
    at = lambda t: t - started if t else float("nan")
    return at(first), {prefix: at(seen.get(prefix)) for prefix in lines}, at(last)


def open_by_menu(sheet, screen):
    """File > Open of the sheet in a window already running with no drawing."""
    host = wt.Host()
    try:
        host.start()
        host.wait_for_window("Untitled - VEK$")
        wt.xdo("mousemove", 20, 60)
        wt.steady_screen()
        wt.xdo("key", "alt+f", "o")
        host.wait_for_window("^Open$")
        wt.xdo("type", "--delay", 15, wt.wine_path(sheet))
        started = time.perf_counter()
        wt.xdo("key", "Return")
        _, lines, whole = open_timeline(host, screen, started, ["opened: "])
        print("  %-44s opened (logged) %5.2f s, whole sheet on screen %5.2f s" %
              ("File > Open in a running window", lines["opened: "], whole), flush=True)
    finally:
        host.stop()


def open_at_start(host, sheet, screen):
    """vekhost.exe SHEET, from its start to the whole sheet on screen."""
    started = time.perf_counter()
    host.process = subprocess.Popen(
        [wt.WINE_RUN, os.path.join(host.bin, "vekhost.exe"), wt.wine_path(sheet), "--log", wt.wine_path(host.log),
         "--dump", wt.wine_path(host.dump)], env=wt.wine_env(), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    first, lines, whole = open_timeline(host, screen, started, ["startup: ", "opened: "])
    print("  %-44s window shown %5.2f s, plug-in started %5.2f s, opened (logged) %5.2f s, whole sheet on "
          "screen %5.2f s" % ("vekhost.exe SHEET from its start", first, lines["startup: "], lines["opened: "],
                              whole), flush=True)
    return whole


def wine_start():
    """Seconds for wine to start vekhost.exe and end it at once (a wrong argument)."""
    started = time.perf_counter()
    subprocess.run([wt.WINE_RUN, os.path.join(wt.BIN, "vekhost.exe"), "--no-such-option"], env=wt.wine_env(),
                   capture_output=True)
    return time.perf_counter() - started


def main():
    sheet = os.path.join(SOURCE, "out", "bench", "sheet%d.pls" % COUNT)
    if not os.path.exists(sheet):
        os.makedirs(os.path.dirname(sheet), exist_ok=True)
        print("Writing a sheet of %d drawings..." % COUNT, flush=True)
        subprocess.run([wt.WINE_RUN, os.path.join(wt.BIN, "window_sheet_writer.exe"), str(COUNT),
                        wt.wine_path(sheet)], env=wt.wine_env(), check=True)
    wt.setUpModule()
    host = wt.Host()
    try:
        for name, (w, h, tx, th) in {"a.pls": (100, 50, 60, 20), "b.pls": (80, 40, 50, 10),
                                     "c.pls": (120, 70, 80, 20)}.items():
            host.write("drawings/" + name, wt.framed(w, h, tx, th))
        wt.set_settings(ARRANGE=0, DIR=0, m_isFigureFirst=1)
        screen = Screen()
        print("Opening the sheet of %d drawings (%.0f MB):" % (COUNT, os.path.getsize(sheet) / 1e6), flush=True)
        open_by_menu(sheet, screen)
        print("  %-44s %5.2f s" % ("wine's start and end of vekhost.exe alone", wine_start()), flush=True)
        screen.move(*CENTRE)
        opened = open_at_start(host, sheet, screen)
        host.wait_for_window("sheet%d.pls - VEK$" % COUNT, 600)
        screen.watch(CENTRE[1])
        wt.steady_screen(timeout=120)
        grabs = time.perf_counter()
        for _ in range(20):
            screen.grab()
        grabs = (time.perf_counter() - grabs) / 20 * 1000
        print("Sheet of %d drawings opened in %.1f s, view %dx%d, a grab of %d rows of it every %.1f ms" %
              (COUNT, opened, VIEW[2] - VIEW[0], VIEW[3] - VIEW[1], BAND, grabs), flush=True)

        shot = os.path.join(SOURCE, "out", "bench", "fit%d.png" % COUNT)
        subprocess.run(["import", "-window", "root", "-crop", "1024x768+0+0", shot], check=True)
        print("  the fit view: " + shot)
        wheel = []
        for i in range(12):
            wheel.append(screen.timed(lambda: screen.click(4 if i % 2 == 0 else 5)))
        row("wheel notch at the fit view", wheel)
        for _ in range(3):
            screen.click(4)
        screen.settle()
        deeper = []
        for i in range(8):
            deeper.append(screen.timed(lambda: screen.click(4 if i % 2 == 0 else 5)))
        row("wheel notch at 2x the fit view", deeper)
        wt.xdo("key", "Home")
        screen.settle()

        steps = []
        screen.button(2, True)
        x, y = CENTRE
        for i in range(10):
            x, y = x + 15, y + 9
            screen.watch(y)
            steps.append(screen.timed(lambda: screen.move(x, y)))
        row("pan step (middle button drag) at the fit view", steps)
        last = screen.grab()
        for i in range(20):
            x, y = x - 8, y - 5
            screen.move(x, y)
            time.sleep(0.005)
        start = changed = time.perf_counter()
        while time.perf_counter() - changed < 0.3:
            shot = screen.grab()
            if shot != last:
                last, changed = shot, time.perf_counter()
        screen.button(2, False)
        print("  %-44s settled %7.1f ms after its last step" % ("burst of 20 pan steps, 5 ms apart",
                                                                 (changed - start) * 1000))
        wt.xdo("key", "Home")
        screen.settle()

        # The manual placement with the sheet open: its preview follows the mouse, clicks place.
        case = type("Case", (), {"host": host})()
        started = time.perf_counter()
        wt.WindowCase.open_batch_dialog(case, host.path("drawings"), ["a.pls", "b.pls", "c.pls"])
        host.wait_for_line("prompt: 배치원점지시[a.pls]", 600)
        print("  %-44s %7.1f s" % ("batch of 3 started (dialog closed to prompt)", time.perf_counter() - started))
        screen.move(300, 500)
        screen.settle()
        motion = []
        for i in range(12):
            # The preview hangs from the cursor up and to the right: the rows about it change.
            screen.watch(500 - 9 * (i + 1) - 2)
            motion.append(screen.timed(lambda: screen.move(300 + 17 * (i + 1), 500 - 9 * (i + 1))))
        row("mouse motion with the placement's preview", motion)
        clicks = []
        for number, (cx, cy) in enumerate([(300, 520), (560, 300), (720, 560)]):
            screen.move(cx, cy)
            screen.watch(cy - 6)
            screen.settle()
            clicks.append(screen.timed(lambda: screen.click(1)))
        row("click that places a drawing", clicks)
        host.wait_for_line("done", 600)
    finally:
        host.stop()


if __name__ == "__main__":
    main()
