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
#include "tests/support/state_reset.h"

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
bool load(benchmark::State& state, const char* file_name, std::vector<uint8_t>& file, std::vector<Frame>& frames) {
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
// Each walk is a function of its own, compiled alike whoever calls it (a
// call a chunk costs nothing beside its packets).
[[gnu::noinline]] size_t walk_lc(const uint8_t* p, size_t n) {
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

// The same for FLC's word delta: each line's words before its packet count
// (line skips, the last pixel) passed over, then its packets of words.
[[gnu::noinline]] size_t walk_ss2(const uint8_t* p, size_t n) {
  const unsigned lines = n >= 2 ? static_cast<unsigned>(p[0] | p[1] << 8) : 0;
  size_t at = 2, pixels = 0;
  for (unsigned line = 0; line < lines && at + 2 <= n; line++) {
    unsigned word = p[at] | p[at + 1] << 8;
    at += 2;
    while ((word & kSs2OpMask) >= kSs2LastByte && at + 2 <= n) {
      word = p[at] | p[at + 1] << 8;
      at += 2;
    }
    for (unsigned packets = word; packets > 0 && at + 2 <= n; packets--) {
      const uint8_t size = p[at + 1];
      pixels += p[at] + 2 * (size < 128 ? size : 256u - size);
      at += 2 + 2 * (size < 128 ? size : 1);
    }
  }
  return pixels;
}

// Runs the decoders along the named path ("" for the fastest, as the run
// does) until the benchmark ends; false with the benchmark skipped when
// this processor has no such path.
struct DecodePathScope {
  bool ok = false;
  DecodePathScope(benchmark::State& state, const char* name) {
    for (int i = 0; i < fli_decode_path_count() && !ok; i++)
      if (*name == 0 || std::string(name) == fli_decode_path_name(i)) {
        fli_decode_use_path(i);
        ok = true;
      }
    if (!ok) state.SkipWithError("this processor has no such path");
  }
  ~DecodePathScope() { fli_decode_use_path(0); }
};

// What a chunk benchmark does with each chunk of its type: decode it, or
// only find its packets (walk_lc, walk_ss2).
enum class Work { decode, walk };

// Every chunk of one type in a loop of the file's frames (frame 2 to the
// ring frame), in play order: decoded where the loop meets it into the
// target, or walked. Gives the payload bytes and the chunks met.
void loop_chunks(const std::vector<uint8_t>& file, const std::vector<Frame>& frames, uint16_t type, Work work,
                 const DecodeTarget& target, int64_t& bytes, int64_t& chunks, size_t& pixels) {
  for (size_t i = 1; i < frames.size(); i++) {
    for (const Chunk& c : frames[i].parts) {
      // kFlcSs2 stands for both deltas, as an FLC's frames mix them.
      if (c.type != type && !(type == kFlcSs2 && c.type == kFliLc)) continue;
      if (work == Work::decode)
        decode_chunk(c.type, file.data() + c.offset, c.size, target);
      else
        pixels +=
            c.type == kFlcSs2 ? walk_ss2(file.data() + c.offset, c.size) : walk_lc(file.data() + c.offset, c.size);
      bytes += static_cast<int64_t>(c.size);
      chunks++;
    }
  }
}

// The share of one chunk type in that loop: every chunk of the type, in
// play order, each decoded where the loop meets it. Chunks of the other
// types are passed over, which changes no decoder's path (each writes what
// its chunk says whatever the picture holds).
//
// With Work::walk (FLI_LC only) the packets are found and nothing is
// written: each packet's place is known only once the size byte of the one
// before has been read, so this is the least any decoder that takes the
// packets in turn spends, whatever it does with them; decoding is held
// within 1.5 times of it (the ratios at the end of the run). `path` names
// a decoder path other than the fastest, to set the paths side by side.
void BM_PlayLoopChunks(benchmark::State& state, const char* file_name, uint16_t type, Work work = Work::decode,
                       const char* path = "") {
  std::vector<uint8_t> file;
  std::vector<Frame> frames;
  if (!load(state, file_name, file, frames)) return;
  DecodePathScope scope(state, path);
  if (!scope.ok) return;
  int64_t bytes = 0, chunks = 0;
  size_t pixels = 0;
  for (auto _ : state) {
    loop_chunks(file, frames, type, work, screen_target(canvas), bytes, chunks, pixels);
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
BENCHMARK_CAPTURE(BM_PlayLoopChunks, orbit_lc_walk, "orbit.fli", kFliLc, Work::walk);
BENCHMARK_CAPTURE(BM_PlayLoopChunks, earth_lc_walk, "earth.fli", kFliLc, Work::walk);
BENCHMARK_CAPTURE(BM_PlayLoopChunks, orbit_lc_sse2, "orbit.fli", kFliLc, Work::decode, "sse2");
BENCHMARK_CAPTURE(BM_PlayLoopChunks, earth_lc_sse2, "earth.fli", kFliLc, Work::decode, "sse2");
BENCHMARK_CAPTURE(BM_PlayLoopChunks, orbit_lc_portable, "orbit.fli", kFliLc, Work::decode, "portable");
BENCHMARK_CAPTURE(BM_PlayLoopChunks, earth_lc_portable, "earth.fli", kFliLc, Work::decode, "portable");

// The animation written again as FLC, as `fli encode --flc` makes it from
// the pictures `fli decode` gives: each frame of the file (the ring frame
// aside) decoded in turn with its palette widened to 8 bits, then the whole
// encoded in memory. Empty with the benchmark skipped when it cannot be.
std::vector<uint8_t> flc_form(benchmark::State& state, const char* file_name) {
  std::vector<uint8_t> file;
  std::vector<Frame> frames;
  if (!load(state, file_name, file, frames)) return {};
  std::vector<Picture> pictures;
  Picture picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  picture.pixels.assign(kScreenBytes, 0);
  const DecodeTarget target{picture.pixels.data(), kScreenWidth, kScreenHeight, picture.palette.rgb, false};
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
  if (Status opened = flic_open(flc.data(), flc.size(), file); !opened)
    return state.SkipWithError(opened.error().c_str());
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

// The delta chunks of that FLC form in play order, the word delta and
// FLI_LC alike (the writer takes whichever is smaller, frame by frame),
// decoded or walked (walk_ss2, walk_lc), as BM_PlayLoopChunks takes FLI_LC's;
// the other chunks are passed over.
void BM_PlayLoopFlcDelta(benchmark::State& state, const char* file_name, Work work, const char* path = "") {
  const std::vector<uint8_t> flc = flc_form(state, file_name);
  if (flc.empty()) return;
  DecodePathScope scope(state, path);
  if (!scope.ok) return;
  const std::vector<Frame> frames = list_frames(flc);
  std::vector<uint8_t> pixels(kScreenBytes, 0);
  uint8_t palette[768] = {};
  const DecodeTarget target{pixels.data(), kScreenWidth, kScreenHeight, palette, true};
  int64_t bytes = 0, chunks = 0;
  size_t walked = 0;
  for (auto _ : state) {
    loop_chunks(flc, frames, kFlcSs2, work, target, bytes, chunks, walked);
    benchmark::DoNotOptimize(walked);
    benchmark::ClobberMemory();
  }
  if (chunks == 0) return state.SkipWithError("the loop has no delta chunk");
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(chunks);
}
BENCHMARK_CAPTURE(BM_PlayLoopFlcDelta, orbit, "orbit.fli", Work::decode);
BENCHMARK_CAPTURE(BM_PlayLoopFlcDelta, earth, "earth.fli", Work::decode);
BENCHMARK_CAPTURE(BM_PlayLoopFlcDelta, orbit_walk, "orbit.fli", Work::walk);
BENCHMARK_CAPTURE(BM_PlayLoopFlcDelta, earth_walk, "earth.fli", Work::walk);
BENCHMARK_CAPTURE(BM_PlayLoopFlcDelta, orbit_sse2, "orbit.fli", Work::decode, "sse2");
BENCHMARK_CAPTURE(BM_PlayLoopFlcDelta, earth_sse2, "earth.fli", Work::decode, "sse2");

}  // namespace
