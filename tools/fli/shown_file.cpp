#include "tools/fli/shown_file.h"

#include <cstdio>
#include <utility>

namespace {

// Before frame 1: a black picture, and for an FLI the VGA's own palette
// (the reader's restart sets it).
DecodeTarget rewind(ShownFile& s) {
  DecodeTarget t = flic_target(s.file, s.pixels.data(), s.palette);
  flic_restart(s.file, s.play, t);
  return t;
}

}  // namespace

bool shown_is_vga(const FlicFile& f) { return f.width == 320 && f.height == 200; }

Status shown_load(const std::string& name, ShownFile& s, int64_t now_ns) {
  ShownFile next;
  next.name = name;
  if (Status loaded = fli_load(name, next.bytes); !loaded) return loaded;
  if (Status opened = flic_open(next.bytes.data(), next.bytes.size(), next.file); !opened)
    return fail(name + ": " + opened.error());
  next.pixels.assign(static_cast<size_t>(next.file.width) * next.file.height, 0);
  s = std::move(next);
  shown_restart(s, now_ns);
  return {};
}

void shown_restart(ShownFile& s, int64_t now_ns) {
  flic_next(s.file, s.play, rewind(s));
  s.shown_ns = now_ns;
}

void shown_step(ShownFile& s) { flic_next(s.file, s.play, flic_target(s.file, s.pixels.data(), s.palette)); }

void shown_step_back(ShownFile& s) {
  const uint32_t to = s.play.frame > 1 ? s.play.frame - 1 : s.file.frames;
  DecodeTarget t = rewind(s);
  flic_seek(s.file, s.play, t, to);
  flic_next(s.file, s.play, t);
}

bool shown_move(ShownList& l, int step, int64_t now_ns) {
  const size_t n = l.names.size();
  l.said.resize(n, false);
  for (size_t tries = 0; tries < n; tries++) {
    l.index = (l.index + n + static_cast<size_t>(step + static_cast<int>(n))) % n;
    Status loaded = shown_load(l.names[l.index], l.now, now_ns);
    if (loaded) return true;
    if (!l.said[l.index]) std::fprintf(stderr, "fli: %s\n", loaded.error().c_str());
    l.said[l.index] = true;
    if (step == 0) step = 1;
  }
  return false;
}

ShownChange shown_advance(ShownList& l, bool paused, int64_t now_ns) {
  ShownFile& s = l.now;
  if (paused || now_ns - s.shown_ns <= static_cast<int64_t>(s.file.delay_ms) * 1000000) return ShownChange::kNone;
  if (l.names.size() > 1 && s.play.frame == s.file.frames + 1u)
    return shown_move(l, 1, now_ns) ? ShownChange::kFile : ShownChange::kNoneReadable;
  shown_step(s);
  s.shown_ns = now_ns;
  return ShownChange::kFrame;
}
