#!/usr/bin/env python3
"""Writes what the X display ($DISPLAY) shows to a PNG file: x-screen-shot.py
FILE.png. Reads the display through libX11 only (a 24- or 32-bit true
colour screen, as a virtual display has), so it needs no X tools
installed."""
import ctypes
import struct
import sys
import zlib

x11 = ctypes.CDLL("libX11.so.6")
Window = ctypes.c_ulong


class XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, as far as the pixels.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class WindowAttributes(ctypes.Structure):
    # The leading members of XWindowAttributes, as far as the size.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("pad", ctypes.c_long * 32)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(WindowAttributes)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

ZPixmap = 2
AllPlanes = 0xFFFFFFFF


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) != 2:
        print("usage: x-screen-shot.py FILE.png", file=sys.stderr)
        return 2
    display = x11.XOpenDisplay(None)
    if not display:
        print("x-screen-shot: no X display", file=sys.stderr)
        return 1
    root = x11.XDefaultRootWindow(display)
    attributes = WindowAttributes()
    x11.XGetWindowAttributes(display, root, ctypes.byref(attributes))
    image = x11.XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)
    if not image or image.contents.bits_per_pixel != 32:
        print("x-screen-shot: not a 32-bit true colour screen", file=sys.stderr)
        return 1
    pixels = image.contents
    raw = ctypes.string_at(pixels.data, pixels.bytes_per_line * pixels.height)
    rows = bytearray()
    for y in range(pixels.height):
        line = raw[y * pixels.bytes_per_line:y * pixels.bytes_per_line + 4 * pixels.width]
        rows.append(0)
        # BGRX (least significant byte first) to RGB.
        rgb = bytearray(3 * pixels.width)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows += rgb
    header = struct.pack(">IIBBBBB", pixels.width, pixels.height, 8, 2, 0, 0, 0)
    with open(sys.argv[1], "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                  + chunk(b"IEND", b""))
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
