#!/usr/bin/env python3
"""Writes generated Markdown files of hostile shapes, each alone in its own workspace mapped to `howto`.

usage: make_shapes.py OUT_DIR [SHAPE[=N] ...]

Each shape becomes OUT_DIR/SHAPE-N/ with a tovik.toml, the file doc.md and, for shapes that link to an
existing file, that file. A shape named without a size is written at its default size n and at 2n;
without shapes, every shape is.
"""
import os
import sys


def ref_links_one_line(n, target="missing"):
    defs = "".join(f"[r{i}]: {target}{i if target == 'missing' else ''}.md\n" for i in range(n))
    return " ".join(f"[x][r{i}]" for i in range(n)) + "\n\n" + defs


def inline_link_lines(n):
    return "".join(f"See [x](missing{i}.md).\n\n" for i in range(n))


def inline_links_one_line(n):
    return "".join(f"See [x](missing{i}.md). " for i in range(n)) + "\n"


def table(n):
    # n columns of one-letter cells, n rows: 2 bytes per cell.
    letters = "abcdefghijklmnopqrstuvwxyz"
    sep = "|-" * n + "|\n"
    return "".join("|" + "|".join(letters[(i + j) % 26] for j in range(n)) + "|\n" + (sep if i == 0 else "")
                   for i in range(n + 1))


def long_line(n):
    words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta"]
    out = []
    size = 0
    i = 0
    while size < n:
        w = words[i % len(words)]
        out.append(w)
        size += len(w) + 1
        i += 1
    return " ".join(out) + "\n"


def headings(n):
    return "".join(f"## Heading {i}\n\nSee [h](#heading-{i}).\n\n" for i in range(n))


def emphasis_openers(n):
    return "*a " * n + "\n"


def brackets(n):
    return "[" * n + "\n"


def quotes(n):
    return ">" * n + " a\n"


def deep_list(n):
    return "".join("  " * d + "- item\n" for d in range(n))


# name: (maker, default n, extra files)
SHAPES = {
    "ref_links_missing": (ref_links_one_line, 25000, {}),
    "ref_links_existing": (lambda n: ref_links_one_line(n, "target"), 25000, {"target.md": "# Target\n"}),
    "link_lines_missing": (inline_link_lines, 25000, {}),
    "inline_links_one_line": (inline_links_one_line, 12500, {}),
    "table": (table, 700, {}),
    "long_line": (long_line, 5_000_000, {}),
    "headings": (headings, 50000, {}),
    "emphasis_openers": (emphasis_openers, 200000, {}),
    "brackets": (brackets, 300000, {}),
    "quotes": (quotes, 200000, {}),
    "deep_list": (deep_list, 1500, {}),
}

CONFIG = 'preview = true\n\n[[kinds]]\npath = "doc.md"\nkind = "howto"\n'


def write(out_dir, name, n):
    maker, _, extra = SHAPES[name]
    ws = os.path.join(out_dir, f"{name}-{n}")
    os.makedirs(ws, exist_ok=True)
    with open(os.path.join(ws, "tovik.toml"), "w") as f:
        f.write(CONFIG)
    with open(os.path.join(ws, "doc.md"), "w") as f:
        f.write(maker(n))
    for path, text in extra.items():
        with open(os.path.join(ws, path), "w") as f:
            f.write(text)
    print(ws)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir = argv[1]
    wanted = argv[2:]
    if not wanted:
        for name, (_, n, _) in SHAPES.items():
            write(out_dir, name, n)
            write(out_dir, name, 2 * n)
        return 0
    for item in wanted:
        name, _, size = item.partition("=")
        if name not in SHAPES:
            print(f"unknown shape {name}; known: {', '.join(SHAPES)}", file=sys.stderr)
            return 2
        if size:
            write(out_dir, name, int(size))
        else:
            write(out_dir, name, SHAPES[name][1])
            write(out_dir, name, 2 * SHAPES[name][1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
