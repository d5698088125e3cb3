"""Reading the host's drawing files (docs/drawing-format.md) with the host's own rules, a
segment at a time, so that a drawing of millions of elements is never whole in memory.

A file the host would not open is refused with the host's reason and where it was found:
"frame 1, segment 3, element 7: too few numbers"."""

import json
import math

# The host refuses deeper nesting than any drawing needs.
MAX_DEPTH = 64
# Pieces of text read at a time; a value cut at a piece's end is read again with the next one.
PIECE = 1 << 20
GEOMETRY = {"line": 4, "circle": 3, "arc": 7, "point": 2}
COMMENT_FIELDS = range(96, 265, 8)


class DrawingRefusal(Exception):
    """A drawing file the host would not open; the message says where and why."""


class _Cut(Exception):
    """A value that runs past the text read so far."""


def _refuse(why):
    raise DrawingRefusal(why)


def _unique(pairs):
    members = dict(pairs)
    if len(members) != len(pairs):
        _refuse("a key is given twice")
    return members


def _constant(name):
    _refuse("not a JSON value")


def _long_integer(digits):
    """An integer of more digits than Python converts (sys.get_int_max_str_digits()) as the
    infinity of its sign: it is beyond double all the same."""
    try:
        return int(digits)
    except ValueError:
        return -math.inf if digits.startswith("-") else math.inf


_DECODER = json.JSONDecoder(object_pairs_hook=_unique, parse_constant=_constant)
# Finds where a segment ends at less cost; its text is read again with _DECODER where its
# elements are checked.
_QUICK = json.JSONDecoder(parse_constant=_constant)
# The same for a text with an integer of more digits than Python converts, which the others
# refuse with a ValueError of their own.
_LONG = {_DECODER: json.JSONDecoder(object_pairs_hook=_unique, parse_constant=_constant,
                                    parse_int=_long_integer),
         _QUICK: json.JSONDecoder(parse_constant=_constant, parse_int=_long_integer)}


def segment_of(text):
    """The segment given by its text in the file, read with the host's rules."""
    try:
        try:
            return _DECODER.decode(text)
        except json.JSONDecodeError:
            raise
        except ValueError:
            return _LONG[_DECODER].decode(text)
    except RecursionError:
        _refuse("nested too deeply")


def number(value):
    """A JSON number as the host reads it: a finite double."""
    kind = type(value)
    if kind is float:
        if value - value != 0.0:
            _refuse("the number is beyond double")
        return value
    if kind is int:
        try:
            return float(value)
        except OverflowError:
            _refuse("the number is beyond double")
    _refuse("a number was expected")


def integer(value):
    v = number(value)
    if v != math.floor(v) or not -2147483648.0 <= v <= 2147483647.0:
        _refuse("an integer was expected")
    return int(v)


def numbers(value, count):
    if type(value) is not list:
        _refuse("a list was expected")
    if len(value) > count:
        _refuse("too many numbers")
    if len(value) < count:
        _refuse("too few numbers")
    return [number(v) for v in value]


def point(value):
    return numbers(value, 2)


def points(value):
    if type(value) is not list:
        _refuse("a list was expected")
    return [point(p) for p in value]


def text(value):
    if type(value) is not str:
        _refuse("a string was expected")
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        _refuse("UTF-8 text was expected")
    return value


def _unknown(value, depth):
    """A member the host passes over, at nesting depth; it still may not nest too deeply."""
    if type(value) is list:
        items = value
    elif type(value) is dict:
        items = value.values()
    else:
        return
    if depth + 1 > MAX_DEPTH:
        _refuse("nested too deeply")
    for v in items:
        _unknown(v, depth + 1)


def _object(value):
    if type(value) is not dict:
        _refuse("an object was expected")
    return value


def _rectangle(value):
    if type(value) is not list:
        _refuse("a list was expected")
    if all(type(v) is list for v in value) and len(value) == 4:
        return [point(p) for p in value]
    if not any(type(v) is list for v in value) and len(value) == 4:
        return [number(v) for v in value]
    for v in value:
        point(v) if type(v) is list else number(v)
    _refuse("a rectangle has two corners or four")


def _dimension(value, depth):
    d = _object(value)
    for key, v in d.items():
        if key == "kind":
            integer(v)
        elif key == "points":
            points(v)
        elif key == "mode":
            if integer(v) not in (1, 2):
                _refuse("measure mode 1 or 2 was expected")
        elif key == "measure":
            number(v)
        elif key == "text":
            text(v)
        elif key == "charSize":
            numbers(v, 3)
        elif key == "arrows":
            if type(v) is not list:
                _refuse("a list was expected")
            if len(v) != 2:
                _refuse("two arrows were expected")
            for arrow in v:
                numbers(arrow, 2)
        else:
            _unknown(v, depth + 1)
    if "kind" not in d or "points" not in d:
        _refuse("a dimension has a kind and points")
    if len(d["points"]) < 2:
        _refuse("a dimension has two or more points")
    if d.get("mode", 1) == 1:
        (x1, y1), (x2, y2) = d["points"][:2]
        if not math.isfinite(math.hypot(x2 - x1, y2 - y1)):
            _refuse("the measure is beyond double")


def _comment(value, depth):
    c = _object(value)
    for key, v in c.items():
        if key == "kind":
            if not 33 <= integer(v) <= 39:
                _refuse("comment kind 33 to 39 was expected")
        elif key == "text":
            text(v)
        elif key == "at":
            point(v)
        elif key == "angle":
            number(v)
        elif key == "placement":
            integer(v)
        elif key == "charSize":
            numbers(v, 4)
        elif key == "fields":
            offsets = set()
            for offset, field in _object(v).items():
                if not (offset.isascii() and offset.lstrip("-").isdigit()) or \
                        int(offset) not in COMMENT_FIELDS:
                    _refuse("a comment field offset was expected")
                if int(offset) in offsets:
                    _refuse("a comment field is given twice")
                offsets.add(int(offset))
                number(field)
        else:
            _unknown(v, depth + 1)
    if "kind" not in c or "text" not in c or "at" not in c:
        _refuse("a comment has a kind, a text and a position")


def element(value, depth=7):
    """Checks one element as the host reads it; depth is the element object's nesting."""
    e = _object(value)
    kinds = 0
    for key, v in e.items():
        count = GEOMETRY.get(key)
        if count:
            numbers(v, count)
            if key in ("circle", "arc") and v[-1] < 0:
                _refuse("a radius was expected")
            kinds += 1
        elif key == "polyline":
            if len(points(v)) < 2:
                _refuse("a polyline has two or more points")
            kinds += 1
        elif key == "rectangle":
            _rectangle(v)
            kinds += 1
        elif key == "dimension":
            _dimension(v, depth)
            kinds += 1
        elif key == "comment":
            _comment(v, depth)
            kinds += 1
        elif key == "style":
            if integer(v) < 0:
                _refuse("a line style was expected")
        else:
            _unknown(v, depth)
    if kinds != 1:
        _refuse("an element has exactly one kind")


def segment_head(value, depth=5):
    """Checks a segment but for its elements; true unless it is a preview segment of a dump."""
    s = _object(value)
    for key, v in s.items():
        if key == "type":
            if not 0 <= integer(v) <= 2:
                _refuse("segment type 0, 1 or 2 was expected")
        elif key == "attributes":
            if type(v) is not list:
                _refuse("a list was expected")
            for a in v:
                integer(a)
        elif key == "elements":
            if type(v) is not list:
                _refuse("a list was expected")
        elif key == "transient":
            if type(v) is not bool:
                _refuse("true or false was expected")
        else:
            _unknown(v, depth)
    if "type" not in s or "elements" not in s:
        _refuse("a segment has a type and elements")
    return not s.get("transient", False)


class _Text:
    """The file's text, read a piece at a time."""

    def __init__(self, f):
        self.f = f
        self.s = f.read(PIECE)
        if self.s.startswith("\ufeff"):
            # Editors on Windows may begin a UTF-8 file with a byte-order mark.
            self.s = self.s[1:]
        self.i = 0
        self.end = not self.s

    def more(self):
        if self.end:
            return False
        piece = self.f.read(max(PIECE, len(self.s) - self.i))
        if not piece:
            self.end = True
            return False
        self.s = self.s[self.i:] + piece
        self.i = 0
        return True

    def peek(self):
        while True:
            s, i = self.s, self.i
            while i < len(s) and s[i] in " \t\r\n":
                i += 1
            self.i = i
            if i < len(s):
                return s[i]
            if not self.more():
                return ""

    def take(self, char, why):
        if self.peek() != char:
            if self.peek() == "":
                _refuse("the text ends too soon")
            _refuse(why)
        self.i += 1

    def key(self):
        if self.peek() != '"':
            _refuse("'\"' was expected")
        key = self.value()
        self.take(":", "':' was expected")
        return key

    def value(self, decoder=_DECODER):
        """One whole JSON value."""
        return self._value(decoder)[0]

    def value_text(self):
        """One whole JSON value read by _QUICK, and its text."""
        return self._value(_QUICK)

    def _value(self, decoder):
        self.peek()
        while True:
            start = self.i
            try:
                value, end = decoder.raw_decode(self.s, start)
                if end == len(self.s) and not self.end:
                    # A number may go on in the next piece.
                    raise _Cut
                self.i = end
                return value, self.s[start:end]
            except (json.JSONDecodeError, _Cut) as e:
                if self.more():
                    continue
                if isinstance(e, _Cut):
                    self.i = len(self.s)
                    return value, self.s[start:]
                raise DrawingRefusal(
                    "the text ends too soon" if e.pos >= len(self.s) else "not JSON") from None
            except RecursionError:
                _refuse("nested too deeply")
            except ValueError:
                if decoder not in _LONG:
                    raise
                decoder = _LONG[decoder]

    def members(self):
        """The keys of an object, as its values are to be read; refuses a key given twice."""
        self.take("{", "an object was expected")
        seen = set()
        if self.peek() == "}":
            self.i += 1
            return
        while True:
            key = self.key()
            if key in seen:
                _refuse("a key is given twice")
            seen.add(key)
            yield key
            if self.peek() == ",":
                self.i += 1
                continue
            self.take("}", "',' was expected")
            return

    def items(self):
        self.take("[", "a list was expected")
        if self.peek() == "]":
            self.i += 1
            return
        while True:
            yield
            if self.peek() == ",":
                self.i += 1
                continue
            self.take("]", "',' was expected")
            return


def _view(value):
    for key, v in _object(value).items():
        if key == "display":
            point(v)
        elif key == "zoom":
            if v is not None:
                numbers(v, 4)
        else:
            _unknown(v, 2)


def read_drawing_file(f, on_segment):
    """Reads a drawing file from the text stream f. Calls on_segment(head, frame, origin,
    position, segment, text) for every segment but preview ones, in file order, once the
    drawing's scales and the frame's number and origin are known (a file that gives them after
    the segments has its segments held until then); returns head, the drawing's other members.
    segment is read quickly, text is its JSON: the elements are not checked, on_segment reads
    text again with segment_of() and checks each element with element(). Raises
    DrawingRefusal."""
    t = _Text(f)
    head = {}
    frames_seen = set()
    held = []

    def flush():
        if "scale" in head and "frameScale" in head:
            for item in held:
                on_segment(head, *item)
            held.clear()

    def frame():
        where = f"frame {len(frames_seen) + 1}"
        try:
            members(where)
        except DrawingRefusal as e:
            if str(e).startswith("frame "):
                raise
            raise DrawingRefusal(f"{where}: {e}") from None

    def members(where):
        number_, origin, segments, has_segments = None, None, [], False
        for key in t.members():
            if key == "frame":
                number_ = _at(where, integer, t.value())
                where = f"frame {number_}"
            elif key == "origin":
                origin = _at(where, point, t.value())
            elif key == "segments":
                has_segments = True
                for position, _ in enumerate(t.items(), 1):
                    here = f"{where}, segment {position}"
                    try:
                        segment, text = t.value_text()
                    except DrawingRefusal as e:
                        raise DrawingRefusal(f"{here}: {e}") from None
                    if not _at(here, segment_head, segment):
                        continue
                    segments.append((position, segment, text))
                    if number_ in (1, 2) and origin is not None and not held and \
                            "scale" in head and "frameScale" in head:
                        # The usual order: the scales, then each frame's number, origin and
                        # segments.
                        on_segment(head, number_, origin, *segments.pop())
            else:
                _unknown(t.value(), 3)
        if number_ not in (1, 2):
            _refuse(f"{where}: frame 1 or 2 was expected")
        if number_ in frames_seen:
            _refuse(f"{where}: a frame is given twice")
        if not has_segments:
            _refuse(f"{where}: a frame has segments")
        frames_seen.add(number_)
        origin = origin or [0.0, 0.0]
        held.extend((number_, origin, *item) for item in segments)
        flush()

    try:
        for key in t.members():
            if key == "format":
                head["format"] = t.value()
            elif key == "version":
                head["version"] = integer(t.value())
            elif key in ("scale", "frameScale"):
                value = number(t.value())
                if not value > 0:
                    _refuse(f"\"{key}\": a positive number was expected")
                head[key] = value
            elif key == "paper":
                paper = numbers(t.value(), 2)
                if not (paper[0] > 0 and paper[1] > 0):
                    _refuse("a paper size was expected")
                head["paper"] = paper
            elif key == "view":
                head["view"] = t.value()
                _view(head["view"])
            elif key == "frames":
                head["frames"] = True
                for _ in t.items():
                    frame()
            else:
                value = t.value()
                _unknown(value, 1)
                head[key] = value
        if t.peek() != "":
            _refuse("text after the value")
    except DrawingRefusal:
        raise
    except RecursionError:
        _refuse("nested too deeply")
    if head.get("format") != "vek-drawing":
        _refuse("not a drawing file")
    if head.get("version") not in (2, 3):
        _refuse("an unknown version")
    if "scale" not in head or "frameScale" not in head or "frames" not in head:
        _refuse("a drawing has scales and frames")
    flush()
    return head


def _at(where, check, value):
    try:
        return check(value)
    except DrawingRefusal as e:
        raise DrawingRefusal(f"{where}: {e}") from None
