#!/usr/bin/env bash
# The text viewer end to end, in a real terminal (tmux at 80x25): a stored
# file of 100 numbered CR LF lines opened from the catalogue, its header and
# pages (22 text rows each, the page number from the second page on), PgUp on
# the first and PgDn on the last page ignored, F1 and F2 recolouring the text
# and (F2 only) the header, Enter marking a page; after a restart the file
# opens at the marked page in the chosen colours, and Alt-X leaves it; G,
# ':' with a page number, b, '/' search and q.
#
# Usage: test_viewer.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

LINES_IN_FILE=100
line_text() { printf 'Line %03d of the numbered text' "$1"; }

lib="$E2E_WORK/lib"
mkdir -p "$lib"
cp "$E2E_ZELMOR" "$lib/zelmor"
for ((n = 1; n <= LINES_IN_FILE; n++)); do printf '%s\r\n' "$(line_text "$n")"; done >"$lib/numbers.txt"
(cd "$lib" && ./zelmor numbers.txt </dev/null >/dev/null 2>&1)
expect_eq "piped import of numbers.txt" "$?" "0"

# The whole screen while page PAGE is shown: the header on row 1, the
# position in the text and the page number on row 2 (the number drawn at page
# changes only, so none on the page 1 a viewing opens at), lines 22 * (PAGE - 1) + 1 onwards on rows 3 to 24, row
# 25 empty.
expected_page() {
  local page=$1 r n
  printf '%-14s%-35s%-31s\n' "NUMBERS.TXT" "F1= Foreground    F2= Background" "   Enter= mark page"
  # The position left of the page number: the bytes up to the last line's
  # CR (its LF begins the next page), 31 bytes a line, as a share of 3100.
  local position="$(((22 * page * 31 - 1) * 100 / 3100))%"
  [ "$((22 * page))" -ge "$LINES_IN_FILE" ] && position="(END)"
  if [ "$page" -eq 1 ]; then
    printf '%68s%12s\n' "$position" ''
  else
    printf '%68s %-11s\n' "$position" "Page  $page"
  fi
  for ((r = 3; r <= 25; r++)); do
    n=$((22 * (page - 1) + r - 2))
    if [ "$r" -le 24 ] && [ "$n" -le "$LINES_IN_FILE" ]; then
      printf '%-80s\n' "$(line_text "$n")"
    else
      printf '%80s\n' ''
    fi
  done
}

padded_screen() { screen "$1" | awk '{ printf "%-80s\n", $0 }'; }

# wait_for_page NAME PAGE: waits until all 25 rows are those of PAGE.
page_is() { [ "$(padded_screen "$1")" == "$2" ]; }
wait_for_page() {
  local want
  want=$(expected_page "$2")
  if eventually page_is "$1" "$want"; then
    pass "page $2 on the whole screen"
    return 0
  fi
  fail "$1 never showed page $2; the differences (expected <, shown >):"
  diff <(echo "$want") <(padded_screen "$1") | sed 's/^/    | /'
  return 1
}

# ANSI colour numbers as the terminal shows the PC palette.
BLACK=0 GREEN=2 BLUE=4 LIGHT_BLUE=12 WHITE=15

# --- First viewing: paging, colours, the marked page.
start view1 "$lib" ./zelmor
wait_for_cell view1 30 14 "NUMBERS.TXT"
keys view1 Enter
wait_for_page view1 1
wait_for_colours view1 1 1 "$WHITE $BLACK"
wait_for_colours view1 1 3 "$WHITE $BLACK"

# PgUp on page 1 is ignored: the PgDn after it shows page 2, not page 1.
keys view1 PageUp PageDown
wait_for_page view1 2
wait_for_colours view1 70 2 "$WHITE $BLACK"

# Page 5 is the last, with lines 89-100; PgDn there is ignored, so the PgUp
# after it shows page 4.
keys view1 PageDown PageDown PageDown
wait_for_page view1 5
keys view1 PageDown PageUp
wait_for_page view1 4
keys view1 PageUp
wait_for_page view1 3

# F1 steps the text colour 15 -> 1 -> 2 (over 0, the background: text never
# turns invisible) and leaves the header white on black; F2 steps the
# background 0 -> 1 and recolours the header as well.
keys view1 F1 F1
wait_for_colours view1 1 3 "$GREEN $BLACK"
wait_for_colours view1 1 24 "$GREEN $BLACK"
wait_for_colours view1 15 1 "$WHITE $BLACK"
keys view1 F2
wait_for_colours view1 1 3 "$GREEN $BLUE"
wait_for_colours view1 15 1 "$GREEN $BLUE"
wait_for_page view1 3

# Enter marks page 3; Escape goes back to the catalogue, Escape there ends
# the run and writes the record.
keys view1 Enter Escape
wait_for_cell view1 20 13 "pg 1/1"
wait_for_cell view1 30 14 "NUMBERS.TXT"
keys view1 Escape
expect_eq "leaving the catalogue after viewing" "$(status_of view1)" "0"

# --- After a restart: the marked page in the chosen colours; Alt-X leaves.
start view2 "$lib" ./zelmor
wait_for_cell view2 30 14 "NUMBERS.TXT"
keys view2 Enter
wait_for_page view2 3
wait_for_colours view2 1 3 "$GREEN $BLUE"
wait_for_colours view2 1 1 "$WHITE $BLACK"
wait_for_colours view2 70 2 "$WHITE $BLACK"
keys view2 PageUp
wait_for_page view2 2
keys view2 M-x
wait_for_cell view2 20 13 "pg 1/1"
wait_for_cell view2 30 14 "NUMBERS.TXT"
screen view2 | grep -qF "[status " && fail "Alt-X ended the run instead of leaving the viewer" ||
  pass "Alt-X went back to the catalogue"
keys view2 Escape
expect_eq "leaving the catalogue after Alt-X" "$(status_of view2)" "0"

# --- The reader's keys: G to the last page, ':' and a page number, a search
# ignoring case with the match reached in reverse video and bright (green on
# blue turns light blue on green), "not found" on row 25, q back to the catalogue.
start view3 "$lib" ./zelmor
wait_for_cell view3 30 14 "NUMBERS.TXT"
keys view3 Enter
wait_for_page view3 3
keys view3 G
wait_for_page view3 5
text view3 ":2"
wait_for_cell view3 1 25 ":2"
keys view3 Enter
wait_for_page view3 2
text view3 "/LINE 070"
keys view3 Enter
wait_for_page view3 4
wait_for_colours view3 1 6 "$LIGHT_BLUE $GREEN"
wait_for_colours view3 8 6 "$LIGHT_BLUE $GREEN"
wait_for_colours view3 9 6 "$GREEN $BLUE"
wait_for_colours view3 1 5 "$GREEN $BLUE"
text view3 "/no such line"
keys view3 Enter
wait_for_cell view3 1 25 "not found"
keys view3 b
wait_for_page view3 3
keys view3 q
wait_for_cell view3 20 13 "pg 1/1"
keys view3 Escape
expect_eq "leaving the catalogue after q" "$(status_of view3)" "0"

# --- The library from a script: --grep prints NAME:LINE:text as grep -n
# does (the CR of each CR LF line stays), status 0; 1 when nothing matches.
grepped=$(cd "$lib" && ./zelmor --grep "LINE 07" | tr -d '\r' | head -2)
expect_eq "--grep lines" "$grepped" "NUMBERS.TXT:70:$(line_text 70)
NUMBERS.TXT:71:$(line_text 71)"
(cd "$lib" && ./zelmor --grep "no such line" >/dev/null)
expect_eq "--grep finding nothing" "$?" "1"

e2e_finish
