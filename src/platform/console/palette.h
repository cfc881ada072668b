// The screens' colours by role: each part of a screen is drawn in a role,
// and this table alone says what a role looks like on a colour screen and
// on a monochrome one (video mode 7, where the terminal reads the attribute
// as a monochrome adapter would: see cell_style.h). A screen asks for a
// role; it never names a colour number or tests for monochrome to pick one.
//
// It lives in platform/console, the lowest room every user of it can
// include: the help box and the wait notice are drawn by the console room
// itself, and the viewer and the catalogue above both include it already.
// Header-only and constexpr, so a role's attribute costs nothing to ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/console/console.h"
#include "platform/console/screen.h"

namespace zelmor {

enum class Role : uint8_t {
  kCatalogue,        // the catalogue page in view mode: banner, usage, columns, keys line
  kExportCatalogue,  // the catalogue page in export mode, and the export question
  kMenuName,         // a name in the selector's column
  kMenuBar,          // the selector's highlight bar
  // What the selector leaves set once the bar has moved, and so what a
  // command drawn next writes in where it sets nothing (an export's row).
  kMenuGround,
  kTitle,  // the reader's header rows: the name, the keys, the position, the page
  // A stored text on a monochrome screen. On a colour screen a text shows
  // in colours of its own (F1, F2), kept in its entry, so the colour column
  // is never asked for.
  kText,
  kStatus,      // row 25: prompts and notices
  kHelpBox,     // the keys of a screen, boxed over it
  kWaitNotice,  // the bottom row while the run waits for another run's lock
};

struct Colours {
  uint8_t foreground;
  uint8_t background;
};

struct RoleLook {
  Role role;
  Colours colour;
  Colours monochrome;
};

// One row a role, in the order of Role. Where both columns agree, the
// monochrome screen reads the colours as they are (yellow on blue as bold,
// black on light grey as inverse).
inline constexpr RoleLook kPalette[] = {
    {Role::kCatalogue, {kWhite, kBlue}, {kWhite, kBlack}},
    {Role::kExportCatalogue, {kWhite, kBlack}, {kWhite, kBlack}},
    {Role::kMenuName, {kYellow, kBlue}, {kYellow, kBlue}},
    {Role::kMenuBar, {kBlack, kLightGray}, {kBlack, kLightGray}},
    {Role::kMenuGround, {kWhite, kBlue}, {kWhite, kBlue}},
    {Role::kTitle, {kWhite, kBlack}, {kWhite, kBlack}},
    {Role::kText, {kWhite, kBlack}, {kWhite, kBlack}},
    {Role::kStatus, {kWhite, kBlack}, {kWhite, kBlack}},
    {Role::kHelpBox, {kBlack, kLightGray}, {kBlack, kLightGray}},
    {Role::kWaitNotice, {kLightGray, kBlack}, {kLightGray, kBlack}},
};

constexpr bool palette_in_role_order() {
  for (size_t i = 0; i < std::size(kPalette); ++i) {
    if (static_cast<size_t>(kPalette[i].role) != i) return false;
  }
  return true;
}
static_assert(palette_in_role_order(), "kPalette's rows follow Role, one row a role");

// A background has no bright bit, so a bright foreground differs from it.
constexpr bool palette_text_readable() {
  for (const RoleLook& look : kPalette) {
    for (const Colours c : {look.colour, look.monochrome}) {
      if (c.foreground == c.background || c.background > kLightGray) return false;
    }
  }
  return true;
}
static_assert(palette_text_readable(), "a role whose text is its background would show nothing");

constexpr Colours role_colours(Role role, bool monochrome) {
  const RoleLook& look = kPalette[static_cast<size_t>(role)];
  return monochrome ? look.monochrome : look.colour;
}

constexpr uint8_t role_attribute(Role role, bool monochrome) {
  const Colours colours = role_colours(role, monochrome);
  return attribute(colours.foreground, colours.background);
}

// What the console writes and clears in from now on.
inline void use_role(Console& console, Role role) {
  console.SetTextAttr(role_attribute(role, console.monochrome()));
}

// A match of the reader's search has no colours of its own: its cell's
// colours swapped (the foreground's bright bit dropped, as a background has
// none), so it shows in whatever colours the text has and reads as inverse
// on a monochrome screen. The match reached last is bright as well.
constexpr uint8_t match_attribute(uint8_t cell, bool current) {
  const auto swapped = static_cast<uint8_t>((cell & 0x07) << 4 | (cell >> 4 & 0x07));
  return current ? static_cast<uint8_t>(swapped | 0x08) : swapped;
}

}  // namespace zelmor
