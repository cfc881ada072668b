#!/usr/bin/env bash
# Configures and builds the fuzz preset, then runs the viewer's fuzz target
# for the given number of seconds (default 20) from a small seed corpus.
# Exits non-zero on a build failure or a finding; findings stay in
# build/fuzz/findings/.
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset fuzz > /dev/null
cmake --build build/fuzz --target fuzz_viewer -j2
work="$(mktemp -d "${TMPDIR:-/tmp}/zelmor-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
# Seeds: flags, marked page, length (3 bytes), deltas, junk, keys, pattern.
printf '\x00\x01\x00\x10\x27\x00\x00\x00\x04\x00\x00\x03\x00abc\r\ndef\r\n' > "$work/corpus/crlf"
printf '\x00\x05\x00\x61\xea\x00\x00\x00\x00\x06\x00\x00\x00\x03\x03\x03line\n' > "$work/corpus/lf"
printf '\x00\x01\x00\x62\xea\x01\x00\x00\x00\x08\x00\x00\x00\x03\x00\x03\x00x\x1c\x1c\x1c\x1c\x1c\x1c\x1c\r' \
  > "$work/corpus/zero-width"
# Findings are kept under build/fuzz/findings/.
mkdir -p build/fuzz/findings
build/fuzz/fuzz/fuzz_viewer -max_total_time="$seconds" -max_len=512 -timeout=10 \
  -artifact_prefix="build/fuzz/findings/" -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 15
