#!/usr/bin/env python3
"""Prints the text of the X display's clipboard ($DISPLAY), as a paste would
take it from the program that copied it; exits 1 when nobody owns the
clipboard or its owner gave no text within five seconds. Reads the display
through libX11 only, so it needs no X tools installed."""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
Atom = Window = ctypes.c_ulong


class SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom), ("target", Atom),
                ("property", Atom), ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    # An XEvent is 24 longs whatever its kind.
    _fields_ = [("type", ctypes.c_int), ("selection", SelectionEvent), ("pad", ctypes.c_long * 24)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = Window
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + \
    [ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = Window
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, Atom]
x11.XConvertSelection.argtypes = [ctypes.c_void_p, Atom, Atom, Atom, Window, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                   ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]

SELECTION_NOTIFY = 31
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("x-clipboard-text: no display.")
clipboard = x11.XInternAtom(display, b"CLIPBOARD", 0)
if not x11.XGetSelectionOwner(display, clipboard):
    sys.exit(1)
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
utf8 = x11.XInternAtom(display, b"UTF8_STRING", 0)
into = x11.XInternAtom(display, b"LUMORA_CLIPBOARD_TEXT", 0)
x11.XConvertSelection(display, clipboard, utf8, into, window, 0)
x11.XFlush(display)
deadline = time.monotonic() + 5
event = Event()
while True:
    while x11.XPending(display):
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type == SELECTION_NOTIFY:
            if not event.selection.property:
                sys.exit(1)  # the owner has no text
            kind, unit = Atom(), ctypes.c_int()
            count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
            x11.XGetWindowProperty(display, window, into, 0, 1 << 20, 1, 0, ctypes.byref(kind), ctypes.byref(unit),
                                   ctypes.byref(count), ctypes.byref(left), ctypes.byref(data))
            if not data or unit.value != 8:
                sys.exit(1)
            text = ctypes.string_at(data, count.value).decode("utf-8", "replace")
            x11.XFree(data)
            print(text)
            sys.exit(0)
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.02)
