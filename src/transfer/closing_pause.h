// How a transfer run ends once its lines are written: with "Press any
// key..." and a wait for a key, so a person reads them first, or at once
// (--no-pause), for a script that runs it in a terminal.
#pragma once

#include <cstdint>

namespace zelmor {

enum class ClosingPause : uint8_t {
  kKeyPrompt,
  kNone,
};

}  // namespace zelmor
