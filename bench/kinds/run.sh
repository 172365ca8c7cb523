#!/bin/sh
# Kinds benchmark: `tovik kinds` over a generated workspace of 40 000 small documents without a
# kind, next to `tovik parse` of the same workspace (both with the parse cache removed first), timed with
# hyperfine. The suggestion step should add at most a fifth to the parse.
#
# Usage: bench/kinds/run.sh [TOVIK] [FILES]   (defaults: build/release/tovik, 40000)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
tovik=$(realpath "${1:-build/release/tovik}")
files=${2:-40000}
command -v hyperfine >/dev/null || { echo "hyperfine is required" >&2; exit 2; }

tree=${TMPDIR:-/tmp}/tovik-kinds-docs-$files
if [ ! -f "$tree/.complete" ]; then
  rm -rf "$tree"
  python3 "$here/make_docs.py" "$tree" "$files"
  touch "$tree/.complete"
fi

cd "$tree"
hyperfine --warmup 1 --runs 5 -N --prepare "rm -rf $tree/.tovik_cache" \
  "$tovik parse" \
  "$tovik kinds"
