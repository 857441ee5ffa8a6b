// The core allocates nothing once the run has started: every block is taken
// at start-up, frames are read into the back buffer, and a switch of
// animation only closes one file and opens the other. The test binary's
// allocator is replaced by a counting one that forwards to the C library,
// and the real frame loop plays on the headless host (captures off, since
// they are the host's own allocations) through loops and many switches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "media/record_stream.h"
#include "platform/headless/headless.h"
#include "run/run.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"

// Sanitizers bring allocators of their own, which a replacement would
// bypass; the count is kept only in the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MODE13_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MODE13_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef MODE13_COUNT_ALLOCATIONS
#define MODE13_COUNT_ALLOCATIONS 1
#endif

namespace {
bool counting = false;
long allocations = 0;
long releases = 0;
}  // namespace

#if MODE13_COUNT_ALLOCATIONS
// The C library's own entry points. Defining malloc and the rest here puts
// every allocation of the process through them, operator new included (it
// calls malloc), and C code such as stdio's buffers too.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  if (counting) allocations++;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  if (counting) allocations++;
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  if (counting) allocations++;
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t align, size_t n) {
  if (counting) allocations++;
  return __libc_memalign(align, n);
}
void* memalign(size_t align, size_t n) {
  if (counting) allocations++;
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  if (counting) allocations++;
  void* p = __libc_memalign(align, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) {
  if (counting && p != nullptr) releases++;
  __libc_free(p);
}
}
#endif

namespace {

using fixture::Bytes;

void start_counting() {
  allocations = 0;
  releases = 0;
  counting = true;
}
void stop_counting() { counting = false; }

class AllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MODE13_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under a sanitizer";
    dir = make_temp_dir("alloc");
    copy_data_files(dir);
    ASSERT_EQ(0, chdir(dir.c_str()));
  }
  void TearDown() override { stop_counting(); }

  // Plays `passes` passes of the real loop after start-up, a key byte every
  // `switch_every` passes (and a two-byte cursor key once), and counts what
  // the passes allocate. ms_per_pass sets how many frames fall due.
  void play(double ms_per_pass, uint32_t passes, uint32_t switch_every) {
    headless_reset(ms_per_pass);
    fli_reset();
    headless_keep_captures(false);
    if (stream.fd >= 0) headless_on_present(write_presented, &stream);
    for (uint32_t p = switch_every; p < passes; p += switch_every) headless_script_key(p, 'k');
    headless_script_key(passes / 2 + 1, 0);
    headless_script_key(passes / 2 + 2, 72);
    run_startup();
    uint16_t last_counter = 0;
    start_counting();
    for (uint32_t pass = 0; pass < passes; pass++) {
      headless_begin_pass(pass);
      bool go_on = run_pass();
      if (!go_on) break;
      const FliPlayer& player = fli_player();
      // Noted without allocating: a name compared in place, counters kept.
      // A rewind passes over the first frame, so the counter comes back to 2.
      if (player.frame_counter == 2 && last_counter > 2) rewinds++;
      last_counter = player.frame_counter;
      if (std::strcmp(player.held_name, run_state().animation_names[0].text) == 0) earth_passes++;
      if (allocations + releases > 0 && first_pass < 0) first_pass = static_cast<long>(pass);
    }
    stop_counting();
    run_shutdown();
  }

  // mode13-record's way: every presented picture written from the hook.
  static void write_presented(void* context, const uint8_t* screen, const uint8_t* dac) {
    auto* s = static_cast<RecordStream*>(context);
    if (!record_stream_put(*s, screen, kScreenBytes, dac, 6)) s->fd = -2;
  }

  std::string dir;
  RecordStream stream = record_stream(-1);  // when opened, play records to it
  long rewinds = 0;
  long earth_passes = 0;
  long first_pass = -1;
};

// The counter itself must see the kinds of allocation the core could make.
TEST_F(AllocTest, TheCounterSeesNewMallocAndStdio) {
  write_file(dir + "/probe", std::string("x"));
  start_counting();
  auto* p = new std::vector<int>(1000);
  void* volatile q = std::malloc(100);
  std::FILE* f = std::fopen((dir + "/probe").c_str(), "rb");
  ASSERT_NE(nullptr, f);
  char byte;
  EXPECT_EQ(1u, std::fread(&byte, 1, 1, f));
  std::fclose(f);
  std::free(q);
  delete p;
  stop_counting();
  EXPECT_GE(allocations, 4);  // the vector, its elements, malloc, the FILE
  EXPECT_GE(releases, 4);
}

// A frame due in every pass: both animations decoded through their rewinds,
// with switches between them and a cursor key's two bytes. Each stint is
// long enough for the longer animation to loop.
TEST_F(AllocTest, PlayingAndSwitchingAllocateNothing) {
  uint32_t longest = 0;
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    std::string head = read_file(dir + "/" + name).substr(0, 128);
    ASSERT_EQ(128u, head.size());
    FliHeader h = fli_parse_header(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    longest = std::max<uint32_t>(longest, h.frames);
  }
  uint32_t stint = longest + 10;
  play(1000.0, 8 * stint, stint);
  EXPECT_EQ(0, allocations) << "first seen in pass " << first_pass;
  EXPECT_EQ(0, releases) << "first seen in pass " << first_pass;
  EXPECT_GE(rewinds, 6);               // the loops were played through, not only begun
  EXPECT_GT(earth_passes, 3 * stint);  // and both animations were played
}

// Recording as mode13-record does, each picture written from the present
// hook in one write, adds no allocation either.
TEST_F(AllocTest, RecordingEveryPassThroughTheHookAllocatesNothing) {
  int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  stream = record_stream(fd);
  play(1000.0 / 7.0, 1500, 200);
  ::close(fd);
  EXPECT_EQ(0, allocations) << "first seen in pass " << first_pass;
  EXPECT_EQ(0, releases) << "first seen in pass " << first_pass;
  EXPECT_EQ(fd, stream.fd) << "a write failed";
  EXPECT_GT(earth_passes, 400);
}

// At the demo's own pace most passes decode nothing; the passes in between
// allocate nothing either.
TEST_F(AllocTest, PassesWithoutAFrameAllocateNothing) {
  play(1000.0 / 70.0, 1500, 500);
  EXPECT_EQ(0, allocations) << "first seen in pass " << first_pass;
  EXPECT_EQ(0, releases) << "first seen in pass " << first_pass;
  EXPECT_GT(earth_passes, 400);
}

// Unusual frames take other paths through the player: a black frame, a
// whole copied picture, a chunk of an unknown type, and a file whose ring
// frame is cut short, so that a read falls short and the loop starts over.
TEST_F(AllocTest, FramesOfEveryKindAndAShortFileAllocateNothing) {
  Bytes palette = {1, 0, 0, 0};  // one packet: skip 0, count 0 (all 256 entries)
  for (int i = 0; i < 768; i++) palette.push_back(static_cast<uint8_t>(i % 64));
  // Each row: two runs of 127 and a literal of 64 (size byte -64).
  Bytes brun;
  for (int row = 0; row < 200; row++) {
    Bytes line = {3, 127, static_cast<uint8_t>(row), 127, static_cast<uint8_t>(row + 1), 0xC0};
    for (int i = 0; i < 64; i++) line.push_back(static_cast<uint8_t>(row + i));
    fixture::append(brun, line);
  }
  Bytes lc;
  bw_u16(lc, 50);
  bw_u16(lc, 10);
  for (int i = 0; i < 10; i++) {
    lc.push_back(2);
    lc.push_back(10);
    lc.push_back(4);
    for (int k = 0; k < 4; k++) lc.push_back(static_cast<uint8_t>(i + k));
    lc.push_back(20);
    lc.push_back(0xF0);
    lc.push_back(9);
  }
  Bytes copy(64000, 7);
  std::vector<Bytes> frames = {
      fixture::frame({fixture::chunk(kFliColor, palette), fixture::chunk(kFliBrun, brun)}),
      fixture::frame({fixture::chunk(kFliLc, lc)}),
      fixture::frame({fixture::chunk(kFliBlack, {})}),
      fixture::frame({fixture::chunk(kFliCopy, copy)}),
      fixture::frame({fixture::chunk(99, Bytes(40, 1)), fixture::chunk(kFliLc, lc)}),
      fixture::frame({fixture::chunk(kFliBrun, brun)}),
  };
  write_file(dir + "/orbit.fli", fixture::file(5, 0, frames));
  Bytes cut = fixture::file(5, 0, frames);
  cut.resize(cut.size() - 100);
  write_file(dir + "/earth.fli", cut);
  play(1000.0, 1200, 97);
  EXPECT_EQ(0, allocations) << "first seen in pass " << first_pass;
  EXPECT_EQ(0, releases) << "first seen in pass " << first_pass;
  EXPECT_GT(rewinds, 10);
  EXPECT_GT(earth_passes, 400);
}

}  // namespace
