"""The compose session's check that the plug-in finished each sheet: a batch cut short (by the
next sheet's start or the session's end) is named with how many of its drawings are missing,
from the host's transcript and the sheet's dump."""

import pytest

from compose_session import START_PROMPT, cut_short
from drawing_file import new_drawing, save_drawing


def dump_with(path, sources):
    """A dump whose figure frame holds a line of each source (a drawing's copy, as placed)."""
    drawing = new_drawing(1.0, 1.0, (1189.0, 841.0))
    drawing["frames"][0]["segments"] = [
        {"type": 0, "elements": [{"line": [0, 0, 10, 10]}], "source": source} for source in sources]
    save_drawing(drawing, str(path))


@pytest.mark.parametrize("transcript, placed, expected", [
    # Each batch ended by itself: whatever is not placed, the plug-in has shown why.
    ([START_PROMPT, "done", START_PROMPT, "error: x", "done"], [["a.pls", "b.pls"], []], None),
    # The second sheet's start cancelled the first batch after one drawing.
    ([START_PROMPT, "typed: con", "cancelled", START_PROMPT, "done"], [["a.pls"], ["d.pls"]],
     "sheet 1: 2 of 3 drawings missing"),
    # The session ended before the last batch's dump: nothing of it is there.
    ([START_PROMPT, "done", START_PROMPT], [["a.pls", "b.pls", "c.pls"], None],
     "sheet 2: 1 of 1 drawings missing"),
])
def test_a_batch_cut_short_is_named_with_its_missing_drawings(tmp_path, transcript, placed, expected):
    log = tmp_path / "transcript.txt"
    log.write_text("startup: 0\n" + "\n".join(transcript) + "\n", encoding="utf-8")
    dumps = []
    for number, sources in enumerate(placed, 1):
        dumps.append(str(tmp_path / f"sheet-{number}.json"))
        if sources is not None:
            dump_with(dumps[-1], sources)
    sheets = [["a.pls", "b.pls", "c.pls"], ["d.pls"]]
    assert cut_short(str(log), sheets, dumps) == expected


@pytest.mark.parametrize("failed_line, refused", [
    # The script opens each drawing first: a failure on one of those lines names that drawing.
    (1, 0),
    (3, 2),
    # The next line opens the sheet itself: a failure there is the session's, not a drawing's.
    (4, None),
])
def test_a_drawing_the_host_cannot_open_is_told_from_a_failed_session(
        tmp_path, monkeypatch, failed_line, refused):
    import subprocess

    import compose_session

    work = tmp_path / "work"
    bin_dir = tmp_path / "bin"
    work.mkdir()
    bin_dir.mkdir()
    for name in compose_session.HOST_FILES:
        (bin_dir / name).write_bytes(b"")
    monkeypatch.setenv("TILOMER_BIN_DIR", str(bin_dir))
    message = f"vekhost: line {failed_line} (open x.pls): cannot open it"
    monkeypatch.setattr(compose_session, "run_in_group", lambda command, **options:
                        subprocess.CompletedProcess(command, 1, message + "\n"))
    opened = ["drawings/a.pls", "drawings/b.pls", "drawings/c.pls"]
    error = compose_session.BadDrawing if refused is not None else compose_session.SessionError
    with pytest.raises(error) as raised:
        compose_session.run_session(str(work), [opened], "horizontal", 0, opened)
    assert type(raised.value) is error
    if refused is not None:
        assert raised.value.index == refused
    assert "cannot open it" in str(raised.value)
