#!/usr/bin/env bash
# The installed tree, run from a scratch prefix as a user would: the
# container, the manual page (compressed), the bash completion and the
# copyright file where `cmake --install` puts them; a refused --strip; the
# Debian package's contents and an install of it into a scratch root; and
# the installed library at work.
#
# Usage: test_install.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"
build=$(dirname "$E2E_ZELMOR")

check() {  # check WHAT COMMAND...: passes when COMMAND succeeds
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

prefix="$E2E_WORK/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$E2E_WORK/install.log")"
zelmor="$prefix/bin/zelmor"
check "the container is installed unchanged" cmp -s "$zelmor" "$E2E_ZELMOR"
check "the container is executable" test -x "$zelmor"
# The test container, built beside it by the test presets, stays behind.
check "no test seam is installed" sh -c '! grep -rq ZELMOR_NO_REEXEC "$1"' sh "$prefix"
check "the manual page is installed, compressed" gzip -t "$prefix/share/man/man1/zelmor.1.gz"
check "the copyright file is installed" test -s "$prefix/share/doc/zelmor/copyright"
completion="$prefix/share/bash-completion/completions/zelmor"
check "the completion is installed" test -s "$completion"

if cmake --install "$build" --prefix "$E2E_WORK/stripped" --strip >"$E2E_WORK/strip.log" 2>&1; then
  fail "--strip was not refused"
else
  check "--strip is refused with the reason" grep -q "cannot be stripped" "$E2E_WORK/strip.log"
fi
check "--strip installs nothing" test ! -e "$E2E_WORK/stripped/bin/zelmor"

expect_eq "--version" "$("$zelmor" --version)" "Zelmor $(sed -n 's/^project(zelmor VERSION \([0-9.]*\).*/\1/p' "$2/CMakeLists.txt")"

if command -v man >/dev/null 2>&1; then
  page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/zelmor.1.gz" 2>"$E2E_WORK/man.err")
  for section in NAME SYNOPSIS DESCRIPTION "MODES AND OPTIONS" KEYS "EXIT STATUS" ENVIRONMENT FILES; do
    check "man -l shows $section" grep -q "^$section" <<<"$page"
  done
  check "the manual lists code 205" grep -q "insufficient disk space" <<<"$page"
  check "man -l gives no warnings" test ! -s "$E2E_WORK/man.err"
else
  echo "skip: man is not installed"
fi

# A library of one's own, made from the installed one, with two texts.
work="$E2E_WORK/work"
mkdir -p "$work/out"
cp "$zelmor" "$work/mylib"
printf 'alpha\n' >"$work/a.txt"
printf 'beta\n' >"$work/b.txt"
(cd "$work" && ./mylib a.txt b.txt </dev/null >/dev/null 2>&1)
expect_eq "two entries stored" "$(cd "$work" && ./mylib --list=tsv | cut -f2 | tr '\n' ' ')" "A.TXT B.TXT "

complete_words() {  # complete_words WORD...: what the completion offers for the last word
  bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zelmor; printf "%s " "${COMPREPLY[@]}"' \
    sh "$completion" "$@"
}
expect_eq "completion of --cat" "$(cd "$work" && complete_words ./mylib --cat '')" "A.TXT a.txt B.TXT b.txt "
expect_eq "completion of export names" "$(cd "$work" && complete_words ./mylib export -n B)" "B.TXT "
expect_eq "completion of an option" "$(cd "$work" && complete_words ./mylib --ca)" "--cat "
expect_eq "completion of export options" "$(cd "$work" && complete_words ./mylib export --no)" "--no-clobber "

printf 'old\n' >"$work/out/A.TXT"
result=$(cd "$work" && ./mylib export --into out --no-clobber A.TXT b.txt 2>"$E2E_WORK/export.err")
expect_eq "export --into --no-clobber status" "$?" "0"
expect_eq "export --into --no-clobber lines" "$result" "A.TXT already on disk, kept
Exporting B.TXT
Zelmor"
expect_eq "the kept file is named" "$(cat "$E2E_WORK/export.err")" "zelmor: A.TXT: already on disk, kept"
expect_eq "the kept file is unchanged" "$(cat "$work/out/A.TXT")" "old"
expect_eq "the other is written" "$(cat "$work/out/B.TXT")" "beta"

# The installed library itself is blank; one that cannot be written points the way.
chmod a-w "$zelmor"
first=$("$zelmor" </dev/null 2>/dev/null)
expect_eq "first steps status" "$?" "3"
check "first steps name the template" grep -q "zelmor template mylib && ./mylib \*.txt" <<<"$first"
chmod u+w "$zelmor"

if command -v cpack >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1; then
  (cd "$E2E_WORK" && cpack -G DEB -B "$E2E_WORK/pkg" --config "$build/CPackConfig.cmake") \
    >"$E2E_WORK/cpack.log" 2>&1 || fail "cpack: $(tail -5 "$E2E_WORK/cpack.log")"
  deb=$(ls "$E2E_WORK"/pkg/*.deb 2>/dev/null | head -1)
  if [ -n "$deb" ]; then
    contents=$(dpkg-deb -c "$deb")
    for f in ./usr/bin/zelmor ./usr/share/man/man1/zelmor.1.gz ./usr/share/bash-completion/completions/zelmor \
      ./usr/share/doc/zelmor/copyright ./usr/share/doc/zelmor/changelog.gz; do
      check "the package holds $f" grep -q " $f\$" <<<"$contents"
    done
    dpkg-deb -x "$deb" "$E2E_WORK/root"
    check "the packaged container is unchanged" cmp -s "$E2E_WORK/root/usr/bin/zelmor" "$E2E_ZELMOR"
    check "no test seam is packed" sh -c '! grep -rq ZELMOR_NO_REEXEC "$1"' sh "$E2E_WORK/root"
    expect_eq "the packaged container runs" "$("$E2E_WORK/root/usr/bin/zelmor" --version)" "$("$zelmor" --version)"
  fi
else
  echo "skip: cpack or dpkg-deb is not installed"
fi

e2e_finish
