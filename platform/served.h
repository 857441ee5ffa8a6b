// Files served from memory behind platform_file_*: a tool that holds a file
// already (mapped or read whole) hands its bytes here, and the player's
// opens, reads and seeks of that name are answered from them, exactly as
// the file on disk would answer, so that a frame costs no read(); the
// player decodes its frames where they lie (platform_file_view).
// Shared by every host with the adapter (platform/vga.cpp asks here first).
#pragma once
#include <cstddef>
#include <cstdint>

// Serves the file of this name from the caller's bytes until vga_reset or a
// call with a null name (which stops all); up to eight files at once, false
// when full. The name and the bytes stay the caller's and must outlive it.
bool serve_file(const char* name, const uint8_t* bytes, size_t n);

// What platform/vga.cpp asks before the file system. Handles of served files
// lie above any descriptor the system gives.
struct ServedFile {
  const char* name;
  const uint8_t* bytes;
  size_t size;
};
struct ServedHandle {
  const ServedFile* file;  // nullptr when closed
  size_t pos;
};

// A new handle onto the served file of this name, or -1 when none is served
// under it (or every handle is taken, when the disk answers instead).
int served_open(const char* name);
// The open served handle of this number, or nullptr for any other handle.
ServedHandle* served_handle(int handle);
// As platform_file_read and the seeks answer for a file of that size: short
// reads at the end, seeks past it allowed (later reads give 0).
size_t served_read(ServedHandle& h, void* buffer, size_t n);
// The next n bytes in place, moving past them, when all n lie before the
// end; otherwise nullptr and the place unchanged.
const uint8_t* served_view(ServedHandle& h, size_t n);
void served_close(ServedHandle& h);
// Forgets every served file and handle.
void served_reset();
