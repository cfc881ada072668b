#!/usr/bin/env bash
# A library's name swapped while an import runs: a member of a shared
# directory moves the library away and links one of the owner's files in its
# place (mv lib lib.moved; ln -s thesis.pdf lib). The owner's file keeps every
# byte; the import's texts land in the library it started with, now named
# lib.moved, which lists them.
#
# Usage: test_moved_library.sh ZELMOR SOURCE_DIR

set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_init "$1"

cd "$E2E_WORK" || exit 1
printf '%%PDF the owner'"'"'s thesis\n' >thesis.pdf
cp thesis.pdf thesis.expected
mkdir big
head -c 60000000 /dev/zero | tr '\0' 'a' >big/big.txt
printf 'small\r\n' >big/small.txt

# The swap once the import has begun changing the library: its journal, as
# the program names it (.lib.zelmor-journal.XXXXXX), stands. The import is
# stopped there, the names are swapped, and it goes on. An import that ends
# before the watch sees its journal is tried again; one whose journal is
# never seen fails the script.
journal_seen=
for attempt in 1 2 3 4 5; do
  rm -f lib lib.moved
  cp "$E2E_ZELMOR" lib
  ./lib 'big/*.txt' </dev/null >import.out 2>import.err &
  import=$!
  while kill -0 "$import" 2>/dev/null; do
    if compgen -G '.lib.zelmor-journal.??????' >/dev/null; then
      kill -STOP "$import"
      journal_seen=$attempt
      break
    fi
  done
  [ -n "$journal_seen" ] && break
  wait "$import"
done
if [ -n "$journal_seen" ]; then
  pass "the import's journal was seen (attempt $journal_seen)"
else
  fail "no journal of the import was seen in $attempt imports"
fi
mv lib lib.moved && ln -s thesis.pdf lib
kill -CONT "$import" 2>/dev/null
wait "$import"
status=$?

if cmp -s thesis.pdf thesis.expected; then pass "the linked-in file kept every byte"; else fail "thesis.pdf changed"; fi
if [ "$status" -eq 0 ]; then pass "the import ended with 0"; else fail "import status $status: $(cat import.err)"; fi
listed=$(./lib.moved --list=tsv 2>/dev/null | cut -f2 | tr '\n' ' ')
if [ "$listed" = "BIG.TXT SMALL.TXT " ]; then
  pass "the held library lists the imported texts"
else
  fail "lib.moved lists: $listed"
fi
if cmp -s <(./lib.moved --cat BIG.TXT) big/big.txt; then pass "BIG.TXT reads back"; else fail "BIG.TXT differs"; fi

e2e_finish
