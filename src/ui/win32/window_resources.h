#pragma once

// The resources of a program that shows the updater window
// (window_resources.rc.in); read by the resource compiler too, hence plain
// macros.

// The window's icon; the lowest icon number, so also the program file's icon.
#define UPDATER_ICON 1
// The maker's logo as its GIF file.
#define UPDATER_LOGO_GIF 2
