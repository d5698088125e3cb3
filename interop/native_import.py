"""The DXF import of the native tool (interop/native/import, built into build/native) for the
files it takes whole: the drawing file dxf_import writes, byte for byte, and the same entity
counts, in a few milliseconds where ezdxf takes a quarter of a second. The tool declines every
file it does not plainly handle (entities, features or encodings it does not know, anything near
a limit) and this module every option it does not take; those, and every file where the tool is
not built, the Python import takes as before."""

import json
import os
import subprocess

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "build", "native",
                    "import", "dxf-import")


def native_import(source, scale, title_layers, as_title, unit_codes):
    """(the drawing file's text, written counts, skipped counts, the drawing's outline as
    drawing_outline.Outline.of_json takes it) of the DXF file source, or None for the Python
    import. unit_codes: the $INSUNITS codes of --units and --force-units (None for none)."""
    if scale is not None and type(scale) is not float:
        return None
    if not all(isinstance(name, str) and name.isascii() and name.isprintable()
               for name in title_layers):
        return None
    if not os.access(TOOL, os.X_OK):
        return None
    command = [TOOL, source]
    if scale is not None:
        command += ["--scale", repr(scale)]
    for option, code in zip(("--units", "--force-units"), unit_codes):
        if code is not None:
            command += [option, str(code)]
    if as_title:
        command.append("--as-title")
    for name in title_layers:
        command += ["--title-layer", name]
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=False)
    except OSError:
        return None
    if done.returncode != 0:
        return None
    counts, _, text = done.stdout.partition(b"\n")
    counts = json.loads(counts)
    return text.decode("utf-8"), counts["written"], counts["skipped"], counts["outline"]
