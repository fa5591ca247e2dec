#include "model/XmlAttr.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/Errors.h"
#include "model/ObjPtrList.h"
#include "platform/Text1252.h"

namespace objxml {

namespace {

[[noreturn]] void BadInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' ist kein g\xFCltiger Integerwert");
}

[[noreturn]] void Missing(std::string_view name) {
  throw EConvertError("Attribut fehlt: " + std::string(name));
}

// Takes an optional sign off the front; false when nothing follows it.
bool TakeSign(std::string_view& t, bool& negative) {
  negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  return !t.empty();
}

// Digits only: from_chars on an unsigned type takes no sign, blank or prefix.
bool Digits(std::string_view t, int base, std::uint64_t limit, std::uint64_t& v) {
  if (t.empty()) return false;
  if (base == 10 && t.size() <= 9) {
    // Up to nine decimal digits (the ids and counts of a file) are read here: they cannot
    // overflow.
    std::uint64_t d = 0;
    for (const char c : t) {
      if (c < '0' || c > '9') return false;
      d = d * 10 + static_cast<std::uint64_t>(c - '0');
    }
    v = d;
    return d <= limit;
  }
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
  return ec == std::errc() && ptr == t.data() + t.size() && v <= limit;
}

std::int32_t Signed(std::uint64_t magnitude, bool negative) {
  const auto u = static_cast<std::uint32_t>(magnitude);
  return static_cast<std::int32_t>(negative ? 0u - u : u);
}

// A plain decimal (digits with at most one point, at least one digit) of at most 15
// digits, as the nearest double: the digits as an integer and the power of ten are both
// exact, so one division rounds as from_chars rounds. False for any other text, which
// from_chars then reads.
bool ShortDecimal(std::string_view t, double& v) {
  static constexpr std::array<double, 16> kPowers = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (t.size() > 16) return false;
  const char* p = t.data();
  const char* const end = p + t.size();
  auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9; };
  std::uint64_t digits = 0;
  for (; p != end && digit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  std::size_t count = static_cast<std::size_t>(p - t.data()), after = 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    for (; p != end && digit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    after = static_cast<std::size_t>(p - fraction);
    count += after;
  }
  if (p != end || count == 0 || count > 15) return false;
  v = static_cast<double>(digits) / kPowers[after];
  return true;
}

}  // namespace

double ToNumber(std::string_view text) {
  std::string_view t = text;
  bool negative = false;
  double v = 0;
  // A digit or the separator must follow the sign: no second sign, no "inf" or "nan".
  bool ok = TakeSign(t, negative) && ((t.front() >= '0' && t.front() <= '9') || t.front() == '.');
  if (ok && !ShortDecimal(t, v)) {
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    ok = ec == std::errc() && ptr == t.data() + t.size() && std::isfinite(v);
  }
  if (!ok) throw EConvertError("'" + std::string(text) + "' ist kein g\xFCltiger Gleitkommawert");
  return negative ? -v : v;
}

std::int32_t ToDecimal(std::string_view text) {
  std::string_view t = text;
  bool negative = false;
  std::uint64_t v = 0;
  if (!TakeSign(t, negative) || !Digits(t, 10, negative ? 0x80000000u : 0x7FFFFFFFu, v)) BadInteger(text);
  return Signed(v, negative);
}

std::int32_t ToInteger(std::string_view text) {
  std::string_view t = text;
  bool negative = false;
  if (!TakeSign(t, negative)) BadInteger(text);
  if (t.front() != '$') return ToDecimal(text);
  std::uint64_t v = 0;
  if (!Digits(t.substr(1), 16, 0xFFFFFFFFu, v)) BadInteger(text);
  return Signed(v, negative);
}

std::uint32_t ToColor(std::string_view text) { return static_cast<std::uint32_t>(ToInteger(text)) & 0xFFFFFF; }

namespace {

// Whether the text lower-cased is `lower`, without building the lower-cased text.
bool LowerIs(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (plat::LowerChar1252(text[i]) != lower[i]) return false;
  return true;
}

}  // namespace

bool IsTrueText(std::string_view text) { return LowerIs(text, "true"); }

bool IsFalseText(std::string_view text) { return LowerIs(text, "false"); }

bool ToBoolean(std::string_view text) {
  if (IsTrueText(text)) return true;
  if (IsFalseText(text)) return false;
  try {
    return ToInteger(text) != 0;
  } catch (const EConvertError&) {
    throw EConvertError("'" + std::string(text) + "' ist kein g\xFCltiger Boolescher Wert");
  }
}

namespace {

// The eight decimal digits of n < 10^8, leading zeros included, as the bytes of a word
// (each 0 to 9), the first digit in the lowest byte: found for all of them at once, the
// four-digit halves, their pairs and the pairs' digits each split by one multiplication
// (x * 10486 >> 20 is x / 100 below 43699, x * 103 >> 10 is x / 10 below 179), so that no
// loop runs over the digits.
inline std::uint64_t EightDigits(std::uint32_t n) {
  const std::uint64_t halves = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t high = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = high | ((halves - high * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  return tens | ((pairs - tens * 10) << 8);
}

// The same for the four digits of n < 10^4, in the four low bytes: the pairs split at once.
inline std::uint32_t FourDigits(std::uint32_t n) {
  const std::uint32_t high = (n * 5243) >> 19;  // n / 100 below 43699
  const std::uint32_t pairs = high | ((n - high * 100) << 16);
  const std::uint32_t tens = ((pairs * 103) >> 10) & 0x000F000FU;
  return tens | ((pairs - tens * 10) << 8);
}

constexpr std::uint64_t kZeroChars = 0x3030303030303030ULL;

// Stores the bytes of a word in memory in their order, the lowest byte first.
inline void StoreBytes(char* out, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  std::memcpy(out, &w, 8);
}

// Writes the decimal digits of m at `out` without leading zeros ("0" for 0); returns
// their number. Whole words are written: `out` has room for 24 bytes.
std::size_t PutDigits(std::uint64_t m, char* out) {
  if (m < 100000000) {
    const std::uint64_t d = EightDigits(static_cast<std::uint32_t>(m));
    // The leading zeros are the lowest bytes that are zero; 0 keeps one.
    const int lead = d ? std::countr_zero(d) / 8 : 7;
    StoreBytes(out, (d + kZeroChars) >> (8 * lead));
    return static_cast<std::size_t>(8 - lead);
  }
  const std::size_t n = PutDigits(m / 100000000, out);
  StoreBytes(out + n, EightDigits(static_cast<std::uint32_t>(m % 100000000)) + kZeroChars);
  return n + 8;
}

// How many of the last digits of digits[0, n) are zeros, eight at a time. The first digit
// is no zero, and the eight bytes before the digits are no digits.
inline std::size_t TrailingZeroDigits(const char* digits, std::size_t n) {
  std::size_t zeros = 0;
  for (;;) {
    std::uint64_t w;
    std::memcpy(&w, digits + n - zeros - 8, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    // The last digit is the highest byte: the zeros behind are the highest bytes that
    // read '0'.
    w ^= kZeroChars;
    const std::size_t found = w ? static_cast<std::size_t>(std::countl_zero(w) / 8) : 8;
    zeros += found;
    if (found < 8) return zeros;
  }
}

// The shortest text of a value in fixed notation where that is the shortest text of all,
// for the values from 2^-10 to 2^52 (what coordinates mostly are); 0 for any value left
// to std::to_chars (beyond that range, a power of two, whose neighbours stand unevenly
// around it, a value halfway between two candidates, or one shorter with an exponent).
// The text is laid out in `out`, which has room for 64 bytes. The value is f * 2^e; at k decimals the candidate is
// the integer nearest to f * 10^k * 2^e, found exactly in 128 bits, and the text reads
// back to the value when the candidate lies within half a unit of its last place. At the
// first k tried the decimals are coarser than that unit (at most one candidate reads
// back, and a shorter text would be that one with zeros behind it); at the next they are
// finer, so that the candidate nearest to the value always reads back.
std::size_t ShortFixedChars(double value, char* out) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
  if (e < -62 || e > -1 || fraction == 0) return 0;
  const std::uint64_t f = fraction | (std::uint64_t{1} << 52);
  const int shift = -e;
  // The largest k with 10^-k above 2^e: floor(-e * log10(2)).
  const int first = (shift * 78913) >> 18;
  static constexpr std::array<std::uint64_t, 20> kTens = [] {
    std::array<std::uint64_t, 20> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
    return t;
  }();
  using U128 = unsigned __int128;
  const U128 half = U128{1} << (shift - 1);
  std::uint64_t m = 0;
  int k = first;
  for (;; ++k) {
    if (k > first + 1) return 0;
    const U128 scaled = U128{f} * kTens[static_cast<std::size_t>(k)];
    const U128 rest = scaled & ((half << 1) - 1);
    if (rest == half) return 0;
    // Twice the distance of the nearest integer from the scaled value, against 10^k.
    const U128 twice = 2 * (rest < half ? rest : (half << 1) - rest);
    if (twice == kTens[static_cast<std::size_t>(k)]) return 0;
    if (twice < kTens[static_cast<std::size_t>(k)]) {
      m = static_cast<std::uint64_t>((scaled + half) >> shift);
      break;
    }
  }
  // The digits (m has up to seventeen and no leading zero), then the zeros behind the
  // point go. They stand behind eight bytes of no digits, with room behind them, so that
  // they are copied in pieces of kPiece bytes whatever their number (the piece's rest is
  // overwritten or left behind).
  constexpr int kPiece = 24;
  char buffer[8 + kPiece + 24];
  std::memset(buffer, 0, 8);
  char* const digits = buffer + 8;
  const int all = static_cast<int>(PutDigits(m, digits));
  const int zeros = std::min(k, static_cast<int>(TrailingZeroDigits(digits, static_cast<std::size_t>(all))));
  k -= zeros;
  const int d = all - zeros;
  const char* const lead = digits;
  // Laid out in room for whole pieces.
  char* const text = out;
  char* p = text;
  if (bits >> 63) *p++ = '-';
  // With an exponent the text has the digits, a point behind the first of several and
  // "e-XX" or "e+XX"; fixed notation wins a tie.
  if (k == 0) {
    int zeros = 0;
    while (zeros < d - 1 && lead[d - 1 - zeros] == '0') ++zeros;
    const int significant = d - zeros;
    if (d > significant + (significant > 1 ? 1 : 0) + 4) return 0;
    std::memcpy(p, lead, kPiece);
    p += d;
  } else if (d > k) {
    std::memcpy(p, lead, kPiece);
    p += d - k;
    *p++ = '.';
    std::memcpy(p, lead + d - k, kPiece);
    p += k;
  } else {
    const int zeros = k - d;
    if (2 + zeros > (d > 1 ? 1 : 0) + 4) return 0;
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < zeros; ++i) *p++ = '0';
    std::memcpy(p, lead, kPiece);
    p += d;
  }
  return static_cast<std::size_t>(p - text);
}

// The innermost scope of the thread, or null.
thread_local TRecentNumberTexts* g_recentNumberTexts = nullptr;

// A NaN marks an empty place: no NaN is ever asked for.
constexpr std::uint64_t kNoNumber = 0x7FF8000000000001ULL;

}  // namespace

TRecentNumberTexts::TRecentNumberTexts() : outer_(g_recentNumberTexts) {
  for (TRecent& r : places_) r.bits = kNoNumber;
  g_recentNumberTexts = this;
}

TRecentNumberTexts::~TRecentNumberTexts() { g_recentNumberTexts = outer_; }

TShortText NumberChars(double value) {
  if (value == 0 || !std::isfinite(value)) value = 0;  // no "-0"; the reader takes no "inf"
  const auto bits = std::bit_cast<std::uint64_t>(value);
  TRecentNumberTexts::TRecent* place = nullptr;
  if (TRecentNumberTexts* recent = g_recentNumberTexts) {
    place = &recent->places_[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - TRecentNumberTexts::kPlaceBits)];
    if (place->bits == bits) return place->text;
  }
  TShortText t;
  char chars[64];
  if (const std::size_t n = ShortFixedChars(value, chars)) {
    t.Assign(chars, n);
  } else if (const auto [ptr, ec] = std::to_chars(t.data_, t.data_ + sizeof t.data_, value); ec == std::errc()) {
    t.size_ = static_cast<std::uint8_t>(ptr - t.data_);
  } else {
    t.data_[0] = '0';
    t.size_ = 1;
  }
  if (place) *place = {bits, t};
  return t;
}

TShortText IntegerChars(std::int64_t value) {
  TShortText t;
  // 20 characters at most, a sign among them: the buffer always has room.
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (magnitude < 10000000) {
    // Up to seven digits (ids, most integers), with a sign one word, made in a register;
    // up to four in fewer steps.
    const bool four = magnitude < 10000;
    const std::uint64_t d = four ? FourDigits(static_cast<std::uint32_t>(magnitude))
                                 : EightDigits(static_cast<std::uint32_t>(magnitude));
    const int places = four ? 4 : 8;
    const int lead = d ? std::countr_zero(d) / 8 : places - 1;
    std::uint64_t word = (d + (kZeroChars >> (64 - 8 * places))) >> (8 * lead);
    std::size_t n = static_cast<std::size_t>(places - lead);
    if (negative) {
      word = (word << 8) | static_cast<unsigned char>('-');
      ++n;
    }
    t.AssignWord(word, n);
    return t;
  }
  // The digits go straight into the text: the sign and the whole words of at most twenty
  // digits take 21 bytes there.
  char* p = t.data_;
  if (negative) *p++ = '-';
  const std::size_t d = PutDigits(magnitude, p);
  t.size_ = static_cast<std::uint8_t>(d + (negative ? 1 : 0));
  return t;
}

std::string NumberText(double value) { return std::string(NumberChars(value).View()); }

std::string ColorText(std::uint32_t color) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "$";
  for (int shift = 28; shift >= 0; shift -= 4) out += digits[(color >> shift) & 0xF];
  return out;
}

const char* BoolText(bool b) { return b ? "true" : "false"; }

void AppendIdList(plat::XmlNode& element, std::string_view name, const TObjPtrList& list) {
  // Most lists hold one to three ids; a longer one than the buffer takes its string.
  constexpr int kOnStack = 16;
  const int n = list.Count();
  if (n > kOnStack) {
    element.AppendElement(name).AppendText(list.ToIdText());
    return;
  }
  char buffer[kOnStack * TObjPtrList::kIdTextRoom];
  const char* const end = list.PutIdText(buffer, 0, n);
  // Digits, signs and ";": a plain text.
  element.AppendElement(name).AppendPlainText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

namespace {

// The attribute read by `read`: `fallback` when absent, or (Required) a conversion error.
// The value is read where the document holds it; no string is built for it.
template <class T, class Read>
T Optional(const plat::XmlNode& element, std::string_view name, T fallback, Read read) {
  std::string scratch;
  const auto v = element.AttributeView(name, scratch);
  return v ? read(*v) : fallback;
}
template <class Read>
auto Required(const plat::XmlNode& element, std::string_view name, Read read) {
  std::string scratch;
  const auto v = element.AttributeView(name, scratch);
  if (!v) Missing(name);
  return read(*v);
}

}  // namespace

double Number(const plat::XmlNode& element, std::string_view name, double fallback) {
  return Optional(element, name, fallback, ToNumber);
}
double RequiredNumber(const plat::XmlNode& element, std::string_view name) {
  return Required(element, name, ToNumber);
}
std::int32_t Integer(const plat::XmlNode& element, std::string_view name, std::int32_t fallback) {
  return Optional(element, name, fallback, ToInteger);
}
std::int32_t RequiredInteger(const plat::XmlNode& element, std::string_view name) {
  return Required(element, name, ToInteger);
}
std::int32_t Decimal(const plat::XmlNode& element, std::string_view name, std::int32_t fallback) {
  return Optional(element, name, fallback, ToDecimal);
}
std::int32_t RequiredDecimal(const plat::XmlNode& element, std::string_view name) {
  return Required(element, name, ToDecimal);
}
bool IsTrue(const plat::XmlNode& element, std::string_view name, bool absent) {
  return Optional(element, name, absent, IsTrueText);
}
bool IsFalse(const plat::XmlNode& element, std::string_view name, bool absent) {
  return Optional(element, name, absent, IsFalseText);
}
bool Boolean(const plat::XmlNode& element, std::string_view name, bool fallback) {
  return Optional(element, name, fallback, ToBoolean);
}

EIdTooLarge::EIdTooLarge(std::int32_t id)
    : std::runtime_error("Kennung " + std::to_string(id) + " ist zu gro\xDF"), Id(id) {}

}  // namespace objxml
