// A GIF89a writer for recordings: the first picture whole, each later one
// as the rectangle where it differs from the one before (whole again when
// the palette changed), every image with a local colour table, LZW-coded at
// 8 bits per pixel, looping for ever.
#include "media/gif.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vga.h"
#include "screen/bytewriter.h"

namespace {

// One encoded image, waiting until its delay is known.
struct Image {
  Bytes bytes;             // graphic control, descriptor, table, LZW data
  uint64_t start_cs = 0;   // when it is first shown, in whole hundredths
  uint64_t delay_cs = 0;   // how long it stays up, possibly past the field
  uint8_t corner[3] = {};  // the colour at (0, 0) after it, for fillers
};

}  // namespace

struct GifWriter {
  ByteSink sink;
  int width, height;
  // What the GIF shows after the last image: the picture and its palette.
  std::vector<uint8_t> screen;
  uint8_t screen_rgb[768];
  bool kept_any;
  uint64_t kept_cs;  // when the last picture kept starts, changed or not
  // The last image, whose delay the next changed picture or the end gives,
  // and the one before it, held back so that a last image too short to keep
  // can hand its time to it.
  Image last, before;
  bool has_last, has_before;
  bool written_any;
  int transparent;  // the palette entry shown as transparent, or -1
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
  while (lzw_table[h].generation == lzw_generation && lzw_table[h].key != key) h = (h + 1) & ((1u << kLzwHashBits) - 1);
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

// An image's graphic control block comes first; its delay lies after the
// four bytes of the block's introducer, where held images have it patched.
constexpr size_t kDelayAt = 4;
// Disposal "do not dispose": a rectangle is drawn over what the image
// before left, and the rest of the picture stays.
constexpr uint8_t kKeepUnderneath = 1 << 2;

// The part of the picture that an image covers.
struct Rect {
  int left, top, width, height;
};

void put_control_and_descriptor(Bytes& out, const Rect& r, uint8_t table_flags) {
  const uint8_t gce[] = {0x21, 0xF9, 4, kKeepUnderneath};
  out.insert(out.end(), gce, gce + 4);
  bw_u16(out, 0);  // the delay, patched once known
  bw_u8(out, 0);
  bw_u8(out, 0);
  bw_u8(out, 0x2C);
  bw_u16(out, static_cast<unsigned>(r.left));
  bw_u16(out, static_cast<unsigned>(r.top));
  bw_u16(out, static_cast<unsigned>(r.width));
  bw_u16(out, static_cast<unsigned>(r.height));
  bw_u8(out, table_flags);
}

// The smallest rectangle holding every pixel where next differs from the
// screen; false when none does.
bool changed_rect(const GifWriter* g, const uint8_t* next, Rect& r) {
  const size_t w = static_cast<size_t>(g->width);
  auto row_differs = [&](int y) { return std::memcmp(&g->screen[y * w], &next[y * w], w) != 0; };
  int top = 0;
  while (top < g->height && !row_differs(top)) top++;
  if (top == g->height) return false;
  int bottom = g->height - 1;
  while (!row_differs(bottom)) bottom--;
  int left = g->width, right = -1;
  for (int y = top; y <= bottom; y++) {
    const uint8_t* a = &g->screen[y * w];
    const uint8_t* b = &next[y * w];
    for (int x = 0; x < left; x++)
      if (a[x] != b[x]) left = x;
    for (int x = g->width - 1; x > right; x--)
      if (a[x] != b[x]) right = x;
  }
  r = Rect{left, top, right - left + 1, bottom - top + 1};
  return true;
}

// The screen's rectangle r as an image with the screen's palette.
Image encode_rect(const GifWriter* g, const Rect& r) {
  Image img;
  put_control_and_descriptor(img.bytes, r, 0x87);  // local colour table of 256 entries
  img.bytes.insert(img.bytes.end(), g->screen_rgb, g->screen_rgb + 768);
  std::vector<uint8_t> px(static_cast<size_t>(r.width) * static_cast<size_t>(r.height));
  for (int y = 0; y < r.height; y++)
    std::memcpy(&px[static_cast<size_t>(y) * r.width], &g->screen[static_cast<size_t>(r.top + y) * g->width + r.left],
                static_cast<size_t>(r.width));
  lzw(img.bytes, px.data(), px.size());
  std::memcpy(img.corner, &g->screen_rgb[3 * g->screen[0]], 3);
  return img;
}

// An image that changes nothing: one pixel at (0, 0) in the colour it has,
// from a table of two, to carry time past the delay field's limit.
Bytes filler(const Image& of) {
  Bytes out;
  put_control_and_descriptor(out, Rect{0, 0, 1, 1}, 0x80);
  for (int i = 0; i < 2; i++) out.insert(out.end(), of.corner, of.corner + 3);
  const uint8_t index = 0;
  lzw(out, &index, 1);
  return out;
}

void set_delay(Bytes& img, uint64_t delay_cs) {
  img[kDelayAt] = static_cast<uint8_t>(delay_cs & 0xFF);
  img[kDelayAt + 1] = static_cast<uint8_t>(delay_cs >> 8);
}

// The next piece of a delay to write, at most the field's largest value and
// leaving either nothing or at least kGifMinDelayCs for the pieces after.
uint64_t delay_piece(uint64_t& rest) {
  uint64_t piece = rest;
  if (rest > kGifMaxDelayCs)
    piece = rest - kGifMaxDelayCs >= kGifMinDelayCs ? kGifMaxDelayCs : kGifMaxDelayCs - kGifMinDelayCs;
  rest -= piece;
  return piece;
}

// With a transparent entry every picture is whole and the area it leaves is
// cleared to transparency (disposal "restore to background") before the
// next; a delay past the field goes on in copies of the image, each left up
// for the next (the last cleared), since a filler would show the picture
// cleared under it.
constexpr uint8_t kClearAfter = 2 << 2;
bool write_keyed_image(GifWriter* g, Image& img) {
  uint64_t rest = img.delay_cs;
  bool ok = true;
  do {
    set_delay(img.bytes, delay_piece(rest));
    img.bytes[3] = static_cast<uint8_t>((rest > 0 ? kKeepUnderneath : kClearAfter) | 1);
    img.bytes[6] = static_cast<uint8_t>(g->transparent);
    ok = ok && sink_write(g->sink, img.bytes.data(), img.bytes.size());
  } while (ok && rest > 0);
  g->written_any = true;
  return ok;
}

// Writes an image whose delay is known; a delay past the field goes on in
// fillers after it, so that the time still adds up.
bool write_image(GifWriter* g, Image& img) {
  if (g->transparent >= 0) return write_keyed_image(g, img);
  uint64_t rest = img.delay_cs;
  set_delay(img.bytes, delay_piece(rest));
  bool ok = sink_write(g->sink, img.bytes.data(), img.bytes.size());
  if (rest > 0) {
    Bytes more = filler(img);
    while (ok && rest > 0) {
      set_delay(more, delay_piece(rest));
      ok = sink_write(g->sink, more.data(), more.size());
    }
  }
  g->written_any = true;
  return ok;
}

uint64_t hundredths(double ms) { return ms <= 0 ? 0 : static_cast<uint64_t>(std::floor(ms / 10.0)); }

// A picture kept at cs: as the rectangle where it differs from the screen,
// whole when it is the first or its palette changed, nothing when it is the
// screen as it stands (the image before then stays up for its time too).
bool keep_picture(GifWriter* g, const uint8_t* pixels, const uint8_t* rgb, uint64_t cs) {
  Rect r{0, 0, g->width, g->height};
  if (g->has_last && std::memcmp(rgb, g->screen_rgb, 768) == 0 && !changed_rect(g, pixels, r)) return true;
  if (g->transparent >= 0) r = Rect{0, 0, g->width, g->height};
  std::memcpy(g->screen.data(), pixels, g->screen.size());
  std::memcpy(g->screen_rgb, rgb, 768);
  Image img = encode_rect(g, r);
  img.start_cs = cs;
  if (g->has_last) {
    g->last.delay_cs = cs - g->last.start_cs;
    if (g->has_before && !write_image(g, g->before)) return false;
    g->before = std::move(g->last);
    g->has_before = true;
  }
  g->last = std::move(img);
  g->has_last = true;
  return true;
}

// Browsers and FFmpeg show a delay under two hundredths as a tenth of a
// second, so a picture that would start less than two hundredths after the
// one before is left out; the one before stays up until the next picture
// that is kept, and the delays still add up to the recording's time.
bool add_picture(GifWriter* g, const uint8_t* pixels, const uint8_t* rgb, double at_ms) {
  uint64_t cs = hundredths(at_ms);
  if (g->kept_any && cs < g->kept_cs + kGifMinDelayCs) return true;
  g->kept_any = true;
  g->kept_cs = cs;
  return keep_picture(g, pixels, rgb, cs);
}

}  // namespace

Status gif_timing_fits(uint64_t pictures, double ms_per_picture) {
  if (pictures == 0) return fail("a GIF needs at least one picture");
  if (!(ms_per_picture > 0)) return fail("pictures that last no time cannot play as a GIF");
  // A kept picture lasts its own time, rounded to hundredths, plus at most the
  // hundredth of a last picture too short to keep.
  if (ms_per_picture / 10.0 + 2 > kGifMaxDelayCs)
    return fail("a picture longer than " + std::to_string(kGifMaxPictureMs) + " ms overflows a GIF's delay field");
  return {};
}

GifWriter* gif_open(const ByteSink& sink, int width, int height) {
  Bytes head = {'G', 'I', 'F', '8', '9', 'a'};
  bw_u16(head, static_cast<unsigned>(width));
  bw_u16(head, static_cast<unsigned>(height));
  bw_u8(head, 0x70);  // no global table, 8 bits of colour resolution
  bw_u8(head, 0);
  bw_u8(head, 0);
  const uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  head.insert(head.end(), loop, loop + sizeof loop);
  if (!sink_write(sink, head.data(), head.size())) return nullptr;
  auto* g = new GifWriter{};
  g->sink = sink;
  g->width = width;
  g->height = height;
  g->screen.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  g->transparent = -1;
  return g;
}

void gif_set_transparent(GifWriter* g, int index) { g->transparent = index; }

bool gif_add(GifWriter* g, const uint8_t* pixels, const uint8_t* rgb, int bits, double at_ms) {
  if (bits == 8) return add_picture(g, pixels, rgb, at_ms);
  uint8_t wide[768];
  for (int i = 0; i < 768; i++) wide[i] = vga_widen(rgb[i]);
  return add_picture(g, pixels, wide, at_ms);
}

bool gif_close(GifWriter* g, double end_ms) {
  bool ok = true;
  if (g->has_last) {
    uint64_t end = hundredths(end_ms);
    uint64_t delay = end > g->last.start_cs ? end - g->last.start_cs : 0;
    if (delay < kGifMinDelayCs && g->has_before) {
      g->before.delay_cs += delay;  // the last image is left out
      ok = write_image(g, g->before);
    } else {
      // A lone picture shorter than two hundredths is given the shortest
      // delay that plays as written.
      g->last.delay_cs = delay < kGifMinDelayCs ? kGifMinDelayCs : delay;
      ok = (!g->has_before || write_image(g, g->before)) && write_image(g, g->last);
    }
  }
  ok = ok && g->written_any;  // an empty GIF is no recording
  const uint8_t trailer = 0x3B;
  ok = ok && sink_write(g->sink, &trailer, 1);
  delete g;
  return ok;
}
