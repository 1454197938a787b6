#!/usr/bin/python3
"""A GTK3 window that shows, in a scrolled window, a picture whose pixels name their own place:
pixel (x, y) = (y & 255, y >> 8, x & 255). Only the vertical scroll bar is offered: the scrolled
window is as wide as the picture.

Usage: GtkScrolledPicture.py [--width W] [--height H] [--view-height V] [--title T]
Prints "ready" once the window is shown.
"""

import argparse
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib, Gtk  # noqa: E402


def picture(width, height):
    row = bytearray(width * 3)
    row[2::3] = bytes(x & 255 for x in range(width))
    rows = []
    for y in range(height):
        row[0::3] = bytes([y & 255]) * width
        row[1::3] = bytes([y >> 8]) * width
        rows.append(bytes(row))
    data = GLib.Bytes.new(b"".join(rows))
    return GdkPixbuf.Pixbuf.new_from_bytes(data, GdkPixbuf.Colorspace.RGB, False, 8, width, height, width * 3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--width", type=int, default=900)
    parser.add_argument("--height", type=int, default=5000)
    parser.add_argument("--view-height", type=int, default=600)
    parser.add_argument("--title", default="quorbel-gtk-scrolled-picture")
    args = parser.parse_args()

    window = Gtk.Window(title=args.title)
    window.connect("destroy", Gtk.main_quit)
    scrolled = Gtk.ScrolledWindow()
    scrolled.set_policy(Gtk.PolicyType.NEVER, Gtk.PolicyType.ALWAYS)
    scrolled.set_size_request(-1, args.view_height)
    image = Gtk.Image.new_from_pixbuf(picture(args.width, args.height))
    image.set_halign(Gtk.Align.START)
    image.set_valign(Gtk.Align.START)
    scrolled.add(image)
    window.add(scrolled)

    def announce(*_):
        print("ready", flush=True)
        return False

    window.connect("map-event", lambda *_: GLib.idle_add(announce) and False)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
