#!/usr/bin/env bash
# Libraries opened as data with -f: whatever program a library carries, the
# running zelmor reads it and never runs it. A library of mode 0644 owned by
# another user is read in the catalogue (row 2 names it), listed, searched
# and exported by a third; libraries whose images are /bin/true and a
# program that leaves a mark when it runs open alike, and no mark appears;
# --upgrade gives each this program, every text byte for byte, and the
# result runs; what is no library is refused; a library handed to an import
# points the way to -f; and only a running program that is a library its
# user may write runs from a private copy.
#
# Usage: test_library_file.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"
source_dir=$(cd "${2:-$here/../..}" && pwd)
chmod 755 "$E2E_WORK"
readonly kRecordSize=5900
marker_image=$(dirname "$E2E_ZELMOR")/tests/marker_image
[ -x "$marker_image" ] || { fail "no marker image at $marker_image (the build makes it)"; e2e_finish; }
image_size=$(($(stat -c %s "$E2E_ZELMOR") - kRecordSize))
# Anything a run starts inherits this: a run of the marker image writes it.
export ZELMOR_MARKER=$E2E_WORK/marker

# The running zelmor: a copy no user may write (as an installed one is to
# its users: no write bit, which binds root too), so -f runs read in place.
zelmor=$E2E_WORK/bin/zelmor
mkdir -p "$E2E_WORK/bin"
cp "$E2E_ZELMOR" "$zelmor"
chmod 0555 "$zelmor" "$E2E_WORK/bin"

# The texts and a library of them, made by the container itself.
texts=$E2E_WORK/texts
mkdir -p "$texts"
printf 'The first text\r\nwith a needle in it\r\n' >"$texts/alpha.txt"
printf 'beta \xe9\xe8 and more\n' >"$texts/beta.txt"
seq 1 3000 | sed 's/^/line /' >"$texts/gamma.txt"
touch -d '2026-05-01 12:00:00' "$texts"/*.txt
chmod 644 "$texts"/*.txt
(cd "$texts" && cp "$E2E_ZELMOR" lib && ./lib alpha.txt beta.txt gamma.txt </dev/null >/dev/null 2>&1)
# Everything behind the image: the record and the texts; and the lines the
# library itself lists them in.
tail -c +$((image_size + 1)) "$texts/lib" >"$E2E_WORK/library.data"
listed=$("$texts/lib" --list)
rm "$texts/lib"

# elf_size FILE: the image size FILE's own 64-bit little-endian ELF header
# gives (section table offset + entry size x count).
elf_size() {
  local shoff shentsize shnum
  shoff=$(od -An -tu8 -j40 -N8 "$1" | tr -d ' ')
  shentsize=$(od -An -tu2 -j58 -N2 "$1" | tr -d ' ')
  shnum=$(od -An -tu2 -j60 -N2 "$1" | tr -d ' ')
  echo $((shoff + shentsize * shnum))
}

# library_with IMAGE OUT: IMAGE's own ELF extent, then the record and texts.
library_with() {
  { head -c "$(elf_size "$1")" "$1"; cat "$E2E_WORK/library.data"; } >"$2"
}

# behind IMAGE_SIZE LIB: LIB from IMAGE_SIZE on (its record and texts).
behind() { tail -c +$(($1 + 1)) "$2"; }

# same_texts WHAT RUNNER LIB...: every text, by --cat through RUNNER, is its
# source byte for byte.
same_texts() {
  local what=$1 runner=$2 name all=0
  shift 2
  for name in alpha beta gamma; do
    "$runner" "$@" --cat "${name^^}.TXT" 2>/dev/null | cmp -s - "$texts/$name.txt" || all=1
  done
  if [ "$all" -eq 0 ]; then
    pass "$what: every text byte for byte"
  else
    fail "$what: a text differs from its source"
  fi
}

no_marker() {
  if [ -e "$ZELMOR_MARKER" ] || [ -n "$(find "$E2E_WORK" -name RAN-MARKER)" ]; then
    fail "$1: the marker image ran"
  else
    pass "$1: the marker image never ran"
  fi
}

# --- Libraries whose images are other programs: read, imported into, never run.
mkdir -p "$E2E_WORK/other"
cd "$E2E_WORK/other" || exit 1
library_with /bin/true true.lib
library_with "$marker_image" marker.lib
chmod 0755 marker.lib
cp true.lib true.before
for lib in true.lib marker.lib; do
  expect_eq "$lib: --list" "$("$zelmor" -f $lib --list)" "$listed"
  same_texts "$lib" "$zelmor" -f $lib
  expect_eq "$lib: --grep" "$("$zelmor" -f $lib --grep needle)" \
    "ALPHA.TXT:2:with a needle in it"
done
printf 'delta\n' >delta.txt
"$zelmor" --no-pause -f marker.lib delta.txt </dev/null >/dev/null 2>&1
expect_eq "an import into marker.lib" "$("$zelmor" -f marker.lib --cat DELTA.TXT)" "delta"
"$zelmor" -f marker.lib --remove DELTA.TXT
expect_eq "marker.lib after the import and removal" \
  "$("$zelmor" -f marker.lib --list | sed '$d')" "$(sed '$d' <<<"$listed")"
start cat-marker "$PWD" "$zelmor" -f marker.lib
if wait_for cat-marker "GAMMA.TXT"; then
  expect_eq "the catalogue's row 2 names the library" "$(row cat-marker 2 | sed 's/ *$//')" \
    "Zelmor $("$zelmor" --version | sed 's/^Zelmor //') - marker.lib"
  keys cat-marker Enter
  wait_for cat-marker "The first text" && pass "the reader shows a text of marker.lib"
  keys cat-marker Escape
  keys cat-marker Escape
  expect_eq "the catalogue of marker.lib ends" "$(status_of cat-marker)" "0"
fi
no_marker "lists, texts, search, an import, a removal and the catalogue"

# A library carrying the arm64 container's program, where the arm64 stage
# (tools/test-arm64) has built one; its smoke test also makes the round
# trip of --upgrade between the two machines.
arm64_container=$source_dir/build/arm64/zelmor
if [ -f "$arm64_container" ]; then
  arm64_image=$(($(stat -c %s "$arm64_container") - kRecordSize))
  { head -c "$arm64_image" "$arm64_container"; cat "$E2E_WORK/library.data"; } >arm64.lib
  expect_eq "arm64.lib: --list" "$("$zelmor" -f arm64.lib --list)" "$listed"
  same_texts "arm64.lib" "$zelmor" -f arm64.lib
  rm arm64.lib
else
  echo "SKIP: a library carrying the arm64 program: no arm64 container at $arm64_container" \
    "(tools/test-arm64 builds it, and its smoke test opens arm64 libraries with -f)"
fi

# Template: the running program's image, never the library's.
"$zelmor" -f marker.lib template blank.lib </dev/null >/dev/null 2>&1
if cmp -s blank.lib "$E2E_ZELMOR"; then
  pass "-f marker.lib template: an empty library of this program"
else
  fail "-f marker.lib template did not write this program's empty library"
fi

# --upgrade: this program's image byte for byte, every byte behind the old
# image as it was; the result runs.
for lib in true.lib marker.lib; do
  old_size=$(elf_size "$( [ $lib = true.lib ] && echo /bin/true || echo "$marker_image")")
  behind "$old_size" $lib >before.data
  chmod 0751 $lib
  "$zelmor" -f $lib --upgrade
  expect_eq "$lib: --upgrade's status" "$?" "0"
  behind "$image_size" $lib >after.data
  if cmp -s before.data after.data && cmp -s <(head -c "$image_size" $lib) \
    <(head -c "$image_size" "$E2E_ZELMOR"); then
    pass "$lib: upgraded to this program, the record and texts byte for byte"
  else
    fail "$lib: --upgrade changed more than the program"
  fi
  expect_eq "$lib: mode kept" "$(stat -c %a $lib)" "751"
  same_texts "$lib upgraded, run itself" "./$lib"
  expect_eq "$lib: upgraded again" "$("$zelmor" -f $lib --upgrade 2>&1; echo "status $?")" \
    "zelmor: $PWD/$lib: already this program
status 0"
done
expect_eq "no new file left beside the libraries" "$(ls -A | grep -c '^\.' || true)" "0"
no_marker "the upgrades"
cp true.before proof && chmod 0755 proof && library_with "$marker_image" proof && chmod 0755 proof
(./proof >/dev/null 2>&1)
if [ -s "$ZELMOR_MARKER" ]; then
  pass "the marker image, started, leaves its mark"
else
  fail "the marker image left no mark when started: the checks above prove nothing"
fi
rm -f "$ZELMOR_MARKER" RAN-MARKER

# --- What is no library is refused, and nothing opened for writing.
mkfifo fifo
mkdir dir
printf 'words\n' >text
for what in text dir fifo /dev/null /bin/true missing; do
  out=$("$zelmor" -f "$what" --list 2>&1)
  expect_eq "-f $what" "$out status $?" "$(case $what in
    text) echo "zelmor: text: not a Zelmor library (not an ELF file)" ;;
    dir) echo "zelmor: dir: not a Zelmor library (a directory)" ;;
    fifo) echo "zelmor: fifo: not a Zelmor library (a FIFO)" ;;
    /dev/null) echo "zelmor: /dev/null: not a Zelmor library (a device)" ;;
    /bin/true) echo "zelmor: /bin/true: not a Zelmor library (no library record behind its program image)" ;;
    missing) echo "zelmor: missing: No such file or directory" ;;
  esac) status 1"
done
expect_eq "nothing made beside what was refused" "$(ls -A | grep -c '^\.' || true)" "0"

# --- An import is pointed to -f: a library named is refused (64), one a
# pattern finds is passed over.
cp "$E2E_ZELMOR" mine
out=$(./mine true.lib delta.txt </dev/null 2>&1 >/dev/null)
expect_eq "a library named to an import" "$out status $?" \
  "zelmor: true.lib: is a library; open it with zelmor -f true.lib status 64"
expect_eq "nothing stored" "$(./mine --list 2>&1)" "zelmor: no files found"
out=$(./mine --no-pause '*.lib' </dev/null 2>&1 >/dev/null)
expect_eq "libraries a pattern finds" "$out" \
  "zelmor: blank.lib: is a library; open it with zelmor -f blank.lib
zelmor: marker.lib: is a library; open it with zelmor -f marker.lib
zelmor: true.lib: is a library; open it with zelmor -f true.lib"

# --- How -f runs start: in place, unless the running program is a library
# its user may write.
# running_from SESSION: "copy" when the pane's program runs from a private
# copy of its image, "in place" when from the program file itself.
running_from() {
  local shell pid
  shell=$(tmx display-message -p -t "$1" '#{pane_pid}')
  pid=$(pgrep -P "$shell" | head -1)
  [ -n "$pid" ] || return 1
  if grep -qE '/memfd:zelmor|/zelmor-image-' "/proc/$pid/maps"; then echo copy; else echo "in place"; fi
}
for runner in "$zelmor" "$PWD/mine"; do
  start how "$PWD" "$runner" -f true.lib
  wait_for how "GAMMA.TXT" && expect_eq "-f from $(basename "$runner")" "$(running_from how)" \
    "$([ "$runner" = "$zelmor" ] && echo "in place" || echo copy)"
  keys how Escape
  status_of how >/dev/null
  tmx kill-session -t how 2>/dev/null
done

# --- A library of mode 0644, owned by another user, read by a third.
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null 2>&1; then
  echo "SKIP: a library of another user's (needs root and setpriv to play two users)"
  e2e_finish
fi
OWNER=4011 READER=4012
as_reader() { setpriv --reuid=$READER --regid=$READER --clear-groups "$@"; }
shared=$E2E_WORK/shared
mkdir -p "$shared/out"
cp "$E2E_WORK/other/true.before" "$shared/got.lib"
chown $OWNER:$OWNER "$shared/got.lib"
chmod 0644 "$shared/got.lib"
chown $READER:$READER "$shared/out"
chmod 0755 "$shared"
cp "$shared/got.lib" "$E2E_WORK/got.before"
cd "$shared" || exit 1
expect_eq "another's library: --list" "$(as_reader "$zelmor" -f got.lib --list)" "$listed"
same_texts "another's library" as_reader "$zelmor" -f got.lib
expect_eq "another's library: --grep" "$(as_reader "$zelmor" -f got.lib --grep needle)" \
  "ALPHA.TXT:2:with a needle in it"
(cd out && as_reader "$zelmor" --no-pause -f ../got.lib export --all </dev/null >/dev/null 2>&1)
for name in alpha beta gamma; do
  cmp -s "out/${name^^}.TXT" "$texts/$name.txt" || fail "another's library: export of $name.txt differs"
done
[ "$(ls out | wc -l)" -eq 3 ] && pass "another's library: exported, every text byte for byte"
out=$(as_reader "$zelmor" -f got.lib --remove 1 2>&1)
expect_eq "another's library: a removal" "$out status $?" \
  "zelmor: cannot change the library: library is read-only
zelmor: $shared/got.lib: Permission denied status 8"
start other-cat "$shared" setpriv --reuid=$READER --regid=$READER --clear-groups "$zelmor" -f got.lib
if wait_for other-cat "GAMMA.TXT"; then
  expect_eq "another's library: row 2" "$(row other-cat 2 | sed 's/ *$//')" \
    "Zelmor $("$zelmor" --version | sed 's/^Zelmor //') - got.lib"
  keys other-cat End Enter
  wait_for other-cat "line 1" && pass "another's library: the reader shows gamma.txt"
  keys other-cat Escape Escape
  status_of other-cat >/dev/null
fi
if cmp -s got.lib "$E2E_WORK/got.before" && [ "$(ls -A | tr '\n' ' ')" = "got.lib out " ]; then
  pass "another's library: unchanged, nothing beside it"
else
  fail "another's library was changed, or something was left beside it"
fi
out=$(as_reader "$zelmor" -f got.lib --upgrade 2>&1)
expect_eq "another's library: --upgrade" "$out status $?" \
  "zelmor: cannot change the library: library is read-only
zelmor: $shared/got.lib: Permission denied status 8"
no_marker "another's library"

e2e_finish
