#!/usr/bin/env bash
# The arm64 container under qemu-user, as someone on an arm64 machine would
# meet it: start-up, an import, --list, --cat, the catalogue in tmux, and
# the --upgrade round trip with the host's zelmor. It is started in each of
# the two ways an x86-64 machine can start it:
#
#   binfmt  ./lib, the kernel handing the arm64 program to qemu through
#           binfmt_misc. The re-execution must hand the library over to a
#           private copy of the image, as on a real arm64 machine.
#   qemu    qemu-aarch64-static ./lib, where binfmt_misc knows no arm64
#           program (a private binfmt_misc, in a user namespace of its own,
#           where the kernel allows one). The copy cannot be started, so the
#           run must go on in place, and still write the library.
#
# Each way says how it started and how the catalogue's run went on (handed
# over, or in place: the file qemu maps the program from). Every output is
# compared byte for byte with what went in and, given the host's own
# container, with what the host build makes of the same texts: a library's
# record and texts are the same bytes on both machines, and so are the
# lines and screens the two show.
#
# Usage: smoke.sh ARM64_ZELMOR [HOST_ZELMOR]

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/lib.sh"
e2e_init "$1"
readonly arm64_zelmor=$E2E_ZELMOR
host_zelmor=""
if [ -n "${2:-}" ] && [ -x "$2" ]; then
  host_zelmor=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fi
readonly kRecordSize=5900
readonly qemu=qemu-aarch64-static
readonly binfmt_dir=/proc/sys/fs/binfmt_misc
# The prefix of an arm64 ELF header as binfmt_misc shows a handler's magic.
readonly arm64_magic=7f454c460201010000000000000000000200b700

command -v "$qemu" >/dev/null || {
  echo "SKIP: $qemu is not installed (tools/need-arm64 installs it)"
  exit 0
}

# The enabled binfmt_misc handler for arm64 programs, if any: "NAME FLAGS".
binfmt_handler() {
  local entry
  for entry in "$binfmt_dir"/*; do
    case $(basename "$entry") in register | status) continue ;; esac
    [ -f "$entry" ] && grep -qx enabled "$entry" && grep -q "^magic $arm64_magic" "$entry" || continue
    echo "$(basename "$entry") $(sed -n 's/^flags: *//p' "$entry")"
    return 0
  done
  return 1
}

# Runs its arguments where binfmt_misc knows no arm64 program: in a user
# and mount namespace of their own, with a fresh binfmt_misc mounted.
readonly private_binfmt=(unshare --user --map-root-user --mount sh -c
  'mount -t binfmt_misc binfmt_misc "$0" 2>/dev/null && exec "$@"' "$binfmt_dir")
private_binfmt() { "${private_binfmt[@]}" "$@"; }
private_binfmt_works() { private_binfmt true 2>/dev/null && ! private_binfmt "$arm64_zelmor" --version >/dev/null 2>&1; }

# The texts every way stores: CRLF and LF lines, bytes above 127, and one
# longer than a screen; dated, so that both machines show the same dates.
make_texts() {
  local dir=$1
  mkdir -p "$dir"
  printf 'First line\r\nSecond line \xe9\xe8\r\n' >"$dir/alpha.txt"
  printf 'beta\n' >"$dir/beta.txt"
  seq 1 400 | sed 's/^/line /' >"$dir/gamma.txt"
  touch -d '2026-05-01 12:00:00' "$dir"/*.txt
}

# A fresh library of `container`, with the texts beside it, in $E2E_WORK/NAME.
fresh_library() {
  local name=$1 container=$2
  rm -rf "${E2E_WORK:?}/$name"
  make_texts "$E2E_WORK/$name"
  cp "$container" "$E2E_WORK/$name/lib"
}

# Everything behind the program image: the record and the texts.
library_data() {
  local lib=$1 blank=$2
  tail -c +$(($(stat -c %s "$blank") - kRecordSize + 1)) "$lib"
}

# The process a tmux session's pane started (the pane's shell's child).
pane_program() {
  local shell
  shell=$(tmx display-message -p -t "$1" '#{pane_pid}')
  pgrep -P "$shell" | head -1
}

# How the program in session NAME runs: "handed over" when qemu maps it from
# a private copy of the image (a memfd or a temporary file), "in place" when
# from the library itself.
running_from() {
  local pid maps
  pid=$(pane_program "$1") && [ -n "$pid" ] || return 1
  maps=$(cat "/proc/$pid/maps" 2>/dev/null) || return 1
  if grep -qE '/memfd:zelmor|/zelmor-image-' <<<"$maps"; then
    echo "handed over"
  elif grep -qF "$2" <<<"$maps"; then
    echo "in place"
  else
    return 1
  fi
}

# What the host build does, for the byte comparisons; each way compares
# with these.
host_reference() {
  [ -n "$host_zelmor" ] || return 0
  fresh_library host "$host_zelmor"
  local dir=$E2E_WORK/host
  (cd "$dir" && ./lib --list >empty.out 2>empty.err
    echo $? >empty.status
    ./lib alpha.txt beta.txt gamma.txt </dev/null >import.out 2>import.err
    ./lib --list >list.out 2>&1
    ./lib --list=tsv >tsv.out 2>&1)
  start host-catalogue "$dir" ./lib
  wait_for host-catalogue GAMMA.TXT && screen host-catalogue >"$dir/catalogue.screen"
  keys host-catalogue Escape
  status_of host-catalogue >/dev/null
}

# same_as_host WAY WHAT FILE: FILE equals the host build's file of that name.
same_as_host() {
  [ -n "$host_zelmor" ] || return 0
  if cmp -s "$E2E_WORK/$1/$3" "$E2E_WORK/host/$3"; then
    pass "[$1] $2: the same bytes as the host build's"
  else
    fail "[$1] $2 differs from the host build's:"
    diff <(od -c "$E2E_WORK/host/$3") <(od -c "$E2E_WORK/$1/$3") | head -20 | sed 's/^/    | /'
  fi
}

# smoke WAY EXPECTED LAUNCH...: the whole round, each run started by LAUNCH
# followed by ./lib and its arguments; EXPECTED is how the catalogue's run
# must go on ("handed over" or "in place").
smoke() {
  local way=$1 expected=$2
  shift 2
  local launch=("$@")
  fresh_library "$way" "$arm64_zelmor"
  local dir=$E2E_WORK/$way
  # Any temporary copy of the image is made here, where it can be seen.
  mkdir -p "$dir/tmp"
  run() { (cd "$dir" && TMPDIR="$dir/tmp" "${launch[@]}" ./lib "$@"); }

  # Start-up: the version, and an empty library read through its record.
  expect_eq "[$way] --version" "$(run --version)" "Zelmor $version"
  run --list >"$dir/empty.out" 2>"$dir/empty.err"
  echo $? >"$dir/empty.status"
  expect_eq "[$way] an empty library's --list" "$(cat "$dir/empty.err") $(cat "$dir/empty.status")" \
    "zelmor: no files found 3"
  same_as_host "$way" "the empty library's --list" empty.err

  # An import: it must write the library, however the run started.
  run alpha.txt beta.txt gamma.txt </dev/null >"$dir/import.out" 2>"$dir/import.err"
  expect_eq "[$way] the import's status" "$?" "0"
  same_as_host "$way" "the import's lines" import.out
  library_data "$dir/lib" "$arm64_zelmor" >"$dir/library.data"
  if [ -n "$host_zelmor" ]; then
    library_data "$E2E_WORK/host/lib" "$host_zelmor" >"$E2E_WORK/host/library.data"
  fi
  same_as_host "$way" "the library's record and texts" library.data
  expect_eq "[$way] no temporary copy left behind" "$(ls -A "$dir/tmp")" ""

  # --list and --cat.
  run --list >"$dir/list.out" 2>&1
  run --list=tsv >"$dir/tsv.out" 2>&1
  expect_eq "[$way] --list=tsv names" "$(cut -f2 "$dir/tsv.out" | tr '\n' ' ')" \
    "ALPHA.TXT BETA.TXT GAMMA.TXT "
  same_as_host "$way" "--list" list.out
  same_as_host "$way" "--list=tsv" tsv.out
  local name
  for name in alpha beta gamma; do
    if run --cat "${name^^}.TXT" | cmp -s - "$dir/$name.txt"; then
      pass "[$way] --cat ${name^^}.TXT gives $name.txt byte for byte"
    else
      fail "[$way] --cat ${name^^}.TXT differs from $name.txt"
    fi
  done
  if run --cat 1 3 | cmp -s - <(cat "$dir/alpha.txt" "$dir/gamma.txt"); then
    pass "[$way] --cat 1 3 gives both texts in order"
  else
    fail "[$way] --cat 1 3 differs from alpha.txt and gamma.txt"
  fi

  # The catalogue in tmux, and how its run went on.
  local session=$way-catalogue
  start "$session" "$dir" env TMPDIR="$dir/tmp" "${launch[@]}" ./lib
  if wait_for "$session" GAMMA.TXT; then
    screen "$session" >"$dir/catalogue.screen"
    same_as_host "$way" "the catalogue's screen" catalogue.screen
    local how
    how=$(running_from "$session" "$dir/lib") || how="not to be told"
    echo "[$way] the catalogue's run went on: $how"
    expect_eq "[$way] the catalogue's run went on" "$how" "$expected"
  fi
  keys "$session" Escape
  expect_eq "[$way] the catalogue's status after Escape" "$(status_of "$session")" "0"
  tmx kill-session -t "$session" 2>/dev/null

  upgrade_round_trip "$way" "$dir"
}

# The round trip between the two machines, on the library `smoke` filled:
# the host's zelmor reads the arm64 library as data (-f), never running its
# program; upgrades it to its own program, and it runs natively; the arm64
# zelmor upgrades it back, and it runs under qemu again as this way started
# it. After each step the image is the upgrading program's byte for byte,
# everything behind it (record and texts) is as before, and every text
# (--cat) and the list are the same bytes.
upgrade_round_trip() {
  local way=$1 dir=$2
  if [ -z "$host_zelmor" ]; then
    echo "[$way] not run: the --upgrade round trip (no host container given)"
    return 0
  fi
  local arm64_image host_image before
  arm64_image=$(($(stat -c %s "$arm64_zelmor") - kRecordSize))
  host_image=$(($(stat -c %s "$host_zelmor") - kRecordSize))
  before=$dir/round-trip.data
  library_data "$dir/lib" "$arm64_zelmor" >"$before"
  cp "$arm64_zelmor" "$dir/arm64-zelmor"

  # same_texts STEP RUN...: --list and every text through RUN are those of
  # the library as filled.
  same_texts() {
    local step=$1 name all=0
    shift
    (cd "$dir" && "$@" --list) 2>&1 | cmp -s - "$dir/list.out" || all=1
    for name in alpha beta gamma; do
      (cd "$dir" && "$@" --cat "${name^^}.TXT") | cmp -s - "$dir/$name.txt" || all=1
    done
    if [ "$all" -eq 0 ]; then
      pass "[$way] $step: --list and every text the same bytes"
    else
      fail "[$way] $step: --list or a text differs"
    fi
  }
  # carries STEP MACHINE CONTAINER IMAGE: the library holds CONTAINER's
  # image and, behind it, what it held before.
  carries() {
    if cmp -s <(head -c "$4" "$dir/lib") <(head -c "$4" "$3") &&
      cmp -s <(library_data "$dir/lib" "$3") "$before"; then
      pass "[$way] $1: the $2 program, the record and texts as before"
    else
      fail "[$way] $1: the library is not the $2 program followed by what it held"
    fi
  }

  same_texts "read as data by the host (-f)" "$host_zelmor" -f lib
  (cd "$dir" && "$host_zelmor" -f lib --upgrade)
  expect_eq "[$way] the host's --upgrade" "$?" "0"
  carries "upgraded by the host" host "$host_zelmor" "$host_image"
  same_texts "upgraded, run natively" ./lib
  (cd "$dir" && TMPDIR="$dir/tmp" "${launch[@]}" ./arm64-zelmor -f lib --upgrade)
  expect_eq "[$way] the arm64 zelmor's --upgrade" "$?" "0"
  carries "upgraded back by the arm64 zelmor" arm64 "$arm64_zelmor" "$arm64_image"
  same_texts "upgraded back, run as this way starts it" run
  expect_eq "[$way] the arm64 zelmor on its own program" \
    "$(cd "$dir" && TMPDIR="$dir/tmp" "${launch[@]}" ./arm64-zelmor -f lib --upgrade 2>&1)" \
    "zelmor: $dir/lib: already this program"
  if "$host_zelmor" --help | grep -q -- '--check'; then
    expect_eq "[$way] --check, host and arm64" "$("$host_zelmor" -f "$dir/lib" --check 2>&1)" \
      "$(cd "$dir" && "${launch[@]}" ./arm64-zelmor -f lib --check 2>&1)"
  fi
  expect_eq "[$way] nothing left beside the library" "$(ls -A "$dir" | grep -c '^\.' || true)" "0"
}

version=$("$arm64_zelmor" --version 2>/dev/null | sed -n 's/^Zelmor //p')
[ -n "$version" ] || version=$("$qemu" "$arm64_zelmor" --version | sed -n 's/^Zelmor //p')
host_reference
[ -n "$host_zelmor" ] || echo "note: no host container given: no comparison with the host build"

if handler=$(binfmt_handler); then
  echo "binfmt: runs start as ./lib, through binfmt_misc (handler ${handler% *}," \
    "flags ${handler#* }); the re-execution must hand over"
  smoke binfmt "handed over"
else
  echo "binfmt: not run: binfmt_misc knows no arm64 program here" \
    "(tools/need-arm64 registers qemu-aarch64 where binfmt_misc can be mounted)"
fi

if private_binfmt_works; then
  echo "qemu: runs start as $qemu ./lib, in a private binfmt_misc that knows no arm64" \
    "program; the re-execution must fall back to running in place, and still write"
  smoke qemu "in place" "${private_binfmt[@]}" "$qemu"
elif [ -n "${handler:-}" ]; then
  echo "qemu: runs start as $qemu ./lib; no private binfmt_misc can be made here, so the" \
    "re-execution goes through binfmt_misc and must hand over"
  smoke qemu "handed over" "$qemu"
else
  echo "qemu: runs start as $qemu ./lib; binfmt_misc knows no arm64 program, so the" \
    "re-execution must fall back to running in place, and still write"
  smoke qemu "in place" "$qemu"
fi

e2e_finish
