// The frame decoders on chunks taken from the real animations: the first
// FLI_BRUN picture, a typical and the largest FLI_LC delta, and a FLI_COLOR
// chunk that loads the whole palette. Throughput is in payload bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "screen/bytereader.h"
#include "screen/display.h"
#include "anim/fli.h"
#include "anim/fli_decode.h"
#include "bench/bench_support.h"

namespace {

struct ChunkAt {
  int frame;  // position in the file, 1 = the first frame
  uint16_t type;
  size_t offset;  // of the payload, in the file
  size_t size;    // of the payload
};

// Every chunk of every frame, in file order; a malformed frame ends the walk.
std::vector<ChunkAt> list_chunks(const std::vector<uint8_t>& file) {
  std::vector<ChunkAt> chunks;
  size_t at = kFliHeaderBytes;
  for (int frame = 1; at + kFliFrameHeaderBytes <= file.size(); frame++) {
    ByteReader head = byte_reader(file.data() + at, file.size() - at);
    uint32_t size = br_u32(head);
    br_u16(head);
    int16_t count = static_cast<int16_t>(br_u16(head));
    if (size < kFliFrameHeaderBytes || size > file.size() - at) break;
    ByteReader r = byte_reader(file.data() + at + kFliFrameHeaderBytes, size - kFliFrameHeaderBytes);
    for (int16_t i = 0; i < count && br_left(r) >= kFliChunkHeaderBytes; i++) {
      size_t start = r.pos;
      uint32_t chunk_size = br_u32(r);
      uint16_t type = br_u16(r);
      if (chunk_size < kFliChunkHeaderBytes) break;
      size_t len = chunk_size - kFliChunkHeaderBytes;
      br_take(r, len);
      chunks.push_back({frame, type, at + kFliFrameHeaderBytes + start + kFliChunkHeaderBytes, len});
    }
    at += size;
  }
  return chunks;
}

// The number of palette entries a FLI_COLOR payload loads.
int color_entries(const uint8_t* p, size_t n) {
  ByteReader r = byte_reader(p, n);
  int16_t packets = static_cast<int16_t>(br_u16(r));
  int entries = 0;
  for (int16_t i = 0; i < packets && !r.overrun; i++) {
    br_u8(r);
    int count = br_u8(r);
    if (count == 0) count = 256;
    br_skip(r, 3 * static_cast<size_t>(count));
    entries += count;
  }
  return entries;
}

enum class Pick { kFirstBrun, kTypicalLc, kLargestLc, kFullColor };

// The chunk of the kind asked for, or nullptr when the file has none.
const ChunkAt* pick_chunk(const std::vector<ChunkAt>& chunks, const std::vector<uint8_t>& file,
                          Pick pick) {
  std::vector<const ChunkAt*> lc;
  for (const ChunkAt& c : chunks) {
    if (pick == Pick::kFirstBrun && c.type == kFliBrun) return &c;
    if (pick == Pick::kFullColor && c.type == kFliColor &&
        color_entries(file.data() + c.offset, c.size) >= 256)
      return &c;
    if (c.type == kFliLc) lc.push_back(&c);
  }
  if (lc.empty() || pick == Pick::kFirstBrun || pick == Pick::kFullColor) return nullptr;
  std::sort(lc.begin(), lc.end(), [](const ChunkAt* a, const ChunkAt* b) { return a->size < b->size; });
  return pick == Pick::kLargestLc ? lc.back() : lc[lc.size() / 2];
}

void BM_Decode(benchmark::State& state, const char* file_name, Pick pick) {
  std::string why;
  if (!bench_data_complete(why)) return state.SkipWithError(why.c_str());
  std::vector<uint8_t> file = bench_read_data(file_name);
  std::vector<ChunkAt> chunks = list_chunks(file);
  const ChunkAt* c = pick_chunk(chunks, file, pick);
  if (c == nullptr) return state.SkipWithError("the file has no chunk of this kind");
  std::vector<uint8_t> payload(file.begin() + static_cast<long>(c->offset),
                               file.begin() + static_cast<long>(c->offset + c->size));
  std::vector<uint8_t> image(kScreenBytes, 0);
  for (auto _ : state) {
    decode_chunk(c->type, payload.data(), payload.size(), image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c->size));
  state.SetLabel("frame " + std::to_string(c->frame) + ", " + std::to_string(c->size) + " bytes");
}

BENCHMARK_CAPTURE(BM_Decode, orbit_first_brun, "orbit.fli", Pick::kFirstBrun);
BENCHMARK_CAPTURE(BM_Decode, orbit_typical_lc, "orbit.fli", Pick::kTypicalLc);
BENCHMARK_CAPTURE(BM_Decode, orbit_largest_lc, "orbit.fli", Pick::kLargestLc);
BENCHMARK_CAPTURE(BM_Decode, orbit_full_color, "orbit.fli", Pick::kFullColor);
BENCHMARK_CAPTURE(BM_Decode, earth_first_brun, "earth.fli", Pick::kFirstBrun);
BENCHMARK_CAPTURE(BM_Decode, earth_typical_lc, "earth.fli", Pick::kTypicalLc);
BENCHMARK_CAPTURE(BM_Decode, earth_largest_lc, "earth.fli", Pick::kLargestLc);
BENCHMARK_CAPTURE(BM_Decode, earth_full_color, "earth.fli", Pick::kFullColor);

// Every frame of the file decoded in file order from memory, payloads as the
// player walks them: the decoding share of playing, without the file reads.
void BM_DecodeWholeFile(benchmark::State& state, const char* file_name) {
  std::string why;
  if (!bench_data_complete(why)) return state.SkipWithError(why.c_str());
  std::vector<uint8_t> file = bench_read_data(file_name);
  struct Frame {
    size_t offset, size;
    int16_t chunks;
  };
  std::vector<Frame> frames;
  for (size_t at = kFliHeaderBytes; at + kFliFrameHeaderBytes <= file.size();) {
    ByteReader head = byte_reader(file.data() + at, file.size() - at);
    uint32_t size = br_u32(head);
    br_u16(head);
    auto chunks = static_cast<int16_t>(br_u16(head));
    if (size < kFliFrameHeaderBytes || size > file.size() - at) break;
    frames.push_back({at + kFliFrameHeaderBytes, size - kFliFrameHeaderBytes, chunks});
    at += size;
  }
  // Decoded into the run's own canvas, as the player does.
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const Frame& f : frames) {
      decode_frame_payload(file.data() + f.offset, f.size, f.chunks, canvas);
      bytes += static_cast<int64_t>(f.size);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
  state.SetLabel(std::to_string(frames.size()) + " frames");
}
BENCHMARK_CAPTURE(BM_DecodeWholeFile, orbit, "orbit.fli");
BENCHMARK_CAPTURE(BM_DecodeWholeFile, earth, "earth.fli");

}  // namespace
