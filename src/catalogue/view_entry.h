// Viewing the selected entry: hands its name, size, offset, colours, marked
// page and the encoding chosen for it to the viewer and stores what the
// viewer gives back into the entry, and where the text was left as its
// reading state (reading_state.h). A viewing that changes nothing of the
// library leaves record_changed alone.
#pragma once

#include <string>

#include "platform/console/console.h"
#include "store/container.h"
#include "store/copy_buffer.h"

namespace zelmor {

// Views entry k. Ends the run with 100 + the viewer's DOS error on a failed
// viewing, after the colours and marked page have reached the entry.
// `search`: code page 437 text the viewer opens on, if not empty.
void view_entry(Console& console, Container& container, CopyBuffer& buffer, int k,
                bool& record_changed, const std::string& search = {});

}  // namespace zelmor
