// How a path names its file: through the DOS view (each component looked up
// by its exact spelling, then its DOS name, then case ignored), or as the
// host spells it, for a path already resolved once, such as the container's
// own, so that every later use costs no lookup of each directory again.
#pragma once

namespace zelmor {

enum class PathForm { kDos, kHost };

}  // namespace zelmor
