// Where everything stands on the catalogue screen, rows and columns counted
// from 1 as the console counts them:
//
//   1-2    the banner: the title and the maker's notice
//   4-8    the usage lines, from column 15
//   11     the commands, from column 10
//   12     the order the entries stand in from column 20; the description
//          hint from column 50 (only where descriptions are editable)
//   13     the page indicator, or the "No Files" notice, from column 20
//   14-24  one line per entry: size in columns 1-10, date from 14, name
//          (the selector's column) from 30, description (or the real
//          name) from 45 to the screen's edge
//   25     the keys line from column 10; prompts and notices; an export's
//          lines from column 20
//
// The export question of export mode stands alone on a cleared screen.
#pragma once

#include "platform/console/screen.h"

namespace zelmor::catalogue_layout {

constexpr int kTitleRow = 1;
constexpr int kMakerRow = 2;

constexpr int kUsageColumn = 15;
constexpr int kUsageRow = 4;
constexpr int kUsageLabelWidth = 35;  // the usage's words, padded; what they do follows

constexpr int kCommandsColumn = 10;
constexpr int kCommandsRow = 11;
constexpr int kDescriptionHintColumn = 50;
constexpr int kDescriptionHintRow = 12;
constexpr int kSortOrderColumn = 20;  // "sorted by date, reversed" ends before the hint
constexpr int kSortOrderRow = 12;
constexpr int kPageIndicatorColumn = 20;
constexpr int kPageIndicatorRow = 13;

constexpr int kLinesPerPage = 11;
constexpr int kFirstEntryRow = 14;
constexpr int kSizeColumn = 1;
constexpr int kSizeWidth = 10;  // right-aligned
constexpr int kDateColumn = 14;
constexpr int kNameColumn = 30;
constexpr int kDescriptionColumn = 45;
// To the screen's edge: a real name shown in place of a description may use it all.
constexpr int kDescriptionWidth = kScreenColumns - kDescriptionColumn + 1;

// The screen row of a page's line 1..kLinesPerPage.
constexpr int entry_row(int line) {
  return kFirstEntryRow + line - 1;
}
static_assert(entry_row(kLinesPerPage) < kScreenRows, "the entries leave row 25 free");

constexpr int kKeysLineColumn = 10;
constexpr int kKeysLineRow = kScreenRows;
constexpr int kExportColumn = 20;  // a single entry's export, on row 25
constexpr int kExportRow = kScreenRows;

constexpr int kExportQuestionColumn = 30;
constexpr int kExportQuestionRow = 12;
constexpr int kExportAnswersRow = kExportQuestionRow + 1;

}  // namespace zelmor::catalogue_layout
