"""A drive letter of wine's prefix for a folder of a run, so that the host names the folder's
files by short paths ("D:\\name.pls").

Wine's file dialog walks every folder of each picked path from the desktop down, and each
folder on the way costs it about a millisecond a file: a batch of 999 drawings picked in
Z:\\tmp\\compose-...\\drawings took 4.9 s in the dialog, picked on a drive of their own 2.0 s.

A letter is a link in the prefix's dosdevices folder, which wine follows at every open. Runs that
share the prefix each take a letter of their own: a link is made only where none is. The link
goes when the run ends, by the run or by its watcher when the run is killed; one left by a run
whose work folder is gone is taken again."""

import os

from run_guard import watch_file

# C: is wine's system drive and Z: the file system's root; A: and B: are left to floppies.
LETTERS = "defghijklmnopqrstuvwxy"


class DriveLetter:
    """The first free letter of the prefix for folder, or none (letter None) when the prefix
    has no dosdevices folder or every letter is taken: the paths then stay as they were."""

    def __init__(self, prefix, folder):
        self.letter = None
        self.link = None
        devices = os.path.join(prefix, "dosdevices") if prefix else None
        if not devices or not os.path.isdir(devices):
            return
        for letter in LETTERS:
            link = os.path.join(devices, letter + ":")
            _take_back_if_left(link)
            try:
                os.symlink(folder, link)
            except FileExistsError:
                continue
            except OSError:
                return
            watch_file(link)
            self.letter, self.link = letter.upper(), link
            return

    def path(self, relative):
        """The host's path of a file of the folder (relative to it, with / between parts)."""
        return f"{self.letter}:\\" + relative.replace("/", "\\")

    def close(self):
        if self.link:
            try:
                os.unlink(self.link)
            except OSError:
                pass
            self.link = None

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()


def _take_back_if_left(link):
    """Removes a link a run left to its work folder once that folder is gone (the run was cut
    short where no watcher could remove it); any other drive is left alone."""
    try:
        target = os.readlink(link)
    except OSError:
        return
    if os.path.basename(os.path.dirname(target)).startswith("compose-") and \
            not os.path.exists(target):
        try:
            os.unlink(link)
        except OSError:
            pass
