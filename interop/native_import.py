"""The DXF import of the native tool (interop/native/import, built into build/native) for the
files it takes whole: the drawing file dxf_import writes, byte for byte, and the same entity
counts, in a few milliseconds where ezdxf takes a quarter of a second. The tool declines every
file it does not plainly handle (entities, features or encodings it does not know, anything near
a limit) and this module every option it does not take; those, and every file where the tool is
not built, the Python import takes as before. One run of the tool converts many files."""

import json
import os
import subprocess

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "build", "native",
                    "import", "dxf-import")


def native_import(source, scale, title_layers, as_title, unit_codes):
    """(the drawing file's text, written counts, skipped counts, the drawing's outline as
    drawing_outline.Outline.of_json takes it) of the DXF file source, or None for the Python
    import. unit_codes: the $INSUNITS codes of --units and --force-units (None for none)."""
    return native_imports([source], scale, title_layers, as_title, unit_codes)[source]


def native_imports(sources, scale, title_layers, as_title, unit_codes):
    """{source: native_import's result} of the DXF files, in one run of the tool."""
    declined = dict.fromkeys(sources)
    if scale is not None and type(scale) is not float:
        return declined
    if not all(isinstance(name, str) and name.isascii() and name.isprintable()
               for name in title_layers):
        return declined
    if not sources or not os.access(TOOL, os.X_OK):
        return declined
    command = [TOOL]
    if scale is not None:
        command += ["--scale", repr(scale)]
    for option, code in zip(("--units", "--force-units"), unit_codes):
        if code is not None:
            command += [option, str(code)]
    if as_title:
        command.append("--as-title")
    for name in title_layers:
        command += ["--title-layer", name]
    command += ["--", *sources]
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=False)
    except OSError:
        return declined
    if done.returncode != 0:
        return declined
    results = _results(done.stdout.split(b"\n"))
    if len(results) != len(sources):
        return declined
    return dict(zip(sources, results))


def _results(lines):
    """The tool's results of its output's lines: a file's counts line and its text line, or
    "null"; [] for an output cut short."""
    results = []
    lines = iter(lines)
    for line in lines:
        if line == b"null":
            results.append(None)
        elif line:
            counts = json.loads(line)
            text = next(lines, None)
            if text is None:
                return []
            results.append((text.decode("utf-8"), counts["written"], counts["skipped"],
                            counts["outline"]))
    return results
