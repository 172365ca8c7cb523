#!/usr/bin/env bash
# The GitHub Action (action.yml) and the sample workflows under docs/workflows pass an action and
# workflow schema validator from npm, installed on first use under build/action-validator. A
# deliberately broken action must fail it, so that a validator that accepts anything is noticed.
# Exits 77 (skipped) with the reason when npm is unavailable or cannot install the validator.
# Usage: tests/action/validate_test.sh SOURCE_DIR
set -euo pipefail

root=$(cd "$1" && pwd)
version=0.6.0
dir=$root/build/action-validator
tool=$dir/node_modules/.bin/action-validator
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

if [[ ! -x $tool ]]; then
  command -v npm >/dev/null || skip "npm is not installed; it installs the validator @action-validator/cli"
  mkdir -p "$dir"
  [[ -f $dir/package.json ]] || echo '{"private": true}' >"$dir/package.json"
  npm install --prefix "$dir" --no-audit --no-fund "@action-validator/cli@$version" >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log"; skip "npm could not install @action-validator/cli@$version"; }
fi

status=0
for file in "$root/action.yml" "$root"/docs/workflows/*.yml; do
  if "$tool" "$file"; then
    echo "valid: ${file#"$root"/}"
  else
    echo "INVALID: ${file#"$root"/}" >&2
    status=1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/broken"
# A composite action whose step has neither `run` nor `uses`, and an input without a description.
cat >"$work/broken/action.yml" <<'YAML'
name: broken
description: broken
inputs:
  x:
    required: maybe
runs:
  using: composite
  steps:
    - name: nothing
YAML
if "$tool" "$work/broken/action.yml" >/dev/null 2>&1; then fail "the validator accepted a broken action"; fi
[[ $status -eq 0 ]] || fail "see the invalid files above"
echo "the action and the sample workflows are valid"
