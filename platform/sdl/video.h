// Starting SDL's video for a program that must be seen: the window host and
// fli play's window share this rule.
#pragma once
#include <string>

// Starts SDL's video on the first driver that can show a window; false,
// with the reason in cause, when none can. Unless the user names one in
// SDL_VIDEODRIVER, the drivers that show nothing (offscreen, dummy, evdev)
// are passed over, since a picture nobody can see is no success; so are X11
// without DISPLAY and Wayland without WAYLAND_DISPLAY, whose libraries would
// only add complaints of their own, and the console's KMSDRM while either
// is set: a session that names a display it cannot reach (a dead SSH
// forward) wants that display, not the machine's own screen.
bool sdl_video_start(std::string* cause);
