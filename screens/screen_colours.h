#pragma once
// Colour roles of the screens' own drawing, beside the toolkit's (ui/console.h): the
// title line of a settings screen and the shadow of the main and settings menus.

#include "ui/console.h"

namespace velm::attr {

// The "[ ... ]" title at column 2, row 2 of a settings screen: light blue.
constexpr TextAttribute SETTINGS_TITLE = 0xA1;
// The shadow under the main menu and the settings menu: blue reverse.
constexpr TextAttribute MENU_SHADOW = 0x25;

}  // namespace velm::attr
