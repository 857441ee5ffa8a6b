// Resets of module state that the demo itself never needs: each module's
// state lives for the whole run, but the suites start many runs in one
// process. Each is defined beside the state it resets.
#pragma once

// The plane images given back and the step put to 0 (run/planes.cpp).
void planes_reset();
// The caption's colour generator back to its seed of 1 (run/caption.cpp).
void random_reset();
// The font's blocks given back, every one null again (gfx/font.cpp).
void font_reset();
// The syllable sets and bitmap back to all zero (gfx/johab.cpp).
void syllable_state_reset();
// The chunk decoders' portable paths only (on), or the fastest the processor
// offers (off, as the run has it), for FLI_LC and the word delta alike
// (flic/fli_decode.cpp).
void fli_decode_portable(bool on);
