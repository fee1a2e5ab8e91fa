// windows_gamepads.cpp: the XInput library held loaded (gamepad_library.hpp).
#include "windows_api.hpp"

#include "gamepad_library.hpp"

void hold_gamepad_library() {
    // The names GLFW tries, in its order: the first that loads is the one it
    // will use. The handle is kept nowhere: it is never freed.
    static const wchar_t *const names[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll", L"xinput1_2.dll",
                                           L"xinput1_1.dll"};
    for (const wchar_t *name : names)
        if (LoadLibraryW(name) != nullptr) return;
}
