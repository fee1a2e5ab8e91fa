// common.cpp: platform pieces shared by both backends: the button names.
#include "platform.hpp"

const char *const button_names[BUTTON_COUNT] = {
    "F1", "F4",   "F9",   "ESCAPE", "R",          "ENTER",       "SPACE",
    "UP", "DOWN", "LEFT", "RIGHT",  "MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE",
};
