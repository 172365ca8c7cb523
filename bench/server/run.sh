#!/bin/sh
# Times `tovik server` in a generated workspace of 1 000 documents: didChange to
# publishDiagnostics latency (goal: p95 under 30 ms for a 10 KB document) and resident memory
# after 100 and after 10 000 edits (goal: no growth). Builds the release binary and the driver.
set -eu
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_BUILD_TESTS=OFF -DTOVIK_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target tovik tovik_server_bench
build/bench/bench/server/tovik_server_bench build/bench/tovik "$@"
echo
build/bench/bench/server/tovik_server_bench build/bench/tovik --preview --edits 1000 "$@"
