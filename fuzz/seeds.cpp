// fuzz_seeds OUT_DIR DATA_DIR: writes the seed corpora of the fuzz targets,
// OUT_DIR/fli, OUT_DIR/cel and OUT_DIR/text: small hand-made cases at the
// edges of each format, and cuts of the generated data files in DATA_DIR
// (whole files are too large for the fuzzer to mutate usefully).
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "gfx/cel.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/check_fixtures.h"
#include "tests/support/flc_fixture.h"

using fixture::Bytes;
using fixture::chunk;
using fixture::frame;
using fixture::lc;

namespace {

int written = 0;

void put(const std::string& dir, const std::string& name, const Bytes& bytes) {
  mkdir(dir.c_str(), 0755);
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  written++;
}

bool slurp(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// A frame header claiming `size` bytes and `chunks` chunks, and nothing else.
Bytes bare_frame(uint32_t size, uint16_t chunks) {
  Bytes b;
  bw_u32(b, size);
  bw_u16(b, kFliFrameMagic);
  bw_u16(b, chunks);
  b.resize(16, 0);
  return b;
}

// A BRUN picture of horizontal stripes, each row three runs.
Bytes brun_stripes() {
  Bytes p;
  for (int y = 0; y < 200; y++) {
    const uint8_t v = static_cast<uint8_t>(y / 10);
    const uint8_t runs[] = {3, 127, v, 127, static_cast<uint8_t>(v + 1), 66, v};
    p.insert(p.end(), runs, runs + sizeof runs);
  }
  return p;
}

Bytes full_palette() {
  Bytes p;
  bw_u16(p, 1);
  p.push_back(0);
  p.push_back(0);
  for (int i = 0; i < 768; i++) p.push_back(static_cast<uint8_t>(i % 64));
  return p;
}

void fli_seeds(const std::string& dir) {
  using fixture::file;
  Bytes f1 = frame({chunk(kFliColor, full_palette()), chunk(kFliBrun, brun_stripes())});
  Bytes f2 = frame({chunk(kFliLc, lc(10, 2, {2, 4, 3, 1, 2, 3, 0, 0x81, 9, 1, 7, 0xC0, 5}))});
  Bytes f3 = frame({chunk(kFliColor, fixture::color_one(7, 63, 0, 0)), chunk(kFliBlack, {})});
  put(dir, "play.fli", file(2, 5, {f1, f2, f3}));
  put(dir, "copy.fli", file(0, 0, {frame({chunk(kFliCopy, Bytes(64000, 3))}), frame({})}));
  put(dir, "unknown.fli", file(1, 0, {frame({chunk(7, Bytes(20, 1)), chunk(kFliBlack, {})}), frame({}, 0)}));
  // Frame sizes at and around the limits of the frame buffer.
  for (uint32_t size : {0u, 15u, 16u, 65016u, 65017u, 0xFFFFFFFFu}) {
    Bytes f = bare_frame(size, 1);
    put(dir, "frame_size_" + std::to_string(size) + ".fli", file(1, 0, {f1, f, f3}));
  }
  // Chunk sizes below, at and past their limits.
  for (uint32_t size : {0u, 5u, 6u, 4000u}) {
    Bytes c = chunk(kFliBlack, {});
    c[0] = static_cast<uint8_t>(size);
    c[1] = static_cast<uint8_t>(size >> 8);
    put(dir, "chunk_size_" + std::to_string(size) + ".fli", file(0, 0, {frame({c, chunk(kFliBlack, {})}), f3}));
  }
  put(dir, "lc_199.fli", file(0, 0, {frame({chunk(kFliLc, lc(199, 2, {1, 0, 0xC0, 3, 1, 0, 0xC0, 4}))}), f3}));
  put(dir, "lc_205.fli", file(0, 0, {frame({chunk(kFliLc, lc(205, 1, {1, 0, 0xC0, 6}))}), f3}));
  Bytes long_line = {2, 127, 1, 127, 2};  // 254 pixels, then the literal below
  long_line.push_back(0x80);
  for (int i = 0; i < 128; i++) long_line.push_back(static_cast<uint8_t>(i));
  put(dir, "brun_long_line.fli", file(0, 0, {frame({chunk(kFliBrun, long_line)}), f3}));
  put(dir, "color_skip.fli",
      file(0, 0, {frame({chunk(kFliColor, {2, 0, 250, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 0})}), f3}));
}

// The header, then the first `keep` frames, the last of them standing as the
// ring frame; empty when the file holds fewer frames.
Bytes first_frames(const Bytes& fli, int keep) {
  size_t at = 128;
  for (int i = 0; i < keep; i++) {
    if (at + 16 > fli.size()) return {};
    uint32_t size = fli[at] | (fli[at + 1] << 8) | (fli[at + 2] << 16) | (static_cast<uint32_t>(fli[at + 3]) << 24);
    if (size < 16 || size > fli.size() - at) return {};
    at += size;
  }
  Bytes out(fli.begin(), fli.begin() + static_cast<long>(at));
  out[6] = static_cast<uint8_t>(keep - 1);
  out[7] = 0;
  return out;
}

void fli_data_seeds(const std::string& dir, const std::string& data) {
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    Bytes fli;
    if (!slurp(data + "/" + name, fli)) continue;
    for (int keep : {1, 2, 3}) {
      Bytes cut = first_frames(fli, keep);
      if (!cut.empty()) put(dir, std::string(name) + "." + std::to_string(keep), cut);
    }
  }
}

// A CEL file: header with the size at offset 2, a palette, the pixels.
Bytes cel_file(uint16_t width, uint16_t height, size_t pixels_held) {
  Bytes b;
  bw_u16(b, kCelMagic);
  bw_u16(b, width);
  bw_u16(b, height);
  b.resize(800, 0);
  for (size_t i = 0; i < pixels_held; i++) b.push_back(static_cast<uint8_t>(i * 7 % 251));
  return b;
}

// A CEL target input: the position to draw at, then the file.
Bytes at(int16_t x, int16_t y, const Bytes& cel) {
  Bytes b;
  bw_u16(b, static_cast<uint16_t>(x));
  bw_u16(b, static_cast<uint16_t>(y));
  fixture::append(b, cel);
  return b;
}

void cel_seeds(const std::string& dir, const std::string& data) {
  put(dir, "sprite_300_0", at(300, 0, cel_file(32, 32, 1024)));
  put(dir, "sprite_0_190", at(0, 190, cel_file(8, 12, 96)));
  put(dir, "empty", at(5, 5, cel_file(0, 5, 10)));
  put(dir, "wide", at(0, 0, cel_file(65535, 1, 65535)));
  put(dir, "tall", at(0, 0, cel_file(1, 65535, 65535)));
  put(dir, "square", at(-3, -3, cel_file(255, 257, 65535)));
  put(dir, "screen_plus", at(0, 0, cel_file(320, 204, 320 * 204)));
  put(dir, "wider_than_screen", at(310, 0, cel_file(1000, 65, 65000)));
  put(dir, "short_pixels", at(100, 100, cel_file(16, 16, 100)));
  Bytes header = cel_file(16, 16, 0);
  put(dir, "cut_3", at(0, 0, Bytes(header.begin(), header.begin() + 3)));
  put(dir, "cut_5", at(0, 0, Bytes(header.begin(), header.begin() + 5)));
  for (const char* name : {"plane0.cel", "plane1.cel", "plane2.cel"}) {
    Bytes cel;
    if (slurp(data + "/" + name, cel)) put(dir, name, at(150, 100, cel));
  }
}

// A text target input: font length, position, colour, font bytes, text.
Bytes text_input(const Bytes& font, int16_t x, int16_t y, uint16_t colour, const std::string& text) {
  Bytes b;
  bw_u16(b, static_cast<uint16_t>(font.size()));
  bw_u16(b, static_cast<uint16_t>(x));
  bw_u16(b, static_cast<uint16_t>(y));
  bw_u16(b, colour);
  fixture::append(b, font);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

void text_seeds(const std::string& dir, const std::string& data) {
  Bytes font;
  if (!slurp(data + "/terra.dat", font)) {
    font.resize(10336);
    for (size_t i = 0; i < font.size(); i++) font[i] = static_cast<uint8_t>(i * 37 >> 3);
  }
  font.resize(10336);
  const std::string caption = "orbit.fli \xB7\x69 play\xD0\x73\x93\xA1\x94\x61";
  std::string all_bytes;
  for (int c = 1; c < 256; c++) all_bytes.push_back(static_cast<char>(c));
  put(dir, "caption", text_input(font, 10, 10, 0x1F, caption));
  put(dir, "every_byte", text_input(font, 0, 0, 0x104, all_bytes));
  put(dir, "right_edge",
      text_input(font, 315, 190, 7,
                 "ab\x84\x41"
                 "cd"));
  put(dir, "before_block", text_input(font, -8, -16, 9, "x\xB7\x69y"));
  put(dir, "x_wraps", text_input(font, 32760, 0, 3, "abcd"));
  put(dir, "lead_last", text_input(font, 0, 100, 5, "ab\x93"));
  put(dir, "bad_fields", text_input(font, 50, 50, 5, "\x80\x00\xFF\xFF\x80\x01\xFC\x1F"));
  for (size_t len : {size_t{0}, size_t{1536}, size_t{10335}}) {
    Bytes cut(font.begin(), font.begin() + static_cast<long>(len));
    put(dir, "font_" + std::to_string(len), text_input(cut, 10, 10, 1, caption));
  }
}

// FLC files of every chunk type at a few sizes, a cel with its prefix, and
// single chunks ('C', width, height, type pick, rules, payload).
void flic_seeds(const std::string& dir) {
  for (uint32_t w : {1u, 7u, 64u, 641u}) {
    uint32_t h = w == 641 ? 3 : w / 2 + 1;
    flc::Picture a{w, h, Bytes(size_t{w} * h), Bytes(768)}, b = a;
    for (size_t i = 0; i < a.pixels.size(); i++)
      a.pixels[i] = static_cast<uint8_t>(i % 5), b.pixels[i] = static_cast<uint8_t>(i % 11 == 0 ? i : a.pixels[i]);
    for (size_t i = 0; i < 768; i++) a.palette[i] = static_cast<uint8_t>(i * 7);
    std::vector<Bytes> frames = {
        frame({chunk(18, Bytes(20, 1)), chunk(4, flc::color256_all(a.palette)), chunk(15, flc::brun(a))}),
        frame({chunk(7, flc::ss2(a, b))}),
        frame({chunk(12, flc::lc(b, a))}),
        frame({chunk(16, b.pixels)}),
        frame({chunk(13, {}), chunk(11, Bytes{1, 0, 4, 1, 9, 9, 9})}),
        frame({chunk(15, flc::brun(a))})};
    put(dir, "flc_" + std::to_string(w), flc::file(w, h, 30, frames, w == 7 ? flc::cel_prefix(3, 4) : Bytes{}));
  }
  Bytes ss2 = {'C', 33, 0, 9, 0, 1, 1};
  for (unsigned v : {3u, 0xFFFEu, 0x8005u, 2u, 0u, 0x0201u, 0x0403u, 0xFFFDu, 1u, 0x01FEu, 0x0807u}) bw_u16(ss2, v);
  put(dir, "chunk_ss2", ss2);
  put(dir, "chunk_brun_wide", Bytes{'C', 0x80, 2, 1, 0, 5, 1, 1, 0x7F, 3, 0x7F, 4, 0x7F, 5, 0x7F, 6, 0x81, 9});
}

// fli check's and fix's: a sound file and a damaged one of every kind.
void check_seeds(const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  for (const check_fixtures::Damaged& d : check_fixtures::sound_files()) put(dir, d.name, d.bytes);
  for (const check_fixtures::Damaged& d : check_fixtures::damaged_files()) put(dir, d.name, d.bytes);
}

}  // namespace

// In picture_seeds.cpp: the seeds of the picture readers' target, by name.
std::vector<std::pair<std::string, Bytes>> picture_seed_files();

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR DATA_DIR\n");
    return 2;
  }
  std::string out = argv[1], data = argv[2];
  mkdir(out.c_str(), 0755);
  fli_seeds(out + "/fli");
  fli_data_seeds(out + "/fli", data);
  flic_seeds(out + "/flic");
  check_seeds(out + "/check");
  cel_seeds(out + "/cel", data);
  text_seeds(out + "/text", data);
  for (const auto& [name, bytes] : picture_seed_files()) put(out + "/picture", name, bytes);
  std::printf("fuzz_seeds: %d seeds in %s\n", written, out.c_str());
  return 0;
}
