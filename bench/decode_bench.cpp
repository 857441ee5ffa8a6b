// The frame decoders on the real animations, whole files in play order: one
// iteration is one loop of the animation as the player meets it again and
// again (frame 2 to the ring frame), every frame's chunks in turn. A single
// chunk decoded over and over would let the branch predictor learn its
// packets, which the real loop never allows, so no benchmark repeats one.
// Throughput is in payload bytes; items are frames.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "anim/fli.h"
#include "flic/fli_decode.h"
#include "flic/flic.h"
#include "bench/bench_support.h"
#include "screen/bytereader.h"
#include "screen/display.h"
#include "flic/flcwrite.h"

namespace {

struct Chunk {
  uint16_t type;
  size_t offset, size;  // of the payload, in the file
};

struct Frame {
  size_t offset, size;  // of the payload, in the file
  int16_t chunks;
  std::vector<Chunk> parts;
};

// Every frame of the file in file order, with its chunks; a malformed frame
// ends the walk, as it would end the loop.
std::vector<Frame> list_frames(const std::vector<uint8_t>& file) {
  std::vector<Frame> frames;
  for (size_t at = kFliHeaderBytes; at + kFliFrameHeaderBytes <= file.size();) {
    ByteReader head = byte_reader(file.data() + at, file.size() - at);
    uint32_t size = br_u32(head);
    br_u16(head);
    auto count = static_cast<int16_t>(br_u16(head));
    if (size < kFliFrameHeaderBytes || size > file.size() - at) break;
    Frame f{at + kFliFrameHeaderBytes, size - kFliFrameHeaderBytes, count, {}};
    ByteReader r = byte_reader(file.data() + f.offset, f.size);
    for (int16_t i = 0; i < count && br_left(r) >= kFliChunkHeaderBytes; i++) {
      size_t start = r.pos;
      uint32_t chunk_size = br_u32(r);
      uint16_t type = br_u16(r);
      if (chunk_size < kFliChunkHeaderBytes) break;
      size_t len = chunk_size - kFliChunkHeaderBytes;
      br_take(r, len);  // a chunk past the frame is cut at its end, as the player cuts it
      f.parts.push_back({type, f.offset + start + kFliChunkHeaderBytes, len});
    }
    frames.push_back(f);
    at += size;
  }
  return frames;
}

// The file and its frames, or false with the benchmark skipped.
bool load(benchmark::State& state, const char* file_name, std::vector<uint8_t>& file,
          std::vector<Frame>& frames) {
  std::string why;
  if (!bench_start_run(why)) {
    state.SkipWithError(why.c_str());
    return false;
  }
  file = bench_read_data(file_name);
  frames = list_frames(file);
  if (frames.size() < 2) {
    state.SkipWithError("the file has no loop to play");
    return false;
  }
  // The first frame is played once, so the loop decodes onto a real picture.
  decode_frame_payload(file.data() + frames[0].offset, frames[0].size, frames[0].chunks, canvas);
  return true;
}

// One loop of whole frames, decoded into the run's own canvas as the player
// does (without the reads of the file).
void BM_PlayLoop(benchmark::State& state, const char* file_name) {
  std::vector<uint8_t> file;
  std::vector<Frame> frames;
  if (!load(state, file_name, file, frames)) return;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (size_t i = 1; i < frames.size(); i++) {
      const Frame& f = frames[i];
      decode_frame_payload(file.data() + f.offset, f.size, f.chunks, canvas);
      bytes += static_cast<int64_t>(f.size);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size() - 1));
  state.SetLabel(std::to_string(frames.size() - 1) + " frames a loop");
}
BENCHMARK_CAPTURE(BM_PlayLoop, orbit, "orbit.fli");
BENCHMARK_CAPTURE(BM_PlayLoop, earth, "earth.fli");

// The packets of an FLI_LC chunk found one after another, no pixel
// written; the pixels they would write, so that the walk cannot be left out.
size_t walk_lc(const uint8_t* p, size_t n) {
  const unsigned lines = n >= 4 ? static_cast<unsigned>(p[2] | p[3] << 8) : 0;
  size_t at = 4, pixels = 0;
  for (unsigned line = 0; line < lines && at < n; line++) {
    for (int packets = p[at++]; packets > 0 && at + 2 <= n; packets--) {
      const uint8_t size = p[at + 1];
      pixels += p[at] + (size < 128 ? size : 256u - size);
      at += 2 + (size < 128 ? size : 1);
    }
  }
  return pixels;
}

// The share of one chunk type in that loop: every chunk of the type, in
// play order, each decoded where the loop meets it. Chunks of the other
// types are passed over, which changes no decoder's path (each writes what
// its chunk says whatever the picture holds).
//
// With walk (FLI_LC only) the packets are found and nothing is written:
// each packet's place is known only once the size byte of the one before
// has been read, so this is the least any decoder that takes the packets in
// turn spends, whatever it does with them. Against the decoding it shows
// what writing the pixels adds; against the whole process's floor
// (bench/compare.sh) how near that floor such a decoder can come.
void BM_PlayLoopChunks(benchmark::State& state, const char* file_name, uint16_t type, bool walk = false) {
  std::vector<uint8_t> file;
  std::vector<Frame> frames;
  if (!load(state, file_name, file, frames)) return;
  int64_t bytes = 0, chunks = 0;
  size_t pixels = 0;
  for (auto _ : state) {
    for (size_t i = 1; i < frames.size(); i++) {
      for (const Chunk& c : frames[i].parts) {
        if (c.type != type) continue;
        if (walk)
          pixels += walk_lc(file.data() + c.offset, c.size);
        else
          decode_chunk(c.type, file.data() + c.offset, c.size, canvas);
        bytes += static_cast<int64_t>(c.size);
        chunks++;
      }
    }
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
  }
  if (chunks == 0) return state.SkipWithError("the loop has no chunk of this type");
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(chunks);
}
BENCHMARK_CAPTURE(BM_PlayLoopChunks, orbit_lc, "orbit.fli", kFliLc);
BENCHMARK_CAPTURE(BM_PlayLoopChunks, orbit_color, "orbit.fli", kFliColor);
BENCHMARK_CAPTURE(BM_PlayLoopChunks, earth_lc, "earth.fli", kFliLc);
BENCHMARK_CAPTURE(BM_PlayLoopChunks, earth_color, "earth.fli", kFliColor);
BENCHMARK_CAPTURE(BM_PlayLoopChunks, orbit_lc_walk, "orbit.fli", kFliLc, true);
BENCHMARK_CAPTURE(BM_PlayLoopChunks, earth_lc_walk, "earth.fli", kFliLc, true);

// The animation written again as FLC, as `fli encode --flc` makes it from
// the pictures `fli decode` gives: each frame of the file (the ring frame
// aside) decoded in turn with its palette widened to 8 bits, then the whole
// encoded in memory. Empty with the benchmark skipped when it cannot be.
std::vector<uint8_t> flc_form(benchmark::State& state, const char* file_name) {
  std::vector<uint8_t> file;
  std::vector<Frame> frames;
  if (!load(state, file_name, file, frames)) return {};
  std::vector<FlcPicture> pictures;
  FlcPicture picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  picture.pixels.assign(kScreenBytes, 0);
  const DecodeTarget target{picture.pixels.data(), kScreenWidth, kScreenHeight, picture.palette, false};
  for (size_t i = 0; i + 1 < frames.size(); i++) {
    decode_frame_payload(file.data() + frames[i].offset, frames[i].size, frames[i].chunks, target);
    pictures.push_back(picture);
  }
  try {
    return flc_encode(pictures, 43);
  } catch (const std::runtime_error& e) {
    state.SkipWithError(e.what());
    return {};
  }
}

// One loop of that FLC form in play order (frame 2 to the ring frame) through
// the FLIC reader, as `fli decode` plays an FLC.
void BM_PlayLoopFlc(benchmark::State& state, const char* file_name) {
  const std::vector<uint8_t> flc = flc_form(state, file_name);
  if (flc.empty()) return;
  FlicFile file;
  std::string fault;
  if (!flic_open(flc.data(), flc.size(), file, fault)) return state.SkipWithError(fault.c_str());
  std::vector<uint8_t> pixels(static_cast<size_t>(file.width) * file.height);
  uint8_t palette[768];
  const DecodeTarget target = flic_target(file, pixels.data(), palette);
  FlicPlay play;
  flic_restart(file, play, target);
  if (!flic_next(file, play, target)) return state.SkipWithError("frame 1 could not be read");
  for (auto _ : state) {
    for (uint32_t n = 0; n < file.frames; n++)
      if (!flic_next(file, play, target)) return state.SkipWithError("a frame could not be read");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(file.frames));
  state.SetLabel(std::to_string(file.frames) + " frames a loop, " + std::to_string(flc.size()) + " bytes");
}
BENCHMARK_CAPTURE(BM_PlayLoopFlc, orbit, "orbit.fli");
BENCHMARK_CAPTURE(BM_PlayLoopFlc, earth, "earth.fli");


}  // namespace
