// The selector draws through the console only; the caller relies on the
// window being the whole screen and the cursor at the highlighted line on
// return.
#include "catalogue/menu_selector.h"

#include "platform/keys.h"

namespace zelmor {
namespace {

constexpr Colour kScreenColor = Blue;  // background of the plain lines

struct Menu {
  Console& console;
  int16_t menucolor;
  int16_t startx;
  int16_t starty;
  const layout& lines;
};

void draw_line(const Menu& m, int16_t line, bool highlighted) {
  m.console.GotoXY(m.startx, m.starty + line - 1);
  m.console.TextColor(highlighted ? Black : Yellow);
  m.console.TextBackground(highlighted ? LightGray : kScreenColor);
  m.console.Write(m.lines[line]);
}

void cursor_to_line(const Menu& m, int16_t line) {
  m.console.GotoXY(m.startx, m.starty + line - 1);
}

void move_highlight(const Menu& m, int16_t numberfunc, int16_t& progfunc, int step) {
  draw_line(m, progfunc, false);
  progfunc = static_cast<int16_t>(progfunc + step);
  if (progfunc > numberfunc) progfunc = 1;
  if (progfunc < 1) progfunc = numberfunc;
  draw_line(m, progfunc, true);
  m.console.TextColor(m.menucolor);
  m.console.TextBackground(kScreenColor);
}

int16_t sort_command(uint8_t ch) {
  switch (ch) {
    case 'N':
    case 'n':
      return kSortByName;
    case 'D':
    case 'd':
      return kSortByDate;
    case 'S':
    case 's':
      return kSortBySize;
    default:
      return 0;
  }
}

}  // namespace

void helpmenubar(RunContext& ctx, int16_t menucolor, int16_t startx, int16_t starty,
                 int16_t& numberfunc, layout functlist, int16_t& progfunc, PageRequests& requests) {
  Console& console = ctx.console;
  const Menu m{console, menucolor, startx, starty, functlist};

  console.Window(1, 1, kScreenColumns, kScreenRows);
  for (int16_t c = 1; c <= numberfunc; ++c) draw_line(m, c, false);
  draw_line(m, progfunc, true);
  console.TextColor(menucolor);
  cursor_to_line(m, progfunc);
  console.TextBackground(Black);

  for (;;) {
    ctx.ch = console.ReadKey();
    if (const int16_t command = sort_command(ctx.ch); command != 0) {
      numberfunc = command;
      return;
    }
    if (ctx.ch == keys::kEscape) {
      progfunc = 0;
      return;
    }
    if (ctx.ch == keys::kEnter) return;
    if (ctx.ch != keys::kExtended) continue;

    ctx.ch = console.ReadKey();
    switch (ctx.ch) {
      case keys::kPgUp:
        requests.page_up_request = true;
        return;
      case keys::kPgDn:
        requests.page_down_request = true;
        return;
      case keys::kDown:
        move_highlight(m, numberfunc, progfunc, +1);
        break;
      case keys::kUp:
        move_highlight(m, numberfunc, progfunc, -1);
        break;
      case keys::kRight:
        // Descriptions are edited only in a run started without parameters.
        if (ctx.ParamCount() == 0) {
          numberfunc = kEditDescription;
          return;
        }
        break;
      default:
        break;
    }
    cursor_to_line(m, progfunc);
  }
}

}  // namespace zelmor
