#!/usr/bin/env python3
"""A small GIMP palette reader of its own, used by the tests as an independent check.

Prints the palette as JSON: name, colours (r, g, b, name), and the comment keys it knows.
"""
import json
import re
import sys


def read(path):
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    if "\r" in text:
        raise SystemExit("carriage return in file")
    lines = text.split("\n")
    if lines[-1] != "":
        raise SystemExit("last line not ended by LF")
    lines = lines[:-1]
    if lines[0] != "GIMP Palette":
        raise SystemExit("bad header")
    result = {"name": None, "columns": None, "colors": [], "meta": {}, "groups": [], "variants": []}
    for line in lines[1:]:
        if line.startswith("Name: "):
            result["name"] = line[len("Name: "):]
        elif line.startswith("Columns: "):
            result["columns"] = int(line[len("Columns: "):])
        elif line.startswith("#"):
            body = line[1:].strip()
            if ":" not in body:
                continue
            key, value = body.split(":", 1)
            value = value.strip()
            if key == "Group":
                name, members = value.rsplit(":", 1)
                result["groups"].append({"name": name.strip(), "members": [int(m) for m in members.split()]})
            elif key == "Variant":
                result["variants"].append({"name": value, "colors": []})
            elif key == "VariantColors":
                result["variants"][-1]["colors"] = [int(c[1:], 16) for c in value.split()]
            else:
                result["meta"][key] = value
        else:
            match = re.fullmatch(r"\s*(\d+)\s+(\d+)\s+(\d+)(?:\t(.*))?", line)
            if not match:
                raise SystemExit("bad colour line: " + line)
            r, g, b = (int(match.group(i)) for i in (1, 2, 3))
            result["colors"].append([r, g, b, match.group(4) or ""])
    return result


if __name__ == "__main__":
    json.dump(read(sys.argv[1]), sys.stdout, ensure_ascii=False)
