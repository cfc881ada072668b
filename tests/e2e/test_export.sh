#!/usr/bin/env bash
# The export end to end with the built container: files imported from disk
# come back byte for byte with their modification times (to the two seconds
# DOS keeps), once with the answer piped on standard input and once in a real
# terminal (tmux at 80x25); a file already on disk is announced and replaced.
#
# Usage: test_export.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

lib="$E2E_WORK/lib"
mkdir -p "$lib/docs"
cp "$E2E_ZELMOR" "$lib/zelmor"
docs="$lib/docs"
: >"$docs/empty.txt"
printf 'one line\r\n' >"$docs/one.txt"
head -c 60000 /dev/urandom >"$docs/block.dat"
head -c 60001 /dev/urandom >"$docs/block1.dat"
head -c 300000 /dev/urandom >"$docs/large.dat"
seq 1 5000 >"$docs/numbers.txt"
touch -d "1980-01-01 00:00:00" "$docs/empty.txt"
touch -d "1999-12-31 23:59:59" "$docs/one.txt"
touch -d "2024-02-29 12:34:57" "$docs/block.dat" "$docs/block1.dat"
touch -d "2001-09-09 01:46:40" "$docs/large.dat" "$docs/numbers.txt"

(cd "$lib" && ./zelmor 'docs/*.*' </dev/null >/dev/null 2>&1)
[ "$(stat -c %s "$lib/zelmor")" -gt "$(stat -c %s "$E2E_ZELMOR")" ] && pass "import filled the container" ||
  fail "the import stored nothing"

# same_files DIR: every source file is in DIR under its upper-case name, with
# the same bytes and its time rounded down to an even second.
same_files() {
  local f name want got ok=1
  for f in "$docs"/*; do
    name=$(basename "$f" | tr a-z A-Z)
    if ! cmp -s "$f" "$1/$name"; then
      fail "$name differs or is missing in $1"
      ok=0
      continue
    fi
    want=$(($(stat -c %Y "$f") / 2 * 2))
    got=$(stat -c %Y "$1/$name")
    [ "$want" == "$got" ] || { fail "$name has time $got, expected $want"; ok=0; }
  done
  [ "$(ls "$1" | wc -l)" == "$(ls "$docs" | wc -l)" ] || { fail "stray files in $1: $(ls "$1")"; ok=0; }
  [ $ok == 1 ] && pass "every file back in $(basename "$1") with its bytes and time"
}

# --- Piped: "y" answers the prompt, the end of input answers "Press any key...".
out="$lib/piped"
mkdir -p "$out"
printf 'old contents\n' >"$out/ONE.TXT"
(cd "$out" && printf y | ../zelmor export >"$E2E_WORK/piped.log" 2>&1)
status=$?
expect_eq "piped export status" "$status" "0"
grep -qx "ONE.TXT already on disk" "$E2E_WORK/piped.log" && pass "existing file announced" ||
  fail "no \"ONE.TXT already on disk\" line"
grep -qx "Exporting LARGE.DAT" "$E2E_WORK/piped.log" && pass "progress line" ||
  fail "no \"Exporting LARGE.DAT\" line"
[ "$(tail -1 "$E2E_WORK/piped.log")" == "Zelmor" ] && pass "report: Zelmor alone" ||
  fail "report ends with \"$(tail -1 "$E2E_WORK/piped.log")\""
same_files "$out"

# --- In a terminal: Y at the prompt, then any key after "Press any key...".
out="$lib/tmux"
mkdir -p "$out"
start export "$out" ../zelmor export
wait_for export "Export All Files?"
keys export y
wait_for export "Press any key..."
keys export x
expect_eq "terminal export status" "$(status_of export)" "0"
same_files "$out"

e2e_finish
