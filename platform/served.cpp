#include "platform/served.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kServedFiles = 8;  // the web page serves all six data files
constexpr int kServedHandles = 8;
constexpr int kServedHandle = 1 << 30;
ServedFile served[kServedFiles];
ServedHandle handles[kServedHandles];

}  // namespace

bool serve_file(const char* name, const uint8_t* bytes, size_t n) {
  if (name == nullptr) {
    served_reset();
    return true;
  }
  for (ServedFile& f : served) {
    if (f.name != nullptr) continue;
    f = ServedFile{name, bytes, n};
    return true;
  }
  return false;
}

int served_open(const char* name) {
  for (const ServedFile& f : served) {
    if (f.name == nullptr || std::strcmp(name, f.name) != 0) continue;
    for (int slot = 0; slot < kServedHandles; slot++) {
      if (handles[slot].file != nullptr) continue;
      handles[slot] = ServedHandle{&f, 0};
      return kServedHandle + slot;
    }
  }
  return -1;
}

ServedHandle* served_handle(int handle) {
  int slot = handle - kServedHandle;
  if (slot < 0 || slot >= kServedHandles || handles[slot].file == nullptr) return nullptr;
  return &handles[slot];
}

size_t served_read(ServedHandle& h, void* buffer, size_t n) {
  size_t got = h.pos < h.file->size ? std::min(n, h.file->size - h.pos) : 0;
  if (got > 0) std::memcpy(buffer, h.file->bytes + h.pos, got);
  h.pos += got;
  return got;
}

const uint8_t* served_view(ServedHandle& h, size_t n) {
  if (h.pos > h.file->size || n > h.file->size - h.pos) return nullptr;
  const uint8_t* at = h.file->bytes + h.pos;
  h.pos += n;
  return at;
}

void served_close(ServedHandle& h) { h.file = nullptr; }

void served_reset() {
  for (ServedFile& f : served) f = ServedFile{};
  for (ServedHandle& h : handles) h = ServedHandle{};
}
