// The only door from the demo to the machine: the VGA adapter, the keyboard,
// the clock, files, memory and the process exit. On the DOS PC each of these
// was a BIOS or DOS service or a port; here every host program links exactly
// one implementation of them (platform/sdl, platform/term, platform/web or
// platform/headless) over the emulated adapter state of platform/vga.h.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
// The adapter's window at A000h, which holds the screen memory of mode 13h.
constexpr int kScreenPageBytes = 65536;

constexpr uint8_t kModeGraphics = 0x13;  // 320 x 200, 256 colours
constexpr uint8_t kModeText = 0x03;      // 80 x 25 colour text

constexpr uint16_t kPortDacWriteIndex = 0x3C8;
constexpr uint16_t kPortDacData = 0x3C9;

// A reading of the clock; only differences between two readings mean anything.
struct ClockTime {
  uint32_t seconds;
  uint16_t milliseconds;  // 0 to 999
};

// A DAC component as the 8-bit level the DAC put out: the low 6 bits count,
// and the top two are repeated below them so that 63 gives 255. The hosts
// show the palette so, and tools that turn 6-bit palettes into 8-bit ones
// widen them the same way.
constexpr uint8_t vga_widen(uint8_t component) {
  return static_cast<uint8_t>(((component & 63) << 2) | ((component & 63) >> 4));
}

// BIOS video service 00h. Mode 13h clears the screen to index 0 and loads the
// default palette; mode 3 takes the graphics away. The outcome is not reported.
void platform_set_video_mode(uint8_t mode);

// One byte out to an adapter port. 3C8h selects the DAC entry for the next
// component writes; 3C9h writes one component (low 6 bits count), and after
// red, green and blue the entry advances, 255 being followed by 0. A palette
// change shows at once, also on the picture already on the screen.
void platform_port_write(uint16_t port, uint8_t value);

// Copies 64000 bytes into the screen memory; what is written shows at once.
void platform_screen_copy(const uint8_t* pixels);

// Shows the picture at *page as platform_screen_copy would show a copy of it,
// by making that block the screen memory itself, and hands back in *page the
// memory shown before, its bytes as they were: the adapter's own
// (kScreenPageBytes), or the block an earlier flip handed in, so that a
// caller flipping blocks of one size gets back blocks of at least that size.
// A block handed in stays its owner's and must outlive its time on the
// screen, which ends with the flip that hands it back or with a mode set (a
// mode set shows the adapter's own memory again).
void platform_screen_flip(uint8_t** page);

// True when at least one key byte can be read without waiting.
bool platform_key_test();
// The next key byte, without echo. Only called after platform_key_test said
// yes. Keys without a character code give 0, then their PC scan code.
uint8_t platform_key_read();

// The current time in whole seconds and milliseconds.
ClockTime platform_clock();

// A heap block of n bytes with unspecified content, or nullptr.
void* platform_alloc(size_t n);
void platform_free(void* block);

// Files, opened by name for reading in binary mode. open gives -1 on failure.
// read gives the number of bytes actually delivered (0 at the end or on error).
// seek_set and seek_forward report whether the position could be set.
int platform_file_open(const char* name);
size_t platform_file_read(int handle, void* buffer, size_t n);
bool platform_file_seek_set(int handle, uint32_t offset);
bool platform_file_seek_forward(int handle, uint32_t offset);
void platform_file_close(int handle);
// The next n bytes of an open file where the host holds the file in memory
// (a served file), to be read in place: the position moves past them as a
// read's would, and they stay valid while the file is open. nullptr, the
// position unchanged, when the host holds no such bytes (a file on disk, or
// fewer than n left): the caller reads them instead.
const uint8_t* platform_file_view(int handle, size_t n);

// Writes the text to standard output as it stands (never as a format), then
// ends the process. A failure exits with status 1 so callers can see it.
[[noreturn]] void platform_fatal(const char* text);
// The same with two pieces, for messages built around a name.
[[noreturn]] void platform_fatal2(const char* first, const char* second);
