// The checks come in the order a reader would trip over them: a size that
// cannot be, a position that cannot be, a position outside the texts, then
// bytes the file no longer holds.
#include "store/entry_span.h"

#include "platform/files/io_result.h"

namespace zelmor {

int16_t EntrySpan::io_result() const {
  return sound() ? io::kOk : io::kDiskReadError;
}

EntrySpan entry_span(const Entry& entry, TextArea area) {
  EntrySpan span{area.end - entry.offset, entry.size, EntryDamage::kNone};
  if (entry.size < 0) {
    span.damage = EntryDamage::kNegativeSize;
  } else if (entry.offset < 0) {
    span.damage = EntryDamage::kNegativeOffset;
  } else if (span.start < area.first) {
    span.damage = EntryDamage::kStartsBeforeTexts;
  } else if (span.end() > area.end) {
    span.damage = EntryDamage::kEndsPastTexts;
  } else if (span.end() > area.present) {
    span.damage = EntryDamage::kCutShort;
  }
  return span;
}

}  // namespace zelmor
