"""Python's cycle collector paused while a conversion builds its objects."""

import contextlib
import gc


@contextlib.contextmanager
def gc_paused():
    """A conversion builds hundreds of thousands of objects that all stay alive until it ends;
    the collector would walk them again and again for no garbage, at up to half the cost of the
    conversion. Pauses it for the block (nested blocks too) and restores it after."""
    was_enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if was_enabled:
            gc.enable()
