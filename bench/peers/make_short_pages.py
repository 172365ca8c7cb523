#!/usr/bin/env python3
"""Builds a workspace of FILES short pages (default 40 000) like a large documentation site: each page
has a title, a one-line summary and eight examples, each a sentence with a command in a code span,
about 480 bytes in all. A tenth of the pages are translations of English ones, in a sibling `de`
tree with the same folders and file names. Deterministic: the same FILES gives the same bytes."""
import os
import random
import sys

VERBS = ["List", "Show", "Remove", "Create", "Update", "Print", "Export", "Check"]
OBJECTS = ["the nodes", "a volume", "the logs", "a service", "the keys", "a snapshot", "the jobs", "a user"]
TOOLS = ["kubectl", "docker", "git", "npm", "cargo", "helm", "terraform", "aws"]
SUBCOMMANDS = ["get", "describe", "rm", "create", "apply", "logs", "export", "status"]
FLAGS = ["--all", "--force", "-o yaml", "--quiet", "--dry-run", "-v", "--json", "--watch"]

# Word-for-word German for the English words the pages use, enough to make a translated page read
# as another language.
GERMAN = {
    "List": "Liste", "Show": "Zeige", "Remove": "Entferne", "Create": "Erstelle", "Update": "Aktualisiere",
    "Print": "Drucke", "Export": "Exportiere", "Check": "Pr\u00fcfe", "the nodes": "die Knoten",
    "a volume": "ein Volumen", "the logs": "die Protokolle", "a service": "einen Dienst",
    "the keys": "die Schl\u00fcssel", "a snapshot": "eine Momentaufnahme", "the jobs": "die Auftr\u00e4ge",
    "a user": "einen Benutzer",
}


def page(rng: random.Random, number: int, german: bool) -> str:
    tool = TOOLS[number % len(TOOLS)]

    def word(text: str) -> str:
        return GERMAN.get(text, text) if german else text

    title = f"# {tool} {SUBCOMMANDS[number % len(SUBCOMMANDS)]} {number}\n\n"
    if german:
        summary = f"Kurzbeispiele f\u00fcr `{tool}` auf dieser Seite, Nummer {number}.\n\n"
    else:
        summary = f"Short examples of `{tool}` on this page, number {number}.\n\n"
    lines = []
    for _ in range(8):
        verb = rng.choice(VERBS)
        thing = rng.choice(OBJECTS)
        command = f"{tool} {rng.choice(SUBCOMMANDS)} {rng.choice(FLAGS)}"
        with_word = "mit" if german else "with"
        lines.append(f"- {word(verb)} {word(thing)} {with_word} `{command}`.\n")
    return title + summary + "".join(lines)


def main() -> None:
    if len(sys.argv) < 2:
        sys.exit("usage: make_short_pages.py OUT_DIR [FILES]")
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 40_000
    translations = files // 10
    english = files - translations
    for i in range(files):
        german = i >= english
        number = i - english if german else i
        folder = os.path.join(out, "pages", "de" if german else "en", f"section{number // 200:03d}")
        os.makedirs(folder, exist_ok=True)
        # The translation of page N draws the same choices as page N.
        rng = random.Random(number)
        with open(os.path.join(folder, f"page{number:05d}.md"), "w", encoding="utf-8") as f:
            f.write(page(rng, number, german))


if __name__ == "__main__":
    main()
