#!/usr/bin/env bash
# Configures and builds the fuzz preset, then runs each fuzz target from a
# small seed corpus, a quarter more than the given number of seconds
# (default 20) in all: a sixth of that number each (3 s by default) for the
# key decoder, UTF-8 and layout targets, a library's record, the journal
# and a file opened as a library with -f, the rest for the viewer (7 s).
# Each target also takes about a second to start and end: the stage, its
# build from nothing included, stays under a minute on two cores. Exits
# non-zero on a build failure or a finding; findings stay in
# build/fuzz/findings/.
set -euo pipefail
total="${1:-20}"
share=$((total >= 6 ? total / 6 : 1))
overall=$((total * 5 / 4))
seconds=$((overall > 6 * share ? overall - 6 * share : 1))
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset fuzz > /dev/null
cmake --build build/fuzz --target fuzz_viewer fuzz_key_decoder fuzz_utf8 fuzz_layout fuzz_record \
  fuzz_journal fuzz_library -j2
work="$(mktemp -d "${TMPDIR:-/tmp}/zelmor-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The record and library targets make their libraries under $TMPDIR: inside
# the run's own directory, removed with it.
mkdir -p "$work/tmp"
mkdir -p "$work/corpus"
# Seeds: flags, marked page (2 bytes), filler lead, length (3 bytes), size
# and start deltas, bytes after the file, text form (1: byte-order mark,
# 2: bytes from 128 up as UTF-8), key count, keys, text pattern.
printf '\x10\x01\x00\x00\xa0\x86\x01\x00\x00\x04\x00\x06\x00\x00\x00\x03\x03\x07abc\r\ndef\r\n' \
  > "$work/corpus/crlf"
printf '\x10\x05\x00\x00\x60\xea\x00\x00\x00\x00\x00\x03\x00\x03\x05line\n' > "$work/corpus/lf"
printf '\x50\x01\x00\x02\x00\xd4\x01\x00\x00\x00\x00\x04\x00\x00\x03\x03x\tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n' \
  > "$work/corpus/filler"
printf '\xd0\x01\x00\x01\x70\x11\x01\x00\x00\x08\x00\x03\x00\x03\x00ab\n' > "$work/corpus/cr-filler"
printf '\x50\x01\x00\x01\x00\xd4\x01\x00\x00\x00\x02\x05\x00\x0a\x03\x00\x03caf\x82 \xc4\xc4 N\bN_\bx\r\n' \
  > "$work/corpus/utf8-letters"
printf '\x10\x01\x00\x00\x40\x1f\x00\x00\x00\x00\x01\x03\x0a\x00\x00\xe6\xbc\xa2\xff\xc3(\t\b\b' \
  > "$work/corpus/utf8-bom"
# Findings are kept under build/fuzz/findings/.
mkdir -p build/fuzz/findings
build/fuzz/fuzz/fuzz_viewer -max_total_time="$seconds" -max_len=512 -timeout=10 \
  -artifact_prefix="build/fuzz/findings/" -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 15

# Key decoder seeds: the first byte says where reads cut the rest.
mkdir -p "$work/keys" "$work/utf8" "$work/layout"
printf '\xff\x1b[1;5A\x1bOP\x1b[[A\x1b[6~\x1b[3$\x1bx\x1b\r\n\xc3\xa9\xe2\x94\x82\x82' \
  > "$work/keys/mixed"
printf '\x55\x1b[?1;2c\x1b[1\x03\x1bOM\xf0\x9f\x98\x80\xe0\x80\x7f\x00' > "$work/keys/broken"
# UTF-8 seeds: the first three bytes also name a code point.
printf '\x00\x25\x02\xc3\xa9\xe2\x94\x82\xf0\x9f\x98\x80' > "$work/utf8/valid"
printf '\x00\xd8\x00\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x94' > "$work/utf8/invalid"
# Layout seeds: the first byte picks the encoding (bit 0 UTF-8, else bit 4
# Latin-1) and the length.
printf '\x00abc\r\ndef\r\nN\bN_\bx\tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n' \
  > "$work/layout/cp437"
printf '\xe1caf\xc3\xa9 \xe6\xbc\xa2\xf0\x9f\x98\x80 e\xcc\x81 \xe2\x82\xff\r\n\xc4\xc4plain words' \
  > "$work/layout/utf8"
printf '\x12caf\xe9 \x80\x81\x9d \xe9\b\xe9 _\b\xfc\tx\r\r\n\x1c\xad\xa0\xff\x8d\n' > "$work/layout/latin1"
# Rows that end at column 80 by a line end, a tab or a wide letter.
printf '\x03%s\r\n%s\t\t%s\xe6\xbc\xa2\n' "$(printf '%080d' 0)" "$(printf '%079d' 0)" \
  "$(printf '%079d' 0)" > "$work/layout/row-ends"
for target in fuzz_key_decoder:keys fuzz_utf8:utf8 fuzz_layout:layout; do
  build/fuzz/fuzz/"${target%%:*}" -max_total_time="$share" -max_len=512 -timeout=10 \
    -artifact_prefix="build/fuzz/findings/" -print_final_stats=1 "$work/${target#*:}" 2>&1 | tail -n 15
done

# Record seeds: entry count, bytes behind the record, then per entry a shape
# (how its size and offset are taken), name, description, size, offset, time
# and view state. Three texts where an import puts them; and one stored
# twice with a third running past the end.
mkdir -p "$work/record" "$work/journal"
printf '\x03\x00\x01\x00\x05A.T\x03de\x20\x01\x02\x03\x04\x0f\x01\x00\x00\x05B.T\x00xy\x40\x00\x00\x00\x00\x01\x01\x00\x01\x0cC.T\x1dzz\x10\x00\x01\x00\x00\x00\x00\x00' \
  > "$work/record/laid-out"
printf '\x03\x80\x00\x04\x05A.T\x00de\x40\x20\x00\x00\x00\x00\x0f\x01\x00\x04\x05A.T\x00de\x40\x20\x00\x00\x00\x00\x0f\x01\x00\x01\x05C.T\x00de\xff\x01\x00\x00\x00\x00\x00\x00' \
  > "$work/record/overlapping"
# Journal seeds: a form byte (which fields agree with the library), the
# library's facts and size, the journal's sizes, old and announced records,
# changes, and the journal file's facts. One a run would trust; one whose
# record was written and announced.
printf '\x07\x00\x01\x00\x00\x00\xa4\x01\x01\x02\x10\x00\x00\x00\x01\x08\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00' \
  > "$work/journal/trusted"
printf '\x2f\x00\x01\x00\x00\x00\xb4\x01\x01\x02\x10\x00\x00\x00\x01\x08\x00\x00\x02\x04\x00\x00\x05\x00\x00\x02\x80\x01\x00' \
  > "$work/journal/announced"
for target in fuzz_record:record fuzz_journal:journal; do
  TMPDIR="$work/tmp" build/fuzz/fuzz/"${target%%:*}" -max_total_time="$share" -max_len=512 \
    -timeout=10 -artifact_prefix="build/fuzz/findings/" -print_final_stats=1 "$work/${target#*:}" \
    2>&1 | tail -n 15
done

# Library seeds: the target writes them itself (ZELMOR_FUZZ_SEEDS): libraries
# of three ELF forms with a program note, a record and texts, a program
# without a record and a text. A library is a record's 5900 bytes and more.
mkdir -p "$work/library"
ZELMOR_FUZZ_SEEDS="$work/library" TMPDIR="$work/tmp" build/fuzz/fuzz/fuzz_library \
  -max_total_time="$share" -max_len=8192 -timeout=10 -artifact_prefix="build/fuzz/findings/" \
  -print_final_stats=1 "$work/library" 2>&1 | tail -n 15
