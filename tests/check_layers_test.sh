#!/usr/bin/env bash
# The build's layer check (cmake/check_layers.cmake) on small planted trees:
# each case is one file with one include, and whether the check must pass.
# The real tree is checked by every build.
set -euo pipefail
check=$1/cmake/check_layers.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
expect() {  # expect pass|fail FILE INCLUDE
  local want=$1 file=$2 include=$3
  rm -rf "$work/src" && mkdir -p "$work/src/$(dirname "$file")"
  printf '#pragma once\n#include %s\n' "$include" >"$work/src/$file"
  local got=pass
  cmake -DSOURCE_DIR="$work" -P "$check" >"$work/out" 2>&1 || got=fail
  if [ "$got" != "$want" ]; then
    echo "FAIL: $file including $include: wanted $want, got $got"
    cat "$work/out"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "src/$file" "$work/out"; then
    echo "FAIL: $file including $include: the report does not name the file"
    failures=$((failures + 1))
  fi
}

expect pass store/a.h '"platform/files/dos_file.h"'
expect pass text/a.h '"store/record.h"'
expect pass viewer/a.h '"text/block_loader.h"'
expect pass catalogue/a.h '"viewer/display_file.h"'
expect pass shell/a.cpp '"catalogue/show_catalogue.h"'
expect pass platform/files/a.h '"platform/process/fault.h"'
expect pass platform/process/a.h '"platform/files/failure_reason.h"'
expect pass text/a.cpp '<emmintrin.h>'
expect pass shell/a.cpp '<cstdio>'
expect pass platform/files/a.cpp '<sys/stat.h>'
expect pass platform/console/curses/a.cpp '<curses.h>'
expect pass platform/console/curses/a.h '<curses.h>'
expect pass platform/console/a.cpp '"platform/console/curses/a.h"'
expect pass platform/console/curses/a.cpp '"platform/console/screen.h"'

expect fail text/a.h '"viewer/frame.h"'
expect fail store/a.h '"text/text_source.h"'
expect fail viewer/a.h '"transfer/export.h"'
expect fail transfer/a.h '"viewer/renderer.h"'
expect fail catalogue/a.h '"shell/run.h"'
expect fail platform/process/a.h '"platform/files/dos_file.h"'
expect fail platform/files/a.h '"platform/console/console.h"'
expect fail platform/console/a.h '"store/record.h"'
expect fail store/a.h '"record.h"'
expect fail store/a.cpp '<unistd.h>'
expect fail transfer/a.cpp '<signal.h>'
expect fail platform/console/console.cpp '<ncursesw/curses.h>'
expect fail platform/console/console.cpp '<curses.h>'
expect fail platform/console/curses/more/a.cpp '<curses.h>'
expect fail platform/console/cursesx/a.cpp '<curses.h>'
expect fail platform/files/curses/a.cpp '<curses.h>'
expect fail store/a.cpp '"platform/console/curses/a.h"'
expect fail platform/files/a.h '"platform/console/curses/a.h"'

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "layer check: every case as expected"
