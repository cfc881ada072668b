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
cp "$E2E_ZELMOR" lib
printf '%%PDF the owner'"'"'s thesis\n' >thesis.pdf
cp thesis.pdf thesis.expected
mkdir big
head -c 60000000 /dev/zero | tr '\0' 'a' >big/big.txt
printf 'small\r\n' >big/small.txt

./lib 'big/*.txt' </dev/null >import.out 2>import.err &
import=$!
# The swap once the import has begun changing the library (its journal
# stands), or at its end when it was quicker than that.
for _ in $(seq 1 2000); do
  [ -e .lib.zelmor-journal ] && break
  kill -0 "$import" 2>/dev/null || break
  sleep 0.005
done
mv lib lib.moved && ln -s thesis.pdf lib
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
