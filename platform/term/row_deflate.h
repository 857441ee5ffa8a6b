// Rows of a picture as a zlib stream, made without a search: each row is
// either the row above it again (one copy of the row above), or its bytes
// as they come, a run of one byte or a stretch equal to the row above
// taken as a copy, the rest as literals, all in deflate's fixed code. What
// a general compressor finds by hashing every position lies here where the
// picture puts it (a source row shown on several rows, a plane's flat
// colours, what stayed from the row above), at a few operations a byte
// and none for a repeated row. zlib's checksums (adler32) end the stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Writes to out from at on the zlib stream of rows rows of row_bytes bytes
// each at data; repeat, when not null, says for each row whether it equals
// the row above it (it is then not read: the stream copies the row above
// and the checksum takes that row's again). The first row is never taken
// as a repeat. out grows as needed; returns where the stream ends.
size_t row_deflate(const uint8_t* data, size_t row_bytes, size_t rows, const uint8_t* repeat, std::vector<uint8_t>& out,
                   size_t at);
