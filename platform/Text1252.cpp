/*
 * Converts text between Windows-1252 and UTF-8 or UTF-16, and folds and compares Windows-1252 text
 * without regard to case. Conversions go through single code points: Cp1252ToCodePoint and
 * CodePointToCp1252 share the table kHigh for the bytes where the page differs from Latin-1.
 * Whatever the page cannot hold, or input that is malformed, becomes '?', so converting to the
 * page does not fail but can lose text. The functions keep no state.
 */
#include "platform/Text1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace plat {
namespace {

// Code points of the bytes 0x80..0x9F; the five undefined bytes keep their own value.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Puts the top bits into the lead byte and six bits into each byte after it: 0x20AC becomes E2 82
// AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]. Returns its length, or 0 when the bytes there do
// not start a well-formed sequence (overlong forms, surrogates and values above U+10FFFF
// included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
  // Goes through unsigned char, since a plain char may be signed and would spoil the masks and
  // shifts. The caller must pass an i below text.size().
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: C3 A4 gives 0x03, then 0xC0 | 0x24 = 0xE4.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach. On failure cp may already hold a partial value, so callers go by the length.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

char ToChar(int byte) { return static_cast<char>(static_cast<unsigned char>(byte)); }

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return c;
}

// Reverses Cp1252ToCodePoint for all 256 bytes; -1 means the page has no such character. Code
// points 0x80 to 0x9F are not passed straight through: 0x81 is found in the table, while 0x80 is
// not, as that byte stands for 0x20AC.
int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

bool IsAscii(std::string_view text) {
  std::size_t i = 0;
  // Eight bytes at a time: any high bit set means a byte of 0x80 or above.
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // memcpy because the text need not be aligned for a 64-bit read. The mask is the same for each
    // byte, so byte order does not matter.
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

std::string Cp1252ToUtf8(std::string_view text) {
  // ASCII is the same in both encodings and can be copied as it is.
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Every code point of the page lies in the basic plane: one unit each.
  for (char c : text) out += static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    const int b = CodePointToCp1252(cp);
    out += b < 0 ? '?' : ToChar(b);
    i += len;
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // D83D DE00 becomes 0x1F600. No code point this high is in the page, so a pair ends as one
      // '?'; skipping its second half prevents another.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out += '?';  // a lone surrogate
      continue;
    }
    const int b = CodePointToCp1252(cp);
    out += b < 0 ? '?' : ToChar(b);
  }
  return out;
}

char UpperChar1252(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return ToChar(u - 0x20);
  // Upper and lower case lie 0x20 apart here, as in E4 (ä) and C4 (Ä). F7 is the division sign and
  // would turn into the multiplication sign D7.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return ToChar(u - 0x20);
  switch (u) {
    case 0x9A: return ToChar(0x8A);  // š -> Š
    case 0x9C: return ToChar(0x8C);  // œ -> Œ
    case 0x9E: return ToChar(0x8E);  // ž -> Ž
    case 0xFF: return ToChar(0x9F);  // ÿ -> Ÿ
    default: return c;               // ß and µ have no upper form in the page
  }
}

char LowerChar1252(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return ToChar(u + 0x20);
  // D7, the multiplication sign, is left out for the same reason as F7 in UpperChar1252.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return ToChar(u + 0x20);
  switch (u) {
    case 0x8A: return ToChar(0x9A);
    case 0x8C: return ToChar(0x9C);
    case 0x8E: return ToChar(0x9E);
    case 0x9F: return ToChar(0xFF);
    default: return c;
  }
}

// Works byte for byte, so the length never changes and ß stays a single ß.
std::string UpperCase1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar1252(c);
  return out;
}

std::string LowerCase1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar1252(c);
  return out;
}

bool SameText1252(std::string_view a, std::string_view b) { return CompareText1252(a, b) == 0; }

// Works in place and keeps the length. Without the unsigned cast, bytes from 0x80 up could count
// as negative and be replaced too.
void ReplaceControlCharacters(std::string& text) {
  for (char& ch : text)
    if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') ch = '?';
}

int CompareText1252(std::string_view a, std::string_view b) {
  // Both sides folded to upper case, then compared as unsigned bytes.
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = static_cast<unsigned char>(UpperChar1252(a[i]));
    const int cb = static_cast<unsigned char>(UpperChar1252(b[i]));
    // Only the sign matters to callers that sort. The order is that of byte values, not of a
    // dictionary: "Ä" (C4) comes after "Z" (5A).
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  // When one text is the beginning of the other, the shorter one comes first.
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace plat
