# Helpers for driving the built container in a private tmux server at 80x25.
# Source this file, then call e2e_init with the path of the built zelmor.
#
# Every test works on copies in its own temporary directory ($E2E_WORK); the
# tmux server is private to this process and is killed on exit, whatever
# way the script ends.

E2E_TIMEOUT=${E2E_TIMEOUT:-10}   # seconds to wait for a screen to appear
E2E_SOCKET="zelmor-e2e-$$-${RANDOM}"
E2E_WORK=""
E2E_FAILURES=0

tmx() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  tmx kill-server >/dev/null 2>&1
  [ -n "$E2E_WORK" ] && rm -rf "$E2E_WORK"
}

# e2e_init ZELMOR: skips the whole script (exit 0) when tmux is missing;
# fails when the built container is missing.
e2e_init() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 0
  fi
  if [ ! -x "$1" ]; then
    echo "FAIL: no built container at $1"
    exit 1
  fi
  E2E_ZELMOR=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-e2e-XXXXXX")
  # The reading state of libraries a run cannot write stays in the script's own directory.
  export XDG_STATE_HOME="$E2E_WORK/state"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

# e2e_share_container: for a script that plays other users. Copies the
# built container into a directory of the script's own ($E2E_WORK/bin, mode
# 0755) and points E2E_ZELMOR at the copy, so those users read nothing of
# the checkout or the build, which may lie where only its owner can enter
# (a clone under a 0700 directory). Skips the script when the copy itself
# is out of their reach (a TMPDIR that others cannot enter).
e2e_share_container() {
  mkdir -p "$E2E_WORK/bin"
  cp "$E2E_ZELMOR" "$E2E_WORK/bin/zelmor"
  chmod 0755 "$E2E_WORK" "$E2E_WORK/bin" "$E2E_WORK/bin/zelmor"
  E2E_ZELMOR="$E2E_WORK/bin/zelmor"
  if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -r "$E2E_ZELMOR"; then
    echo "SKIP: other users cannot reach $E2E_WORK (TMPDIR=${TMPDIR:-/tmp}); give a TMPDIR they can enter"
    exit 0
  fi
}

fail() {
  echo "FAIL: $*"
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

pass() { echo "ok: $*"; }

# e2e_finish: the script's exit status.
e2e_finish() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    echo "$E2E_FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# start NAME DIR CMD...: runs CMD in DIR in a new 80x25 session. When CMD
# ends, the pane shows "[status N]" below whatever it printed and stays.
start() {
  local name=$1 dir=$2
  shift 2
  local cmd
  cmd=$(printf '%q ' "$@")
  tmx new-session -d -s "$name" -x 80 -y 25 -c "$dir" \
    "env TERM=xterm-256color LANG=C.UTF-8 $cmd; echo \"[status \$?]\"; exec sleep 3600"
}

# keys NAME KEY...: tmux key names (Down, PageDown, Escape, Enter, F1) or text.
keys() {
  local name=$1
  shift
  tmx send-keys -t "$name" "$@"
}

# text NAME STRING: types STRING literally.
text() { tmx send-keys -t "$1" -l "$2"; }

# screen NAME: the pane's 25 rows as plain text.
screen() { tmx capture-pane -p -t "$1"; }

# row NAME N: row N (1..25) of the pane, padded to 80 columns.
row() { screen "$1" | sed -n "${2}p" | awk '{ printf "%-80s", $0 }'; }

# cell_text NAME COLUMN ROW LENGTH: LENGTH characters from COLUMN of ROW.
cell_text() { row "$1" "$3" | cut -c"$2"-"$(($2 + $4 - 1))"; }

# eventually CMD...: runs CMD every 0.1 s until it succeeds; false once the
# timeout has passed. Every wait below is built on it.
eventually() {
  local waited=0
  until "$@"; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || return 1
  done
}

shows() { screen "$1" | grep -qF -- "$2"; }
cell_is() { [ "$(cell_text "$1" "$2" "$3" "${#4}")" == "$4" ]; }

# wait_for NAME TEXT: waits until TEXT appears on the pane; fails after the timeout.
wait_for() {
  eventually shows "$1" "$2" && return 0
  fail "timed out waiting for \"$2\" in $1; the pane shows:"
  screen "$1" | sed 's/^/    | /'
  return 1
}

# wait_for_cell NAME COLUMN ROW TEXT: waits until TEXT stands at COLUMN, ROW.
wait_for_cell() {
  eventually cell_is "$@" && return 0
  fail "timed out waiting for \"$4\" at column $2, row $3 of $1; the pane shows:"
  screen "$1" | sed 's/^/    | /'
  return 1
}

# cursor NAME: "COLUMN ROW SHOWN" of the terminal's cursor, counted from 1;
# SHOWN is 1 when the cursor is visible.
cursor() {
  tmx display-message -p -t "$1" '#{cursor_x} #{cursor_y} #{cursor_flag}' |
    awk '{ print $1 + 1, $2 + 1, $3 }'
}

# status_of NAME: waits for the program to end and prints its exit status.
status_of() {
  wait_for "$1" "[status " || return 1
  screen "$1" | sed -n 's/^\[status \([0-9]*\)\]$/\1/p' | tail -1
}

# colours NAME COLUMN ROW: "fg bg" of one cell as ANSI colour numbers
# (0..15, "d" for the terminal's default), read from capture-pane -e. tmux
# carries colours from one line to the next and leaves out the blank cells
# at a line's end, so the state is followed from row 1 and only cells up to
# the last non-blank one of a row can be asked for.
colours() {
  tmx capture-pane -p -e -t "$1" | LC_ALL=C awk -v want_row="$3" -v want_col="$2" '
    function apply(params,    n, p, i, c) {
      n = split(params, p, ";")
      if (params == "") n = 1
      for (i = 1; i <= n; i++) {
        c = p[i] + 0
        if (p[i] == "" || c == 0) { fg = "d"; bg = "d"; bold = 0 }
        else if (c == 1) bold = 1
        else if (c == 22) bold = 0
        else if (c >= 30 && c <= 37) fg = c - 30
        else if (c == 39) fg = "d"
        else if (c >= 40 && c <= 47) bg = c - 40
        else if (c == 49) bg = "d"
        else if (c >= 90 && c <= 97) fg = c - 90 + 8
        else if (c >= 100 && c <= 107) bg = c - 100 + 8
        else if ((c == 38 || c == 48) && p[i + 1] == 5) {
          if (c == 38) fg = p[i + 2] + 0; else bg = p[i + 2] + 0
          i += 2
        }
      }
    }
    function shown() {
      if (bold && fg != "d" && fg < 8) return (fg + 8) " " bg
      return fg " " bg
    }
    BEGIN { fg = "d"; bg = "d"; bold = 0; found = 0 }
    NR <= want_row && !found {
      line = $0; col = 0
      while (length(line) > 0) {
        if (substr(line, 1, 2) == "\033[") {
          match(line, /^\033\[[0-9;]*[A-Za-z]/)
          if (substr(line, RLENGTH, 1) == "m") apply(substr(line, 3, RLENGTH - 3))
          line = substr(line, RLENGTH + 1)
          continue
        }
        ch = substr(line, 1, 1); line = substr(line, 2)
        if (ch >= "\200" && ch < "\300") continue   # UTF-8 continuation byte
        col++
        if (NR == want_row && col == want_col) { print shown(); found = 1; exit }
      }
    }
    END { if (!found) print "none" }
  '
}

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
  if [ "$2" == "$3" ]; then
    pass "$1"
  else
    fail "$1: expected \"$3\", got \"$2\""
    return 1
  fi
}

# wait_for_colours NAME COLUMN ROW "FG BG": waits until the cell shows
# those colours (as colours prints them); fails after the timeout.
colours_are() { [ "$(colours "$1" "$2" "$3")" == "$4" ]; }
wait_for_colours() {
  if eventually colours_are "$@"; then
    pass "colours $4 at column $2, row $3"
  else
    fail "column $2, row $3 of $1 never showed colours \"$4\" (now \"$(colours "$1" "$2" "$3")\")"
    return 1
  fi
}
