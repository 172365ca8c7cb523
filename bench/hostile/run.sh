#!/bin/sh
# Times `tovik check --preview` on every workspace written by make_shapes.py and prints, per shape, the
# input size, wall time, CPU time (user + system: on a busy machine the wall time mostly measures the
# wait for a core), peak RSS, the CPU-time ratio of 2n to n, the peak memory per input byte, and
# whether the peak stays within 40 bytes per input byte plus 30 MB. Each run is cold: the workspaces
# are fresh, so the parse cache is written.
# Usage: bench/hostile/run.sh TOVIK OUT_DIR [SHAPE[=N]...]   (TOVIK: a release build's binary)
set -e
tovik=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
python3 "$here/make_shapes.py" "$out" "$@" >/dev/null
printf '%-26s %9s %8s %8s %8s %7s %5s %8s %4s\n' shape bytes wall_s cpu_s rss_mb ratio B/B limit_mb ok
for ws in $(ls -d "$out"/*-* | sort -V); do
  name=$(basename "$ws")
  size=$(stat -c %s "$ws/doc.md")
  log=$(mktemp)
  (cd "$ws" && /usr/bin/time -v "$tovik" check --preview >/dev/null 2>"$log") || true
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$log")
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$log")
  rm -f "$log"
  shape=${name%-*}
  ratio=""
  if [ "$shape" = "$last_shape" ]; then ratio=$(awk -v a="$cpu" -v b="$last_cpu" 'BEGIN {if (b > 0) printf "%.2f", a / b}'); fi
  perbyte=$(awk -v r="$rss" -v s="$size" 'BEGIN {printf "%.0f", r * 1048576 / s}')
  limit=$(awk -v s="$size" 'BEGIN {printf "%.1f", (40 * s + 30 * 1048576) / 1048576}')
  ok=$(awk -v r="$rss" -v l="$limit" 'BEGIN {print (r <= l) ? "yes" : "no"}')
  printf '%-26s %9s %8s %8s %8s %7s %5s %8s %4s\n' "$name" "$size" "$wall" "$cpu" "$rss" "$ratio" "$perbyte" "$limit" "$ok"
  last_shape=$shape
  last_cpu=$cpu
done
