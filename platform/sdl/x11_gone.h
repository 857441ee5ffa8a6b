// A window destroyed from outside rather than asked to close: xdotool
// windowclose, or the client's connection killed (xdotool windowkill,
// xkill). X reports every later use of a destroyed window as an error, and
// a killed connection as a fatal one; Xlib's default answer to either is to
// print it and end the process with status 1. The programs with a window
// treat both as a closed window.
#pragma once
#include <SDL2/SDL.h>

// Watches for X's errors on a destroyed window once SDL's X11 driver is up;
// the first calls on_gone (which should end the run as closing the window
// does), and those errors are printed no more. Other errors go on to the
// handler that was there before. A connection killed by the server ends the
// process at once with status 0 and nothing printed, as closing the window
// would have: Xlib allows no way back from that. Nothing when the driver is
// not X11.
void x11_watch_destroyed_window(void (*on_gone)());

// Destroys the window and waits for X's answer while the watch is on, so
// that the errors of a window already destroyed are not left for SDL's
// shutdown, which hands them back to Xlib's default handler.
void x11_destroy_window(SDL_Window* window);
