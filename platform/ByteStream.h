#pragma once
// Reading binary data held in memory: little-endian integers and IEEE doubles, with a
// stream error on any read past the end. Used by the readers of older files.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A read or format error of a stream; the message is Windows-1252 text.
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::string_view data) : data_(data) {}

  std::size_t Size() const { return data_.size(); }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  // Positions beyond the end are a stream error.
  void Seek(std::size_t pos);
  void Skip(std::size_t count);

  void ReadBytes(void* out, std::size_t count);
  std::string ReadString(std::size_t count);  // count raw bytes
  std::uint8_t ReadUInt8();
  std::int8_t ReadInt8();
  std::int16_t ReadInt16();
  std::uint16_t ReadUInt16();
  std::int32_t ReadInt32();
  std::uint32_t ReadUInt32();
  std::int64_t ReadInt64();
  float ReadSingle();
  double ReadDouble();
  // 80-bit x87 extended precision value, converted to the nearest double (overflow gives
  // an infinity, NaNs stay NaN).
  double ReadExtended();

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

class ByteWriter {
 public:
  void WriteBytes(const void* data, std::size_t count);
  void WriteUInt8(std::uint8_t v);
  void WriteInt16(std::int16_t v);
  void WriteUInt16(std::uint16_t v);
  void WriteInt32(std::int32_t v);
  void WriteUInt32(std::uint32_t v);
  void WriteInt64(std::int64_t v);
  void WriteDouble(double v);
  void WriteExtended(double v);
  const std::string& Data() const { return data_; }
  std::string Take() { return std::move(data_); }

 private:
  std::string data_;
};

}  // namespace plat
