// A GIF89a writer for recordings: one image per picture with a local colour
// table, LZW-coded at 8 bits per pixel, looping for ever.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/headless/capture.h"

struct GifWriter {
  std::FILE* file;
  std::string path;
  double shown_ms;      // time covered by the pictures written so far
  uint32_t shown_cs;    // the same in whole hundredths, as the delays add up
  std::vector<uint8_t> pending;  // the last picture, written once its delay is known
  uint8_t pending_pal[768];
  bool has_pending;
};

namespace {

void put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// LZW with 8-bit roots: codes 256 clear, 257 end; the table is cleared when
// it reaches 4096 codes. Output is packed into sub-blocks of 255 bytes.
void lzw(std::vector<uint8_t>& out, const uint8_t* px, size_t n) {
  static uint16_t next_code[4096][256];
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
    std::memset(next_code, 0, sizeof next_code);
    next = 258;
  };
  clear();
  emit(256);
  int prefix = px[0];
  for (size_t i = 1; i < n; i++) {
    uint8_t c = px[i];
    uint16_t found = next_code[prefix][c];
    if (found != 0) {
      prefix = found;
      continue;
    }
    emit(prefix);
    if (next < 4096) {
      next_code[prefix][c] = static_cast<uint16_t>(next);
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

bool flush_pending(GifWriter* g, uint32_t delay_cs, std::string& error) {
  std::vector<uint8_t> out;
  // Graphic control: no disposal needed, every image covers the screen.
  const uint8_t gce[] = {0x21, 0xF9, 4, 0};
  out.insert(out.end(), gce, gce + 4);
  put16(out, delay_cs);
  out.push_back(0);
  out.push_back(0);
  out.push_back(0x2C);
  put16(out, 0);
  put16(out, 0);
  put16(out, 320);
  put16(out, 200);
  out.push_back(0x87);  // local colour table of 256 entries
  for (int i = 0; i < 768; i++) {
    uint8_t v = g->pending_pal[i] & 63;
    out.push_back(static_cast<uint8_t>((v << 2) | (v >> 4)));
  }
  lzw(out, g->pending.data(), g->pending.size());
  if (std::fwrite(out.data(), 1, out.size(), g->file) != out.size()) {
    error = g->path + ": write failed";
    return false;
  }
  return true;
}

}  // namespace

GifWriter* gif_open(const std::string& path, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
  put16(head, 320);
  put16(head, 200);
  head.push_back(0x70);  // no global table, 8 bits of colour resolution
  head.push_back(0);
  head.push_back(0);
  const uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                          '2', '.', '0', 3, 1, 0, 0, 0};
  head.insert(head.end(), loop, loop + sizeof loop);
  std::fwrite(head.data(), 1, head.size(), f);
  return new GifWriter{f, path, 0, 0, {}, {}, false};
}

bool gif_add(GifWriter* g, const uint8_t* pixels, const uint8_t* dac, double ms,
             std::string& error) {
  if (g->has_pending) {
    // The previous picture lasts until this one: its delay is the whole
    // hundredths reached by now minus those already handed out.
    uint32_t cs = static_cast<uint32_t>(std::floor(g->shown_ms / 10.0));
    uint32_t delay = cs - g->shown_cs;
    g->shown_cs = cs;
    if (!flush_pending(g, delay, error)) return false;
  }
  g->pending.assign(pixels, pixels + 64000);
  std::memcpy(g->pending_pal, dac, 768);
  g->has_pending = true;
  g->shown_ms += ms;
  return true;
}

bool gif_close(GifWriter* g, std::string& error) {
  bool ok = true;
  if (g->has_pending) {
    uint32_t cs = static_cast<uint32_t>(std::floor(g->shown_ms / 10.0));
    ok = flush_pending(g, cs - g->shown_cs, error);
  }
  if (ok && std::fputc(0x3B, g->file) == EOF) {
    error = g->path + ": write failed";
    ok = false;
  }
  if (std::fclose(g->file) != 0 && ok) {
    error = g->path + ": write failed";
    ok = false;
  }
  delete g;
  return ok;
}
