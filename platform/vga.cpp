// The emulated VGA adapter, the keyboard queue, files and the fatal exit:
// everything of the platform that does not depend on the host.
#include "platform/vga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/served.h"

namespace {

VgaState vga;

// A ring of pending key bytes. A PC's BIOS buffer holds 15 keys; ours is
// larger so that a scripted burst is never lost, and drops bytes only when
// full, as the BIOS did (it beeped).
constexpr int kKeyQueueSize = 256;
uint8_t key_queue[kKeyQueueSize];
int key_head = 0;
int key_count = 0;

void load_default_palette() { vga_default_palette(vga.dac); }

// Where the fatal lines go, and the last open that failed, for the tools.
bool fatal_to_stderr = false;
OpenFailure last_failure{};

void note_failure(const char* name, const char* cause) {
  std::snprintf(last_failure.name, sizeof last_failure.name, "%s", name);
  std::snprintf(last_failure.cause, sizeof last_failure.cause, "%s", cause);
}

}  // namespace

// The machine is switched on in text mode with the default palette loaded.
static const bool vga_powered_on = (vga_reset(), true);

const VgaState& vga_state() { return vga; }

void vga_reset() {
  std::memset(&vga, 0, sizeof vga);
  vga.screen = vga.memory;
  vga.mode = kModeText;
  load_default_palette();
  key_head = 0;
  key_count = 0;
  served_reset();
}

void vga_default_palette(uint8_t out[256 * 3]) {
  static const uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                     {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // The BIOS hue table: three intensities, each with three saturations, each
  // a walk of 24 hues from blue through red, yellow, green and cyan. A ramp
  // gives the five levels a component passes through on that walk.
  static const uint8_t ramps[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Each hue step as ramp levels for red, green and blue.
  static const uint8_t walk[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                      {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                      {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                      {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  std::memset(out, 0, 256 * 3);
  for (int i = 0; i < 16; i++) std::memcpy(out + i * 3, ega[i], 3);
  for (int i = 0; i < 16; i++) std::memset(out + (16 + i) * 3, greys[i], 3);
  for (int r = 0; r < 9; r++)
    for (int h = 0; h < 24; h++)
      for (int c = 0; c < 3; c++) out[(32 + r * 24 + h) * 3 + c] = ramps[r][walk[h][c]];
  // Entries 248 to 255 stay black.
}

void vga_widen_palette(const uint8_t dac[256 * 3], uint32_t out[256]) {
  for (int i = 0; i < 256; i++) {
    uint32_t rgb = 0xFF000000u;
    for (int c = 0; c < 3; c++) rgb |= static_cast<uint32_t>(vga_widen(dac[i * 3 + c])) << (16 - 8 * c);
    out[i] = rgb;
  }
}

void vga_to_argb(uint32_t* out) {
  uint32_t lut[256];
  vga_widen_palette(vga.dac, lut);
  for (int i = 0; i < kScreenBytes; i++) out[i] = lut[vga.screen[i]];
}

void key_queue_push(uint8_t byte) {
  if (key_count == kKeyQueueSize) return;
  key_queue[(key_head + key_count) % kKeyQueueSize] = byte;
  key_count++;
}

void platform_set_video_mode(uint8_t mode) {
  vga.mode = mode;
  // A mode set clears the screen memory and reloads the default palette; the
  // DAC's own write index is not part of what the BIOS promises, start it at 0.
  vga.screen = vga.memory;
  std::memset(vga.screen, 0, kScreenBytes);
  load_default_palette();
  vga.dac_index = 0;
  vga.dac_component = 0;
  host_mode_changed(mode);
}

void platform_port_write(uint16_t port, uint8_t value) {
  if (port == kPortDacWriteIndex) {
    vga.dac_index = value;
    vga.dac_component = 0;
  } else if (port == kPortDacData) {
    vga.dac[vga.dac_index * 3 + vga.dac_component] = value & 63;
    if (++vga.dac_component == 3) {
      vga.dac_component = 0;
      vga.dac_index = static_cast<uint8_t>(vga.dac_index + 1);  // 255 wraps to 0
    }
  }
}

void platform_screen_copy(const uint8_t* pixels) {
  std::memcpy(vga.screen, pixels, kScreenBytes);
  host_screen_changed();
}

void platform_screen_flip(uint8_t** page) {
  uint8_t* shown = vga.screen;
  vga.screen = *page;
  *page = shown;
  host_screen_changed();
}

bool platform_key_test() {
  host_pump();
  return key_count > 0;
}

uint8_t platform_key_read() {
  if (key_count == 0) return 0;
  uint8_t byte = key_queue[key_head];
  key_head = (key_head + 1) % kKeyQueueSize;
  key_count--;
  return byte;
}

ClockTime platform_clock() { return host_clock(); }

void* platform_alloc(size_t n) { return host_alloc(n); }

void* vga_block(size_t n) {
  constexpr size_t kLine = 64;
  if (n > SIZE_MAX - kLine) return nullptr;
  return std::aligned_alloc(kLine, (n + kLine - 1) / kLine * kLine);  // the size a multiple of the alignment
}

void platform_free(void* block) { std::free(block); }

// A data file is a regular file or nothing: a directory, a FIFO or a device
// under a data file's name fails as a missing file does. The open does not
// wait for a FIFO's writer (O_NONBLOCK), and the flag is taken off again once
// the file is known to be regular.
int platform_file_open(const char* name) {
  if (int served = served_open(name); served >= 0) return served;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    note_failure(name, std::strerror(errno));
    return -1;
  }
  struct stat st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    note_failure(name, S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

const OpenFailure& vga_last_open_failure() { return last_failure; }

void vga_fatal_to_stderr(bool on) { fatal_to_stderr = on; }

size_t platform_file_read(int handle, void* buffer, size_t n) {
  if (ServedHandle* h = served_handle(handle)) return served_read(*h, buffer, n);
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < n) {
    ssize_t got = ::read(handle, out + done, n - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

const uint8_t* platform_file_view(int handle, size_t n) {
  ServedHandle* h = served_handle(handle);
  return h != nullptr ? served_view(*h, n) : nullptr;
}

bool platform_file_seek_set(int handle, uint32_t offset) {
  if (ServedHandle* h = served_handle(handle)) return h->pos = offset, true;
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool platform_file_seek_forward(int handle, uint32_t offset) {
  if (ServedHandle* h = served_handle(handle)) return h->pos += offset, true;
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_CUR) >= 0;
}

void platform_file_close(int handle) {
  if (ServedHandle* h = served_handle(handle)) return served_close(*h);
  if (handle >= 0) ::close(handle);
}

void platform_fatal(const char* text) { platform_fatal2(text, ""); }

void platform_fatal2(const char* first, const char* second) {
  host_fatal_begins();
  std::FILE* out = fatal_to_stderr ? stderr : stdout;
  std::fputs(first, out);
  std::fputs(second, out);
  std::fflush(out);
  std::exit(1);
}
