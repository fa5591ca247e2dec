/*
 * Moves length-prefixed texts, numbers and bitmaps through byte streams, and turns bitmaps into
 * hexadecimal text and back. Writing a bitmap as text runs EncodeBmp, DeflateMax and the
 * hexadecimal words in that order; reading undoes them in reverse, with InflateSized holding the
 * output to the announced size. Failure looks different at each level: the plain reads let the
 * stream error through, ReadBitmapValue rewinds and returns 1, InflateSized returns false, and
 * HexTextToBitmap raises EConvertError. Inflated data and decoded pictures are handed over as the
 * last step, after the other checks have passed.
 */
#include "base/StreamHelpers.h"

#include <cmath>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <vector>

#include "base/Errors.h"
#include "platform/BmpCodec.h"

// ---- Stream routines --------------------------------------------------------------------

void WriteShortText(plat::ByteWriter& stream, std::string_view text) {
  // The cut must come before the cast to 16 bits: 65536 characters would otherwise be announced as
  // 0, and a reader would take them for the next values.
  if (text.size() > 0xFFFF) text = text.substr(0, 0xFFFF);
  stream.WriteUInt16(static_cast<std::uint16_t>(text.size()));
  stream.WriteBytes(text.data(), text.size());
}

std::string ReadShortText(plat::ByteReader& stream) {
  const std::uint16_t n = stream.ReadUInt16();
  std::string text = stream.ReadString(n);
  if (text.size() > 255) text.resize(255);
  return text;
}

std::int16_t ReadInt16(plat::ByteReader& stream) { return stream.ReadInt16(); }

double ReadFiniteDouble(plat::ByteReader& stream) {
  const double v = stream.ReadDouble();
  return std::isfinite(v) ? v : 0;
}

int ReadBitmapValue(plat::ComponentReader& reader, plat::Bitmap& bitmap) {
  plat::ByteReader& s = reader.Stream();
  // Taken before NextValue moves the stream; each failing path seeks back here, so the caller can
  // read the same value in another way.
  const std::size_t start = s.Position();
  try {
    const plat::ValueType type = reader.NextValue();
    if (type != plat::ValueType::Int8 && type != plat::ValueType::Int16 && type != plat::ValueType::Int32) {
      s.Seek(start);
      return 1;
    }
    const std::int32_t n = reader.ReadInteger();
    if (n < 0 || static_cast<std::size_t>(n) > s.Remaining()) {
      s.Seek(start);
      return 1;
    }
    if (n > 0) {
      const std::string bytes = s.ReadString(static_cast<std::size_t>(n));
      if (!plat::DecodeBmp(bytes, bitmap)) {
        s.Seek(start);
        return 1;
      }
    }
    return 0;
  } catch (const plat::StreamError&) {
    s.Seek(start);
    return 1;
  }
}

// ---- Fill bitmaps as text -----------------------------------------------------------------

namespace {

[[noreturn]] void BadBitmapText(const char* why) {
  throw EConvertError(std::string("Ung\xFCltige Bitmap-Daten: ") + why);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string BitmapToHexText(const plat::Bitmap& bitmap) {
  const std::string bmp = plat::EncodeBmp(bitmap);
  const std::string packed = DeflateMax(bmp);
  static const char* digits = "0123456789ABCDEF";
  std::string text = std::to_string(bmp.size()) + ";\r\n";
  // Two digits for each packed byte, and a CR LF for every 44 bytes, which comes to size / 22
  // characters; 16 covers the filled last word.
  text.reserve(text.size() + packed.size() * 2 + packed.size() / 22 + 16);
  int words = 0;
  for (std::size_t at = 0; at < packed.size(); at += 4) {
    std::uint32_t word = 0;
    // Byte k lands in bits 8k to 8k+7, so the bytes 78 DA 01 02 make the word 0x0201DA78 and
    // appear in the text as 0201DA78.
    for (std::size_t k = 0; k < 4 && at + k < packed.size(); ++k)
      word |= static_cast<std::uint32_t>(static_cast<unsigned char>(packed[at + k])) << (8 * k);
    for (int shift = 28; shift >= 0; shift -= 4) text += digits[(word >> shift) & 0xF];
    if (++words % 11 == 0) text += "\r\n";
  }
  return text;
}

void HexTextToBitmap(std::string_view text, plat::Bitmap& bitmap, std::size_t maxBytes) {
  const std::size_t semi = text.find(';');
  if (semi == std::string_view::npos) BadBitmapText("kein Trennzeichen");
  std::string_view count = text.substr(0, semi);
  while (!count.empty() && count.front() == ' ') count.remove_prefix(1);
  while (!count.empty() && count.back() == ' ') count.remove_suffix(1);
  std::uint64_t size = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), size);
  // from_chars stops at the first character that is no digit, so the end is compared too: "12x" is
  // refused although 12 was parsed. A count beyond 64 bits shows in ec.
  if (count.empty() || ec != std::errc() || end != count.data() + count.size()) BadBitmapText("Gr\xF6\xDF" "e");
  if (size == 0 || size > std::min(maxBytes, kMaxHexBitmapBytes)) BadBitmapText("Gr\xF6\xDF" "e");

  std::string digits;
  digits.reserve(text.size() - semi);
  // Line breaks go before the digits are grouped, because a group of eight may run across one.
  // Blanks stay and are refused as digits later.
  for (char c : text.substr(semi + 1))
    if (c != '\r' && c != '\n') digits += c;
  std::string packed;
  packed.reserve(digits.size() / 2 + 4);
  for (std::size_t at = 0; at < digits.size(); at += 8) {
    const std::string_view group = std::string_view(digits).substr(at, 8);
    std::uint32_t word = 0;
    for (char c : group) {
      const int d = HexDigit(c);
      if (d < 0) BadBitmapText("Zeichen");
      word = word << 4 | static_cast<std::uint32_t>(d);
    }
    // Four bytes come out of a short last group as well: "1A2" is read as 0x000001A2 and gives A2
    // 01 00 00.
    for (int k = 0; k < 4; ++k) packed += static_cast<char>((word >> (8 * k)) & 0xFF);
  }
  std::string bmp;
  if (!InflateSized(packed, static_cast<std::size_t>(size), false, bmp)) BadBitmapText("Kompression");
  if (!plat::DecodeBmp(bmp, bitmap)) BadBitmapText("Bild");
}

// ---- zlib ------------------------------------------------------------------------------------

std::string DeflateMax(std::string_view data) {
  // compressBound is the worst case, so the output cannot be too small and a failure is reported
  // as lack of memory. compress2 replaces the value with the real length, to which the text is
  // then cut.
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::string out(bound, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(data.data()),
                           static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  if (rc != Z_OK) throw std::bad_alloc();
  out.resize(bound);
  return out;
}

namespace {

// The input is handed to zlib in steps of at most this many bytes (its counts are 32 bits).
constexpr std::size_t kInflateInputStep = std::size_t{1} << 20;

// One zlib inflation over a text that stays in place; each Step inflates into one piece
// of output.
class TInflation {
 public:
  // The zeroed zs_ makes zlib use its own allocator. A failed start does not throw, so Started
  // must be asked before the first Step.
  explicit TInflation(std::string_view compressed) : in_(compressed) { ok_ = inflateInit(&zs_) == Z_OK; }
  ~TInflation() {
    if (ok_) inflateEnd(&zs_);
  }
  TInflation(const TInflation&) = delete;
  TInflation& operator=(const TInflation&) = delete;
  bool Started() const { return ok_; }

  enum class TResult { More, End, Failed };
  // Inflates into [to, to + room) (room below 4 GiB): More while the stream goes on, End
  // when it ended, Failed for damaged data and for a stream that stops without its end.
  // `got` receives the bytes written.
  TResult Step(char* to, std::size_t room, std::size_t& got) {
    if (zs_.avail_in == 0 && fed_ < in_.size()) {
      const std::size_t n = std::min(in_.size() - fed_, kInflateInputStep);
      zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in_.data() + fed_));
      zs_.avail_in = static_cast<uInt>(n);
      fed_ += n;
    }
    const uInt before = zs_.avail_in;
    zs_.next_out = reinterpret_cast<Bytef*>(to);
    zs_.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs_, Z_NO_FLUSH);
    got = room - zs_.avail_out;
    if (rc == Z_STREAM_END) return TResult::End;
    // Z_BUF_ERROR only says that this call could not move on, which the next test judges by the
    // counts. A stream asking for a preset dictionary fails here, since none is ever supplied.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return TResult::Failed;
    // Neither output nor input moved: the input ran out before the end of the stream.
    if (got == 0 && zs_.avail_in == before) return TResult::Failed;
    return TResult::More;
  }

 private:
  std::string_view in_;
  z_stream zs_{};
  bool ok_ = false;
  std::size_t fed_ = 0;
};

// One piece of inflated output. The storage is not initialised, so only the first `used` of its
// `size` bytes may be read.
struct TBlock {
  std::unique_ptr<char[]> data;
  std::size_t size = 0, used = 0;
};

}  // namespace

bool InflateSized(std::string_view compressed, std::size_t size, bool wholeStream, std::string& out,
                  TInflateStats* stats) {
  TInflateStats local;
  TInflateStats& st = stats ? *stats : local;
  st = {};
  TInflation z(compressed);
  if (!z.Started()) return false;
  try {
    // The stream's bytes in blocks, each one made only when the one before is full.
    std::vector<TBlock> blocks;
    std::size_t produced = 0, held = 0;
    TInflation::TResult r = TInflation::TResult::More;
    while (produced < size && r == TInflation::TResult::More) {
      if (blocks.empty() || blocks.back().used == blocks.back().size) {
        const std::size_t n = std::min(kInflateBlockSize, size - produced);
        blocks.push_back({std::make_unique_for_overwrite<char[]>(n), n, 0});
        held += n;
        st.PeakHeld = std::max(st.PeakHeld, held);
      }
      TBlock& b = blocks.back();
      std::size_t got = 0;
      r = z.Step(b.data.get() + b.used, b.size - b.used, got);
      b.used += got;
      produced += got;
      st.Produced += got;
    }
    if (r == TInflation::TResult::Failed || produced < size) return false;
    if (wholeStream) {
      // Past the size: the stream must end without giving a single byte more.
      while (r == TInflation::TResult::More) {
        // The step that gave the last wanted byte may have stopped before the checksum at the
        // stream's end. One byte of room lets zlib go on to it and report End, or shows that more
        // data follows.
        char probe = 0;
        std::size_t got = 0;
        r = z.Step(&probe, 1, got);
        st.Produced += got;
        if (got != 0) return false;
      }
      if (r != TInflation::TResult::End) return false;
    }
    std::string text;
    text.reserve(size);
    st.PeakHeld = std::max(st.PeakHeld, held + text.capacity());
    for (TBlock& b : blocks) {
      text.append(b.data.get(), b.used);
      // Each block is freed once it is copied, so the peak is the moment before the first copy, as
      // recorded above.
      b.data.reset();
    }
    out = std::move(text);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
