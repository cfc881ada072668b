// The library's way out of the state it starts in. Until its screen has
// once been left and resumed, the library takes itself to be used by a
// low-level program and writes its buffer out at every cursor move: about
// 40 writes a page instead of one. Leaving once, before anything is drawn,
// makes every refresh one write; the first present resumes it, and draws
// the whole screen in that one write.
#pragma once

namespace zelmor::curses_first_leave {

// Leaves the screen once, without leaving the terminal's alternate screen:
// at a start the terminal is not in it, and a run that takes the screen
// over from the run it moved from finds its screen there, drawn, which
// stays until the first present draws it again. The keys stay raw.
void leave_unseen();

}  // namespace zelmor::curses_first_leave
