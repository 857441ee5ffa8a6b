#include "anim/fli.h"

#include <cstring>

#include "flic/fli_decode.h"
#include "screen/bytereader.h"
#include "screen/display.h"

namespace {

FliPlayer player{};

bool same_name(const char* name) { return std::strncmp(name, player.held_name, sizeof player.held_name) == 0; }

// A frame that could not be read: leave canvas and palette alone, let its
// time pass as for any frame, and start the loop over at the next due frame.
void frame_unreadable() {
  player.last_frame_time = platform_clock();
  player.rewind_due = true;
}

// Opens the named file and reads its header; ends the process on failure.
void fli_open(const char* name) {
  int handle = -1;
  if (std::strlen(name) <= static_cast<size_t>(kFliNameMax)) handle = platform_file_open(name);
  if (handle < 0) platform_fatal("File open error\n");
  player.handle = handle;
  uint8_t bytes[kFliHeaderBytes];
  size_t got = platform_file_read(handle, bytes, sizeof bytes);
  player.header = fli_parse_header(bytes, got);
}

void fli_close() { platform_file_close(player.handle); }

// Reads the next frame into payload and decodes it into canvas and the
// palette; notes the time and counts the frame.
void fli_next_frame(uint8_t* canvas, uint8_t* payload) {
  uint8_t head[kFliFrameHeaderBytes];
  if (platform_file_read(player.handle, head, sizeof head) != sizeof head) return frame_unreadable();
  ByteReader r = byte_reader(head, sizeof head);
  uint32_t size = br_u32(r);
  br_u16(r);  // the frame magic is not examined
  int16_t chunks = static_cast<int16_t>(br_u16(r));
  // A size below the header's own cannot say where the next frame begins.
  if (size < kFliFrameHeaderBytes) return frame_unreadable();
  uint32_t payload_bytes = size - kFliFrameHeaderBytes;
  if (payload_bytes > static_cast<uint32_t>(kBackBufferBytes)) {
    // Too large for the frame buffer: passed over whole, so that the frames
    // after it keep their places; nothing of it is decoded.
    if (!platform_file_seek_forward(player.handle, payload_bytes)) return frame_unreadable();
  } else {
    // A file the host holds in memory is decoded where it lies; the copy
    // into the frame buffer would only be overwritten unseen by the next
    // picture composed there.
    const uint8_t* bytes = platform_file_view(player.handle, payload_bytes);
    if (bytes == nullptr) {
      if (platform_file_read(player.handle, payload, payload_bytes) != payload_bytes) return frame_unreadable();
      bytes = payload;
    }
    decode_frame_payload(bytes, payload_bytes, chunks, canvas);
  }
  player.last_frame_time = platform_clock();
  player.frame_counter++;
}

// Positions the file at its second frame and sets the counter to 1.
void fli_rewind() {
  player.rewind_due = false;
  player.frame_counter = 1;
  uint8_t head[kFliFrameHeaderBytes];
  if (!platform_file_seek_set(player.handle, kFliHeaderBytes) ||
      platform_file_read(player.handle, head, sizeof head) != sizeof head) {
    return;  // the next read fails in turn and asks for another rewind
  }
  ByteReader r = byte_reader(head, sizeof head);
  uint32_t size = br_u32(r);
  if (size < kFliFrameHeaderBytes) return;
  platform_file_seek_forward(player.handle, size - kFliFrameHeaderBytes);
}

}  // namespace

const FliPlayer& fli_player() { return player; }

void fli_reset() {
  if (player.is_open) platform_file_close(player.handle);
  std::memset(&player, 0, sizeof player);
}

FliHeader fli_parse_header(const uint8_t* bytes, size_t n) {
  ByteReader r = byte_reader(bytes, n);
  FliHeader h{};
  h.size = br_u32(r);
  h.magic = br_u16(r);
  h.frames = br_u16(r);
  h.width = br_u16(r);
  h.height = br_u16(r);
  h.depth = br_u16(r);
  h.flags = br_u16(r);
  h.speed = br_u16(r);
  return h;
}

uint32_t fli_delay_ms(uint16_t speed) { return static_cast<uint32_t>(speed) * 1000u / 70u; }

void fli_step(const char* name, uint8_t* canvas, uint8_t* payload) {
  if (!player.is_open || !same_name(name)) {
    if (player.is_open) fli_close();
    fli_open(name);
    std::strncpy(player.held_name, name, sizeof player.held_name - 1);
    player.is_open = true;
    player.frame_counter = 0;
    player.rewind_due = false;
    player.frame_delay_ms = fli_delay_ms(player.header.speed);
    fli_next_frame(canvas, payload);
    return;
  }
  ClockTime now = platform_clock();
  uint32_t diff =
      (now.seconds - player.last_frame_time.seconds) * 1000u + now.milliseconds - player.last_frame_time.milliseconds;
  int32_t elapsed = static_cast<int32_t>(diff);
  if (elapsed < 0 || static_cast<uint32_t>(elapsed) <= player.frame_delay_ms) return;
  if (player.frame_counter > player.header.frames || player.rewind_due) fli_rewind();
  fli_next_frame(canvas, payload);
}
