// The packets of one picture line, chosen by a shortest path: the fewest
// bytes of skip, literal and run packets that take the line from prev to
// next. FLI_LC, FLI_BRUN and the word delta differ only in the rules below.
#pragma once
#include <cstdint>

#include "screen/bytewriter.h"

struct LineRules {
  int unit = 1;               // pixels a literal or run element covers: 1, or 2 (word delta)
  bool skips = true;          // each packet starts with a skip byte over unchanged pixels
  bool run_positive = false;  // the size byte's sign: FLI_BRUN's runs are positive
  int max_literal = 127;      // elements in one literal packet
  int max_run = 128;          // elements in one run packet
};

// FLI_LC: skip, then size 0..127 literal bytes or -1..-128 a run of one byte.
constexpr LineRules kLcRules{1, true, false, 127, 128};
// FLI_BRUN: no skips; size 1..127 a run, -1..-128 literal bytes.
constexpr LineRules kBrunRules{1, false, true, 128, 127};
// The word delta: skip in pixels, then size 1..127 literal pairs or -1..-128
// a run of one pair. Pairs never pass the line's end.
constexpr LineRules kWordRules{2, true, false, 127, 128};

// Appends to out the packets of the cheapest parse of the line that writes
// next's value over every pixel where prev differs (prev null: every pixel,
// and no skips), in at most max_packets packets (when the fewest bytes need
// more, the cheaper of a parse charging each packet the least that fits and
// one charged just less, its cheapest neighbours joined into literals until
// it fits). Gives the packet count,
// or -1 when no parse exists (a changed pixel that no whole pair covers),
// leaving out as it was.
int parse_line(const LineRules& rules, const uint8_t* prev, const uint8_t* next, int width, int max_packets,
               Bytes& out);
