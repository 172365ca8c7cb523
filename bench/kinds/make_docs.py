#!/usr/bin/env python3
"""Builds a synthetic workspace for the kinds benchmark: FILES small Markdown documents without a
kind, in folders with and without conventional names, with the content each kind's signals read
(steps and commands, option tables, decision, runbook and plan sections, version headings)."""
import os
import random
import subprocess
import sys

BODIES = [
    "# Install the tool\n\n1. Download it.\n2. Unpack it.\n3. Run it.\n\n```sh\ntool --version\n```\n",
    "# Options\n\n| Option | Default | Meaning |\n|---|---|---|\n| `--fast` | off | Skip checks. |\n",
    "# Use a cache\n\n## Context\n\nBuilds are slow.\n\n## Decision\n\nCache them.\n\n## Consequences\n\nMore disk.\n",
    "# Disk full\n\n## Symptoms\n\nBuilds fail.\n\n## Mitigation\n\nClean up.\n\n## Recovery\n\nRestart.\n",
    "# Next year\n\n## Goals\n\nSpeed.\n\n## Milestones\n\n- [ ] Parser\n- [ ] Cache\n",
    "# History\n\n## 1.2.0 - 2026-03-01\n\nFaster.\n\n## 1.1.0 - 2026-01-10\n\nSmaller.\n",
    "# Notes\n\nSome prose about the design.\n\nMore prose here.\n\nAnd a last paragraph.\n",
]
FOLDERS = ["guides", "reference", "adr", "runbooks", "plans", "notes", "misc", "team"]


def main() -> None:
    if len(sys.argv) < 2:
        sys.exit("usage: make_docs.py OUT_DIR [FILES]")
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 40_000
    rng = random.Random(7)
    os.makedirs(out, exist_ok=True)
    subprocess.run(["git", "init", "-q", out], check=True)
    for i in range(files):
        folder = os.path.join(out, f"area{i % 200}", rng.choice(FOLDERS))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"page{i}.md"), "w") as f:
            f.write(rng.choice(BODIES))


if __name__ == "__main__":
    main()
