#!/usr/bin/env python3
"""Decodes .quillmere files with the standard library only, as an independent reader.

Prints a JSON array with one object per file: the canvas size, per frame and layer either the cel's pixel indices
(row-major) or the index of the frame it shares with, and for a tileset the map's cells as
[x, y, flags] and its cell and vertex terrains. Exits with a message when the file breaks the
layout the writer promises (UTF-8 without BOM, CR LF line ends, two-space indentation).
"""
import base64
import json
import struct
import sys
import zlib


def block(text):
    return zlib.decompress(base64.b64decode(text, validate=True))


def integers(text):
    data = block(text)
    return list(struct.unpack("<%di" % (len(data) // 4), data))


def decode(path):
    raw = open(path, "rb").read()
    if raw.startswith(b"\xef\xbb\xbf"):
        sys.exit("byte-order mark")
    if b"\n" in raw.replace(b"\r\n", b""):
        sys.exit("a line end without CR")
    for line in raw.decode("utf-8").split("\r\n"):
        indent = len(line) - len(line.lstrip(" "))
        if indent % 2:
            sys.exit("indentation not by two spaces: %r" % line)
    project = json.loads(raw.decode("utf-8"))
    width, height = project["width"], project["height"]
    cels = []
    for frame in project["frames"]:
        row = []
        for cel in frame["cels"]:
            if isinstance(cel, int):
                row.append(cel)
            else:
                pixels = block(cel)
                if len(pixels) != width * height:
                    sys.exit("cel of %d bytes" % len(pixels))
                row.append(list(pixels))
        cels.append(row)
    result = {"width": width, "height": height, "cels": cels}
    tileset = project.get("tileset")
    if tileset is not None:
        game_map = tileset["map"]
        data = block(game_map["cells"])
        result["map"] = {
            "width": game_map["width"],
            "height": game_map["height"],
            "cells": [list(struct.unpack("<hhB", data[i:i + 5])) for i in range(0, len(data), 5)],
            "cellTerrains": integers(game_map["cellTerrains"]),
            "vertexTerrains": integers(game_map["vertexTerrains"]),
        }
    return result


if __name__ == "__main__":
    json.dump([decode(path) for path in sys.argv[1:]], sys.stdout)
