#!/usr/bin/env bash
# The reader and the catalogue on terminals as they are opened, end to end in
# tmux. At 80x24 rows 1-24 show, and whatever row 25 must say (a prompt,
# "not found", a mark, the single-file export line) stands on row 24 until it
# goes; at 80x25 the same stands on row 25. The help screen of each screen
# lists its keys over it and any key returns. Also: where the reader is in
# the text, F1 stepping over the background, Home and End in the catalogue,
# a Latin-1 text through F3, a combining accent in its letter's cell, and the
# transfer's lines left on the terminal after the run.
#
# Usage: test_reader_terminals.sh ZELMOR SOURCE_DIR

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

line_text() { printf 'Line %03d of the numbered text' "$1"; }

lib="$E2E_WORK/lib"
mkdir -p "$lib/docs"
cp "$E2E_ZELMOR" "$lib/zelmor"
for ((n = 1; n <= 100; n++)); do printf '%s\r\n' "$(line_text "$n")"; done >"$lib/docs/aaa.txt"
for k in 01 02 03 04 05 06 07 08 09 10 11; do printf 'filler %s\r\n' "$k" >"$lib/docs/f$k.txt"; done
printf 'Fran\347ais et \351t\351\r\n' >"$lib/docs/latin.txt"
printf 'e\314\201te\314\201|\r\n' >"$lib/docs/marks.txt"
(cd "$lib" && ./zelmor 'docs/*.txt' </dev/null >/dev/null 2>&1)
expect_eq "piped import of 14 files" "$?" "0"

# --- The same run at 80x24 and at 80x25: the row that says what row 25 holds.
for rows in 24 25; do
  s="at$rows"
  bottom=$rows
  start_sized "$s" "$lib" 80 "$rows" ./zelmor
  wait_for_cell "$s" 30 14 "AAA.TXT" || continue
  expect_eq "$rows rows: the pane's rows" "$(screen "$s" | wc -l)" "$rows"
  expect_eq "$rows rows: banner" "$(cell_text "$s" 1 1 13)" "Zelmor Viewer"

  # The catalogue's help: its keys over the screen, any key returns.
  keys "$s" "?"
  wait_for "$s" "Keys of the catalogue"
  for want in "Home" "End" "PgDn" "Right" "N, n" "?, h" "these keys" "Ctrl-U"; do
    shows "$s" "$want" && pass "$rows rows: catalogue help names $want" ||
      fail "$rows rows: catalogue help lacks $want"
  done
  keys "$s" x
  wait_for_cell "$s" 30 14 "AAA.TXT"
  shows "$s" "Keys of the catalogue" && fail "$rows rows: help stayed after a key" ||
    pass "$rows rows: any key leaves the help"

  # The catalogue's search prompt stands on the last row shown.
  text "$s" "/numb"
  wait_for_cell "$s" 1 "$bottom" "/numb"
  keys "$s" Escape
  wait_for_cell "$s" 30 14 "AAA.TXT"

  # The reader: the prompt, "not found", the mark, the help.
  keys "$s" Enter Home
  wait_for_cell "$s" 1 3 "$(line_text 1)"
  wait_for_cell "$s" 66 2 "21%"  # bytes up to the page's last line end: 681 of 3100
  text "$s" "/no such line"
  wait_for_cell "$s" 1 "$bottom" "/no such line"
  keys "$s" Enter
  wait_for_cell "$s" 1 "$bottom" "not found"
  keys "$s" PageDown
  wait_for_cell "$s" 1 3 "$(line_text 23)"
  wait_for_cell "$s" 66 2 "43% Page  2"
  keys "$s" Enter
  wait_for_cell "$s" 1 "$bottom" "page 2 marked"
  keys "$s" h
  wait_for "$s" "Keys of the reader"
  for want in "PgDn, Space, Down" "Escape, Alt-X, q, Ctrl-C" "F3" "?, h"; do
    shows "$s" "$want" && pass "$rows rows: reader help names $want" ||
      fail "$rows rows: reader help lacks $want"
  done
  keys "$s" x
  wait_for_cell "$s" 1 3 "$(line_text 23)"
  if [ "$rows" -eq 24 ]; then
    wait_for_cell "$s" 1 24 "$(line_text 44)"
  fi
  keys "$s" End
  wait_for_cell "$s" 64 2 "(END) Page  5"
  keys "$s" Escape
  wait_for_cell "$s" 30 14 "AAA.TXT"
  keys "$s" Escape
  expect_eq "$rows rows: leaving" "$(status_of "$s")" "0"
done

# --- Below 80x24 the size notice stays.
start_sized small "$lib" 80 23 ./zelmor
wait_for_cell small 1 1 "Zelmor needs at least an 80x24 terminal; this one is 80x23."
keys small Escape
expect_eq "leaving the size notice" "$(status_of small)" "0"

# --- The single-file export line, at both sizes, and the log left after it.
for rows in 24 25; do
  s="export$rows"
  out="$E2E_WORK/out$rows"
  mkdir -p "$out"
  cp "$lib/zelmor" "$out/zelmor"
  start_sized "$s" "$out" 80 "$rows" ./zelmor export
  wait_for "$s" "Export All Files?"
  keys "$s" n
  wait_for_cell "$s" 30 14 "AAA.TXT"
  keys "$s" Enter
  # The line scrolls up from row 25 with the key prompt under it: both stand
  # on rows 23 and 24, which a terminal of 24 rows shows as they are.
  wait_for_cell "$s" 1 24 "Press any key..."
  wait_for_cell "$s" 20 23 "Exporting AAA.TXT"
  keys "$s" x
  wait_for_cell "$s" 30 14 "AAA.TXT"
  keys "$s" Escape
  expect_eq "$rows rows: export run" "$(status_of "$s")" "0"
  screen "$s" | grep -qx "Exporting AAA.TXT" && pass "$rows rows: the export line stays" ||
    fail "$rows rows: no export line left on the terminal"
done

# --- An import's lines stay on the terminal after its full screen.
imp="$E2E_WORK/imp"
mkdir -p "$imp"
cp "$E2E_ZELMOR" "$imp/zelmor"
printf 'one\r\n' >"$imp/one.txt"
printf 'two\r\n' >"$imp/two.txt"
start imp "$imp" ./zelmor '*.txt'
wait_for imp "Press any key to continue..."
keys imp x
expect_eq "import run" "$(status_of imp)" "0"
expect_eq "the import's lines left behind" "$(screen imp | grep '^Importing')" \
  "$(printf 'Importing ONE.TXT\nImporting TWO.TXT')"

# --- Home and End in the catalogue of 14 entries (two pages).
start homeend "$lib" ./zelmor
wait_for_cell homeend 20 13 "pg 1/2"
keys homeend End
wait_for_cell homeend 20 13 "pg 2/2"
wait_for_cell homeend 30 16 "MARKS.TXT"
keys homeend Enter
wait_for_cell homeend 1 1 "MARKS.TXT"
# The accent stands in the cell of its letter, so the bar after é t é is
# in column 4: the row holds e + U+0301 as written.
expect_eq "combining accents in their letters' cells" "$(row homeend 3 | sed 's/ *$//')" \
  "$(printf 'e\314\201te\314\201|')"
keys homeend Escape
wait_for_cell homeend 20 13 "pg 2/2"
keys homeend Home
wait_for_cell homeend 20 13 "pg 1/2"
# Home and End move the bar: Enter opens the first entry, at the page marked.
keys homeend Enter
wait_for_cell homeend 1 3 "$(line_text 23)"

# F1 steps over the background: from white on blue, 15 -> 0 -> 2 (1 is blue).
BLACK=0 GREEN=2
keys homeend F2 F1
wait_for_colours homeend 1 3 "$BLACK 4"
keys homeend F1
wait_for_colours homeend 1 3 "$GREEN 4"
keys homeend Escape
wait_for_cell homeend 20 13 "pg 1/2"
keys homeend Escape
expect_eq "Home/End run" "$(status_of homeend)" "0"

# --- A Latin-1 text: code page 437 as detected, Latin-1 after F3.
start latin "$lib" ./zelmor
wait_for_cell latin 30 14 "AAA.TXT"
keys latin End Up
wait_for_cell latin 30 15 "LATIN.TXT"
keys latin Enter
wait_for_cell latin 1 3 "Fran"
wait_for latin "Franτais et ΘtΘ"
keys latin F3
wait_for latin "Français et été"
wait_for_cell latin 1 2 "Latin-1         F3= UTF-8"
keys latin F3
wait_for_cell latin 1 2 "UTF-8           F3= code page 437"
keys latin F3
wait_for_cell latin 1 2 "code page 437   F3= Latin-1"
keys latin Escape Escape
expect_eq "Latin-1 run" "$(status_of latin)" "0"

e2e_finish
