#!/usr/bin/env bash
# Validates SARIF logs with the SARIF Multitool, installed on first use under build/sarif-validator.
# Usage: scripts/sarif/validate.sh FILE.sarif...
# Prints every finding of the validator on standard error; exits 1 when any is an error.
set -euo pipefail

version=5.7.0
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dir=$root/build/sarif-validator
tool=$dir/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool

if [[ $# -eq 0 ]]; then
  echo "usage: $0 FILE.sarif..." >&2
  exit 2
fi
for file in "$@"; do
  [[ -f $file ]] || { echo "validate.sh: $file: no such file" >&2; exit 2; }
done

if [[ ! -f $tool ]]; then
  command -v npm >/dev/null || { echo "validate.sh: npm is needed to install the validator" >&2; exit 2; }
  mkdir -p "$dir"
  [[ -f $dir/package.json ]] || echo '{"private": true}' >"$dir/package.json"
  npm install --prefix "$dir" --no-audit --no-fund "@microsoft/sarif-multitool@$version" >&2
fi
# npm unpacks the self-contained binary without its run bit (its postinstall step may not run).
[[ -x $tool ]] || chmod u+x "$tool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The validator skips files whose name does not end in .sarif: give every input such a name.
inputs=() names=()
for file in "$@"; do
  path=$(realpath "$file")
  if [[ $path != *.sarif ]]; then
    link=$work/${#inputs[@]}.sarif
    ln -s "$path" "$link"
    names+=("$link=$file")
    path=$link
  fi
  inputs+=("$path")
done

report=$work/report.sarif
# The validator's exit status does not say whether the logs are valid; its report does.
"$tool" validate "${inputs[@]}" -o "$report" --log ForceOverwrite --level "Error;Warning;Note" >"$work/out" || true
if grep -q "skipped" "$work/out" || [[ ! -s $report ]]; then
  cat "$work/out" >&2
  echo "validate.sh: the validator did not check every file" >&2
  exit 1
fi

node -e '
  const [report, ...pairs] = process.argv.slice(1);
  const names = new Map(pairs.map(p => [p.slice(0, p.indexOf("=")), p.slice(p.indexOf("=") + 1)]));
  const log = JSON.parse(require("fs").readFileSync(report, "utf8"));
  let errors = 0;
  for (const run of log.runs || []) {
    for (const invocation of run.invocations || []) {
      for (const n of invocation.toolExecutionNotifications || []) {
        const level = n.level || "warning";
        console.error(`${level}: ${n.message.text}`);
        if (level === "error") errors++;
      }
    }
    const rules = new Map(((run.tool.driver || {}).rules || []).map(r => [r.id, r]));
    for (const r of run.results || []) {
      const level = r.level || "warning";
      const strings = (rules.get(r.ruleId) || {}).messageStrings || {};
      let text = r.message.text || (strings[r.message.id] || {}).text || r.message.id;
      (r.message.arguments || []).forEach((a, i) => { text = text.split(`{${i}}`).join(a); });
      const where = ((r.locations || [])[0] || {}).physicalLocation || {};
      let file = decodeURIComponent(((where.artifactLocation || {}).uri || "").replace(/^file:\/\//, ""));
      file = names.get(file) || file;
      console.error(`${file}:${(where.region || {}).startLine || 0}: ${level} ${r.ruleId}: ${text}`);
      if (level === "error") errors++;
    }
  }
  process.exit(errors ? 1 : 0);' "$report" ${names[@]+"${names[@]}"}
