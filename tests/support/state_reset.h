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
// The paths of the chunk decoders' fast loops (FLI_LC and the word delta
// alike) that this processor runs, counted from the fastest (0, as the run
// has it) to the portable one (the last); each one's name ("avx512",
// "sse2", "portable"); and the path the decoders take from now on (an index
// out of range takes the fastest). Defined in flic/fli_decode.cpp.
int fli_decode_path_count();
const char* fli_decode_path_name(int index);
void fli_decode_use_path(int index);
// Outputs made with a hidden name beside the target (off), as on file systems
// without unnamed temporary files, or unnamed where they can be (on, as the
// tools have it) (tools/common/output_file.cpp).
void output_file_use_unnamed(bool on);
