#include "platform/term/graphics.h"

#include <cstring>

bool graphics_parse(const char* text, TermGraphics* out) {
  static constexpr struct {
    const char* name;
    TermGraphics g;
  } kNames[] = {{"", TermGraphics::kAsk},
                {"auto", TermGraphics::kAsk},
                {"kitty", TermGraphics::kKitty},
                {"sixel", TermGraphics::kSixel},
                {"blocks", TermGraphics::kBlocks}};
  for (const auto& n : kNames)
    if (std::strcmp(text, n.name) == 0) {
      *out = n.g;
      return true;
    }
  return false;
}

bool graphics_ask(TermGraphics asked, bool in_tmux) { return asked == TermGraphics::kAsk && !in_tmux; }

TermGraphics graphics_choose(TermGraphics asked, bool in_tmux, const TermReplies& replies) {
  if (asked != TermGraphics::kAsk) return asked;
  if (in_tmux) return TermGraphics::kBlocks;
  if (replies.kitty_ok) return TermGraphics::kKitty;
  if (replies.sixel) return TermGraphics::kSixel;
  return TermGraphics::kBlocks;
}
