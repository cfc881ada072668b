#!/usr/bin/env bash
# One library used by several people with the built container: a copy this
# user cannot write (browsed, exported, a change reported unsaved, an import
# refused), a second run started while a text is open in the viewer, imports
# started at one instant (every file stored once), a catalogue started while
# an import waits at its key, a run waiting for another run's lock (the
# notice, going on, Escape), failures naming the file on standard error, and
# another user reading a library owned by root (when run as root).
#
# Usage: test_sharing.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"
chmod 755 "$E2E_WORK"

WAITING="Waiting for another run of this library to finish..."

# new_library DIR FILE...: DIR/zelmor, an empty container, with FILEs
# (created in DIR with their own name as text) imported through a pipe.
new_library() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$E2E_ZELMOR" "$dir/zelmor"
  local f
  for f in "$@"; do printf '%s\r\n' "$f" >"$dir/$f"; done
  if [ $# -gt 0 ]; then (cd "$dir" && ./zelmor "$@" </dev/null >/dev/null 2>&1); fi
}

# exported_names LIB: the names an export of LIB writes, one a line, sorted.
exported_names() {
  local out
  out=$(mktemp -d "$E2E_WORK/out-XXXXXX")
  (cd "$out" && printf y | "$1" export 2>/dev/null | sed -n 's/^Exporting //p' | sort)
  rm -rf "$out"
}

# --- A copy nobody may write (chmod a-w): browsing and a change made.
ro="$E2E_WORK/ro"
new_library "$ro" a.txt b.txt
chmod a-w "$ro/zelmor"
cp "$ro/zelmor" "$E2E_WORK/ro-before"

start rocat "$ro" ./zelmor
wait_for_cell rocat 30 14 "A.TXT"
keys rocat Escape
expect_eq "read-only, nothing changed: status" "$(status_of rocat)" "0"
expect_eq "read-only, nothing changed: report" "$(screen rocat | sed -n 1,2p)" \
  "$(printf 'Zelmor\n[status 0]')"

start roedit "$ro" ./zelmor
wait_for_cell roedit 30 14 "A.TXT"
keys roedit Right
text roedit "my note"
keys roedit Enter
wait_for_cell roedit 45 14 "my note"
pass "the description shows on the read-only library"
keys roedit Escape
expect_eq "read-only, a change made: status" "$(status_of roedit)" "7"
expect_eq "read-only, a change made: report" "$(screen roedit | sed -n 1,3p)" \
  "$(printf 'Zelmor\nchanges not saved: library is read-only\nzelmor: %s: Permission denied' "$ro/zelmor")"
cmp -s "$ro/zelmor" "$E2E_WORK/ro-before" && pass "the read-only library is unchanged" ||
  fail "the read-only library changed"

expect_eq "read-only library exports" "$(exported_names "$ro/zelmor")" "$(printf 'A.TXT\nB.TXT')"
out=$(cd "$ro" && ./zelmor a.txt </dev/null 2>"$E2E_WORK/err")
expect_eq "import into a read-only library: status" "$?" "8"
expect_eq "import into a read-only library: report" "$out" \
  "$(printf 'Zelmor\ncannot store files: library is read-only')"
expect_eq "import into a read-only library: reason" "$(cat "$E2E_WORK/err")" \
  "zelmor: $ro/zelmor: Permission denied"
ls "$ro" | grep -q '\.TMP$' && fail "the refused import left a scratch file" ||
  pass "the refused import left nothing behind"
tpl="$E2E_WORK/rotpl"
mkdir -p "$tpl"
(cd "$tpl" && ../ro/zelmor template </dev/null >/dev/null 2>&1)
expect_eq "template from a read-only library" "$?" "0"

# --- A second run while a text is open in the viewer: it starts.
view="$E2E_WORK/view"
new_library "$view" a.txt
start viewer "$view" ./zelmor
wait_for_cell viewer 30 14 "A.TXT"
keys viewer Enter
wait_for viewer "F1= Foreground"
out=$(cd "$view" && ./zelmor </dev/null 2>&1)
status=$?
expect_eq "a reader started while the viewer is open" "$status" "0"
echo "$out" | grep -q "busy" && fail "the second run met a busy file: $out" ||
  pass "no \"Text file busy\""
keys viewer Escape
wait_for_cell viewer 30 14 "A.TXT"
keys viewer Escape
status_of viewer >/dev/null

# --- Imports started at one instant: every run succeeds, every file once.
# Each run waits for a line on a fifo the script holds open (so no open of
# it blocks); once every run is waiting, one write lets all go. A run that
# comes late still finds its line.
concurrent_trials() {
  local writers=$1 trials=$2 t w ok=0 lost=0 failed=0 busy=0
  for ((t = 1; t <= trials; t++)); do
    local dir="$E2E_WORK/together-$writers-$t"
    new_library "$dir"
    for ((w = 1; w <= writers; w++)); do printf 'text %d\r\n' "$w" >"$dir/f$w.txt"; done
    mkfifo "$dir/go"
    exec 3<>"$dir/go"
    local pids=()
    for ((w = 1; w <= writers; w++)); do
      (
        exec 3>&-
        cd "$dir" && : >"ready$w" && read -r _ <go
        # The system refuses to start a file that another run holds open
        # for writing (it appends, or writes the record); such a start is
        # tried again, and counted.
        for ((try = 1; ; try++)); do
          ./zelmor "f$w.txt" </dev/null >"out$w" 2>&1
          status=$?
          if [ "$status" -eq 126 ] && [ "$try" -lt 100 ] && grep -q "Text file busy" "out$w"; then
            echo >>"busy-starts"
            sleep 0.05
            continue
          fi
          exit "$status"
        done
      ) &
      pids+=($!)
    done
    all_ready() { [ "$(ls "$dir" | grep -c '^ready')" -eq "$writers" ]; }
    eventually all_ready || echo "    trial $t: not every run came to the start"
    printf '\n%.0s' $(seq "$writers") >&3
    local statuses=""
    for pid in "${pids[@]}"; do
      wait "$pid"
      statuses+="$? "
    done
    local expected names
    expected=$(for ((w = 1; w <= writers; w++)); do echo "F$w.TXT"; done | sort)
    names=$(exported_names "$dir/zelmor")
    if [ "$statuses" != "$(printf '0 %.0s' $(seq "$writers"))" ]; then
      failed=$((failed + 1))
      echo "    trial $t: statuses $statuses; $(cat "$dir"/out* | tr '\n' ' ')"
    elif [ "$names" != "$expected" ]; then
      lost=$((lost + 1))
      echo "    trial $t: stored $(echo $names)"
    else
      ok=$((ok + 1))
    fi
    [ -f "$dir/busy-starts" ] && busy=$((busy + $(wc -l <"$dir/busy-starts")))
    exec 3>&-
    rm -rf "$dir"
  done
  echo "    $writers imports at once: $ok of $trials trials clean, $failed with a failed run, $lost with files missing or twice; $busy starts met a busy file and were tried again"
  expect_eq "$writers imports at once, $trials trials" "$ok" "$trials"
}
concurrent_trials 2 20
concurrent_trials 4 20

# --- A catalogue started while an import waits at its key shows while the
# import still waits, with the import's files.
both="$E2E_WORK/both"
new_library "$both" a.txt
printf 'new\r\n' >"$both/new.txt"
start importer "$both" ./zelmor new.txt
wait_for_cell importer 1 2 "Press any key to continue..."
start reader "$both" ./zelmor
wait_for_cell reader 30 15 "NEW.TXT" &&
  pass "the catalogue shows while the import waits, with its file"
shows reader "$WAITING" && fail "the catalogue waited for the import"
keys reader Escape
status_of reader >/dev/null
keys importer x
expect_eq "the waiting import ends well" "$(status_of importer)" "0"

# --- Waiting for another run's lock: the notice, then on by itself once the
# lock is free; Escape while waiting ends the run with status 0. The lock is
# held by flock(1), as a writing run holds it, and let go only once the
# waiting run has said that it waits.
lk="$E2E_WORK/lock"
new_library "$lk" a.txt
# hold_lock: takes the library's exclusive lock and returns once it is held;
# release_lock lets it go and returns once it is gone.
hold_lock() {
  rm -f "$E2E_WORK/let-go"
  mkfifo "$E2E_WORK/let-go"
  flock -x "$lk/zelmor" sh -c 'read -r _ <"$1"' sh "$E2E_WORK/let-go" &
  holder=$!
  lock_taken() { ! flock -n -s "$lk/zelmor" true; }
  eventually lock_taken || fail "the lock was never taken"
}
release_lock() {
  echo >"$E2E_WORK/let-go"
  wait "$holder"
}
if command -v flock >/dev/null 2>&1; then
  hold_lock
  start waiter "$lk" ./zelmor
  wait_for_cell waiter 1 25 "$WAITING"
  release_lock
  wait_for_cell waiter 30 14 "A.TXT" && pass "the catalogue comes once the lock is free"
  keys waiter Escape
  status_of waiter >/dev/null

  hold_lock
  start giveup "$lk" ./zelmor
  wait_for_cell giveup 1 25 "$WAITING"
  keys giveup Escape
  expect_eq "Escape while waiting: status" "$(status_of giveup)" "0"
  expect_eq "Escape while waiting: report" "$(screen giveup | sed -n 1,2p)" \
    "$(printf 'Zelmor\n[status 0]')"

  (cd "$lk" && exec ./zelmor </dev/null >/dev/null 2>"$E2E_WORK/err") &
  piped=$!
  says_it_waits() { grep -qF "$WAITING" "$E2E_WORK/err"; }
  eventually says_it_waits || fail "the piped run never said that it waits"
  release_lock
  wait "$piped"
  expect_eq "a piped run waits and goes on" "$?" "0"
  expect_eq "a piped run says on standard error that it waits, and for whom" \
    "$(cat "$E2E_WORK/err")" "$WAITING (held by $(id -un))"
else
  echo "SKIP: flock(1) is not installed; lock waits not tried"
fi

# --- Another user: a root-owned 0755 library is browsed and exported, and a
# root-owned 0644 file is stored into the user's own library.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: not root; the tests as another user need a second user"
elif ! command -v setpriv >/dev/null 2>&1; then
  echo "SKIP: setpriv is not installed; the tests as another user need it"
else
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  shared="$E2E_WORK/shared"
  new_library "$shared" a.txt
  chmod 0755 "$shared" "$shared/zelmor"
  mine="$E2E_WORK/mine"
  mkdir -p "$mine"
  chown 65534:65534 "$mine"
  out=$(cd "$mine" && as_nobody "$shared/zelmor" </dev/null 2>&1)
  expect_eq "another user browses a root-owned library" "$?" "0"
  echo "$out" | grep -q "A.TXT" && pass "the catalogue lists A.TXT" || fail "no catalogue: $out"
  out=$(cd "$mine" && printf y | as_nobody "$shared/zelmor" export 2>&1)
  expect_eq "another user exports a root-owned library" "$?" "0"
  [ -f "$mine/A.TXT" ] && pass "A.TXT exported" || fail "A.TXT not exported: $out"

  cp "$E2E_ZELMOR" "$mine/zelmor"
  chown 65534:65534 "$mine/zelmor"
  printf 'licence\r\n' >"$E2E_WORK/licence.txt"
  chmod 0644 "$E2E_WORK/licence.txt"
  out=$(cd "$mine" && as_nobody ./zelmor "$E2E_WORK/licence.txt" </dev/null 2>&1)
  expect_eq "another user stores a root-owned 0644 file" "$?" "0"
  expect_eq "the stored file" "$(exported_names "$mine/zelmor")" "LICENCE.TXT"
  chmod 0600 "$E2E_WORK/licence.txt"
  out=$(cd "$mine" && as_nobody ./zelmor "$E2E_WORK/licence.txt" </dev/null 2>"$E2E_WORK/err")
  expect_eq "an unreadable source: status" "$?" "1"
  expect_eq "an unreadable source is named" "$(cat "$E2E_WORK/err")" \
    "$(printf 'zelmor: %s: left out (the import ended here)\nzelmor: %s: Permission denied' \
      "$E2E_WORK/LICENCE.TXT" "$E2E_WORK/licence.txt")"
fi

e2e_finish
