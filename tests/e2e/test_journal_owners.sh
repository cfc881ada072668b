#!/usr/bin/env bash
# Journals in shared directories, with an owner, a member of the library's
# group and a stranger (run as root, which plays each of them with setpriv):
# in a mode-1777 directory a stranger's journal, however well made, a link
# at a journal's name and junk at every journal name change nothing, block
# nothing and are named on standard error; in a mode-2775 group directory a
# member's journal is restored, and one that others may write is not; an
# unfinished journal of the owner's is removed by the next run.
#
# Usage: test_journal_owners.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: not root; the tests need three users"
  e2e_finish
elif ! command -v setpriv >/dev/null 2>&1; then
  echo "SKIP: setpriv is not installed"
  e2e_finish
elif ! command -v python3 >/dev/null 2>&1; then
  echo "SKIP: python3 is not installed; it writes the planted journals"
  e2e_finish
fi
e2e_share_container

OWNER=4001 MEMBER=4003 STRANGER=4002 GROUP=4100 OTHER=4200
as_owner() { setpriv --reuid=$OWNER --regid=$GROUP --clear-groups "$@"; }
as_member() { setpriv --reuid=$MEMBER --regid=4300 --groups=$GROUP "$@"; }
IMAGE=$(($(stat -c %s "$E2E_ZELMOR") - 5900))

# journal FORMAT LIB BEFORE OUT: a journal that would take LIB back to the
# bytes of BEFORE, naming LIB's device and inode (FORMAT 2) or in the
# earlier format (FORMAT 1); as well made as its writer could make it.
journal() {
  python3 - "$@" "$IMAGE" <<'EOF'
import os, struct, sys
fmt, lib, before, out, image = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
b = open(before, 'rb').read()
st = os.stat(lib)
if fmt == '2':
    body = b'ZELMORJ2' + struct.pack('<qqQQ', image, len(b), st.st_dev, st.st_ino) + \
        b[image:image + 5900] + struct.pack('<Q', 0)
else:
    body = b'ZELMORJ1' + struct.pack('<qq', image, len(b)) + b[image:image + 5900]
h = 0xcbf29ce484222325
for c in body:
    h = ((h ^ c) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
open(out, 'wb').write(body + struct.pack('<Q', h))
EOF
}

# exported LIB: the names an export of LIB writes, sorted, on one line.
exported() {
  local out
  out=$(mktemp -d "$E2E_WORK/out-XXXXXX")
  (cd "$out" && printf y | "$1" export 2>/dev/null | sed -n 's/^Exporting //p' | sort | tr '\n' ' ')
  rm -rf "$out"
}

# --- A sticky world-writable directory: the owner's private library.
sticky="$E2E_WORK/sticky"
mkdir -p "$sticky"
chmod 1777 "$sticky"
cp "$E2E_ZELMOR" "$sticky/empty"
for f in a.txt b.txt c.txt; do printf '%s\r\n' "$f" >"$sticky/$f"; done
chown $OWNER:$GROUP "$sticky"/*.txt
printf 'precious\n' >"$sticky/thesis.pdf"
chown $OWNER:$GROUP "$sticky/thesis.pdf"
chmod 0600 "$sticky/thesis.pdf"
as_owner cp "$E2E_ZELMOR" "$sticky/lib"
(cd "$sticky" && as_owner ./lib a.txt b.txt </dev/null >/dev/null 2>&1)
chmod 0700 "$sticky/lib"
cp "$sticky/lib" "$E2E_WORK/lib.before"

# The stranger's journals: both formats, each of them one that would empty
# the library, under the old fixed name and a new-style one; a link to the
# owner's file at the old temporary name; junk under a temporary name.
journal 2 "$sticky/lib" "$sticky/empty" "$sticky/.lib.zelmor-journal.AAAAAA"
journal 1 "$sticky/lib" "$sticky/empty" "$sticky/.lib.zelmor-journal"
printf 'junk' >"$sticky/.lib.zelmor-journal-new.BBBBBB"
ln -s "$sticky/thesis.pdf" "$sticky/.lib.zelmor-journal-new"
chown -h $STRANGER:$OTHER "$sticky"/.lib.zelmor-journal*
chmod 0644 "$sticky/.lib.zelmor-journal"  # one every run may read
chmod 0600 "$sticky/.lib.zelmor-journal.AAAAAA" \
  "$sticky/.lib.zelmor-journal-new.BBBBBB"
planted=$(cd "$sticky" && md5sum .lib.zelmor-journal.AAAAAA .lib.zelmor-journal \
  .lib.zelmor-journal-new.BBBBBB)

(cd "$sticky" && as_owner ./lib </dev/null >/dev/null 2>"$E2E_WORK/err")
expect_eq "a run beside a stranger's journals: status" "$?" "0"
cmp -s "$sticky/lib" "$E2E_WORK/lib.before" && pass "the library stays byte for byte" ||
  fail "the library changed"
expect_eq "the stranger's files are named in one line" "$(cat "$E2E_WORK/err")" \
  "zelmor: $sticky/.lib.zelmor-journal: not a journal of this library (owned by another user); left alone, as are 3 more files named like its journals"

(cd "$sticky" && as_owner ./lib c.txt </dev/null >/dev/null 2>&1)
expect_eq "an import beside them: status" "$?" "0"
expect_eq "the import is stored" "$(exported "$sticky/lib")" "A.TXT B.TXT C.TXT "
expect_eq "the owner's file behind the link" "$(cat "$sticky/thesis.pdf")" "precious"
expect_eq "the planted files stay as they were" \
  "$(cd "$sticky" && md5sum .lib.zelmor-journal.AAAAAA .lib.zelmor-journal \
    .lib.zelmor-journal-new.BBBBBB)" "$planted"
[ -L "$sticky/.lib.zelmor-journal-new" ] && pass "the link is left alone" || fail "link gone"

# An unfinished journal of the owner's own (a run killed while writing it).
printf 'ZELMORJ2 half' >"$sticky/.lib.zelmor-journal-new.CCCCCC"
chown $OWNER:$GROUP "$sticky/.lib.zelmor-journal-new.CCCCCC"
chmod 0600 "$sticky/.lib.zelmor-journal-new.CCCCCC"
(cd "$sticky" && as_owner ./lib </dev/null >/dev/null 2>&1)
[ -e "$sticky/.lib.zelmor-journal-new.CCCCCC" ] &&
  fail "the owner's unfinished journal stays" || pass "the owner's unfinished journal is removed"

# --- A setgid group directory: a library its group writes.
group="$E2E_WORK/group"
mkdir -p "$group"
chown $OWNER:$GROUP "$group"
chmod 2775 "$group"
printf 'd\r\n' >"$group/d.txt"
as_owner cp "$E2E_ZELMOR" "$group/lib"
(cd "$group" && as_owner ./lib d.txt </dev/null >/dev/null 2>&1)
chmod 0770 "$group/lib"
cp "$group/lib" "$E2E_WORK/group.before"

# A member's run died half-way: its journal stands, bytes were appended.
head -c 3000 /dev/urandom >>"$group/lib"
as_member true || fail "setpriv cannot play the member"
journal 2 "$group/lib" "$E2E_WORK/group.before" "$E2E_WORK/member.journal"
chown $MEMBER:$GROUP "$E2E_WORK/member.journal"

# First one the group may write: not trusted, not restored.
cp -p "$E2E_WORK/member.journal" "$group/.lib.zelmor-journal.DDDDDD"
chmod 0660 "$group/.lib.zelmor-journal.DDDDDD"
(cd "$group" && as_owner ./lib </dev/null >/dev/null 2>"$E2E_WORK/err")
grep -q "(writable by others); left alone" "$E2E_WORK/err" &&
  pass "a journal others may write is foreign" || fail "not refused: $(cat "$E2E_WORK/err")"
expect_eq "and is not restored" "$(stat -c %s "$group/lib")" \
  "$(($(stat -c %s "$E2E_WORK/group.before") + 3000))"
rm -f "$group/.lib.zelmor-journal.DDDDDD"

# Then as the member's run writes it: restored by the owner's next run.
cp -p "$E2E_WORK/member.journal" "$group/.lib.zelmor-journal.EEEEEE"
chmod 0640 "$group/.lib.zelmor-journal.EEEEEE"
(cd "$group" && as_owner ./lib </dev/null >/dev/null 2>"$E2E_WORK/err")
grep -q "an interrupted change was rolled back" "$E2E_WORK/err" &&
  pass "a member's journal is restored" || fail "not restored: $(cat "$E2E_WORK/err")"
cmp -s "$group/lib" "$E2E_WORK/group.before" && pass "the group library is as before" ||
  fail "the group library differs"
[ -e "$group/.lib.zelmor-journal.EEEEEE" ] && fail "journal left" || pass "journal removed"

e2e_finish
