#!/usr/bin/env python3
"""Types text the keyboard map lacks into the window that has the focus.

Each character gets a spare key of its own (one with no symbol), pressed
through XTEST, and the keys keep their characters until a second after
the last press. `xdotool type` takes a spare key back right after the
press: a program busy at that moment reads the key later, finds it
unmapped and loses the character.
    type_text.py TEXT
"""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtest = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


def keysym(character):
    code = ord(character)
    return code if code < 0x100 else 0x01000000 | code


def spare_keys(display):
    """Keycodes with no symbol at all, highest first."""
    low, high = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    per = ctypes.c_int()
    count = high.value - low.value + 1
    symbols = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    spare = [low.value + k for k in range(count)
             if all(symbols[k * per.value + j] == 0 for j in range(per.value))]
    x11.XFree(symbols)
    return spare[::-1]


def main():
    if len(sys.argv) != 2:
        print("usage: type_text.py TEXT", file=sys.stderr)
        return 2
    text = sys.argv[1]
    display = x11.XOpenDisplay(None)
    if not display:
        print("type_text: no display", file=sys.stderr)
        return 1
    spare = spare_keys(display)
    if len(spare) < len(text):
        print("type_text: too few spare keys for the text", file=sys.stderr)
        return 1
    used = []
    try:
        for character, key in zip(text, spare):
            symbol = (ctypes.c_ulong * 1)(keysym(character))
            x11.XChangeKeyboardMapping(display, key, 1, symbol, 1)
            used.append(key)
            x11.XSync(display, 0)
            time.sleep(0.05)  # the program hears of the new map before the key
            xtest.XTestFakeKeyEvent(display, key, 1, 0)
            xtest.XTestFakeKeyEvent(display, key, 0, 0)
            x11.XSync(display, 0)
            time.sleep(0.05)
        time.sleep(1)
    finally:
        nothing = (ctypes.c_ulong * 1)(0)
        for key in used:
            x11.XChangeKeyboardMapping(display, key, 1, nothing, 1)
        x11.XSync(display, 0)
        x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
