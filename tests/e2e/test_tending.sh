#!/usr/bin/env bash
# Tending a library in a real terminal (tmux at 80x25): Delete asks on row 25
# and y removes, F6 renames on row 25, a sort key pressed twice reverses;
# then --remove, --compact and --list from a script, every remaining text
# printed back unchanged.
#
# Usage: test_tending.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

dir="$E2E_WORK/lib"
mkdir -p "$dir"
cp "$E2E_ZELMOR" "$dir/zelmor"
for n in 1 2 3 4; do seq 1 $((n * 500)) >"$dir/f$n.txt"; done
(cd "$dir" && ./zelmor 'f*.txt' </dev/null >/dev/null)

start cat "$dir" ./zelmor
wait_for_cell cat 30 14 "F1.TXT"
keys cat Down DC
wait_for_cell cat 1 25 "Remove F2.TXT from the library? (y/n)"
keys cat y
wait_for_cell cat 30 15 "F3.TXT"
keys cat F6
wait_for_cell cat 1 25 "New name: f3.txt"
keys cat BSpace BSpace BSpace BSpace BSpace BSpace
text cat "third.doc"
keys cat Enter
wait_for_cell cat 30 15 "THIRD.DOC"
keys cat n n
wait_for_cell cat 30 14 "THIRD.DOC"
wait_for_cell cat 30 16 "F1.TXT"
keys cat Escape
expect_eq "the catalogue ends cleanly" "$(status_of cat)" "0"

listed=$(cd "$dir" && ./zelmor --list | awk '{ print $2 }' | head -3 | tr '\n' ' ')
expect_eq "removed, renamed, reversed" "$listed" "THIRD.DOC F4.TXT F1.TXT "
(cd "$dir" && ./zelmor --remove F4.TXT 2>/dev/null && ./zelmor --compact) &&
  pass "remove and compact" || fail "remove or compact failed"
expect_eq "nothing free after compacting" \
  "$(cd "$dir" && ./zelmor --list | tail -1 | grep -o '[0-9]* bytes free')" "0 bytes free"
cmp -s <(cd "$dir" && ./zelmor --cat THIRD.DOC) "$dir/f3.txt" && pass "THIRD.DOC reads back" ||
  fail "THIRD.DOC differs"
cmp -s <(cd "$dir" && ./zelmor --cat F1.TXT) "$dir/f1.txt" && pass "F1.TXT reads back" ||
  fail "F1.TXT differs"

e2e_finish
