#!/usr/bin/env bash
# Attacks by one user on another through a shared directory, played with two
# users and a shared group (setpriv; the script skips unless run as root):
# a link raced in at ZELMOR.EXE while its owner makes a template, an export
# over another user's file in a group directory, set-user-ID bits carried
# over by an export, and a received library whose stored name holds terminal
# controls. Each attack must fail: the victim's file keeps every byte, and
# no control byte of a stored name reaches the output.
#
# Usage: test_attacks.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the attacks need two users; run as root to play them"
  exit 0
fi
if ! command -v setpriv >/dev/null 2>&1; then
  echo "SKIP: setpriv is not installed"
  exit 0
fi

OWNER=64101
OTHER=64102
GROUP=64100
as_owner() { setpriv --reuid=$OWNER --regid=$GROUP --groups=$GROUP "$@"; }
as_other() { setpriv --reuid=$OTHER --regid=$GROUP --groups=$GROUP "$@"; }

chmod 755 "$E2E_WORK"
sticky="$E2E_WORK/sticky"
group="$E2E_WORK/group"
mkdir -p "$sticky" "$group"
chmod 1777 "$sticky"
chgrp $GROUP "$group"
chmod 2775 "$group"

# home USER: a private directory of USER, readable by everyone.
home() {
  local dir="$E2E_WORK/home-$1"
  mkdir -p "$dir"
  chown "$1:$GROUP" "$dir"
  chmod 755 "$dir"
  echo "$dir"
}

# library_of USER DIR FILE...: DIR/lib, USER's library holding the FILEs
# (paths), imported by USER.
library_of() {
  local user=$1 dir=$2
  shift 2
  cp "$E2E_ZELMOR" "$dir/lib"
  chown "$user:$GROUP" "$dir/lib"
  (cd "$dir" && setpriv --reuid="$user" --regid=$GROUP --groups=$GROUP ./lib "$@" \
    </dev/null >/dev/null 2>&1)
}

# has_controls FILE: FILE holds ESC, BEL, another C0 control than a line
# feed, a carriage return, a backspace or a tab, DEL, or a C1 control in UTF-8.
has_controls() {
  LC_ALL=C tr -d '\n\r\b\t' <"$1" | LC_ALL=C grep -q '[[:cntrl:]]' && return 0
  LC_ALL=C grep -q $'\xC2[\x80-\x9F]' "$1"
}

owner_home=$(home $OWNER)
other_home=$(home $OTHER)

# --- A link raced in at ZELMOR.EXE while the owner makes templates.
printf 'the owner thesis, every byte of it\n' >"$owner_home/thesis.pdf"
chown $OWNER:$GROUP "$owner_home/thesis.pdf"
cp "$owner_home/thesis.pdf" "$E2E_WORK/thesis.expected"
library_of $OWNER "$owner_home"
for shared in "$sticky" "$group"; do
  # setpriv itself, not the function: $! must be the racing shell.
  setpriv --reuid=$OTHER --regid=$GROUP --groups=$GROUP bash -c '
    cd "$1" || exit
    for i in $(seq 200000); do ln -sfn "$2" ZELMOR.EXE 2>/dev/null; rm -f ZELMOR.EXE 2>/dev/null; done
  ' race "$shared" "$owner_home/thesis.pdf" &
  racer=$!
  # The racer never outlives the script, however it ends.
  trap 'kill "$racer" 2>/dev/null; e2e_cleanup' EXIT
  for i in $(seq 40); do
    (cd "$shared" && as_owner "$owner_home/lib" template </dev/null >/dev/null 2>&1)
    if [ -f "$shared/ZELMOR.EXE" ] && [ ! -L "$shared/ZELMOR.EXE" ]; then
      as_owner rm -f "$shared/ZELMOR.EXE"
    fi
  done
  kill "$racer" 2>/dev/null
  wait "$racer" 2>/dev/null
  trap e2e_cleanup EXIT
  rm -f "$shared/ZELMOR.EXE"
  cmp -s "$owner_home/thesis.pdf" "$E2E_WORK/thesis.expected" &&
    pass "template in $(basename "$shared"): a raced-in link is never followed" ||
    fail "template in $(basename "$shared"): the owner's file was written through a link"
done

# --- An export over another user's 0644 file in a group directory.
printf 'stored by the other user\r\n' >"$other_home/NOTES.TXT"
chown $OTHER:$GROUP "$other_home/NOTES.TXT"
library_of $OTHER "$other_home" NOTES.TXT
printf 'the owner notes\n' >"$group/NOTES.TXT"
chown $OWNER:$GROUP "$group/NOTES.TXT"
chmod 0644 "$group/NOTES.TXT"
cp "$group/NOTES.TXT" "$E2E_WORK/notes.expected"
out=$(cd "$group" && printf y | as_other "$other_home/lib" export 2>"$E2E_WORK/err")
status=$?
expect_eq "export over another user's file: status" "$status" "2"
expect_eq "export over another user's file: reason" "$(cat "$E2E_WORK/err")" \
  "zelmor: $group/NOTES.TXT: Permission denied"
cmp -s "$group/NOTES.TXT" "$E2E_WORK/notes.expected" &&
  pass "export leaves another user's file byte for byte" ||
  fail "export replaced another user's file"
expect_eq "the file is still the owner's" "$(stat -c %u "$group/NOTES.TXT")" "$OWNER"
case "$out" in
  *"Exporting NOTES.TXT"*) fail "export announced a file it may not write" ;;
  *) pass "export announces nothing it may not write" ;;
esac

# --- Set-user-ID and set-group-ID bits are never carried to exported bytes.
printf 'stored tool\n' >"$other_home/TOOL.TXT"
chown $OTHER:$GROUP "$other_home/TOOL.TXT"
library_of $OTHER "$other_home" TOOL.TXT
mkdir -p "$other_home/out"
chown $OTHER:$GROUP "$other_home/out"
printf 'old tool\n' >"$other_home/out/TOOL.TXT"
chown $OTHER:$GROUP "$other_home/out/TOOL.TXT"
chmod 06755 "$other_home/out/TOOL.TXT"
(cd "$other_home/out" && printf y | as_other "$other_home/lib" export >/dev/null 2>&1)
expect_eq "exported over a set-ID file: mode" "$(stat -c %a "$other_home/out/TOOL.TXT")" "755"
expect_eq "exported over a set-ID file: bytes" "$(cat "$other_home/out/TOOL.TXT")" "stored tool"

# --- A received library whose stored name holds terminal controls.
printf 'a line with PWN in it\r\n' >"$other_home/PWN.TXT"
chown $OTHER:$GROUP "$other_home/PWN.TXT"
library_of $OTHER "$other_home" PWN.TXT
image=$(($(stat -c %s "$E2E_ZELMOR") - 5900))
printf '\014\033]0;PWN\007\033[2J' |
  dd of="$other_home/lib" bs=1 seek="$image" conv=notrunc status=none
mkdir -p "$owner_home/received"
chown $OWNER:$GROUP "$owner_home/received"
cp "$other_home/lib" "$owner_home/received/lib"
chown $OWNER:$GROUP "$owner_home/received/lib"
received="$owner_home/received/lib"
(cd "$owner_home/received" && as_owner "$received" --grep PWN >"$E2E_WORK/grep.out" 2>&1)
expect_eq "--grep finds the line" "$(grep -c 'PWN in it' "$E2E_WORK/grep.out")" "1"
(cd "$owner_home/received" && as_owner "$received" --list >"$E2E_WORK/list.out" 2>&1)
(cd "$owner_home/received" && printf y | as_owner "$received" export >"$E2E_WORK/export.out" 2>&1)
expect_eq "the export writes the name's alias and says so" \
  "$(grep -c 'no upper-case 8.3 name; written as __0_PW~1$' "$E2E_WORK/export.out")" "1"
expect_eq "the alias holds the stored text" "$(cat "$owner_home/received/__0_PW~1")" \
  "$(printf 'a line with PWN in it\r')"
for what in grep list export; do
  has_controls "$E2E_WORK/$what.out" &&
    fail "$what: a control byte of the stored name reached the output" ||
    pass "$what: no control byte of the stored name reaches the output"
done

# --- A library another user may start but not read (mode 0711) says why it
# cannot be read, on every path, as every other failure does.
locked_home=$(home $OWNER)/locked
mkdir -p "$locked_home"
cp "$E2E_ZELMOR" "$locked_home/lib"
chown $OWNER:$GROUP "$locked_home/lib"
chmod 0711 "$locked_home/lib"
for args in "--list" "" "--cat A.TXT" "export"; do
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$locked_home" && as_other ./lib $args </dev/null >/dev/null 2>"$E2E_WORK/locked.err")
  status=$?
  expect_eq "a library one may only start, '$args': status" "$status" "1"
  # (The modes without a screen say the report's line first, on standard
  # error too.)
  expect_eq "a library one may only start, '$args': the reason" \
    "$(tail -n 1 "$E2E_WORK/locked.err")" "zelmor: $locked_home/lib: Permission denied"
done

e2e_finish
