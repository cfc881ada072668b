#!/usr/bin/env bash
# The import and the blank container end to end with the built container:
# several requests in one run in a real terminal (tmux at 80x25), with their
# "Importing" lines, the key wait and the report, and the catalogue that
# lists what came in; a request that matches nothing; "template" writing an
# empty, runnable ZELMOR.EXE, and refusing to write it a second time.
#
# Usage: test_import.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

lib="$E2E_WORK/lib"
mkdir -p "$lib/sub"
cp "$E2E_ZELMOR" "$lib/zelmor"
printf 'alpha\r\n' >"$lib/a.txt"
printf 'beta\r\n' >"$lib/sub/b.txt"
printf 'notes\r\n' >"$lib/sub/Release Notes.txt"

# --- Three requests: a bare name, a name under a directory, and a pattern
# the program matches itself against the DOS names (a long name has its
# 8.3 alias). Each line shows the request's directory as typed.
start import "$lib" ./zelmor a.txt sub/b.txt 'sub/rel*.txt'
wait_for_cell import 1 4 "Press any key to continue..."
expect_eq "import lines" "$(screen import | sed -n 1,3p)" \
  "$(printf 'Importing A.TXT\nImporting sub/B.TXT\nImporting sub/RELEAS~1.TXT')"
screen import | grep -qF "[status " && fail "the import ended without waiting for a key" ||
  pass "the import waits for a key"
keys import x
expect_eq "import status" "$(status_of import)" "0"
# The import's lines stay on the terminal once its full screen is gone, then
# the report.
expect_eq "import report" "$(screen import | sed -n 1,5p)" \
  "$(printf 'Importing A.TXT\nImporting sub/B.TXT\nImporting sub/RELEAS~1.TXT\nZelmor\n[status 0]')"

start view "$lib" ./zelmor
wait_for_cell view 30 16 "RELEAS~1.TXT"
expect_eq "page indicator" "$(cell_text view 20 13 7)" "pg 1/1 "
expect_eq "catalogue names in import order" \
  "$(for r in 14 15 16; do cell_text view 30 "$r" 12; done)" \
  "$(printf 'A.TXT       \nB.TXT       \nRELEAS~1.TXT')"
expect_eq "nothing below the third entry" "$(cell_text view 1 17 80)" "$(printf '%80s' '')"
keys view Escape
status_of view >/dev/null

# --- A request that matches nothing: the report alone, code 3, the
# container untouched; the request is named on standard error.
cp "$lib/zelmor" "$E2E_WORK/before"
out=$(cd "$lib" && ./zelmor 'nothing*.txt' </dev/null 2>"$E2E_WORK/no-match.err")
expect_eq "no-match status" "$?" "3"
expect_eq "no-match output" "$out" "$(printf 'Zelmor\nno files found')"
expect_eq "no-match named on standard error" "$(cat "$E2E_WORK/no-match.err")" \
  "zelmor: no file matches nothing*.txt"
cmp -s "$lib/zelmor" "$E2E_WORK/before" && pass "no-match left the container as it was" ||
  fail "no-match changed the container"

# --- --no-pause in a terminal: the import and export --all end at once,
# without the key prompt, their lines left on the terminal.
nopause="$E2E_WORK/nopause"
mkdir -p "$nopause/out"
cp "$E2E_ZELMOR" "$nopause/zelmor"
printf 'gamma\r\n' >"$nopause/c.txt"
start nopause "$nopause" ./zelmor --no-pause c.txt
expect_eq "--no-pause import status" "$(status_of nopause)" "0"
expect_eq "--no-pause import lines" "$(screen nopause | sed -n 1,3p)" \
  "$(printf 'Importing C.TXT\nZelmor\n[status 0]')"
start nopause_export "$nopause" ./zelmor --no-pause export --all --into out
expect_eq "--no-pause export --all status" "$(status_of nopause_export)" "0"
shows nopause_export "Press any key" && fail "export --all --no-pause asked for a key" ||
  pass "export --all --no-pause ends at once"
cmp -s "$nopause/out/C.TXT" "$nopause/c.txt" && pass "export --all wrote C.TXT" ||
  fail "export --all did not write C.TXT"

# --- template, made from the filled container: the empty container byte for
# byte, executable, and it starts with the "No Files" notice.
tpl="$E2E_WORK/tpl"
mkdir -p "$tpl"
out=$(cd "$tpl" && ../lib/zelmor template </dev/null 2>&1)
expect_eq "template status" "$?" "0"
expect_eq "template output" "$out" "Zelmor"
[ -x "$tpl/ZELMOR.EXE" ] && pass "ZELMOR.EXE is executable" || fail "ZELMOR.EXE is missing or not executable"
expect_eq "ZELMOR.EXE length" "$(stat -c %s "$tpl/ZELMOR.EXE" 2>/dev/null)" "$(stat -c %s "$E2E_ZELMOR")"
cmp -s "$tpl/ZELMOR.EXE" "$E2E_ZELMOR" && pass "ZELMOR.EXE equals the empty container" ||
  fail "ZELMOR.EXE differs from the empty container"

start blank "$tpl" ./ZELMOR.EXE
wait_for_cell blank 20 13 "No Files             press any key..."
keys blank x
expect_eq "empty ZELMOR.EXE status" "$(status_of blank)" "3"
expect_eq "empty ZELMOR.EXE report" "$(screen blank | sed -n 1,2p)" "$(printf 'Zelmor\nno files found')"

# A second template in the same directory refuses and changes nothing.
out=$(cd "$tpl" && ../lib/zelmor template </dev/null 2>&1)
expect_eq "second template status" "$?" "20"
expect_eq "second template output" "$out" "$(printf 'Zelmor\nfile  ZELMOR.EXE exists on disk')"
cmp -s "$tpl/ZELMOR.EXE" "$E2E_ZELMOR" && pass "the existing ZELMOR.EXE is unchanged" ||
  fail "the second template changed ZELMOR.EXE"

e2e_finish
