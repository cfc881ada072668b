// Names compare as unsigned byte strings (a prefix is smaller); times and
// sizes as signed 32-bit numbers, so a time stamp from 2044 on, with its top
// bit set, sorts before every earlier one.
#include "catalogue/sorting.h"

#include <utility>

namespace zelmor {
namespace {

bool greater(const file_record_type& r, int i, int16_t key) {
  switch (key) {
    case kSortByName:
      return compare(r.names[i], r.names[i + 1]) > 0;
    case kSortByDate:
      return r.times[i] > r.times[i + 1];
    case kSortBySize:
      return r.sizes[i] > r.sizes[i + 1];
    default:
      return false;
  }
}

// Whole fields are exchanged, string bytes beyond the length included, so
// an entry carries exactly its own bytes to its new place.
void exchange(file_record_type& r, int i) {
  std::swap(r.names[i], r.names[i + 1]);
  std::swap(r.sizes[i], r.sizes[i + 1]);
  std::swap(r.offsets[i], r.offsets[i + 1]);
  std::swap(r.fore[i], r.fore[i + 1]);
  std::swap(r.bkg[i], r.bkg[i + 1]);
  std::swap(r.times[i], r.times[i + 1]);
  std::swap(r.formats[i], r.formats[i + 1]);
  std::swap(r.description[i], r.description[i + 1]);
}

}  // namespace

void sort_entries(file_record_type& record, int16_t no_files, int16_t key) {
  for (int j = 1; j <= no_files - 1; ++j) {
    for (int i = 1; i <= no_files - j; ++i) {
      if (greater(record, i, key)) exchange(record, i);
    }
  }
}

}  // namespace zelmor
