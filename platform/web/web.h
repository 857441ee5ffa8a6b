// The web host: the emulated PC's screen is a canvas in a web page, its
// keyboard the page's keyboard, its clock whatever the page sets. The page
// (page.js) drives the run in steps, since a browser gives control back to a
// page only between calls; the program's main for the browser decides which
// passes run when, and tells the host the time of each.
#pragma once
#include <cstdint>

// What the clock reads from now on, in milliseconds.
void web_set_clock_ms(double ms);

// Whether the page's own keys and clicks reach the keyboard queue (true
// after start-up; a scripted run turns them off).
void web_take_page_keys(bool take);

// A key byte into the keyboard queue, as if typed.
void web_push_key(uint8_t byte);

// While held, the page's keys and taps wait (up to the 256 bytes the
// keyboard queue holds) instead of reaching the queue: the page holds them
// until earth.fli, which the first key switches to, has arrived. Released,
// they enter the queue in the order typed.
void web_hold_keys(bool hold);

// Called after each presented picture with the adapter as it stands.
void web_on_present(void (*listener)());

// The picture through the current DAC as 320 x 200 RGBA bytes, the layout
// of a canvas's ImageData; valid until the next call.
const uint8_t* web_rgba();

// The page is told of mode switches through Module.mode13Mode(mode): 13h
// shows the canvas, 3 takes the picture away as the text screen did.
