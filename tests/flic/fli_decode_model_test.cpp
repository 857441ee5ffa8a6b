// The FLI_LC and FLI_BRUN decoders take whole packets without a test of
// their own where the payload and the picture leave room, and short spans
// inline. These tests hold them to the plain byte-at-a-time reading of the
// formats over many generated payloads, cut short or not, with bands that
// reach the last rows, at the demo's 320 x 200 and at other picture sizes
// (1 x 1, odd widths, pictures smaller than one packet's reach, wider and
// taller than the screen), so that the room left at either end cannot slip.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "flic/fli_decode.h"
#include "flic/fli_format.h"
#include "screen/bytereader.h"
#include "screen/display.h"
#include "tests/support/decode_model.h"
#include "tests/support/state_reset.h"
#include "tests/support/support.h"

namespace {

using model::Bytes;
using model::Cursor;

// FLI_LC as the format reads: a band of lines, each a count of packets of a
// skip, a size and literal bytes or one run byte. A payload that ends early
// ends the decoding there; a literal cut short still copies what it holds.
void model_lc(const Bytes& p, model::Image& image) {
  Cursor in{p};
  auto first = in.next(), first_hi = in.next(), count = in.next(), count_hi = in.next();
  if (!count_hi) return;
  size_t line_start = (*first | *first_hi << 8) * size_t{image.width};
  const unsigned lines = static_cast<unsigned>(*count | *count_hi << 8);
  for (unsigned line = 0; line < lines; line++, line_start += image.width) {
    if (line_start >= image.size()) return;
    auto packets = in.next();
    if (!packets) return;
    size_t out = line_start;
    for (int k = 0; k < *packets; k++)
      if (!model::model_packet(in, image, out, 1)) return;
  }
}

// FLI_BRUN: one line per row from the top, each a count of packets of a
// size and one run byte or literal bytes. With by_width (FLC) the count is
// read and passed over, and a line's packets go on until width pixels are
// filled.
void model_brun(const Bytes& p, model::Image& image, bool by_width) {
  Cursor in{p};
  for (uint32_t line = 0; line < image.height; line++) {
    auto packets = in.next();
    if (!packets) return;
    size_t start = static_cast<size_t>(line) * image.width, out = start;
    for (int k = 0; by_width ? out < start + image.width : k < *packets; k++) {
      auto size = in.next();
      if (!size) return;
      auto c = static_cast<int8_t>(*size);
      if (c >= 0) {
        auto v = in.next();
        if (!v) return;
        for (int i = 0; i < c; i++, out++) image.put(out, *v);
      } else {
        for (int i = 0; i < -c; i++, out++) {
          auto v = in.next();
          if (!v) return;
          image.put(out, *v);
        }
      }
    }
  }
}

class DecodeModel : public model::Generator {
 protected:
  void literal_or_run(Bytes& p, bool lc) {
    int n = span();
    bool literal = rng() % 4 != 0;
    // LC: a size 0..127 is literal, negative a run; BRUN the other way round.
    bool positive = lc == literal;
    int size = positive ? (n > 127 ? 127 : n) : -n;
    if (rng() % 50 == 0) size = 0;
    p.push_back(static_cast<uint8_t>(size));
    // What the size byte says follows: LC copies 0..127 and runs one byte,
    // BRUN runs one byte for 0..127 and copies the negative ones.
    int bytes = (size >= 0) == lc ? (size < 0 ? -size : size) : 1;
    for (int i = 0; i < bytes; i++) p.push_back(static_cast<uint8_t>(rng()));
  }
  Bytes lc_payload(uint32_t height) {
    unsigned first = rng() % 4 == 0 ? height - rng() % 30 : rng() % height;
    unsigned count = rng() % 60;
    Bytes p = {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(count), 0};
    for (unsigned line = 0; line < count; line++) {
      int packets = static_cast<int>(rng() % 40);
      p.push_back(static_cast<uint8_t>(packets));
      for (int k = 0; k < packets; k++) {
        p.push_back(static_cast<uint8_t>(rng() % 6 == 0 ? rng() % 256 : rng() % 8));
        literal_or_run(p, true);
      }
    }
    return p;
  }
  // Lines of packets whose count byte is honest about as often as not, so
  // that a width-driven line both ends early and runs on past its count.
  Bytes brun_payload(const model::Size& size) {
    Bytes p;
    for (uint32_t line = 0; line < size.height; line++) {
      int packets = static_cast<int>(rng() % 30);
      p.push_back(static_cast<uint8_t>(packets));
      int written = 0;
      for (int k = 0; k < packets || (rng() % 2 && written < static_cast<int>(size.width)); k++) {
        size_t before = p.size();
        literal_or_run(p, false);
        auto c = static_cast<int8_t>(p[before]);
        written += c < 0 ? -c : c;
      }
    }
    return p;
  }
};

TEST_F(DecodeModel, LineCompressedDeltasMatchTheByteRuleAtEverySize) {
  model::on_each_decode_path([&] {
    match_the_model(
        kFliLc, false, 4, [&](const model::Size& size) { return lc_payload(size.height); },
        [](const Bytes& p, model::Image& image, bool) { model_lc(p, image); });
  });
}

// The real animations, frame by frame in file order, decode to the same
// pictures along every path.
TEST(DecodePaths, EveryPathDecodesTheAnimationsAlike) {
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    const std::string bytes = read_file(data_path(name));
    const std::vector<uint8_t> file(bytes.begin(), bytes.end());
    ASSERT_GT(file.size(), static_cast<size_t>(kFliHeaderBytes)) << name;
    const int paths = fli_decode_path_count();
    std::vector<std::vector<uint8_t>> pictures(static_cast<size_t>(paths), std::vector<uint8_t>(kScreenBytes, 0));
    int frames = 0;
    for (size_t at = kFliHeaderBytes; at + kFliFrameHeaderBytes <= file.size(); frames++) {
      ByteReader head = byte_reader(file.data() + at, file.size() - at);
      uint32_t size = br_u32(head);
      br_u16(head);
      auto chunks = static_cast<int16_t>(br_u16(head));
      ASSERT_GE(size, static_cast<uint32_t>(kFliFrameHeaderBytes));
      ASSERT_LE(size, file.size() - at);
      const uint8_t* payload = file.data() + at + kFliFrameHeaderBytes;
      for (int path = 0; path < paths; path++) {
        fli_decode_use_path(path);
        decode_frame_payload(payload, size - kFliFrameHeaderBytes, chunks, pictures[path].data());
      }
      fli_decode_use_path(0);
      for (int path = 0; path + 1 < paths; path++)
        ASSERT_TRUE(pictures[path] == pictures.back())
            << name << ": frame " << frames + 1 << ", " << fli_decode_path_name(path) << " against portable";
      at += size;
    }
    EXPECT_EQ(241, frames) << name;
  }
}

TEST_F(DecodeModel, ByteRunPicturesMatchTheByteRuleAtEverySize) {
  match_the_model(
      kFliBrun, false, 1, [&](const model::Size& size) { return brun_payload(size); }, model_brun);
}

}  // namespace
