#!/usr/bin/env bash
# Terminal types and pipes, end to end: a TERM the terminfo database lacks
# (xterm-kitty on a host without it) gets xterm-256color, draws the usual
# screen and says so once on standard error; TERM=dumb or no TERM prints
# lines, as does a pipe: a screen comes out at each key wait as its 25 rows,
# while the import's lines and the exit report stay as they were. Stopped
# with kill -TSTP, the full screen gives the terminal back until it is
# continued, then draws itself again and takes keys as before.
#
# Usage: test_terminals.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

# start_env NAME DIR ENV CMD...: as start, with ENV (e.g. "TERM=dumb") for CMD
# and standard error kept in DIR/stderr.log.
start_env() {
  local name=$1 dir=$2 env=$3
  shift 3
  local cmd
  cmd=$(printf '%q ' "$@")
  tmx new-session -d -s "$name" -x 80 -y 25 -c "$dir" \
    "env $env LANG=C.UTF-8 $cmd 2>stderr.log; echo \"[status \$?]\"; exec sleep 3600"
}

lib="$E2E_WORK/lib"
mkdir -p "$lib/docs"
cp "$E2E_ZELMOR" "$lib/zelmor"
for ((n = 1; n <= 60; n++)); do printf 'Line %d of the guide\r\n' "$n"; done >"$lib/docs/guide.txt"
printf 'Caf\x82 \xC9\xCD\xBB\r\n' >"$lib/docs/cafe.txt"
imported=$(cd "$lib" && ./zelmor 'docs/*.txt' </dev/null 2>&1)
expect_eq "import lines, unchanged" "$imported" \
  "$(printf 'Importing docs/CAFE.TXT\nImporting docs/GUIDE.TXT\nPress any key to continue...\nZelmor')"

# --- TERM without a terminfo entry: the usual screen through a stand-in.
if infocmp xterm-kitty >/dev/null 2>&1; then
  pass "SKIP xterm-kitty has an entry on this host; the stand-in is tested in platform_tests"
else
  start_env kitty "$lib" TERM=xterm-kitty ./zelmor
  wait_for_cell kitty 30 15 "GUIDE.TXT"
  expect_eq "banner" "$(cell_text kitty 1 1 13)" "Zelmor Viewer"
  keys kitty Enter
  wait_for kitty "Café"
  expect_eq "text in UTF-8" "$(screen kitty | sed -n 3p)" "Café ╔═╗"
  keys kitty Escape
  wait_for_cell kitty 30 15 "GUIDE.TXT"
  keys kitty Escape
  expect_eq "kitty status" "$(status_of kitty)" "0"
  expect_eq "one line on standard error" "$(cat "$lib/stderr.log")" \
    "zelmor: TERM=xterm-kitty has no terminfo entry here; used xterm-256color"
fi

# --- TERM=dumb and no TERM on a terminal: lines, keys still key by key.
for env in TERM=dumb "-u TERM"; do
  start_env dumb "$lib" "$env" ./zelmor
  wait_for dumb "Right Arrow = phrases"
  screen dumb | grep -qx "Zelmor [0-9.]* - a self-contained text library" &&
    pass "$env: the banner as a line" || fail "$env: no banner line"
  screen dumb | grep -qx " *[0-9]*   [0-9-]*      GUIDE.TXT  *guide.txt" && pass "$env: a file row as a line" ||
    fail "$env: no file row for GUIDE.TXT"
  screen dumb | grep -q $'\e' && fail "$env: escape sequences shown" || pass "$env: no escape sequences"
  keys dumb Escape
  expect_eq "$env: status" "$(status_of dumb)" "0"
  expect_eq "$env: nothing on standard error" "$(cat "$lib/stderr.log")" ""
  tmx kill-session -t dumb
done

# --- The terminal's modes come back as they were, also from the copy the
# catalogue moves to before its first key.
start modes "$lib" sh -c 'stty -a >modes-before; ./zelmor; stty -a >modes-after'
wait_for_cell modes 30 15 "GUIDE.TXT"
keys modes Down Enter
wait_for modes "Line 1 of the guide"
keys modes Escape
wait_for_cell modes 30 15 "GUIDE.TXT"
keys modes Escape
expect_eq "modes: status" "$(status_of modes)" "0"
expect_eq "the terminal's modes after a run" "$(cat "$lib/modes-after")" "$(cat "$lib/modes-before")"

# --- Stopped and continued (kill -TSTP: the keys are raw, so no key stops it).
# state PID: the process's state letter (T: stopped).
state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
stopped() { [ "$(state "$1")" = "T" ]; }
running() { [ "$(state "$1")" != "T" ]; }
start stop "$lib" ./zelmor
wait_for_cell stop 30 15 "GUIDE.TXT"
keys stop Down Enter
wait_for stop "Line 1 of the guide"
pid=$(pgrep -P "$(tmx display-message -p -t stop '#{pane_pid}')" | head -1)
kill -TSTP "$pid"
eventually stopped "$pid" && pass "kill -TSTP: stopped" || fail "kill -TSTP: not stopped"
eventually sh -c "! tmux -L '$E2E_SOCKET' capture-pane -p -t stop | grep -q 'of the guide'" &&
  pass "stopped: the terminal given back" || fail "stopped: the screen is still shown"
kill -CONT "$pid"
eventually running "$pid" || fail "kill -CONT: still stopped"
wait_for stop "Line 1 of the guide"
keys stop PageDown
wait_for stop "Line 23 of the guide"
keys stop Escape
wait_for_cell stop 30 15 "GUIDE.TXT"
keys stop Escape
expect_eq "stopped and continued: status" "$(status_of stop)" "0"

# --- In a pipe.
out=$(cd "$lib" && printf '\r' | ./zelmor)
expect_eq "pipe status" "$?" "0"
expect_eq "pipe: screens of 25 rows, then the report" "$(echo "$out" | wc -l)" "$((3 * 25 + 1))"
echo "$out" | grep -qx " *[0-9]*   [0-9-]*      GUIDE.TXT  *guide.txt" && pass "pipe: the catalogue's file rows" ||
  fail "pipe: no catalogue row for GUIDE.TXT"
expect_eq "pipe: the first page of text" "$(echo "$out" | sed -n 28p)" "Café ╔═╗"
expect_eq "pipe: the report" "$(echo "$out" | tail -1)" "Zelmor"
echo "$out" | grep -q $'\e' && fail "pipe: escape sequences" || pass "pipe: no escape sequences"

out=$(cd "$lib" && printf '\e[B\r\e[6~\e[6~' | ./zelmor)
expect_eq "three pages" "$(echo "$out" | grep -c "Enter= mark page")" "3"
for n in 1 23 45; do
  echo "$out" | grep -qx "Line $n of the guide" && pass "page with line $n" ||
    fail "no page with line $n"
done
expect_eq "pipe, C locale: ASCII" "$(cd "$lib" && printf '\r' | LC_ALL=C ./zelmor | sed -n 28p)" \
  "Cafe +=+"
n=$(cd "$lib" && printf '\r' | ./zelmor | grep -c "Café")
expect_eq "grep in a pipe finds text of the first page" "$n" "1"

e2e_finish
