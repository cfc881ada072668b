#!/usr/bin/env bash
# Real names end to end: 20 texts named in four scripts, with case twins and
# names past 28 characters, go in and come back with export --long-names
# byte for byte under their own names (diff -r finds nothing); --list=tsv's
# real names and checksums match the files (xxhsum -H2); a name is found by
# the matching order and a name two entries answer to is refused; two texts
# of one name both come back; the reading state of a library another user
# reads goes to that user's own state file, and the run ends with 0.
#
# Usage: test_real_names.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

if ! command -v xxhsum >/dev/null 2>&1; then
  echo "SKIP: xxhsum is not installed (tools/need-xxhash)"
  exit 0
fi

lib="$E2E_WORK/lib"
src="$lib/src"
mkdir -p "$src" "$lib/out"
cp "$E2E_ZELMOR" "$lib/zelmor"
export HOME="$E2E_WORK/home" XDG_STATE_HOME="$E2E_WORK/home/state" LANG=C.UTF-8
names=(
  "readme.txt" "README.TXT" "ReadMe.txt" "notes.txt" "Notes.TXT"
  "Отчёт за 2024 год.txt" "отчёт.txt" "ОТЧЁТ.txt"
  "Ελληνικά κείμενα.txt" "ελληνικά.txt" "ΕΛΛΗΝΙΚΑ.txt"
  "日本語のテキスト.txt" "中文说明.txt"
  "Zitate für Ärzte und Übersetzer.txt" "Apache License 2.0.txt"
  "a name well past twenty-eight characters long.txt"
  "Release notes 2023.txt" "Release notes 2024.txt" "Ünïcödé naïve notes.txt" "bash.txt"
)
for name in "${names[@]}"; do
  { printf '%s\n' "$name"; seq 1 $((${#name} * 7)); } >"$src/$name"
done
(cd "$lib" && ./zelmor --no-pause 'src/*.*' </dev/null >/dev/null 2>&1)
expect_eq "20 texts stored" "$(cd "$lib" && ./zelmor --list=tsv | wc -l)" "20"

(cd "$lib" && ./zelmor --no-pause export --long-names --all --into out </dev/null >/dev/null 2>&1)
diff -r "$src" "$lib/out" && pass "export --long-names gives every name back byte for byte" ||
  fail "the exported files differ from the sources"

bad=0
while IFS=$'\t' read -r _number _stored _size _date _description real sum; do
  printf -v real '%b' "$real"
  [ "$(xxhsum -q -H2 "$lib/out/$real" | cut -d' ' -f1)" == "$sum" ] || {
    echo "  $real: $sum"
    bad=1
  }
done < <(cd "$lib" && ./zelmor --list=tsv | sed 's/\t\t/\t-\t/g')
[ "$bad" -eq 0 ] && pass "--list=tsv's checksums are xxhsum -H2's" || fail "a checksum differs"

cat_of() { (cd "$lib" && ./zelmor --cat "$1" 2>/dev/null); }
for name in "readme.txt" "README.TXT" "ReadMe.txt" "Zitate für Ärzte und Übersetzer.txt" \
  "a name well past twenty-eight characters long.txt" "отчёт.txt"; do
  [ "$(cat_of "$name")" == "$(cat "$src/$name")" ] && pass "--cat $name" || fail "--cat $name"
done
[ "$(cat_of "ZITATE FÜR ÄRZTE UND ÜBERSETZER.TXT")" == "$(cat "$src/Zitate für Ärzte und Übersetzer.txt")" ] &&
  pass "a name one entry alone has, case ignored" || fail "case ignored"
refused=$(cd "$lib" && ./zelmor --cat Readme.TXT 2>&1 >/dev/null; echo "status $?")
case $refused in
  *"Readme.TXT: 3 entries answer to this name: "*"(ReadMe.txt)"*"(readme.txt)"*"status 1")
    pass "a name three entries answer to is refused, each named" ;;
  *) fail "ambiguous name: $refused" ;;
esac

# Two texts of one name: both come back, the second under an alias its line names.
mkdir -p "$lib/x" "$lib/y" "$lib/two"
echo first >"$lib/x/notes.txt"
echo second >"$lib/y/notes.txt"
cp "$E2E_ZELMOR" "$lib/two/lib"
(cd "$lib/two" && ./lib --no-pause ../x/notes.txt ../y/notes.txt </dev/null >/dev/null 2>&1)
lines=$(cd "$lib/two" && mkdir out && ./lib --no-pause export --all --into out </dev/null 2>/dev/null)
expect_eq "the namesake's line" "$(echo "$lines" | grep NOTES~2)" "Exporting NOTES~2.TXT (another NOTES.TXT)"
expect_eq "both texts" "$(cat "$lib/two/out/NOTES.TXT" "$lib/two/out/NOTES~2.TXT")" "$(printf 'first\nsecond')"

# Another user reads the library: F3 and a page further, then leave. The
# run ends with 0, the library is as it was, the state is in their home.
chmod 0755 "$E2E_WORK"
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 &&
  setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$E2E_WORK"; then
  e2e_share_container
  reader="$E2E_WORK/reader"
  mkdir -p "$reader/home"
  cp "$lib/zelmor" "$reader/lib"
  chmod 0755 "$reader" "$reader/lib"
  chown -R 65534:65534 "$reader/home"
  before=$(sha256sum <"$reader/lib")
  as_reader() {
    (cd "$reader" && printf '%b' "$1" | setpriv --reuid=65534 --regid=65534 --clear-groups \
      env HOME="$reader/home" XDG_STATE_HOME= TERM=dumb ./lib >/dev/null 2>"$reader/err"; echo $?)
  }
  expect_eq "a reader's run ends well" "$(as_reader '\r\eOR\e[6~')" "0"
  expect_eq "nothing said" "$(cat "$reader/err")" ""
  expect_eq "the library is unchanged" "$(sha256sum <"$reader/lib")" "$before"
  state="$reader/home/.local/state/zelmor/reading-state"
  first=$(cd "$lib" && ./zelmor --list=tsv | head -1 | cut -f7)
  case $(cat "$state" 2>/dev/null) in
    "$first"$'\t'[1-9]*$'\t'latin-1) pass "the reader's state file holds the text's line" ;;
    *) fail "state file: $(cat "$state" 2>&1)" ;;
  esac
  expect_eq "its modes" "$(stat -c '%a' "$(dirname "$state")" "$state" | tr '\n' ' ')" "700 600 "
else
  echo "skip: the other user's reading state needs root, setpriv and a TMPDIR they can enter"
fi

e2e_finish
