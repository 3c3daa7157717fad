#!/usr/bin/env python3
"""Exits 0 when an EWMH window manager runs on the X display ($DISPLAY): the
root window's _NET_SUPPORTING_WM_CHECK names a window whose own
_NET_SUPPORTING_WM_CHECK names itself (a window manager sets both once it
manages the screen), else 1. Reads the display through libX11 only."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.restype = ctypes.c_int
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
# A property read of a window that is gone is an X error; the default
# handler would end the process with a message instead of answering 1.
handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = handler_type(lambda display, event: 0)
x11.XSetErrorHandler(ignore_errors)

XA_WINDOW = 33
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
check = x11.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 0)


def named_window(window):
    kind = ctypes.c_ulong()
    size = ctypes.c_int()
    count = ctypes.c_ulong()
    after = ctypes.c_ulong()
    data = ctypes.c_void_p()
    if x11.XGetWindowProperty(display, window, check, 0, 1, 0, XA_WINDOW, ctypes.byref(kind), ctypes.byref(size),
                              ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0:
        return None
    named = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if data and count.value == 1 else None
    if data:
        x11.XFree(data)
    return named


supporting = named_window(x11.XDefaultRootWindow(display))
sys.exit(0 if supporting and named_window(supporting) == supporting else 1)
