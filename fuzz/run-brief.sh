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
# Seeds: flags, marked page (2 bytes), filler lead, length (3 bytes), size
# and start deltas, bytes after the file, key count, keys, text pattern.
printf '\x10\x01\x00\x00\xa0\x86\x01\x00\x00\x04\x06\x00\x00\x00\x03\x03\x07abc\r\ndef\r\n' \
  > "$work/corpus/crlf"
printf '\x10\x05\x00\x00\x60\xea\x00\x00\x00\x00\x03\x00\x03\x05line\n' > "$work/corpus/lf"
printf '\x50\x01\x00\x02\x00\xd4\x01\x00\x00\x00\x04\x00\x00\x03\x03x\tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n' \
  > "$work/corpus/filler"
printf '\xd0\x01\x00\x01\x70\x11\x01\x00\x00\x08\x03\x00\x03\x00ab\n' > "$work/corpus/cr-filler"
# Findings are kept under build/fuzz/findings/.
mkdir -p build/fuzz/findings
build/fuzz/fuzz/fuzz_viewer -max_total_time="$seconds" -max_len=512 -timeout=10 \
  -artifact_prefix="build/fuzz/findings/" -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 15
