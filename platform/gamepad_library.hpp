// gamepad_library.hpp: on Windows, the gamepad library held loaded for the
// life of the process (windows_gamepads.cpp).
#pragma once

// raylib's window (GLFW) loads XInput when it opens, to look for gamepads, and
// unloads it when it closes. Under Wine, XInput's own thread can still be
// running at that moment; it then runs on in unloaded code and the game dies
// on its way out (status 139 after "Exit"). Loaded once more from before the
// window opens and never freed, the library outlives the window and its
// thread ends with the process. Windows only; call before InitWindow.
void hold_gamepad_library();
