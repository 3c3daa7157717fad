#!/usr/bin/env python3
"""Exits 0 when a client of the X display ($DISPLAY) owns the selection named
by the first argument (e.g. _NET_SYSTEM_TRAY_S0, a system tray's), else 1.
Reads the display through libX11 only, so it needs no X tools installed."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
owned = display and x11.XGetSelectionOwner(display, x11.XInternAtom(display, sys.argv[1].encode(), 0))
sys.exit(0 if owned else 1)
