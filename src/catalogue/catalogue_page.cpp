// Screen rows of the page: 1-2 banner, 4-8 usage, 11 commands, 12 the
// description hint, 13 page indicator or notice, 14 on one line per file
// (size 1-10, date 14-23, name from 30, description 45-73), 25 the added
// keys.
#include "catalogue/catalogue_page.h"

#include <string>

#include "platform/console/palette.h"
#include "platform/files/dos_time.h"
#include "platform/process/run_end.h"

#ifndef ZELMOR_VERSION
#define ZELMOR_VERSION "unknown"
#endif

namespace zelmor {
namespace {

constexpr int kUsageLabelWidth = 35;

const char* const kMakersNotice = "Zelmor " ZELMOR_VERSION " - a self-contained text library";

std::string usage_line(std::string label, const std::string& action) {
  label.resize(kUsageLabelWidth, ' ');
  return label + action;
}

void draw_banner_and_usage(Console& console) {
  console.GotoXY(1, 1);
  console.Write("Zelmor Viewer");
  console.GotoXY(1, 2);
  console.Write(kMakersNotice);
  console.Window(15, 4, kScreenColumns, kScreenRows);
  console.WriteLn("Run from DOS:");
  console.WriteLn(usage_line("Program [no paramaters]", "read   files"));
  console.WriteLn(usage_line("   \"    <pathname>", "import files"));
  console.WriteLn(usage_line("   \"    export", "export files"));
  console.WriteLn(usage_line("   \"    template", "create blank \"Zelmor.exe\""));
  console.Window(1, 1, kScreenColumns, kScreenRows);
}

void draw_commands(Console& console, const Container& container, const CatalogueState& state) {
  console.GotoXY(10, 11);
  console.Write("Enter = ");
  console.Write(state.export_mode ? " Export " : " View   ");
  console.WriteLn("   Escape=Exit   <N>ame <D>ate <S>ize");
  if (state.descriptions_editable) {
    console.GotoXY(50, 12);
    console.WriteLn("Right Arrow = phrases   ");
  }
  console.GotoXY(20, 13);
  console.Write("pg ");
  console.WriteInt(state.top / kLinesPerPage + 1);
  console.Write("/");
  console.WriteInt((container.no_files - 1) / kLinesPerPage + 1);
  console.WriteLn();
}

void draw_descriptions(Console& console, const Container& container, const CatalogueState& state) {
  console.Window(kDescriptionColumn, kFirstFileRow, kScreenColumns, kScreenRows);
  console.ClrScr();
  for (int x = 1; x <= state.nofunc; ++x) {
    console.WriteLn(container.file_record[state.top + x - 1].description.str());
  }
  console.Window(1, 1, kScreenColumns, kScreenRows);
}

void draw_sizes(Console& console, const Container& container, const CatalogueState& state) {
  console.GotoXY(1, kFirstFileRow);
  for (int x = 1; x <= state.nofunc; ++x) {
    console.WriteInt(container.file_record[state.top + x - 1].size, 10);
    console.WriteLn();
  }
}

std::string two_digits(uint16_t value) {
  std::string tstr = std::to_string(value);
  if (value < 10) tstr.insert(0, "0");
  return tstr;
}

void draw_dates(Console& console, const Container& container, const CatalogueState& state) {
  for (int x = 1; x <= state.nofunc; ++x) {
    const DateTime DT = UnpackTime(container.file_record[state.top + x - 1].time);
    console.GotoXY(14, kFirstFileRow - 1 + x);
    console.Write(two_digits(DT.Month));
    console.Write("-");
    console.Write(two_digits(DT.Day));
    console.Write("-");
    console.WriteInt(DT.Year, 4);
  }
}

// Row 25 is free of the page's lines; the keys added to the catalogue are
// named there. Written without a line end: a line end on row 25 would scroll.
void draw_keys_line(Console& console) {
  console.GotoXY(10, kScreenRows);
  console.Write(kKeysLine);
}

[[noreturn]] void no_files_notice(Console& console) {
  console.GotoXY(20, 13);
  console.WriteLn("No Files             press any key...");
  console.ReadKeyEvent();
  end_the_run();
}

}  // namespace

void build_page(const Container& container, CatalogueState& state) {
  state.nofunc = 0;
  for (int x = 1; x <= kLinesPerPage; ++x) {
    const int entry = state.top + x - 1;
    if (entry <= container.no_files) {
      ++state.nofunc;
      state.functlist[x] = container.file_record[entry].name.str();
    }
  }
}

void draw_page(Console& console, const Container& container, const CatalogueState& state) {
  console.Window(1, 1, kScreenColumns, kScreenRows);
  use_role(console, state.export_mode ? Role::kExportCatalogue : Role::kCatalogue);
  console.ClrScr();
  draw_banner_and_usage(console);
  if (container.no_files == 0) no_files_notice(console);
  draw_commands(console, container, state);
  draw_descriptions(console, container, state);
  draw_sizes(console, container, state);
  draw_dates(console, container, state);
  draw_keys_line(console);
}

}  // namespace zelmor
