#!/usr/bin/env bash
# Terminals of other sizes than 80x25, end to end in tmux: the catalogue
# started at 60x20 shows the top-left part of its screen, cut at the
# terminal's edge; a description typed partly beyond that edge is kept; at
# 80x25 the whole screen is redrawn, the same as a start at that size shows.
# The viewer, opened at 60x20, shows its text cut at the edge and, after a
# resize, the whole page. Leaving with Escape ends normally throughout.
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
cut_at_60() { printf '%-80s' "${1:0:60}"; }

lib="$E2E_WORK/lib"
mkdir -p "$lib/docs"
cp "$E2E_ZELMOR" "$lib/zelmor"
for k in 01 02 03 04 05 06 07 08 09 10 11 12; do
  for ((n = 1; n <= 30; n++)); do printf '%s\r\n' "$(line_text "F$k" "$n")"; done >"$lib/docs/f$k.txt"
done
(cd "$lib" && ./zelmor 'docs/f*.txt' </dev/null >/dev/null 2>&1)
expect_eq "piped import of 12 files" "$?" "0"

# --- The catalogue at 60x20: the top-left part of its screen.
start_sized small "$lib" 60 20 ./zelmor
wait_for_cell small 30 20 "F07.TXT"
expect_eq "banner" "$(cell_text small 1 1 13)" "Zelmor Viewer"
expect_eq "commands cut at column 60" "$(row small 11)" \
  "$(cut_at_60 "         Enter =  View      Escape=Exit   <N>ame <D>ate <S>ize")"
expect_eq "first file on row 14" "$(cell_text small 30 14 7)" "F01.TXT"
expect_eq "20 rows" "$(screen small | wc -l)" "20"

# A description of the full 29 characters: the field runs past column 60.
keys small Right
text small "typed beyond the right edge |"
wait_for_cell small 45 14 "typed beyond the"
keys small Enter

# --- At 80x25 the whole screen comes back.
resize small 80 25
wait_for_cell small 30 24 "F11.TXT"
wait_for_cell small 45 14 "typed beyond the right edge |"
catalogue_at_80x25=$(padded_screen small)

# --- The viewer opened at 60x20, then resized.
resize small 60 20
keys small Enter
wait_for_cell small 1 1 "F01.TXT"
wait_for_cell small 1 3 "$(cut_at_60 "$(line_text F01 1)")"
expect_eq "text row 18 on the last row" "$(row small 20)" "$(cut_at_60 "$(line_text F01 18)")"
resize small 80 25
wait_for_cell small 1 24 "$(line_text F01 22)"
expect_eq "text up to column 80" "$(row small 3)" "$(line_text F01 1)"
viewer_at_80x25=$(padded_screen small)
keys small Escape
wait_for_cell small 30 24 "F11.TXT"
keys small Escape
expect_eq "Escape ends normally after the resizes" "$(status_of small)" "0"

# --- A start at 80x25 shows the same screens.
start full "$lib" ./zelmor
wait_for_cell full 30 24 "F11.TXT"
expect_screen full "the catalogue redrawn whole after the resize" "$catalogue_at_80x25"
keys full Enter
wait_for_cell full 1 24 "$(line_text F01 22)"
expect_screen full "the viewer redrawn whole after the resize" "$viewer_at_80x25"
keys full Escape
wait_for_cell full 30 24 "F11.TXT"
keys full Escape
expect_eq "Escape ends normally at 80x25" "$(status_of full)" "0"

e2e_finish
