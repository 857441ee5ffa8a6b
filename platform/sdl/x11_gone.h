// A window destroyed from outside (xdotool windowclose, a killed client of a
// window manager) rather than asked to close: X reports every later use of
// it as an error, and Xlib's default answer is to print the error and end
// the process with status 1. The window host treats it as a closed window.
#pragma once
#include <SDL2/SDL.h>

// Watches for X's errors on a destroyed window once SDL's X11 driver is up;
// the first queues the Escape byte, so the run ends through its shutdown as
// a closed window does, and those errors are printed no more. Other errors
// go on to the handler that was there before. Nothing when the driver is
// not X11.
void x11_watch_destroyed_window();

// Destroys the window and waits for X's answer while the watch is on, so
// that the errors of a window already destroyed are not left for SDL's
// shutdown, which hands them back to Xlib's default handler.
void x11_destroy_window(SDL_Window* window);
