// The state of one run of the catalogue screen. top, the first entry of the
// page, is always 1 + 11 * p for page p; the selected entry is
// top + highlighted_line - 1; lines_on_page is the line count of the page,
// and page_names holds the names on its lines.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue_layout.h"
#include "catalogue/menu_selector.h"
#include "transfer/export.h"

namespace zelmor {

struct CatalogueState {
  bool export_mode = false;
  ExportOptions export_options;
  bool descriptions_editable = false;  // a run started without parameters
  // The library's name as the user gave it, for row 2, when it was opened
  // as data (-f FILE); empty for the running library's own catalogue.
  std::string library_name;
  int16_t top = 1;
  int16_t highlighted_line = 1;
  int16_t lines_on_page = 0;
  MenuLines page_names;
  // The in-memory record holds a change not yet written: colours or a marked
  // page from a viewing, or a description (set by every edit, a cancelled
  // one too). Nothing sets it back, so Escape writes whatever a sort already
  // did.
  bool record_changed = false;

  // The library search: the text searched last, the entry it found whose
  // stored text holds it (0: none; kept only until the next command, so
  // only an Enter given right after the search opens the reader on the
  // match), and what row 25 is to say once the page is drawn (cleared once
  // shown).
  std::string last_search;
  int found_entry = 0;
  std::string notice;

  // The sort the previous command made (kChoose: the previous command was
  // no sort), and whether it turned the order round.
  MenuAction last_sort = MenuAction::kChoose;
  bool sort_descending = false;
  // The key of the last sort this session made (kSortByName, ...; 0: none
  // yet): the order the page names while the entries still stand in it.
  int16_t session_sort_key = 0;
  // A removal has said that --compact would give space back.
  bool compaction_suggested = false;

  int selected() const { return top + highlighted_line - 1; }
  // Highlights entry k (1..): the page that holds it, on its line.
  void select(int k) {
    constexpr int kLines = catalogue_layout::kLinesPerPage;
    top = static_cast<int16_t>(1 + (k - 1) / kLines * kLines);
    highlighted_line = static_cast<int16_t>(k - top + 1);
  }
};

}  // namespace zelmor
