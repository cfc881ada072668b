// Where everything stands on the reader's screen, rows and columns counted
// from 1 as the console counts them:
//
//   1     the title row: the text's name from column 1, the colour keys
//         from 15 (colour screens only), the mark key from 50
//   2     the encoding and the key that switches it from column 1 (a code
//         page 437 text shows nothing there until F3), the position from
//         64, the page number from 70 (both further left for a page
//         number of more than five digits)
//   3-25  the text window; row 25 also holds the prompts and notices
#pragma once

#include "platform/console/screen.h"

namespace zelmor::reader_layout {

constexpr int kTitleRow = 1;
constexpr int kNameColumn = 1;
constexpr int kColourKeysColumn = 15;
constexpr int kMarkKeyColumn = 50;

constexpr int kPageRow = 2;
constexpr int kEncodingColumn = 1;
constexpr int kEncodingKeyColumn = 17;  // where "F3=" stands
constexpr int kEncodingWidth = 33;      // the encoding and its key, padded
constexpr int kPositionColumn = 64;     // "(END)" ends one blank before "Page"
constexpr int kPositionWidth = 5;       // right-aligned
constexpr int kPageNumberColumn = 70;
// "Page  " and up to five digits fill the row from column 70; each further
// digit moves the number and the position one column left (ten digits at
// most: a page number is 32-bit).
constexpr int kPageNumberDigits = 5;
constexpr int kMostPageNumberDigits = 10;
static_assert(kPositionColumn + kPositionWidth + 1 == kPageNumberColumn);
static_assert(kPageNumberColumn + 6 + kPageNumberDigits - 1 == kScreenColumns);
static_assert(kEncodingColumn + kEncodingWidth <=
              kPositionColumn - (kMostPageNumberDigits - kPageNumberDigits));

constexpr int kTextTop = 3;  // the text window runs from here to the screen's last row

}  // namespace zelmor::reader_layout
