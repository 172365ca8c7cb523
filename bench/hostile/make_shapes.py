#!/usr/bin/env python3
"""Writes generated Markdown files of hostile shapes, each alone in its own workspace mapped to `howto`.

usage: make_shapes.py OUT_DIR [SHAPE[=N] ...]

Each shape becomes OUT_DIR/SHAPE-N/ with a tovik.toml, the file doc.md and, for shapes that link to an
existing file, that file. A shape named without a size is written at its default size n and at 2n;
without shapes, every shape is. The parser's pathological shapes are named with a `p_` prefix and sized in bytes; the
word `pathological` stands for all of them.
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


def table_rows(n):
    # 1 000 columns of one-letter cells and n rows: the size grows with n, so 2n doubles the input.
    letters = "abcdefghijklmnopqrstuvwxyz"
    columns = 1000
    sep = "|-" * columns + "|\n"
    return "".join("|" + "|".join(letters[(i + j) % 26] for j in range(columns)) + "|\n" + (sep if i == 0 else "")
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


def table_in_deep_list(n):
    # A table of n columns in a list item nested n deep: every cell sits under n enclosing blocks.
    indent = "  " * n
    return ("- " * n + "|" + "a|" * n + "\n" + indent + "|" + "-|" * n + "\n" + indent + "|" + "b|" * n + "\n")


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


def repeat(piece, size):
    return piece * (size // len(piece) + (1 if size % len(piece) else 0))


def nest(open_, middle, close, size):
    count = size // (len(open_) + len(close))
    return open_ * count + middle + close * count


def link_definitions(size):
    out = []
    length = 0
    i = 0
    while length < size // 2:
        line = f"[ref{i}]: /url{i}\n"
        out.append(line)
        length += len(line)
        i += 1
    out.append("\n")
    length += 1
    i = 0
    while length < size:
        piece = f"[ref{i}] [x][ref{i}] "
        out.append(piece)
        length += len(piece)
        i += 1
    return "".join(out)


def backtick_runs(size):
    out = []
    length = 0
    i = 1
    while length < size // 2:
        piece = "`" * (i % 200 + 1) + "a"
        out.append(piece)
        length += len(piece)
        i += 1
    return "".join(out) + repeat("a`", size - length)


def indented_lists(size):
    out = []
    length = 0
    depth = 0
    while length < size:
        line = "  " * depth + "- item\n"
        out.append(line)
        length += len(line)
        depth = (depth + 1) % 500
    return "".join(out)


def table_columns(size):
    row = repeat("| a ", size // 3)
    return row + "|\n" + repeat("| - ", size // 3) + "|\n" + row + "|\n"


# The parser's pathological shapes (bench/pathological_bench.cpp), n being the size in bytes.
PATHOLOGICAL = {
    "nested_emphasis": lambda n: nest("*a ", "b", " a*", n),
    "nested_strong": lambda n: nest("**a ", "b", " a**", n),
    "nested_strong_emphasis": lambda n: nest("*a **a ", "b", " a** a*", n),
    "closers_without_openers": lambda n: repeat("a* ", n),
    "openers_without_closers": lambda n: repeat("*a _a ", n),
    "mismatched_delimiters": lambda n: repeat("*a_ ", n),
    "delimiter_runs_of_3": lambda n: repeat("***b**", n) + "a",
    "delimiter_runs_mod_3": lambda n: repeat("**a*", n) + repeat("*a**", n // 4),
    "strikethrough_runs": lambda n: repeat("~a ~~b ", n),
    "nested_brackets": lambda n: nest("[", "a", "]", n),
    "nested_links": lambda n: nest("[a](", "b", ")", n),
    "unclosed_brackets": lambda n: repeat("[a ", n),
    "unclosed_links": lambda n: repeat("[a](b ", n),
    "unclosed_images": lambda n: repeat("![a](<b ", n),
    "brackets_then_closers": lambda n: repeat("[", n // 2) + repeat("a]", n // 2),
    "many_link_definitions": link_definitions,
    "backtick_runs": backtick_runs,
    "unclosed_html": lambda n: repeat("<!-- <? <![CDATA[ <!A <a b=\"", n),
    "entities": lambda n: repeat("&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa &#99999999 ", n),
    "autolink_literals": lambda n: repeat("www.a_b.c_d.e_ http://x.y/(((( a@b.c_ ", n),
    "literals_in_emphasis": lambda n: "*" + repeat("http://_www.a_.", n) + "*",
    "email_candidates": lambda n: "*" + repeat("a.", n // 2) + "@" + repeat("b.", n // 2) + "1*",
    "deep_blockquotes": lambda n: repeat("> ", n // 2) + "a\n",
    "deep_lists": lambda n: repeat("- ", n // 2) + "a\n",
    "indented_lists": indented_lists,
    "quote_lines": lambda n: repeat(">" * 50 + " a\n", n),
    "table_columns": table_columns,
}

# name: (maker, default n, extra files)
SHAPES = {
    "ref_links_missing": (ref_links_one_line, 25000, {}),
    "ref_links_existing": (lambda n: ref_links_one_line(n, "target"), 25000, {"target.md": "# Target\n"}),
    "link_lines_missing": (inline_link_lines, 25000, {}),
    "inline_links_one_line": (inline_links_one_line, 12500, {}),
    "table": (table, 700, {}),
    "table_rows": (table_rows, 1000, {}),
    "long_line": (long_line, 5_000_000, {}),
    "headings": (headings, 50000, {}),
    "emphasis_openers": (emphasis_openers, 200000, {}),
    "brackets": (brackets, 300000, {}),
    "quotes": (quotes, 200000, {}),
    "deep_list": (deep_list, 1500, {}),
    "table_in_deep_list": (table_in_deep_list, 20000, {}),
}
SHAPES.update({f"p_{name}": (maker, 1_000_000, {}) for name, maker in PATHOLOGICAL.items()})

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
    wanted = []
    for item in argv[2:]:
        if item.partition("=")[0] == "pathological":
            size = item.partition("=")[2]
            wanted += [f"p_{name}" + (f"={size}" if size else "") for name in PATHOLOGICAL]
        else:
            wanted.append(item)
    if not argv[2:]:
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
