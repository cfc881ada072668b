#include "support/container_builder.h"

namespace zelmor::test {

BuiltContainer build_container(const Bytes& image, const std::vector<StoredEntry>& entries) {
  BuiltContainer built{{}, blank_record()};
  Bytes data;
  for (const StoredEntry& e : entries) data.insert(data.end(), e.data.begin(), e.data.end());
  int64_t behind = static_cast<int64_t>(data.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const StoredEntry& e = entries[i];
    const int k = static_cast<int>(i) + 1;
    file_record_type& r = built.record;
    r[k].name.assign(e.name);
    r[k].size = e.size.value_or(static_cast<int32_t>(e.data.size()));
    r[k].offset = e.offset.value_or(static_cast<int32_t>(behind));
    r[k].description.assign(e.description);
    r[k].view = {e.text_colour, e.background_colour, e.marked_page};
    r[k].time = e.time;
    behind -= static_cast<int64_t>(e.data.size());
  }
  built.bytes = make_container(image, built.record, data);
  return built;
}

std::string padded_name(const std::string& name) {
  std::string padded = name;
  if (padded.size() < static_cast<size_t>(kNameLength)) padded.resize(kNameLength, ' ');
  return padded;
}

}  // namespace zelmor::test
