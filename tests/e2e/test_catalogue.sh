#!/usr/bin/env bash
# The catalogue screen end to end, in a real terminal (tmux at 80x25): the
# "No Files" notice and its report, the page layout with 12 files, the
# highlight's wrap-around, paging, a sort by name that survives a restart, a
# description (with a non-ASCII letter) saved at Escape, Ctrl-J that is no Enter, the cursor shown
# only while editing, and the export prompt answered No, with the colours
# that matter; q and Ctrl-C leave as Escape does.
#
# Usage: test_catalogue.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

row_at() { cell_text "$1" "$2" "$3" "$4"; }

# wait_for_background NAME COLUMN ROW BG: for blank cells, whose foreground
# the terminal need not keep.
background_is() { [ "$(colours "$1" "$2" "$3" | cut -d' ' -f2)" == "$4" ]; }
wait_for_background() {
  if eventually background_is "$@"; then
    pass "background $4 at column $2, row $3"
  else
    fail "column $2, row $3 of $1 never showed background $4 (now \"$(colours "$1" "$2" "$3")\")"
    return 1
  fi
}

# wait_for_cursor NAME "COLUMN ROW SHOWN", or NAME SHOWN alone
cursor_is() {
  local now
  now=$(cursor "$1") && { [ "$now" == "$2" ] || [ "${now##* }" == "$2" ]; }
}
wait_for_cursor() {
  if eventually cursor_is "$@"; then
    pass "cursor at $2"
  else
    fail "the cursor of $1 never stood at \"$2\" (now \"$(cursor "$1")\")"
    return 1
  fi
}

blank_row() { printf '%80s' ''; }

# ANSI colour numbers as the terminal shows the PC palette.
BLACK=0 BLUE=4 LIGHT_GREY=7 YELLOW=11 WHITE=15

# --- An empty container: the notice, then "no files found" and a failing status.
mkdir -p "$E2E_WORK/empty"
cp "$E2E_ZELMOR" "$E2E_WORK/empty/zelmor"
start empty "$E2E_WORK/empty" ./zelmor
wait_for_cell empty 20 13 "No Files             press any key..."
expect_eq "no command line without files" "$(row empty 11)" "$(blank_row)"
expect_eq "banner" "$(row_at empty 1 1 13)" "Zelmor Viewer"
keys empty x
status=$(status_of empty)
screen empty | grep -qx "no files found" && pass "report: no files found" ||
  fail "report lacks \"no files found\""
[ -n "$status" ] && [ "$status" -ne 0 ] && pass "non-zero status ($status)" ||
  fail "status after no files found was \"$status\""

# --- A library of 12 files, imported as M01..M06 and then A01..A06.
lib="$E2E_WORK/lib"
mkdir -p "$lib/docs"
cp "$E2E_ZELMOR" "$lib/zelmor"
for prefix in m a; do
  for k in 1 2 3 4 5 6; do
    f="$lib/docs/${prefix}0$k.txt"
    for ((line = 0; line < k * 3; line++)); do echo "line $line of ${prefix}0$k"; done >"$f"
    touch -d "2024-03-05 10:00" "$f"
  done
done
(cd "$lib" && ./zelmor 'docs/m*.txt' >/dev/null && ./zelmor 'docs/a*.txt' >/dev/null) ||
  fail "import of the test files"
m01_size=$(stat -c %s "$lib/docs/m01.txt")

# A screen arrives in one refresh drawn from top to bottom: once its last
# row is there, the rows above it are too.
start view1 "$lib" ./zelmor
wait_for_cell view1 30 24 "A05.TXT"
expect_eq "row 13: page indicator" "$(row_at view1 20 13 7)" "pg 1/2 "
expect_eq "row 11: commands" "$(row_at view1 10 11 53)" \
  "Enter =  View      Escape=Exit   <N>ame <D>ate <S>ize"
expect_eq "row 12: Right Arrow hint" "$(row_at view1 50 12 21)" "Right Arrow = phrases"
expect_eq "row 14: size, date and name" "$(row_at view1 1 14 41)" \
  "$(printf '%10d   03-05-2024      M01.TXT     ' "$m01_size")"
expect_eq "row 25: the added keys" "$(row_at view1 10 25 66)" \
  "q Ctrl-C = Exit   / = Search   ? = keys   zelmor --help = all keys"
wait_for_colours view1 30 14 "$BLACK $LIGHT_GREY"
wait_for_colours view1 30 15 "$YELLOW $BLUE"
wait_for_colours view1 1 1 "$WHITE $BLUE"
wait_for_colours view1 10 14 "$WHITE $BLUE"
wait_for_background view1 5 14 "$BLUE"
wait_for_colours view1 10 11 "$WHITE $BLUE"

keys view1 Up
wait_for_colours view1 30 24 "$BLACK $LIGHT_GREY"
wait_for_colours view1 30 14 "$YELLOW $BLUE"
keys view1 Down
wait_for_colours view1 30 14 "$BLACK $LIGHT_GREY"

keys view1 PageDown
wait_for_cell view1 1 15 "$(blank_row)"
expect_eq "page 2 indicator" "$(row_at view1 20 13 7)" "pg 2/2 "
expect_eq "page 2 holds the 12th file" "$(row_at view1 30 14 12)" "A06.TXT     "

keys view1 n
wait_for_cell view1 30 24 "M05.TXT"
expect_eq "a sort returns to page 1" "$(row_at view1 20 13 7)" "pg 1/2 "
expect_eq "sorted by name" "$(row_at view1 30 14 7)" "A01.TXT"
keys view1 Escape
expect_eq "Escape ends normally" "$(status_of view1)" "0"

# --- The sort survived; type a description and leave.
start view2 "$lib" ./zelmor
wait_for_cell view2 30 24 "M05.TXT"
expect_eq "sorted order after a restart" "$(row_at view2 30 14 7)" "A01.TXT"
wait_for_cursor view2 0
keys view2 Right
wait_for_cursor view2 "45 14 1"
# "ö" goes in as its code page 437 byte and comes back as "ö".
text view2 "hello wörld"
wait_for_cursor view2 "56 14 1"
# Ctrl-J is no Enter on a terminal: the edit goes on.
keys view2 C-j
text view2 "!"
wait_for_cursor view2 "57 14 1"
keys view2 BSpace
wait_for_cursor view2 "56 14 1"
keys view2 Enter
wait_for view2 "hello wörld"
wait_for_cursor view2 0
keys view2 Escape
expect_eq "Escape after an edit ends normally" "$(status_of view2)" "0"

start view3 "$lib" ./zelmor
wait_for view3 "hello wörld"
row view3 14 | grep -qF "A01.TXT        hello wörld" && pass "description kept on its line" ||
  fail "row 14 is \"$(row view3 14)\""
# Nor does Ctrl-J open the viewer: the Escape after it leaves the catalogue.
keys view3 C-j
keys view3 Escape
expect_eq "Ctrl-J opened nothing" "$(status_of view3)" "0"

# --- Export mode: the prompt answered No, then the black page.
start export1 "$lib" ./zelmor export
wait_for_cell export1 30 12 "Export All Files?"
expect_eq "prompt answers" "$(row_at export1 30 13 17)" "   <Y>es  <N>o   "
wait_for_colours export1 30 12 "$WHITE $BLACK"
keys export1 n
wait_for_cell export1 30 24 "M05.TXT"
expect_eq "export page indicator" "$(row_at export1 20 13 7)" "pg 1/2 "
expect_eq "export command line" "$(row_at export1 10 11 16)" "Enter =  Export "
expect_eq "no Right Arrow hint in export mode" "$(cell_text export1 44 12 37)" "$(blank_row | cut -c1-37)"
wait_for_colours export1 1 1 "$WHITE $BLACK"
wait_for_colours export1 10 14 "$WHITE $BLACK"
wait_for_background export1 5 14 "$BLACK"
wait_for_colours export1 10 11 "$WHITE $BLACK"
wait_for_colours export1 30 14 "$BLACK $LIGHT_GREY"
wait_for_colours export1 30 15 "$YELLOW $BLUE"
keys export1 Escape
expect_eq "export mode left normally" "$(status_of export1)" "0"
ls "$lib" | grep -qi '^a01\.txt$' && fail "No exported a file" || pass "No exported nothing"

# --- q and Ctrl-C leave the catalogue as Escape does; a terminal gives
# Ctrl-C to the program as a key, not as an interrupt.
start quit1 "$lib" ./zelmor
wait_for_cell quit1 30 14 "A01.TXT"
keys quit1 q
expect_eq "q leaves the catalogue normally" "$(status_of quit1)" "0"
screen quit1 | grep -qx "Zelmor" && pass "q: the usual report" || fail "q: no report"
start quit2 "$lib" ./zelmor
wait_for_cell quit2 30 14 "A01.TXT"
keys quit2 C-c
expect_eq "Ctrl-C leaves the catalogue normally" "$(status_of quit2)" "0"

e2e_finish
