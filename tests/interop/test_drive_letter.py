"""The drive letters compose gives its drawings' folder in a shared wine prefix: each run a free
letter of its own, nothing of anyone else's touched, nothing left when the run ends."""

import os

import pytest

from drive_letter import DriveLetter


@pytest.fixture
def prefix(tmp_path):
    devices = tmp_path / "prefix" / "dosdevices"
    devices.mkdir(parents=True)
    os.symlink("../drive_c", devices / "c:")
    os.symlink("/", devices / "z:")
    return tmp_path / "prefix"


def links(prefix):
    devices = prefix / "dosdevices"
    return {name: os.readlink(devices / name) for name in sorted(os.listdir(devices))}


def work_drawings(tmp_path, name):
    folder = tmp_path / name / "drawings"
    folder.mkdir(parents=True)
    return str(folder)


def test_runs_at_once_take_letters_of_their_own_and_give_them_back(prefix, tmp_path):
    os.symlink("/media/cdrom", prefix / "dosdevices" / "d:")  # the user's own drive
    first = DriveLetter(str(prefix), work_drawings(tmp_path, "compose-a"))
    second = DriveLetter(str(prefix), work_drawings(tmp_path, "compose-b"))
    assert (first.letter, second.letter) == ("E", "F")
    assert first.path("2/bracket.pls") == "E:\\2\\bracket.pls"
    assert links(prefix)["f:"] == str(tmp_path / "compose-b" / "drawings")
    first.close()
    second.close()
    assert links(prefix) == {"c:": "../drive_c", "d:": "/media/cdrom", "z:": "/"}


@pytest.mark.parametrize("left, taken_back", [
    ("compose-gone", True),    # a run cut short where no watcher could remove its link
    ("compose-alive", False),  # a run still working
    ("elsewhere-gone", False),  # not a run's: a drive of the user's that points nowhere now
])
def test_a_letter_left_by_a_run_whose_folder_is_gone_is_taken_again(prefix, tmp_path, left,
                                                                    taken_back):
    target = tmp_path / left / "drawings"
    if left.endswith("alive"):
        target.mkdir(parents=True)
    os.symlink(target, prefix / "dosdevices" / "d:")
    with DriveLetter(str(prefix), work_drawings(tmp_path, "compose-new")) as drive:
        assert drive.letter == ("D" if taken_back else "E")
    assert ("d:" in links(prefix)) != taken_back


def test_no_letter_without_a_prefix_or_a_free_letter(prefix, tmp_path):
    folder = work_drawings(tmp_path, "compose-a")
    assert DriveLetter(None, folder).letter is None
    assert DriveLetter(str(tmp_path / "no-prefix"), folder).letter is None
    taken = [DriveLetter(str(prefix), work_drawings(tmp_path, f"compose-{i}")) for i in range(22)]
    assert DriveLetter(str(prefix), folder).letter is None
    for drive in taken:
        drive.close()
