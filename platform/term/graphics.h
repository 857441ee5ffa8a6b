// How the terminal draws the picture: in its own pixels through the kitty
// graphics protocol or sixel, or in half-block cells, which every terminal
// shows. Chosen by hand (--graphics, MODE13_GRAPHICS), or else from what the
// terminal answers when asked at the start.
#pragma once
#include "platform/term/keys.h"

enum class TermGraphics { kAsk, kKitty, kSixel, kBlocks };

// "kitty", "sixel", "blocks", or "auto" and the empty string (ask); false
// for anything else.
bool graphics_parse(const char* text, TermGraphics* out);

// The questions asked when the choice is the terminal's: the kitty graphics
// query (a one-pixel image the terminal checks and does not keep), the text
// area's size in pixels (CSI 14 t), whether each sixel image has colour
// registers of its own (xterm's mode 1070, through DECRQM), and last the
// primary device attributes (CSI c), which every terminal answers, after the
// others since terminals answer in order: once it is in, every answer that
// will come has come.
inline constexpr const char kRegistersQuery[] = "\x1b[?1070$p";
inline constexpr const char kGraphicsQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[?1070$p\x1b[c";

// How long the answers are waited for. A terminal that has said nothing by
// then gets half blocks; answers that come later are read and dropped
// with the keys.
constexpr int64_t kGraphicsWaitNs = 300'000'000;

// The choice: by hand, or the best the answers offer (kitty, then sixel,
// then half blocks). Inside tmux (in_tmux), which passes neither protocol
// on as it stands, half blocks unless chosen by hand.
TermGraphics graphics_choose(TermGraphics asked, bool in_tmux, const TermReplies& replies);

// Whether the terminal is to be asked at all.
bool graphics_ask(TermGraphics asked, bool in_tmux);
