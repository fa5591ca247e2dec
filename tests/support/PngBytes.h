#pragma once
// Taking PNG files apart and altering them byte by byte, for the tests of the readers.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace png_test {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

inline void PutBig32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The data of the first chunk of the given type, empty when there is none.
inline Bytes ChunkData(const Bytes& png, const char* type) {
  std::size_t pos = 8;
  while (pos + 12 <= png.size()) {
    const std::size_t length = std::size_t{png[pos]} << 24 | std::size_t{png[pos + 1]} << 16 |
                               std::size_t{png[pos + 2]} << 8 | png[pos + 3];
    if (std::memcmp(&png[pos + 4], type, 4) == 0 && pos + 8 + length <= png.size())
      return Bytes(png.begin() + static_cast<long>(pos + 8), png.begin() + static_cast<long>(pos + 8 + length));
    pos += 12 + length;
  }
  return {};
}

// The picture with a chunk of the type and data (and its checksum) before its end chunk.
inline Bytes WithChunkBeforeEnd(Bytes png, const char* type, std::string_view data) {
  Bytes chunk(12 + data.size());
  PutBig32(chunk.data(), static_cast<std::uint32_t>(data.size()));
  std::memcpy(&chunk[4], type, 4);
  std::memcpy(&chunk[8], data.data(), data.size());
  PutBig32(&chunk[8 + data.size()], Crc(&chunk[4], 4 + data.size()));
  png.insert(png.end() - 12, chunk.begin(), chunk.end());
  return png;
}

// The picture with another stated size in its header (and a checksum that fits it).
inline Bytes WithStatedSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  PutBig32(&png[16], width);
  PutBig32(&png[20], height);
  PutBig32(&png[29], Crc(&png[12], 17));
  return png;
}

}  // namespace png_test
