// What fli check says each defect does to the readers, measured: each
// damaged file is read by our FLIC reader, FFmpeg, Pillow and (for an FLI)
// the demo's player through fli decode, and what each shows is set against
// the pictures and pace the file means.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flic/flic.h"
#include "tests/support/check_fixtures.h"
#include "tests/support/readers.h"
#include "tests/support/support.h"

namespace {

using check_fixtures::Damaged;

std::string rgb_of(const flc::Picture& p) {
  return readers::rgb_of(p.pixels.data(), p.palette.data(), p.pixels.size());
}

std::string top6(std::string s) {
  for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) >> 2);
  return s;
}

// How the pictures compare with the ones meant: alike, alike but for the
// low two bits of the colours, or other.
Effect compare(const std::vector<std::string>& got, const std::vector<std::string>& want, size_t n, bool six_bit) {
  if (got.size() < n || want.size() < n) return Effect::kOther;
  bool exact = true;
  for (size_t i = 0; i < n; i++) {
    if (got[i] == want[i]) continue;
    if (top6(got[i]) != top6(want[i])) return Effect::kOther;
    exact = false;
  }
  return exact || six_bit ? Effect::kAlike : Effect::kColours;
}

struct Truth {
  std::vector<std::string> file_order, loop;
};

Effect looping(const readers::Decoded& got, const Damaged& d, const Truth& t) {
  if (!got.ok) return Effect::kRefuses;
  if (got.width != static_cast<int>(d.width) || got.height != static_cast<int>(d.height)) return Effect::kOther;
  if (compare(got.rgb, t.file_order, t.file_order.size(), d.fli) != Effect::kAlike) return Effect::kOther;
  std::vector<std::string> after(got.rgb.begin() + static_cast<long>(t.file_order.size()), got.rgb.end());
  return compare(after, t.loop, t.loop.size(), d.fli) == Effect::kAlike ? Effect::kAlike : Effect::kLoop;
}

// A reader that plays the file once through: `frames` pictures meant of
// it (Pillow counts the header's frames, FFmpeg every frame there is).
Effect once(const readers::Decoded& got, const Damaged& d, const Truth& t, size_t frames) {
  if (!got.ok) return Effect::kRefuses;
  if (got.width != static_cast<int>(d.width) || got.height != static_cast<int>(d.height)) return Effect::kOther;
  Effect e = compare(got.rgb, t.file_order, frames, d.fli);
  if (e != Effect::kAlike) return e;
  if (got.start_ms.size() >= 2 && std::abs(got.start_ms[1] - got.start_ms[0] - d.delay_ms) > 1) return Effect::kTiming;
  return Effect::kAlike;
}

const char* effect_name(Effect e) {
  switch (e) {
    case Effect::kAlike: return "alike";
    case Effect::kRefuses: return "refuses";
    case Effect::kOther: return "other pictures";
    case Effect::kColours: return "other colours";
    case Effect::kLoop: return "other loop";
    case Effect::kTiming: return "other pace";
    case Effect::kNotRead: return "not read";
  }
  return "?";
}

TEST(FliCheckReaders, EachDefectDoesToEachReaderWhatTheCheckSays) {
  if (ffmpeg_path().empty() || readers::ffprobe_path().empty()) GTEST_FAIL() << "FFmpeg is needed";
  if (readers::pillow_python().empty()) GTEST_SKIP() << "no python3 with Pillow (python3-pil)";
  std::vector<Damaged> all = check_fixtures::damaged_files();
  for (const Damaged& s : check_fixtures::sound_files()) all.push_back(s);
  std::string wrong;
  for (const Damaged& d : all) {
    std::string path = put_test_file("check-readers", d.name, d.bytes);
    Truth t;
    for (const flc::Picture& p : d.truth) t.file_order.push_back(rgb_of(p));
    for (const flc::Picture& p : d.loop) t.loop.push_back(rgb_of(p));
    const size_t count = t.file_order.size() + t.loop.size();
    const uint16_t frames_field = static_cast<uint16_t>(d.bytes[6] | d.bytes[7] << 8);
    Effect measured[kReaders] = {
        looping(readers::flic_reader(d.bytes, count), d, t),
        once(readers::ffmpeg(path), d, t, t.file_order.size()),
        once(readers::pillow(path), d, t, std::min<size_t>(frames_field, t.file_order.size())),
        d.fli ? looping(readers::ours(path, 320, 200, static_cast<int>(count)), d, t) : Effect::kNotRead,
    };
    // A file of one defect is held to that row; a sound file reads alike everywhere.
    Effect want[kReaders] = {Effect::kAlike, Effect::kAlike, Effect::kAlike, d.fli ? Effect::kAlike : Effect::kNotRead};
    // The first fault (the others follow from it), or the first note.
    const Defect* row = nullptr;
    for (const Defect& defect : d.defects)
      if (row == nullptr || (defect_info(defect).fault && !defect_info(*row).fault)) row = &defect;
    if (row != nullptr) {
      for (int r = 0; r < kReaders; r++) want[r] = defect_info(*row).effect[r];
      if (!d.fli) want[3] = Effect::kNotRead;
    }
    for (int r = 0; r < kReaders; r++)
      if (want[r] != measured[r])
        wrong += d.name + ": " + kReaderNames[r] + " " + effect_name(measured[r]) + ", the table says " +
                 effect_name(want[r]) + "\n";
  }
  EXPECT_EQ("", wrong);
}

}  // namespace
