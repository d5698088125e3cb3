"""Texts fitted to a width as LibreCAD prints them: measured with the metrics of LibreCAD's
standard font (librecad-data's standard.lff, which LibreCAD draws a style in whose font it does
not have, as the export's), shrunk down to a smallest height, then cut with an ellipsis.

An LFF font draws a glyph with strokes in units where a capital is 9 high; a glyph advances by
its rightmost point and the font's letter spacing, a blank by its word spacing.
"""

import functools

FONT = "/usr/share/librecad/fonts/standard.lff"
CAPITAL = 9.0
# Where the font file is missing, or lacks a glyph: as wide as the widest capitals, a CJK or
# Hangul syllable a whole height.
WIDE, FULL_WIDTH = 7.0, 9.0
ELLIPSIS = "..."
# A text is not made smaller than this part of its height; a longer one is cut.
SMALLEST = 0.7


@functools.lru_cache(maxsize=1)
def _metrics():
    """(advance by character, letter spacing, word spacing) in font units."""
    widths, references, spacing, word = {}, {}, 3.0, 6.75
    try:
        with open(FONT, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return widths, spacing, word
    code = None
    for line in lines:
        if line.startswith("# LetterSpacing:"):
            spacing = float(line.split(":")[1])
        elif line.startswith("# WordSpacing:"):
            word = float(line.split(":")[1])
        elif line.startswith("[") and "]" in line:
            code = int(line[1:line.index("]")], 16)
            widths[code] = 0.0
        elif code is not None and line.startswith("C"):
            references.setdefault(code, []).append(int(line[1:5], 16))
        elif code is not None and line.strip():
            for point in line.split(";"):
                numbers = point.split(",")
                try:
                    widths[code] = max(widths[code], float(numbers[0]))
                except ValueError:
                    pass
    for code, others in references.items():
        widths[code] = max([widths[code]] + [widths.get(other, 0.0) for other in others])
    return widths, spacing, word


def _advance(character, widths, spacing, word):
    if character == " ":
        return word
    width = widths.get(ord(character))
    if width is None:
        return FULL_WIDTH + spacing if ord(character) >= 0x1100 else WIDE + spacing
    return width + spacing


def text_width(text, height):
    """The width of one line of text at this height (mm) in LibreCAD's print."""
    widths, spacing, word = _metrics()
    if not text:
        return 0.0
    units = sum(_advance(c, widths, spacing, word) for c in text) - spacing
    return max(0.0, units) * height / CAPITAL


def fitted(text, height, width):
    """The text and height at which it fits width: as it is, smaller (down to SMALLEST of
    height), or at the smallest height cut with an ellipsis."""
    if text_width(text, height) <= width:
        return text, height
    smallest = height * SMALLEST
    shrunk = height * width / text_width(text, height)
    if shrunk >= smallest:
        return text, shrunk
    kept = len(text)
    while kept > 0 and text_width(text[:kept].rstrip() + ELLIPSIS, smallest) > width:
        kept -= 1
    return (text[:kept].rstrip() + ELLIPSIS if kept else ""), smallest
