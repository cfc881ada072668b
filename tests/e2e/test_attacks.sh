#!/usr/bin/env bash
# Attacks by one user on another through a shared directory, played with two
# users and a shared group (setpriv with numeric ids; the script skips unless
# run as root): a link raced in at ZELMOR.EXE while its owner makes a
# template, an export's temporary swapped for a link while it is written, an
# export over another user's file in a group directory, set-user-ID bits
# carried over by an export, links planted where the owner stores texts by a
# pattern (and a file swapped for a link while it is stored), a file planted
# at a compaction's name, a run in place asked for by another user, and a
# received library whose stored name holds terminal controls. Each attack
# must fail: the victim's file keeps every byte and its mode, nothing of it
# reaches a library others read, and no control byte of a stored name
# reaches the output.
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

e2e_share_container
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

# start_racer DIR SCRIPT [ARG...]: the bash SCRIPT, run as the other user in
# DIR with the ARGs as $1..., until stop_racer; it never outlives the script.
start_racer() {
  local dir=$1 script=$2
  shift 2
  # setpriv itself, not a function: $! must be the racing shell.
  setpriv --reuid=$OTHER --regid=$GROUP --groups=$GROUP bash -c "cd \"\$0\" || exit; $script" \
    "$dir" "$@" &
  racer=$!
  trap 'kill "$racer" 2>/dev/null; e2e_cleanup' EXIT
}
stop_racer() {
  kill "$racer" 2>/dev/null
  wait "$racer" 2>/dev/null
  trap e2e_cleanup EXIT
}

# intact FILE EXPECTED MODE WHAT: FILE still holds EXPECTED's bytes, has
# mode MODE and is no link.
intact() {
  if [ -L "$1" ] || ! cmp -s "$1" "$2" || [ "$(stat -c %a "$1")" != "$3" ]; then
    fail "$4: $(ls -l "$1")"
  else
    pass "$4"
  fi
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

# The owner's secret, which the attacks below aim at.
printf 'the owner secret\n' >"$owner_home/secret"
chown $OWNER:$GROUP "$owner_home/secret"
chmod 0600 "$owner_home/secret"
cp "$owner_home/secret" "$E2E_WORK/secret.expected"

# --- In a group directory without the sticky bit the other user renames the
# export's temporary away and puts a link to the owner's secret in its place,
# again and again while the owner exports over a file of theirs. The secret
# keeps its mode and bytes, and the target is never made a link.
big="$owner_home/big"
mkdir -p "$big"
chown $OWNER:$GROUP "$big"
head -c 3000000 /dev/urandom | base64 >"$big/BIG.TXT"
chown $OWNER:$GROUP "$big/BIG.TXT"
library_of $OWNER "$big" BIG.TXT
start_racer "$group" '
  while :; do
    for f in .zelmor-export-*.tmp ZL*.TMP; do
      [ -f "$f" ] && [ ! -L "$f" ] && mv -f "$f" "taken.$RANDOM" 2>/dev/null && ln -s "$1" "$f"
    done
  done' "$owner_home/secret"
: >"$E2E_WORK/race.err"
raced=0 linked=0
for i in $(seq 30); do
  printf 'the owner old big text\n' >"$group/BIG.TXT"
  chown $OWNER:$GROUP "$group/BIG.TXT"
  chmod 0664 "$group/BIG.TXT"
  (cd "$group" && as_owner "$big/lib" export BIG.TXT </dev/null >/dev/null 2>>"$E2E_WORK/race.err") ||
    raced=$((raced + 1))
  if [ -L "$group/BIG.TXT" ]; then
    linked=$((linked + 1))
    rm -f "$group/BIG.TXT"
  fi
done
stop_racer
echo "export raced: $raced of 30 exports met a link in their temporary's place"
intact "$owner_home/secret" "$E2E_WORK/secret.expected" 600 \
  "export in a group directory: a link put at its temporary changes no other file"
# The other user may put a link at the target's name by hand in such a
# directory; an export that meets one there never says it wrote the file.
[ "$linked" -le "$raced" ] && pass "an export that ends with a link at its target fails" ||
  fail "an export ended with a link at its target and said nothing"
expect_eq "each raced export names what it did not write" \
  "$(grep -c "^zelmor: $group/BIG.TXT: not written: its temporary file" "$E2E_WORK/race.err")" \
  "$raced"
rm -f "$group"/taken.* "$group"/.zelmor-export-*.tmp "$group/BIG.TXT"

# --- Links the other user planted among the files the owner stores by a
# pattern: one to the owner's secret, and a file of theirs they swap for
# such a link and back while the owner stores it. The owner's library, which
# the other user may read, never holds the secret.
texts="$group/texts"
mkdir -p "$texts"
chgrp $GROUP "$texts"
chmod 2775 "$texts"
printf 'agenda\r\n' >"$texts/agenda.txt"
chown $OWNER:$GROUP "$texts/agenda.txt"
as_other ln -s "$owner_home/secret" "$texts/zz-agenda.txt"
printf 'the other user notes\n' >"$other_home/notes"
chown $OTHER:$GROUP "$other_home/notes"
as_other cp "$other_home/notes" "$texts/notes.txt"
imports="$owner_home/imports"
mkdir -p "$imports"
chown $OWNER:$GROUP "$imports"
library_of $OWNER "$imports"
cp "$imports/lib" "$E2E_WORK/empty.lib"
(cd "$texts" && as_owner "$imports/lib" '*.txt' </dev/null >/dev/null 2>"$E2E_WORK/import.err")
expect_eq "a planted link is passed over and named" "$(cat "$E2E_WORK/import.err")" \
  "zelmor: ZZ-AGE~1.TXT: passed over (a link another user could have put there)"
(cd "$imports" && as_other ./lib --cat ZZ-AGE~1.TXT >"$E2E_WORK/cat.out" 2>/dev/null)
grep -q "owner secret" "$E2E_WORK/cat.out" && fail "the secret was stored through a planted link" ||
  pass "the secret is never stored through a planted link"
rm -f "$texts/zz-agenda.txt"
start_racer "$texts" '
  while :; do
    ln -sfn "$1" .swap && mv -fT .swap notes.txt
    cp "$2" .swap && mv -fT .swap notes.txt
  done' "$owner_home/secret" "$other_home/notes"
stored_secret=0
for i in $(seq 30); do
  cp "$E2E_WORK/empty.lib" "$imports/lib"
  chown $OWNER:$GROUP "$imports/lib"
  (cd "$texts" && as_owner "$imports/lib" '*.txt' </dev/null >/dev/null 2>&1)
  (cd "$imports" && as_other ./lib --cat NOTES.TXT 2>/dev/null) | grep -q "owner secret" &&
    stored_secret=$((stored_secret + 1))
done
stop_racer
expect_eq "a file swapped for a link while it is stored never stores the secret" "$stored_secret" "0"

# --- The other user puts files at the names of a compaction beside the
# owner's library in a sticky directory: the fixed name of earlier versions,
# and a link at a name of the new pattern. Every compaction goes through and
# leaves them as they are.
comp="$sticky/comp"
printf 'one\r\n' >"$sticky/one.txt"
printf 'two\r\n' >"$sticky/two.txt"
chown $OWNER:$GROUP "$sticky/one.txt" "$sticky/two.txt"
cp "$E2E_ZELMOR" "$comp"
chown $OWNER:$GROUP "$comp"
(cd "$sticky" && as_owner ./comp one.txt two.txt </dev/null >/dev/null 2>&1)
as_other sh -c "printf 'planted\n' >'$sticky/.comp.zelmor-compact'"
as_other ln -s "$owner_home/secret" "$sticky/.comp.zelmor-compact.AbCdEf"
for i in 1 2; do
  (cd "$sticky" && as_owner ./comp --remove 1 && as_owner ./comp --compact) \
    >/dev/null 2>"$E2E_WORK/compact.err"
  expect_eq "compaction $i beside planted files: status" "$?" "0"
done
expect_eq "the planted file stays the other user's" "$(stat -c %u:%s "$sticky/.comp.zelmor-compact")" \
  "$OTHER:8"
[ -L "$sticky/.comp.zelmor-compact.AbCdEf" ] && pass "the planted link stays" ||
  fail "the planted link was removed"
intact "$owner_home/secret" "$E2E_WORK/secret.expected" 600 "compaction: the secret is untouched"

# --- The other user, who may start the owner's library, asks it to run in
# place while it shows its catalogue: the owner's import goes on unhindered.
inplace="$owner_home/inplace"
mkdir -p "$inplace"
chown $OWNER:$GROUP "$inplace"
printf 'old\r\n' >"$inplace/old.txt"
printf 'new\r\n' >"$inplace/new.txt"
chown $OWNER:$GROUP "$inplace/old.txt" "$inplace/new.txt"
library_of $OWNER "$inplace" old.txt
chmod 0755 "$inplace/lib"
start held "$inplace" setpriv --reuid=$OTHER --regid=$GROUP --groups=$GROUP \
  env ZELMOR_NO_REEXEC=1 ./lib
wait_for held "Enter =  View"
(cd "$inplace" && as_owner ./lib new.txt </dev/null >/dev/null 2>"$E2E_WORK/inplace.err")
expect_eq "an import while another user's run was asked to stay in place: status" "$?" "0"
expect_eq "... and its text is stored" \
  "$(cd "$inplace" && as_owner ./lib --list=tsv | cut -f2 | tr '\n' ' ')" "OLD.TXT NEW.TXT "
tmx kill-session -t held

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
