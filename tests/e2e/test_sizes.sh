#!/usr/bin/env bash
# Terminals of other sizes than 80x25, end to end in tmux: started at 60x20
# the screen says, top left, that it needs 80x25 and how big the terminal is,
# and ignores keys other than Escape; at 80x25 the catalogue is drawn whole,
# the same as a start at that size shows. The viewer, made small, shows the
# notice and, resized back, its whole page. A larger terminal shows the
# 80x25 screen in its top-left corner. Escape leaves, even while the notice
# shows.
#
# Usage: test_sizes.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

# start_sized NAME DIR COLUMNS ROWS CMD...: as start, in a terminal of that size.
start_sized() {
  local name=$1 dir=$2 columns=$3 rows=$4
  shift 4
  local cmd
  cmd=$(printf '%q ' "$@")
  tmx new-session -d -s "$name" -x "$columns" -y "$rows" -c "$dir" \
    "env TERM=xterm-256color LANG=C.UTF-8 $cmd; echo \"[status \$?]\"; exec sleep 3600"
}

resize() { tmx resize-window -t "$1" -x "$2" -y "$3"; }

padded_screen() { screen "$1" | awk '{ printf "%-80s\n", $0 }'; }

# expect_screen NAME WHAT EXPECTED: the whole pane, rows padded to 80 columns.
expect_screen() {
  if [ "$(padded_screen "$1")" == "$3" ]; then
    pass "$2"
  else
    fail "$2; the differences (expected <, shown >):"
    diff <(echo "$3") <(padded_screen "$1") | sed 's/^/    | /'
  fi
}

# Lines of exactly 80 characters, the last one a bar, so a cut shows.
line_text() { printf '%-79s|' "Line $2 of $1: filler filler filler filler"; }
notice() { echo "Zelmor needs at least an 80x24 terminal; this one is $1."; }

lib="$E2E_WORK/lib"
mkdir -p "$lib/docs"
cp "$E2E_ZELMOR" "$lib/zelmor"
for k in 01 02 03 04 05 06 07 08 09 10 11 12; do
  for ((n = 1; n <= 30; n++)); do printf '%s\r\n' "$(line_text "F$k" "$n")"; done >"$lib/docs/f$k.txt"
done
(cd "$lib" && ./zelmor 'docs/f*.txt' </dev/null >/dev/null 2>&1)
expect_eq "piped import of 12 files" "$?" "0"

# --- The catalogue started at 60x20: the notice, and keys ignored.
start_sized small "$lib" 60 20 ./zelmor
wait_for_cell small 1 1 "$(notice 60x20)"
expect_eq "nothing but the notice" "$(screen small | grep -c .)" "1"
keys small Down Down Enter
text small "d"
sleep 0.3
expect_eq "keys while small change nothing" "$(screen small | grep -c .)" "1"

# --- At 80x25 the whole catalogue comes, as the keys left it: first entry.
resize small 80 25
wait_for_cell small 30 24 "F11.TXT"
expect_eq "banner" "$(cell_text small 1 1 13)" "Zelmor Viewer"
expect_eq "pane of 25 rows" "$(screen small | wc -l)" "25"
catalogue_at_80x25=$(padded_screen small)

# --- The viewer, made small and then big again.
keys small Enter
wait_for_cell small 1 24 "$(line_text F01 22)"
resize small 60 20
wait_for_cell small 1 1 "$(notice 60x20)"
keys small PageDown
resize small 70 30
wait_for_cell small 1 1 "$(notice 70x30)"
resize small 80 25
wait_for_cell small 1 24 "$(line_text F01 22)"
expect_eq "text up to column 80" "$(row small 3)" "$(line_text F01 1)"
viewer_at_80x25=$(padded_screen small)

# --- Larger: the 80x25 screen at the top left, the rest blank.
resize small 100 30
wait_for_cell small 1 24 "$(line_text F01 22)"
expect_eq "nothing right of column 80" "$(screen small | cut -c81- | tr -d ' ' | grep -c .)" "0"
expect_eq "nothing below row 25" "$(screen small | sed -n '26,$p' | grep -c .)" "0"
resize small 80 25

# --- Escape leaves, even while the notice shows.
keys small Escape
wait_for_cell small 30 24 "F11.TXT"
resize small 60 20
wait_for_cell small 1 1 "$(notice 60x20)"
keys small Escape
expect_eq "Escape ends normally from the notice" "$(status_of small)" "0"

# --- A start at 80x25 shows the same screens.
start full "$lib" ./zelmor
wait_for_cell full 30 24 "F11.TXT"
expect_screen full "the catalogue drawn whole after the resize" "$catalogue_at_80x25"
keys full Enter
wait_for_cell full 1 24 "$(line_text F01 22)"
expect_screen full "the viewer drawn whole after the resize" "$viewer_at_80x25"
keys full Escape
wait_for_cell full 30 24 "F11.TXT"
keys full Escape
expect_eq "Escape ends normally at 80x25" "$(status_of full)" "0"

e2e_finish
