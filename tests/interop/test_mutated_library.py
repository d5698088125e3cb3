"""A seeded run of mutants of LibreCAD library files (bytes flipped, groups dropped or repeated,
numbers made huge, infinite or not numbers, files cut short): every import ends within a time and
memory cap with one line for each file and no traceback, and every drawing it writes opens in the
host stand-in."""

import os
import random
import re
import shutil
import subprocess

from conftest import SOURCE_DIR
from test_hostile_input import run_capped
from test_library import library_files

SEED = 20
MUTANTS = 300
FILES_PER_CALL = 25
NUMBER = re.compile(rb"(?m)^[ \t]*-?\d+(\.\d+)?[ \t]*\r?$")
VALUES = [b"1e999", b"-1e999", b"nan", b"inf", b"1e308", b"-0", b"99999999999999999999",
          b"1e-320", b"x"]


def mutant(data, rng):
    """data with a few random faults of the kinds damaged and crafted files have."""
    lines = data.split(b"\n")
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(5)
        i = rng.randrange(len(lines))
        if kind == 0:
            line = bytearray(lines[i])
            if line:
                line[rng.randrange(len(line))] = rng.randrange(256)
            lines[i] = bytes(line)
        elif kind == 1:
            del lines[i:i + 2 * rng.randint(1, 3)]
        elif kind == 2:
            lines[i:i] = lines[i:i + 2 * rng.randint(1, 20)]
        elif kind == 3:
            numbers = [j for j, line in enumerate(lines) if NUMBER.match(line)]
            j = rng.choice(numbers)
            lines[j] = rng.choice(VALUES) if rng.random() < 0.7 else \
                str(rng.choice([10, 1000, 1e6]) * float(lines[j] or 0)).encode()
        else:
            cut = rng.randrange(len(lines))
            lines = lines[:cut] + ([b"  0", b"EOF"] if rng.random() < 0.5 else [])
    return b"\n".join(lines)


def host_opens(folder, drawings):
    """Runs one session of the host stand-in that opens each drawing in turn; returns the
    failure message, or None when every one opened."""
    bin_dir = os.environ["TILOMER_BIN_DIR"]
    host = folder / "host" / "bin"
    host.mkdir(parents=True)
    for name in ("vekhost.exe", "VekLib.dll", "Tilomer.dll"):
        shutil.copy(os.path.join(bin_dir, name), host)
    script = folder / "open-all.vks"
    script.write_text("".join(f'open "{os.path.relpath(d, folder)}"\n' for d in drawings),
                      encoding="utf-8")
    env = dict(os.environ, WINEPREFIX=os.path.join(os.path.dirname(bin_dir), "wineprefix"))
    run = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "wine-run"),
                          str(host / "vekhost.exe"), str(script), "--log",
                          str(folder / "transcript.txt")],
                         capture_output=True, text=True, env=env, timeout=600)
    return None if run.returncode == 0 else run.stderr


def test_mutants_of_library_files_end_in_one_line_and_open_in_the_host(tmp_path):
    rng = random.Random(SEED)
    sources = rng.sample(library_files(), 40)
    originals = {path: open(path, "rb").read() for path in sources}
    mutants = tmp_path / "mutants"
    out = tmp_path / "out"
    mutants.mkdir()
    out.mkdir()
    paths = []
    for n in range(MUTANTS):
        source = rng.choice(sources)
        path = mutants / f"{n:03d}-{os.path.basename(source)}"
        path.write_bytes(mutant(originals[source], rng))
        paths.append(path)

    accepted = []
    for start in range(0, len(paths), FILES_PER_CALL):
        batch = paths[start:start + FILES_PER_CALL]
        result = run_capped("import", *map(str, batch), "-o", str(out))
        output = result.stdout + result.stderr
        assert "Traceback" not in output, output
        assert result.returncode in (0, 1), output
        for path in batch:
            naming = [line for line in output.splitlines() if str(path) in line]
            assert len(naming) == 1, (path, output)
            target = out / (path.stem + ".pls")
            assert naming[0].startswith("dxf: ") != target.exists(), naming[0]
            if target.exists():
                accepted.append(target)
    assert accepted, "no mutant was imported at all"
    assert host_opens(tmp_path, accepted) is None
