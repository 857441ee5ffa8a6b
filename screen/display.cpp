#include "screen/display.h"

#include <cstring>

uint8_t* back_buffer = nullptr;
uint8_t* canvas = nullptr;

namespace {

// The block display_open allocated for back_buffer, which page flips may
// have put on the screen.
uint8_t* allocated_back_buffer = nullptr;

}  // namespace

void display_open() {
  back_buffer = static_cast<uint8_t*>(platform_alloc(kBackBufferBytes));
  allocated_back_buffer = back_buffer;
  canvas = static_cast<uint8_t*>(platform_alloc(kScreenBytes));
  if (back_buffer == nullptr || canvas == nullptr) platform_fatal("memory allocation failed !!!\n");
  // The blocks are never cleared again; zero is the content a first partial
  // frame shows through, and keeps every run of the demo the same.
  std::memset(back_buffer, 0, kBackBufferBytes);
  std::memset(canvas, 0, kScreenBytes);
  platform_set_video_mode(kModeGraphics);
}

void display_close() {
  // The mode set first: the block freed may be the one on the screen.
  platform_set_video_mode(kModeText);
  platform_free(allocated_back_buffer);
  allocated_back_buffer = nullptr;
  back_buffer = nullptr;
  platform_free(canvas);
  canvas = nullptr;
}

void set_palette_range(const uint8_t* triplets, int16_t first, int16_t last) {
  platform_port_write(kPortDacWriteIndex, static_cast<uint8_t>(first));
  for (int i = first; i <= last; i++) {
    const uint8_t* t = triplets + 3 * (i - first);
    platform_port_write(kPortDacData, t[0]);
    platform_port_write(kPortDacData, t[1]);
    platform_port_write(kPortDacData, t[2]);
  }
}

void compose_base() { std::memcpy(back_buffer, canvas, kScreenBytes); }

void present_frame() { platform_screen_copy(back_buffer); }

void present_page() { platform_screen_flip(&back_buffer); }
