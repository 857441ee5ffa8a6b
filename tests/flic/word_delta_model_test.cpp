// The word-oriented delta of FLC held to a byte-at-a-time reading of the
// format over generated payloads at many picture sizes: line skips that run
// past the bottom, last-pixel words on odd widths, literal and repeated
// words that pass a row's end or the picture's, payloads cut anywhere.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "flic/fli_decode.h"
#include "flic/fli_format.h"
#include "tests/support/decode_model.h"

namespace {

using model::Bytes;
using model::Cursor;

// A count of lines that carry packets; before each line's packet count may
// come words whose top two bits are 11 (minus a number of lines to skip) or
// 10 (the low byte is the line's last pixel). Packets: a column skip byte
// and a signed count of words, literal when positive, one word repeated
// when negative. A line at or past the bottom ends the chunk.
void model_word_delta(const Bytes& p, model::Image& image) {
  Cursor in{p};
  auto word = [&]() -> std::optional<uint16_t> {
    auto lo = in.next(), hi = in.next();
    if (!hi) return std::nullopt;
    return static_cast<uint16_t>(*lo | *hi << 8);
  };
  auto lines = word();
  if (!lines) return;
  uint64_t y = 0;
  for (unsigned line = 0; line < *lines; line++) {
    auto w = word();
    if (!w) return;
    while ((*w & 0xC000) == 0xC000 || (*w & 0xC000) == 0x8000) {
      if ((*w & 0xC000) == 0xC000) {
        y += 65536u - *w;
        if (y >= image.height) return;
      } else {
        image.put(y * image.width + image.width - 1, static_cast<uint8_t>(*w));
      }
      w = word();
      if (!w) return;
    }
    size_t out = y * image.width;
    for (unsigned k = 0; k < *w; k++)
      if (!model::model_packet(in, image, out, 2)) return;
    if (++y >= image.height) return;
  }
}

class WordDeltaModel : public model::Generator {
 protected:
  void bw_u16(Bytes& p, unsigned v) {
    p.push_back(static_cast<uint8_t>(v));
    p.push_back(static_cast<uint8_t>(v >> 8));
  }
  Bytes payload(const model::Size& size) {
    Bytes p;
    // Now and then more lines than the picture has, to run past its bottom.
    unsigned lines = rng() % 5 == 0 ? size.height + rng() % 4 : rng() % (size.height + 1);
    bw_u16(p, lines);
    for (unsigned line = 0; line < lines; line++) {
      while (rng() % 6 == 0) bw_u16(p, 0x10000u - (1 + rng() % (size.height / 3 + 2)));
      if (rng() % 4 == 0) bw_u16(p, 0x8000u | (rng() & 0xFF));
      unsigned packets = rng() % 12;
      bw_u16(p, packets);
      for (unsigned k = 0; k < packets; k++) {
        p.push_back(static_cast<uint8_t>(rng() % 5 == 0 ? rng() % 256 : rng() % 6));
        int n = (span() + 1) / 2;
        if (rng() % 3 != 0) {
          p.push_back(static_cast<uint8_t>(n > 127 ? 127 : n));
          for (int i = 0; i < 2 * (n > 127 ? 127 : n); i++) p.push_back(static_cast<uint8_t>(rng()));
        } else {
          p.push_back(static_cast<uint8_t>(-n));
          p.push_back(static_cast<uint8_t>(rng()));
          p.push_back(static_cast<uint8_t>(rng()));
        }
      }
    }
    return p;
  }
};

TEST_F(WordDeltaModel, WordDeltasMatchTheByteRuleAtEverySize) {
  model::on_each_decode_path([&] {
    match_the_model(
        kFlcSs2, true, 2, [&](const model::Size& size) { return payload(size); },
        [](const Bytes& p, model::Image& image, bool) { model_word_delta(p, image); });
  });
}

// Under the FLI rules (the demo's player) the word delta is a chunk type
// like any unknown one: passed over.
TEST_F(WordDeltaModel, FliRulesPassTheWordDeltaOver) {
  model::Size size{"320x200", 320, 200, false, 1};
  model::Image base = noise(size);
  for (int t = 0; t < 20; t++) {
    Bytes p = payload(size);
    model::Image image = base;
    decode_chunk(kFlcSs2, p.data(), p.size(), image.target(false));
    ASSERT_EQ(base.bytes, image.bytes) << t;
  }
}

}  // namespace
