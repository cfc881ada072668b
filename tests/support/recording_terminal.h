// The headless terminal that also keeps the screen and cursor as shown at
// every wait for a key, and runs an action just before a given key (counted
// from 0) is read: another run changing the container while this one waits,
// for example.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "platform/console/backend_headless.h"

namespace zelmor::test {

class RecordingTerminal : public HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  void present(const ScreenType& screen, const CursorState& cursor) override {
    HeadlessTerminal::present(screen, cursor);
    screens.push_back(screen);
    cursors.push_back(cursor);
  }
  keys::KeyEvent wait_key() override {
    if (auto it = before_key.find(keys_read); it != before_key.end()) it->second();
    ++keys_read;
    return HeadlessTerminal::wait_key();
  }

  std::vector<ScreenType> screens;
  std::vector<CursorState> cursors;
  std::map<size_t, std::function<void()>> before_key;
  size_t keys_read = 0;
};

}  // namespace zelmor::test
