// make_font: builds the font file "terra.dat" from Unifont's glyphs.
//
//   make_font UNIFONT_HEX OUT [--report]
//
// The single-byte block takes Unifont's 8 x 16 glyphs for 0x20 to 0x7E, and
// for 0x7F the house sign U+2302 that the PC's own character set showed there
// (Unifont has only a 16-wide control picture for DEL). The jamo pieces are
// learnt from Unifont's 11172 composed syllables: each piece is the bitmap
// that, ORed with the other pieces exactly as the demo composes a syllable,
// best reproduces every syllable that uses it. --report prints how far the
// composed syllables stand from Unifont's on standard error.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/johab.h"
#include "tools/data/unifont.h"
#include "tools/common/cli.h"

namespace {

// A 16 x 16 cell as 256 bits, pixel (row, col) at bit row * 16 + col, so that
// the pieces of a syllable OR together four words at a time.
struct Cell {
  std::array<uint64_t, 4> w{};
};

Cell cell_or(const Cell& a, const Cell& b) {
  Cell c;
  for (int i = 0; i < 4; i++) c.w[i] = a.w[i] | b.w[i];
  return c;
}

Cell cell_from_glyph(const std::vector<uint8_t>& g) {
  Cell c;
  for (int p = 0; p < 256; p++) {
    int row = p / 16, col = p % 16;
    if (g[row * 2 + col / 8] & (0x80 >> (col % 8))) c.w[p / 64] |= uint64_t{1} << (p % 64);
  }
  return c;
}

void cell_to_glyph(const Cell& c, uint8_t* g) {
  std::memset(g, 0, kJamoGlyphBytes);
  for (int p = 0; p < 256; p++) {
    int row = p / 16, col = p % 16;
    if (c.w[p / 64] >> (p % 64) & 1) g[row * 2 + col / 8] |= static_cast<uint8_t>(0x80 >> (col % 8));
  }
}

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "make_font: %s\n", why.c_str());
  std::exit(1);
}

// Every slot (one glyph of one set of one block) is a piece to learn; a
// syllable uses two or three of them.
constexpr int kInitialBase = 0;
constexpr int kMedialBase = kInitialBase + kInitialSets * kInitialGlyphs;
constexpr int kFinalBase = kMedialBase + kMedialSets * kMedialGlyphs;
constexpr int kSlots = kFinalBase + kFinalSets * kFinalGlyphs;

struct Syllable {
  Cell target;
  int slot[3];  // -1: no final
};

// Each syllable with the pieces it is composed from, its sets chosen by the
// demo's own rules.
std::vector<Syllable> syllables(const UnifontGlyphs& hex) {
  std::vector<Syllable> list;
  for (uint32_t cp = 0xAC00; cp <= 0xD7A3; cp++) {
    auto it = hex.find(cp);
    if (it == hex.end() || it->second.size() != 32) die("Unifont lacks the 16 x 16 syllable U+" + std::to_string(cp));
    const HangulSyllable h = hangul_syllable(cp);
    SyllableState sets{};
    choose_sets(h.johab, sets);
    Syllable s;
    s.target = cell_from_glyph(it->second);
    s.slot[0] = kInitialBase + sets.initial_set * kInitialGlyphs + h.initial;
    s.slot[1] = kMedialBase + sets.medial_set * kMedialGlyphs + h.medial;
    s.slot[2] = h.final < 0 ? -1 : kFinalBase + sets.final_set * kFinalGlyphs + h.final;
    list.push_back(s);
  }
  return list;
}

Cell composed(const Syllable& s, const std::vector<Cell>& pieces, int leave_out = -1) {
  Cell c;
  for (int k = 0; k < 3; k++)
    if (s.slot[k] >= 0 && k != leave_out) c = cell_or(c, pieces[static_cast<size_t>(s.slot[k])]);
  return c;
}

long total_error(const std::vector<Syllable>& list, const std::vector<Cell>& pieces) {
  long e = 0;
  for (const Syllable& s : list) {
    Cell c = composed(s, pieces);
    for (int i = 0; i < 4; i++) e += __builtin_popcountll(c.w[i] ^ s.target.w[i]);
  }
  return e;
}

// Each pixel of a piece only matters where the other pieces of a syllable
// leave it clear: there ink is wrong on Unifont's clear pixels and a hole is
// wrong on its ink. One sweep sets every pixel of the pieces lo to hi - 1 the
// cheaper way, one piece after the other, which never raises the total. A tie
// keeps the pixel unless clear_ties asks to drop it. Gives whether a pixel
// changed.
bool sweep(const std::vector<Syllable>& list, const std::vector<std::vector<int>>& users, std::vector<Cell>& pieces,
           int lo, int hi, bool clear_ties) {
  bool changed = false;
  for (int slot = lo; slot < hi; slot++) {
    int ink_cost[256] = {}, hole_cost[256] = {};
    for (int u : users[static_cast<size_t>(slot)]) {
      const Syllable& s = list[static_cast<size_t>(u)];
      int self = s.slot[0] == slot ? 0 : s.slot[1] == slot ? 1 : 2;
      Cell others = composed(s, pieces, self);
      for (int i = 0; i < 4; i++) {
        uint64_t open = ~others.w[i];
        for (uint64_t a = open & ~s.target.w[i]; a; a &= a - 1) ink_cost[i * 64 + __builtin_ctzll(a)]++;
        for (uint64_t b = open & s.target.w[i]; b; b &= b - 1) hole_cost[i * 64 + __builtin_ctzll(b)]++;
      }
    }
    Cell& piece = pieces[static_cast<size_t>(slot)];
    for (int p = 0; p < 256; p++) {
      uint64_t bit = uint64_t{1} << (p % 64);
      bool ink = piece.w[p / 64] & bit;
      bool want = ink_cost[p] < hole_cost[p] ? true : ink_cost[p] > hole_cost[p] ? false : ink && !clear_ties;
      if (want != ink) {
        piece.w[p / 64] ^= bit;
        changed = true;
      }
    }
  }
  return changed;
}

// Sweeps over all pieces until none changes; the total falls with every
// change and cannot fall for ever.
void refine(const std::vector<Syllable>& list, const std::vector<std::vector<int>>& users, std::vector<Cell>& pieces) {
  while (sweep(list, users, pieces, 0, kSlots, false)) {}
}

// The start: each piece inks only what all of its syllables ink. A start
// from what most of them ink lets the consonant swallow the vowel's strokes
// and ends far worse (about three times the differing pixels).
std::vector<Cell> start_from_common_ink(const std::vector<Syllable>& list, const std::vector<std::vector<int>>& users) {
  std::vector<Cell> pieces(kSlots);
  for (int slot = 0; slot < kSlots; slot++) {
    const std::vector<int>& us = users[static_cast<size_t>(slot)];
    if (us.empty()) continue;
    Cell common = list[static_cast<size_t>(us[0])].target;
    for (int u : us)
      for (int i = 0; i < 4; i++) common.w[i] &= list[static_cast<size_t>(u)].target.w[i];
    pieces[static_cast<size_t>(slot)] = common;
  }
  return pieces;
}

}  // namespace

constexpr char kHelp[] =
    "usage: make_font UNIFONT_HEX OUT [--report]\n"
    "Builds the caption's font file (terra.dat) from Unifont's glyphs in hex form:\n"
    "Unifont's 8 x 16 glyphs for the single-byte block, and the Hangul jamo pieces\n"
    "learnt from Unifont's composed syllables. --report prints how far the composed\n"
    "syllables stand from Unifont's on standard error.\n";

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "make_font", kHelp)) return 0;
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--report") != 0)) {
    std::fprintf(stderr, "usage: make_font UNIFONT_HEX OUT [--report]\n");
    return 2;
  }
  UnifontGlyphs hex;
  if (Status read = read_unifont_hex(argv[1], 0x20, 0xD7A3, hex); !read) die(read.error());
  std::vector<uint8_t> file(kFontFileBytes, 0);

  for (uint32_t c = 0x20; c <= 0x7F; c++) {
    uint32_t from = c == 0x7F ? 0x2302 : c;
    auto it = hex.find(from);
    if (it == hex.end() || it->second.size() != 16) die("Unifont lacks an 8 x 16 glyph for " + std::to_string(from));
    std::memcpy(&file[(c - 0x20) * kAsciiGlyphBytes], it->second.data(), kAsciiGlyphBytes);
  }

  std::vector<Syllable> list = syllables(hex);
  std::vector<std::vector<int>> users(kSlots);
  for (size_t s = 0; s < list.size(); s++)
    for (int slot : list[s].slot)
      if (slot >= 0) users[static_cast<size_t>(slot)].push_back(static_cast<int>(s));

  std::vector<Cell> best = start_from_common_ink(list, users);
  refine(list, users, best);
  // A stroke that the vowel draws in all of a consonant's syllables is also
  // in the consonant's start; it goes to the vowel alone, so that a vowel
  // drawn without a consonant, or a consonant without a vowel, stays whole.
  // Clearing ties leaves the total as it was.
  sweep(list, users, best, kInitialBase, kMedialBase, true);
  sweep(list, users, best, kFinalBase, kSlots, true);
  refine(list, users, best);
  const long best_error = total_error(list, best);

  for (int slot = 0; slot < kSlots; slot++)
    cell_to_glyph(best[static_cast<size_t>(slot)],
                  &file[static_cast<size_t>(kAsciiBlockBytes + slot * kJamoGlyphBytes)]);

  if (argc == 4) {
    int worst = 0;
    for (const Syllable& s : list) {
      Cell c = composed(s, best);
      int d = 0;
      for (int i = 0; i < 4; i++) d += __builtin_popcountll(c.w[i] ^ s.target.w[i]);
      worst = std::max(worst, d);
    }
    std::fprintf(stderr, "make_font: %zu syllables, %.3f%% of pixels differ on average, at worst %d of 256\n",
                 list.size(), 100.0 * static_cast<double>(best_error) / (256.0 * static_cast<double>(list.size())),
                 worst);
  }

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) die(std::string("cannot write ") + argv[2]);
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) die(std::string("cannot write ") + argv[2]);
  return 0;
}
