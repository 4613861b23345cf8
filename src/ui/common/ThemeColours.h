#pragma once

// The program's own colour ids, kept in the look and feel's colour table beside the framework's.
// Pages look them up by these numbers (findColour on a component or the default look and
// feel), so a theme change recolours their state buttons, labels and pictures.
enum ThemeColourId : int
{
    themeTextColourId = 254,         // foreground put into device pictures and drawings
    themeBackgroundColourId = 255,   // a status label's background in its normal state
    themeRedColourId = 261,          // mute-type toggles, alarms, warning icons
    themeGreenColourId = 262,        // active toggles, information icons
    themeAmberColourId = 263,        // dim-type toggles, the dim background
};
