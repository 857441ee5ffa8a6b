// Where an encoder's bytes go. The writers in media/ know nothing of files:
// they hand their output to a sink piece by piece, as stb_image_write's
// _to_func writers do, so that a file, standard output or a block of memory
// in a browser page can take the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

struct ByteSink {
  // Takes n bytes; false when they could not all be taken.
  bool (*write)(void* context, const void* data, size_t n);
  void* context;
};

inline bool sink_write(const ByteSink& sink, const void* data, size_t n) {
  return n == 0 || sink.write(sink.context, data, n);
}

// A sink over an open stdio stream; a short fwrite is a failed write.
inline ByteSink file_sink(std::FILE* file) {
  return ByteSink{
      [](void* f, const void* data, size_t n) { return std::fwrite(data, 1, n, static_cast<std::FILE*>(f)) == n; },
      file};
}

// A sink that appends to a byte vector; it never fails.
inline ByteSink vector_sink(std::vector<uint8_t>& out) {
  return ByteSink{[](void* v, const void* data, size_t n) {
                    auto* bytes = static_cast<const uint8_t*>(data);
                    static_cast<std::vector<uint8_t>*>(v)->insert(static_cast<std::vector<uint8_t>*>(v)->end(), bytes,
                                                                  bytes + n);
                    return true;
                  },
                  &out};
}
