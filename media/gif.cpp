// A GIF89a writer for recordings: one image per picture with a local colour
// table, LZW-coded at 8 bits per pixel, looping for ever.
#include "media/gif.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vga.h"
#include "screen/bytewriter.h"

struct GifWriter {
  ByteSink sink;
  int width, height;
  // The last picture taken, written once the next kept picture or the end
  // says how long it lasts.
  std::vector<uint8_t> pending;
  uint8_t pending_pal[768];
  uint64_t pending_cs;  // when it starts, in whole hundredths
  bool has_pending;
  // The picture before it, encoded but held back, so that a last picture too
  // short to keep can hand its time to this one.
  Bytes held;
  uint32_t held_delay;
  bool written_any;
};

namespace {

// The LZW dictionary: the code of each (prefix code, next byte) pair added
// so far, in an open-addressed hash table. Emptying it for a clear is a new
// generation, not a pass over the table, since a recording clears it every
// few thousand pixels.
struct LzwEntry {
  uint32_t key;  // prefix << 8 | byte
  uint16_t code;
  uint16_t generation;  // the entry counts only in its own generation
};
constexpr int kLzwHashBits = 13;  // 8192 places for at most 3838 entries
LzwEntry lzw_table[1 << kLzwHashBits];
uint16_t lzw_generation = 0;

void lzw_clear() {
  if (++lzw_generation == 0) {  // every stamp has been used: start the table afresh
    std::memset(lzw_table, 0, sizeof lzw_table);
    lzw_generation = 1;
  }
}

// The place of key: where it stands, or the free place where it would go.
LzwEntry& lzw_place(uint32_t key) {
  uint32_t h = (key * 2654435761u) >> (32 - kLzwHashBits);
  while (lzw_table[h].generation == lzw_generation && lzw_table[h].key != key)
    h = (h + 1) & ((1u << kLzwHashBits) - 1);
  return lzw_table[h];
}

// LZW with 8-bit roots: codes 256 clear, 257 end; the table is cleared when
// it reaches 4096 codes. Output is packed into sub-blocks of 255 bytes.
void lzw(Bytes& out, const uint8_t* px, size_t n) {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int bits = 0;
  int code_size = 9;
  int next = 258;
  auto emit = [&](int code) {
    acc |= static_cast<uint32_t>(code) << bits;
    bits += code_size;
    while (bits >= 8) {
      bytes.push_back(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  auto clear = [&]() {
    lzw_clear();
    next = 258;
  };
  clear();
  emit(256);
  int prefix = px[0];
  for (size_t i = 1; i < n; i++) {
    uint8_t c = px[i];
    uint32_t key = static_cast<uint32_t>(prefix) << 8 | c;
    LzwEntry& place = lzw_place(key);
    if (place.generation == lzw_generation) {
      prefix = place.code;
      continue;
    }
    emit(prefix);
    if (next < 4096) {
      place = LzwEntry{key, static_cast<uint16_t>(next), lzw_generation};
      // The decoder widens its codes one code later than the encoder adds
      // them, so widen when the code just added needs the extra bit.
      if (next == (1 << code_size) && code_size < 12) code_size++;
      next++;
    } else {
      emit(256);
      code_size = 9;
      clear();
    }
    prefix = c;
  }
  emit(prefix);
  emit(257);
  if (bits > 0) bytes.push_back(static_cast<uint8_t>(acc & 0xFF));
  out.push_back(8);
  for (size_t i = 0; i < bytes.size(); i += 255) {
    size_t k = bytes.size() - i < 255 ? bytes.size() - i : 255;
    out.push_back(static_cast<uint8_t>(k));
    out.insert(out.end(), bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + k));
  }
  out.push_back(0);
}

// One image: its graphic control block (the delay comes first after the
// four bytes of its introducer, where held pictures have it patched), the
// image descriptor, its 256-entry colour table and the LZW data.
constexpr size_t kDelayAt = 4;

Bytes encode_picture(const GifWriter* g, uint32_t delay_cs) {
  Bytes out;
  // Graphic control: no disposal needed, every image covers the screen.
  const uint8_t gce[] = {0x21, 0xF9, 4, 0};
  out.insert(out.end(), gce, gce + 4);
  bw_u16(out, delay_cs);
  bw_u8(out, 0);
  bw_u8(out, 0);
  bw_u8(out, 0x2C);
  bw_u16(out, 0);
  bw_u16(out, 0);
  bw_u16(out, static_cast<unsigned>(g->width));
  bw_u16(out, static_cast<unsigned>(g->height));
  bw_u8(out, 0x87);  // local colour table of 256 entries
  for (int i = 0; i < 768; i++) bw_u8(out, vga_widen(g->pending_pal[i]));
  lzw(out, g->pending.data(), g->pending.size());
  return out;
}

void set_held_delay(GifWriter* g, uint32_t delay_cs) {
  g->held_delay = delay_cs > kGifMaxDelayCs ? kGifMaxDelayCs : delay_cs;
  g->held[kDelayAt] = static_cast<uint8_t>(g->held_delay & 0xFF);
  g->held[kDelayAt + 1] = static_cast<uint8_t>(g->held_delay >> 8);
}

bool write_held(GifWriter* g) {
  if (g->held.empty()) return true;
  bool ok = sink_write(g->sink, g->held.data(), g->held.size());
  g->held.clear();
  g->written_any = true;
  return ok;
}

// The pending picture lasts delay_cs: the held one goes out, and this one is
// encoded and held in its place.
bool finish_pending(GifWriter* g, uint64_t delay_cs) {
  if (!write_held(g)) return false;
  g->held = encode_picture(g, 0);
  set_held_delay(g, static_cast<uint32_t>(delay_cs > kGifMaxDelayCs ? kGifMaxDelayCs : delay_cs));
  g->has_pending = false;
  return true;
}

uint64_t hundredths(double ms) { return ms <= 0 ? 0 : static_cast<uint64_t>(std::floor(ms / 10.0)); }

}  // namespace

bool gif_timing_fits(uint64_t pictures, double ms_per_picture, std::string& why) {
  if (pictures == 0) {
    why = "a GIF needs at least one picture";
    return false;
  }
  if (!(ms_per_picture > 0)) {
    why = "pictures that last no time cannot play as a GIF";
    return false;
  }
  // A kept picture lasts its own time, rounded to hundredths, plus at most the
  // hundredth of a last picture too short to keep.
  if (ms_per_picture / 10.0 + 2 > kGifMaxDelayCs) {
    why = "a picture longer than " + std::to_string(kGifMaxPictureMs) + " ms overflows a GIF's delay field";
    return false;
  }
  return true;
}

GifWriter* gif_open(const ByteSink& sink, int width, int height) {
  Bytes head = {'G', 'I', 'F', '8', '9', 'a'};
  bw_u16(head, static_cast<unsigned>(width));
  bw_u16(head, static_cast<unsigned>(height));
  bw_u8(head, 0x70);  // no global table, 8 bits of colour resolution
  bw_u8(head, 0);
  bw_u8(head, 0);
  const uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                          '2', '.', '0', 3, 1, 0, 0, 0};
  head.insert(head.end(), loop, loop + sizeof loop);
  if (!sink_write(sink, head.data(), head.size())) return nullptr;
  return new GifWriter{sink, width, height, {}, {}, 0, false, {}, 0, false};
}

// Browsers and FFmpeg show a delay under two hundredths as a tenth of a
// second, so a picture that would start less than two hundredths after the
// one before is left out; the one before stays up until the next picture
// that is kept, and the delays still add up to the recording's time.
bool gif_add(GifWriter* g, const uint8_t* pixels, const uint8_t* dac, double at_ms) {
  uint64_t cs = hundredths(at_ms);
  if (g->has_pending) {
    if (cs < g->pending_cs + kGifMinDelayCs) return true;
    if (!finish_pending(g, cs - g->pending_cs)) return false;
  }
  g->pending.assign(pixels, pixels + static_cast<size_t>(g->width) * static_cast<size_t>(g->height));
  std::memcpy(g->pending_pal, dac, 768);
  g->pending_cs = cs;
  g->has_pending = true;
  return true;
}

bool gif_close(GifWriter* g, double end_ms) {
  bool ok = true;
  if (g->has_pending) {
    uint64_t end = hundredths(end_ms);
    uint64_t delay = end > g->pending_cs ? end - g->pending_cs : 0;
    if (delay < kGifMinDelayCs && !g->held.empty()) {
      set_held_delay(g, static_cast<uint32_t>(g->held_delay + delay));  // the last picture is left out
    } else {
      // A lone picture shorter than two hundredths is given the shortest
      // delay that plays as written.
      ok = finish_pending(g, delay < kGifMinDelayCs ? kGifMinDelayCs : delay);
    }
  }
  ok = ok && write_held(g);
  ok = ok && g->written_any;  // an empty GIF is no recording
  const uint8_t trailer = 0x3B;
  ok = ok && sink_write(g->sink, &trailer, 1);
  delete g;
  return ok;
}
