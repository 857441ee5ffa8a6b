// make_planes: draws the three frames of the plane sprite and writes them as
// "plane0.cel", "plane1.cel", "plane2.cel" into a folder. The aircraft is a
// small propeller plane seen from above, nose down the screen, where most of
// the formation flies. The frames differ in the propeller (seen edge-on from
// above, a blade's length shrinks as it turns towards the viewer), the
// wingtip and tail lights, and the flames of the exhaust stacks.
//
//   make_planes OUT_DIR [--preview FILE.png]
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/cel.h"
#include "media/png.h"
#include "screen/bytewriter.h"
#include "tools/data/sprite_palette.h"
#include "tools/common/cli.h"

namespace {

constexpr int kSize = 32;
constexpr int kFrames = 3;

using Sprite = std::vector<uint8_t>;  // kSize x kSize palette indices, 0 clear

// The airframe. Letters name palette entries (see colour()); '.' is clear.
// The outline is added around whatever is drawn, frame by frame.
// clang-format off
const char* const kAirframe[kSize] = {
    "................................",
    "...............Sg...............",
    "...............Sg...............",
    "............gggSgggg............",
    "..........ggGGGSgGGGgg..........",
    ".........gGGGGGSgGGGGGg.........",
    ".........ssssssSgssssss.........",
    "...............Sg...............",
    "...............Sg...............",
    "...............Sg...............",
    "..............SGGg..............",
    "..............SGGg..............",
    "..............SGGg..............",
    "..........ggggSGGggggg..........",
    "......ggggGGGSGGGGgGGGgggg......",
    "....ggGRRGGGGSbbbbgGGGGRRGgg....",
    "...gGGRwwRGGGSCcbbgGGGRwwRGGg...",
    "..gGGGRwwRGGGScbbbgGGGRwwRGGGg..",
    ".gGGGGGRRGGGGSbbbbgGGGGRRGGGGGg.",
    ".ssssssssssssSbbbbgssssssssssss.",
    ".............Sbbbbg.............",
    ".............Sddddg.............",
    ".............SGGGGg.............",
    ".............SGGGGg.............",
    ".............SGGGGg.............",
    ".............lmmmmm.............",
    ".............lmmmmm.............",
    "..............dddd..............",
    "...............ll...............",
    "................................",
    "................................",
    "................................",
};
// clang-format on

uint8_t colour(char c) {
  switch (c) {
    case 'K': return 224;  // outline
    case 'd': return 225;
    case 'm': return 227;  // cowling
    case 'l': return 229;  // spinner
    case 'w': return 231;
    case 'R': return 234;  // markings
    case 'b': return 245;  // canopy
    case 'c': return 246;
    case 'C': return 247;
    case 'g': return 250;  // airframe, shaded side
    case 'G': return 251;
    case 's': return 252;  // leading edges and the lit side
    case 'S': return 253;
    default: return 0;
  }
}

void put(Sprite& s, int x, int y, uint8_t v) {
  if (x >= 0 && x < kSize && y >= 0 && y < kSize) s[y * kSize + x] = v;
}

// Every clear pixel next to a drawn one (sideways or up and down) becomes the
// dark outline, so that the plane stands apart over the bright Earth too.
void outline(Sprite& s) {
  Sprite out = s;
  for (int y = 0; y < kSize; y++)
    for (int x = 0; x < kSize; x++) {
      if (s[y * kSize + x] != 0) continue;
      const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
      for (int k = 0; k < 4; k++) {
        int nx = x + dx[k], ny = y + dy[k];
        if (nx >= 0 && nx < kSize && ny >= 0 && ny < kSize && s[ny * kSize + nx] != 0 && s[ny * kSize + nx] != 224)
          out[y * kSize + x] = 224;
      }
    }
  s = out;
}

Sprite draw_frame(int frame) {
  Sprite s(kSize * kSize, 0);
  for (int y = 0; y < kSize; y++)
    for (int x = 0; x < kSize; x++) s[y * kSize + x] = colour(kAirframe[y][x]);
  // Propeller at the nose: a long, a middle and a short blade in turn.
  const int half[kFrames] = {7, 4, 2};
  for (int x = 16 - half[frame]; x < 16 + half[frame]; x++) put(s, x, 29, 226);
  put(s, 16 - half[frame], 29, 240);
  put(s, 15 + half[frame], 29, 240);
  put(s, 15, 29, 229);
  put(s, 16, 29, 229);
  // Exhaust stacks on both sides of the cowling; the flame flickers back.
  const uint8_t flame[kFrames][3] = {{240, 242, 0}, {240, 241, 243}, {241, 243, 255}};
  for (int k = 0; k < 3; k++) {
    if (flame[frame][k] == 0) continue;
    put(s, 12, 25 - k, flame[frame][k]);
    put(s, 19, 25 - k, flame[frame][k]);
  }
  // Navigation lights: starboard green on the left of the screen (the plane
  // flies down it), port red on the right, both dark in the second frame;
  // the white tail light flashes in the third.
  bool lit = frame != 1;
  put(s, 1, 18, lit ? 239 : 236);
  put(s, 1, 19, lit ? 238 : 236);
  put(s, 30, 18, lit ? 235 : 232);
  put(s, 30, 19, lit ? 234 : 232);
  if (frame == 2) {
    put(s, 15, 1, 231);
    put(s, 16, 1, 231);
  }
  outline(s);
  return s;
}

// An Animator CEL: the 32-byte header (kind 9119h, width, height, placement
// 0, 0, 8 bits per pixel, no compression, the size of the pixel data, 16
// bytes reserved), the 768-byte palette with the sprite colours in their
// entries, then the rows.
std::vector<uint8_t> cel_file(const Sprite& s) {
  Bytes b;
  bw_u16(b, kCelMagic);
  bw_u16(b, kSize);
  bw_u16(b, kSize);
  bw_u16(b, 0);
  bw_u16(b, 0);
  bw_u8(b, 8);
  bw_u8(b, 0);
  bw_u32(b, kSize * kSize);
  b.resize(kCelHeaderBytes, 0);
  std::vector<uint8_t> palette(768, 0);
  std::memcpy(palette.data() + kSpriteFirstEntry * 3, kSpritePalette, sizeof kSpritePalette);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "make_planes: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "make_planes: %s: write failed\n", path.c_str());
  return ok;
}

// A 320 x 200 look at the frames: enlarged four times on the left, and at
// their real size over deep space and over a blue and green globe, as the
// demo shows them.
bool write_preview(const std::string& path, const Sprite* frames) {
  std::vector<uint8_t> pic(320 * 200, 1);
  uint8_t dac[768] = {};
  dac[3 * 1 + 2] = 4;                                             // space
  dac[3 * 2 + 0] = 50, dac[3 * 2 + 1] = 50, dac[3 * 2 + 2] = 56;  // stars
  dac[3 * 3 + 1] = 18, dac[3 * 3 + 2] = 40;                       // ocean
  dac[3 * 4 + 0] = 14, dac[3 * 4 + 1] = 32, dac[3 * 4 + 2] = 10;  // land
  std::memcpy(dac + kSpriteFirstEntry * 3, kSpritePalette, sizeof kSpritePalette);
  uint32_t seed = 12345;
  for (int i = 0; i < 120; i++) {
    seed = seed * 1103515245u + 12345u;
    pic[(seed >> 8) % (320 * 200)] = 2;
  }
  for (int y = 100; y < 200; y++)
    for (int x = 200; x < 320; x++) {
      int dx = x - 260, dy = y - 170;
      if (dx * dx + dy * dy < 62 * 62) pic[y * 320 + x] = ((x / 9 + y / 7) % 3 == 0) ? 4 : 3;
    }
  auto blit = [&](const Sprite& s, int ox, int oy, int scale) {
    for (int y = 0; y < kSize * scale; y++)
      for (int x = 0; x < kSize * scale; x++) {
        uint8_t v = s[(y / scale) * kSize + x / scale];
        if (v != 0 && ox + x < 320 && oy + y < 200) pic[(oy + y) * 320 + ox + x] = v;
      }
  };
  for (int f = 0; f < kFrames; f++) {
    blit(frames[f], 4 + f * 100, 4, 3);
    blit(frames[f], 20 + f * 48, 130, 1);
    blit(frames[f], 222 + f * 34, 124 + 8 * f, 1);
  }
  if (Status png = write_png_file(path, pic.data(), kScreenWidth, kScreenHeight, dac, 6); !png) {
    std::fprintf(stderr, "make_planes: %s\n", png.error().c_str());
    return false;
  }
  return true;
}

}  // namespace

constexpr char kHelp[] =
    "usage: make_planes OUT_DIR [--preview FILE.png]\n"
    "Draws the three frames of the plane sprite and writes plane0.cel, plane1.cel\n"
    "and plane2.cel into OUT_DIR; --preview also writes the frames as one PNG.\n";

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "make_planes", kHelp)) return 0;
  std::string out_dir, preview;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--preview" && i + 1 < argc) {
      preview = argv[++i];
    } else if (out_dir.empty() && !a.empty() && a[0] != '-') {
      out_dir = a;
    } else {
      std::fprintf(stderr, "usage: make_planes OUT_DIR [--preview FILE.png]\n");
      return 2;
    }
  }
  if (out_dir.empty()) {
    std::fprintf(stderr, "usage: make_planes OUT_DIR [--preview FILE.png]\n");
    return 2;
  }
  Sprite frames[kFrames];
  for (int f = 0; f < kFrames; f++) {
    frames[f] = draw_frame(f);
    std::string path = out_dir + "/plane" + std::to_string(f) + ".cel";
    if (!write_bytes(path, cel_file(frames[f]))) return 1;
  }
  if (!preview.empty() && !write_preview(preview, frames)) return 1;
  return 0;
}
