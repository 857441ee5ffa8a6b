// The terminal taken over by a program that draws pictures in it (the demo's
// terminal host, fli play in a terminal): raw input, the alternate screen,
// the cursor hidden, and everything given back as it was on every way the
// program can end: its own end, the signals whose default action ends a
// process (given back first, then ended by the signal), a fault, Ctrl+Z
// (given back, taken again on fg). The terminal is asked what it can draw;
// pictures go in its own pixels (kitty graphics, sixel) where it has them.
// A sixel terminal that reports xterm's mode 1070 set (each image's colour
// registers its own) has it reset while the picture is drawn, so that
// colours are defined once, and set again when given back.
#pragma once
#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/term/graphics.h"
#include "platform/term/keys.h"
#include "platform/term/kitty.h"
#include "platform/term/output.h"
#include "platform/term/pixels.h"
#include "platform/term/sixel.h"

struct TermSession {
  bool active = false;  // the terminal is ours
  TermOutput out;
  termios saved{};
  bool saved_valid = false;
  int cols = 80, rows = 24;         // what a terminal that reports no size is taken to be
  int width_px = 0, height_px = 0;  // the driver's size in pixels; 0 unknown
  TermGraphics asked = TermGraphics::kAsk, graphics = TermGraphics::kBlocks;
  bool in_tmux = false;
  bool truecolour = false;  // COLORTERM says 24-bit colour
  KeyParser keys{};
  bool input_open = true;
  bool registers_reset = false;  // mode 1070 was set: reset while ours, set again when given back
  SixelRenderer sixel;
  KittyRenderer kitty;
};

// Refuses, in one line on standard error naming program and exiting, a
// standard output that is no terminal (status 1), TERM=dumb (status 1) and
// a MODE13_GRAPHICS that names no way of drawing (status 2); otherwise
// reads the settings (MODE13_GRAPHICS, TMUX, COLORTERM) and opens the
// terminal for writing.
void session_open(TermSession& s, const char* program);

// Takes the terminal: raw modes, the alternate screen; then asks what it
// draws (unless chosen by hand; not inside tmux), waiting at most
// kGraphicsWaitNs, keys typed meanwhile given to on_key.
void session_take(TermSession& s, void (*on_key)(uint8_t));

// Gives the terminal back as it was (images cleared); the terminal is
// closed. Nothing when it is not taken.
void session_give_back(TermSession& s);

// What happened since the last call: an ending signal (the terminal is
// given back, at_end runs when given, and the process ends by it),
// Ctrl+Z (given back, stopped, taken again), a new size. Returns true when
// the terminal was taken again or resized, so that the whole picture must
// be drawn afresh (and the pace started again).
bool session_events(TermSession& s, void (*at_end)());

// Reads the keys that wait (and the terminal's late answers, which are
// dropped), giving each key byte to on_key; a lone Escape is given once its
// wait is out.
void session_read_keys(TermSession& s, void (*on_key)(uint8_t));

// Whether the picture goes in the terminal's own pixels.
bool session_pixel_mode(const TermSession& s);

// Forgets what the terminal shows: the next picture is drawn whole.
void session_forget(TermSession& s);

// Appends to out the bytes that bring the terminal to frame, of that shape,
// in kitty graphics or sixel: the largest whole step that fits the text
// area's pixels (the driver's, the terminal's answer, or 10 x 20 cells),
// centred. Nothing when nothing changed.
void session_pixels(TermSession& s, const PixelFrame& frame, const PixelShape& shape, std::string& out);
