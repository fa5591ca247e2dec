/*
 * Moves little-endian values between a byte string and C++ types. Integers are put together and
 * taken apart by shifts, and floats pass through the integer of the same width, so the host's byte
 * order plays no part. The 80-bit format is converted with integer arithmetic alone and needs no
 * such type from the compiler. Readers check the full length before they copy or advance, so a
 * read that throws leaves the position where it was.
 */
#include "platform/ByteStream.h"

#include <bit>
#include <cstring>

namespace plat {
namespace {

constexpr const char* kReadError = "Stream-Lesefehler";

constexpr std::uint64_t kSignBit = 0x8000000000000000ull;
constexpr std::uint64_t kFraction52 = (1ull << 52) - 1;

// m / 2^shift rounded to nearest, ties to even (1 <= shift).
std::uint64_t ShiftRightRounded(std::uint64_t m, int shift) {
  // With m below 2^64, a shift of 65 or more leaves less than one half. Shifts of 64 and up also
  // have to stay away from the operators below, where they are undefined.
  if (shift > 64) return 0;
  if (shift == 64) return m > kSignBit ? 1 : 0;  // half is 2^63; a tie goes to the even 0
  const std::uint64_t q = m >> shift;
  const std::uint64_t rest = m & ((1ull << shift) - 1);
  const std::uint64_t half = 1ull << (shift - 1);
  // With shift 2, m = 6 is a tie at 1.5 and goes up to 2, while m = 10 is a tie at 2.5 and stays
  // at 2.
  return (rest > half || (rest == half && (q & 1))) ? q + 1 : q;
}

// The 80-bit value sign | exponent (15 bits, bias 16383) | 64-bit significand with its
// integer bit, rounded to a double.
double ExtendedToDouble(std::uint64_t mantissa, std::uint16_t signExp) {
  const std::uint64_t sign = (signExp & 0x8000) ? kSignBit : 0;
  const int exp = signExp & 0x7FFF;
  if (exp == 0x7FFF) {
    // The integer bit is masked out, so an infinity is recognised with or without it.
    if ((mantissa & ~kSignBit) == 0) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
    // A NaN: keep its sign and the top payload bits, always quiet.
    return std::bit_cast<double>(sign | 0x7FF8000000000000ull | ((mantissa >> 11) & kFraction52));
  }
  // Zero keeps its sign and must leave here: it has no leading bit, and the shift by 64 below
  // would be undefined.
  if (mantissa == 0) return std::bit_cast<double>(sign);
  // Value = mantissa * 2^(exp - 16383 - 63); denormals (exp 0) use the exponent of exp 1.
  int e2 = (exp == 0 ? 1 : exp) - 16383 - 63;
  // Brings the leading bit to the top and lowers the exponent to match, so significands without
  // their integer bit come out right too.
  const int lead = std::countl_zero(mantissa);
  mantissa <<= lead;
  e2 -= lead;
  const int top = e2 + 63;  // the power of two of the leading bit
  if (top > 1023) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
  std::uint64_t bits;
  // The exponent field starts one too low because the leading 1 of the rounded significand adds
  // itself at bit 52. For 1.0, top is 0, and 1022 << 52 plus 2^52 gives 0x3FF0000000000000.
  if (top >= -1022) {
    // 53 significant bits; a carry out of rounding lands in the exponent field by itself.
    bits = (static_cast<std::uint64_t>(top + 1022) << 52) + ShiftRightRounded(mantissa, 11);
  } else {
    // A subnormal double: units of 2^-1074.
    bits = ShiftRightRounded(mantissa, -1074 - e2);
  }
  if (bits >= 0x7FF0000000000000ull) bits = 0x7FF0000000000000ull;
  return std::bit_cast<double>(sign | bits);
}

// The reverse direction is exact, since 53 significant bits fit into 64.
void DoubleToExtended(double v, std::uint64_t& mantissa, std::uint16_t& signExp) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint16_t sign = (bits & kSignBit) ? 0x8000 : 0;
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t frac = bits & kFraction52;
  if (exp == 0x7FF) {
    mantissa = frac == 0 ? kSignBit : (0xC000000000000000ull | (frac << 11));
    signExp = static_cast<std::uint16_t>(sign | 0x7FFF);
  } else if (exp == 0 && frac == 0) {
    mantissa = 0;
    signExp = sign;
  } else if (exp == 0) {
    // A subnormal double is a normal extended value.
    const int lead = std::countl_zero(frac);
    // The smallest subnormal has frac 1: lead is 63, top is -1074 and the stored exponent 15309.
    mantissa = frac << lead;
    const int top = 63 - lead - 1074;
    signExp = static_cast<std::uint16_t>(sign | (top + 16383));
  } else {
    // The implied leading 1 of a double becomes an explicit bit here; 1.0 gives exponent 0x3FFF.
    mantissa = kSignBit | (frac << 11);
    signExp = static_cast<std::uint16_t>(sign | (exp - 1023 + 16383));
  }
}

}  // namespace

void ByteReader::Seek(std::size_t pos) {
  // A position equal to the size is allowed and means the end. Keeping pos_ within the size is
  // what stops Remaining from wrapping.
  if (pos > data_.size()) throw StreamError(kReadError);
  pos_ = pos;
}

void ByteReader::Skip(std::size_t count) {
  // Comparing with Remaining avoids pos_ + count, which could overflow for a huge count.
  if (count > Remaining()) throw StreamError(kReadError);
  pos_ += count;
}

void ByteReader::ReadBytes(void* out, std::size_t count) {
  if (count > Remaining()) throw StreamError(kReadError);
  if (count) std::memcpy(out, data_.data() + pos_, count);
  pos_ += count;
}

std::string ByteReader::ReadString(std::size_t count) {
  // Without this check substr would quietly return a shorter string.
  if (count > Remaining()) throw StreamError(kReadError);
  std::string s(data_.substr(pos_, count));
  pos_ += count;
  return s;
}

namespace {

template <typename T>
T ReadLittleEndian(ByteReader& r) {
  unsigned char b[sizeof(T)];
  r.ReadBytes(b, sizeof b);
  std::uint64_t v = 0;
  // The first byte is the lowest: 0x34, 0x12 give 0x1234.
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace

std::uint8_t ByteReader::ReadUInt8() { return ReadLittleEndian<std::uint8_t>(*this); }
std::int8_t ByteReader::ReadInt8() { return static_cast<std::int8_t>(ReadUInt8()); }
std::int16_t ByteReader::ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
std::uint16_t ByteReader::ReadUInt16() { return ReadLittleEndian<std::uint16_t>(*this); }
std::int32_t ByteReader::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
std::uint32_t ByteReader::ReadUInt32() { return ReadLittleEndian<std::uint32_t>(*this); }
std::int64_t ByteReader::ReadInt64() { return static_cast<std::int64_t>(ReadLittleEndian<std::uint64_t>(*this)); }
float ByteReader::ReadSingle() { return std::bit_cast<float>(ReadUInt32()); }
double ByteReader::ReadDouble() { return std::bit_cast<double>(ReadLittleEndian<std::uint64_t>(*this)); }

double ByteReader::ReadExtended() {
  // Tests all ten bytes at once; otherwise the first eight would be consumed before the exponent's
  // read failed.
  if (Remaining() < 10) throw StreamError(kReadError);
  const std::uint64_t mantissa = ReadLittleEndian<std::uint64_t>(*this);
  const std::uint16_t signExp = ReadUInt16();
  return ExtendedToDouble(mantissa, signExp);
}

void ByteWriter::WriteBytes(const void* data, std::size_t count) {
  if (count) data_.append(static_cast<const char*>(data), count);
}

namespace {

void PutLittleEndian(std::string& out, std::uint64_t v, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

void ByteWriter::WriteUInt8(std::uint8_t v) { PutLittleEndian(data_, v, 1); }
void ByteWriter::WriteInt16(std::int16_t v) { PutLittleEndian(data_, static_cast<std::uint16_t>(v), 2); }
void ByteWriter::WriteUInt16(std::uint16_t v) { PutLittleEndian(data_, v, 2); }
void ByteWriter::WriteInt32(std::int32_t v) { PutLittleEndian(data_, static_cast<std::uint32_t>(v), 4); }
void ByteWriter::WriteUInt32(std::uint32_t v) { PutLittleEndian(data_, v, 4); }
void ByteWriter::WriteInt64(std::int64_t v) { PutLittleEndian(data_, static_cast<std::uint64_t>(v), 8); }
void ByteWriter::WriteDouble(double v) { PutLittleEndian(data_, std::bit_cast<std::uint64_t>(v), 8); }

// Writes ten bytes, significand first and then sign with exponent, the order ReadExtended expects.
void ByteWriter::WriteExtended(double v) {
  std::uint64_t mantissa = 0;
  std::uint16_t signExp = 0;
  DoubleToExtended(v, mantissa, signExp);
  PutLittleEndian(data_, mantissa, 8);
  PutLittleEndian(data_, signExp, 2);
}

}  // namespace plat
