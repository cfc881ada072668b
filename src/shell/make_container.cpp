// Build step: the linked program image followed by a blank directory record
// is the empty container that the build delivers. The image size must be
// what the program will measure from its own headers at run time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/process/self_image.h"
#include "store/record.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_container IMAGE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int64_t measured = zelmor::elf_image_size(argv[1]);
  if (!in.eof() && in.fail()) return 1;
  if (measured != static_cast<int64_t>(image.size())) {
    std::fprintf(stderr, "make_container: image is %zu bytes but its headers say %lld\n",
                 image.size(), static_cast<long long>(measured));
    return 1;
  }
  const zelmor::RecordBytes record = zelmor::encode_record(zelmor::blank_record());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.write(reinterpret_cast<const char*>(record.data()),
            static_cast<std::streamsize>(record.size()));
  out.close();
  if (!out) return 1;
  std::error_code ec;
  std::filesystem::permissions(argv[2], std::filesystem::perms(0755), ec);
  return 0;
}
