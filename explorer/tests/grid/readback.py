#!/usr/bin/python3
# Reads a copied text back with a real reader and prints its rows as JSON:
# a list of rows, each a list of fields, a field the upper-case hex of its
# UTF-8 bytes, or null for a JSON null. The names' line (or row) is left out.
#
#   readback.py tsv|csv|markdown|json FILE
# The file must be strict UTF-8; a reader's refusal ends with status 1.
import csv
import io
import json
import sys


def hexed(text):
    return text.encode("utf-8").hex().upper()


def markdown_cells(line):
    # | a | b |: fields between unescaped pipes, one space of padding each
    # side, \\ and \| unescaped, <br> a line break.
    if not (line.startswith("| ") and line.endswith(" |")) and line != "|":
        raise ValueError("not a table line: %r" % line)
    cells, field, i = [], "", 1
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line) and line[i + 1] in "\\|":
            field += line[i + 1]
            i += 2
            continue
        if c == "|":
            if not (field.startswith(" ") and field.endswith(" ")) or len(field) < 2:
                raise ValueError("no padding in %r" % field)
            cells.append(field[1:-1].replace("<br>", "\n"))
            field = ""
        else:
            field += c
        i += 1
    return cells


def main():
    form, path = sys.argv[1], sys.argv[2]
    text = open(path, "rb").read().decode("utf-8", errors="strict")
    if form in ("tsv", "csv"):
        dialect = {"delimiter": "\t"} if form == "tsv" else {}
        rows = list(csv.reader(io.StringIO(text, newline=""), strict=True, **dialect))[1:]
        out = [[hexed(f) for f in row] for row in rows]
    elif form == "json":
        out = []
        for obj in json.loads(text):
            out.append([None if v is None else hexed(v if isinstance(v, str) else json.dumps(v)) for v in obj.values()])
    elif form == "markdown":
        lines = text.split("\n")
        if lines[-1] != "":
            raise ValueError("no line end after the last row")
        out = [[hexed(f) for f in markdown_cells(line)] for line in lines[2:-1]]
    else:
        raise ValueError("no such form " + form)
    print(json.dumps(out))


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # noqa: BLE001 - the test shows the reader's reason
        print("readback: %s" % e, file=sys.stderr)
        sys.exit(1)
