/*
 * Turns bytes into printable text and back. Encoding packs three bytes into one 24-bit number and
 * cuts it into four alphabet characters; decoding looks characters up in a table built at compile
 * time from the same alphabet, so the two directions cannot drift apart. The stream functions at
 * the end hand their work to these two, and the encoding one adds a size limit.
 */
#include "base/XxCode.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::string_view kAlphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::uint8_t kNotInAlphabet = 255;
// Streams from this size on are refused, as the stored format has always done.
constexpr std::size_t kLargestStream = 0x5FFFFFFB;

// The marker 255 cannot clash with a real entry, because alphabet positions end at 63.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kNotInAlphabet;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

// `count` characters of v, the lowest six bits first.
void AppendDigits(std::string& out, std::uint32_t v, int count) {
  for (int i = 0; i < count; ++i, v >>= 6) out += kAlphabet[v & 63];
}

}  // namespace

std::string EncodeBytes(const TByteBlock& bytes) {
  std::string out;
  const std::size_t n = bytes.size();
  out.reserve(n / 3 * 4 + n / 57 * 2 + 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    // Bytes 1, 2, 3 give 197121, which is cut into 1, 8, 48, 0 and written as "-6k+".
    const std::uint32_t v = bytes[i] | (std::uint32_t{bytes[i + 1]} << 8) | (std::uint32_t{bytes[i + 2]} << 16);
    AppendDigits(out, v, 4);
    if (i % 57 == 27) out += "\r\n";
  }
  // At most one of these two tests holds. A single leftover byte 255 is cut into 63 and 3, written
  // as "z1".
  if (i + 1 == n) AppendDigits(out, bytes[i], 2);
  if (i + 2 == n) AppendDigits(out, bytes[i] | (std::uint32_t{bytes[i + 1]} << 8), 3);
  return out;
}

bool DecodeText(std::string_view text, TByteBlock& bytes) {
  bytes.clear();
  // The whole text is checked before a byte is stored, so a failure leaves the result empty, and
  // skipped line breaks cannot shift the groups of four.
  std::vector<std::uint8_t> digits;
  digits.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 32) continue;
    if (kDecode[c] == kNotInAlphabet) return false;
    digits.push_back(kDecode[c]);
  }
  const std::size_t q = digits.size() / 4, r = digits.size() % 4;
  bytes.reserve(3 * q + (r > 0 ? r - 1 : 0));
  std::size_t i = 0;
  for (; i + 4 <= digits.size(); i += 4) {
    const std::uint32_t v = digits[i] | (std::uint32_t{digits[i + 1]} << 6) | (std::uint32_t{digits[i + 2]} << 12) |
                            (std::uint32_t{digits[i + 3]} << 18);
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes.push_back(static_cast<std::uint8_t>(v >> 16));
  }
  // A last group of two or three characters gives one or two bytes; one alone gives none.
  if (r >= 2) {
    // Two characters carry 12 bits for one byte, and the top four are dropped: "z1" gives 63 + 3 *
    // 64 = 255.
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < r; ++k) v |= std::uint32_t{digits[i + k]} << (6 * k);
    for (std::size_t k = 0; k + 1 < r; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  return true;
}

bool StreamToText(const TByteBlock& stream, std::string& text) {
  if (stream.size() >= kLargestStream) return false;
  text = EncodeBytes(stream);
  return true;
}

bool TextToStream(std::string_view text, TByteBlock& stream) { return DecodeText(text, stream); }
