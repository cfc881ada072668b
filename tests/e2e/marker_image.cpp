// A program image that leaves a mark when it runs: the end-to-end tests put
// it in front of a library's record and texts to show that reading such a
// library as data (-f) never runs it. It appends a line to the file that
// ZELMOR_MARKER names (an environment variable every program a run starts
// inherits) and creates RAN-MARKER in its current directory.
#include <cstdio>
#include <cstdlib>

int main() {
  if (const char* marker = std::getenv("ZELMOR_MARKER")) {
    if (std::FILE* out = std::fopen(marker, "a")) {
      std::fputs("the marker image ran\n", out);
      std::fclose(out);
    }
  }
  if (std::FILE* here = std::fopen("RAN-MARKER", "w")) std::fclose(here);
  return 0;
}
