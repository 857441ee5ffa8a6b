// The FLI chunk decoders. Each reads only the n bytes of its chunk's payload
// and writes only inside the 64000-byte picture dst that it is handed;
// palette chunks go to the display through set_palette_range.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes one chunk's payload of the given type into dst (FLI_COLOR into the
// palette). Types the player does not know are passed over.
void decode_chunk(uint16_t type, const uint8_t* data, size_t n, uint8_t* dst);

// Walks the chunks of one frame payload of n bytes, decoding each into dst.
// A chunk shorter than its header ends the walk; one reaching past the
// payload is cut at its end.
void decode_frame_payload(const uint8_t* payload, size_t n, int16_t chunks, uint8_t* dst);
