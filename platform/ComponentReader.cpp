#include "platform/ComponentReader.h"

#include <cmath>
#include <vector>

#include "platform/Text1252.h"

namespace plat {
namespace {

// "Ungültiger Eigenschaftswert" in Windows-1252.
constexpr const char* kInvalidValue = "Ung\xFC" "ltiger Eigenschaftswert";
constexpr const char* kReadError = "Stream-Lesefehler";

[[noreturn]] void InvalidValue() { throw StreamError(kInvalidValue); }

// A 4-byte length, checked against the bytes left before anything is allocated.
std::size_t ReadLength32(ByteReader& s, std::size_t unitSize) {
  const std::uint64_t count = s.ReadUInt32();
  if (count * unitSize > s.Remaining()) throw StreamError(kReadError);
  return static_cast<std::size_t>(count);
}

std::string ReadWide(ByteReader& s) {
  const std::size_t count = ReadLength32(s, 2);
  std::u16string units(count, u'\0');
  for (char16_t& u : units) u = static_cast<char16_t>(s.ReadUInt16());
  return Utf16ToCp1252(units);
}

}  // namespace

ValueType ComponentReader::ReadValueType() {
  const std::uint8_t tag = s_.ReadUInt8();
  if (tag > static_cast<std::uint8_t>(ValueType::Utf8String)) InvalidValue();
  return static_cast<ValueType>(tag);
}

ValueType ComponentReader::NextValue() {
  const std::size_t pos = s_.Position();
  const ValueType t = ReadValueType();
  s_.Seek(pos);
  return t;
}

std::int32_t ComponentReader::ReadInteger() {
  switch (ReadValueType()) {
    case ValueType::Int8: return s_.ReadInt8();
    case ValueType::Int16: return s_.ReadInt16();
    case ValueType::Int32: return s_.ReadInt32();
    default: InvalidValue();
  }
}

std::int64_t ComponentReader::ReadInt64() {
  if (NextValue() == ValueType::Int64) {
    ReadValueType();
    return s_.ReadInt64();
  }
  return ReadInteger();
}

double ComponentReader::ReadFloat() {
  double v = 0;
  switch (NextValue()) {
    case ValueType::Extended: ReadValueType(); v = s_.ReadExtended(); break;
    case ValueType::Single: ReadValueType(); v = s_.ReadSingle(); break;
    case ValueType::Date: ReadValueType(); v = s_.ReadDouble(); break;
    case ValueType::Currency: ReadValueType(); return static_cast<double>(s_.ReadInt64()) / 10000.0;
    default: return static_cast<double>(ReadInt64());
  }
  // A value beyond the range of doubles (or no number) names no place and no size, and
  // the XML form the files are saved in holds none: it reads as 0.
  return std::isfinite(v) ? v : 0;
}

bool ComponentReader::ReadBoolean() {
  switch (ReadValueType()) {
    case ValueType::False: return false;
    case ValueType::True: return true;
    default: InvalidValue();
  }
}

std::string ComponentReader::ReadString() {
  std::string text;
  switch (ReadValueType()) {
    case ValueType::String: text = s_.ReadString(s_.ReadUInt8()); break;
    case ValueType::LString: text = s_.ReadString(ReadLength32(s_, 1)); break;
    case ValueType::WString: text = ReadWide(s_); break;
    case ValueType::Utf8String: text = Utf8ToCp1252(s_.ReadString(ReadLength32(s_, 1))); break;
    default: InvalidValue();
  }
  // What the files read from here are saved as XML, which holds no control characters.
  ReplaceControlCharacters(text);
  return text;
}

std::string ComponentReader::ReadIdent() {
  switch (ReadValueType()) {
    case ValueType::Ident: return s_.ReadString(s_.ReadUInt8());
    case ValueType::False: return "False";
    case ValueType::True: return "True";
    case ValueType::Nil: return "nil";
    case ValueType::Null: return "Null";
    default: InvalidValue();
  }
}

void ComponentReader::ReadListBegin() {
  if (ReadValueType() != ValueType::List) InvalidValue();
}

void ComponentReader::ReadListEnd() {
  if (ReadValueType() != ValueType::Null) InvalidValue();
}

bool ComponentReader::EndOfList() { return NextValue() == ValueType::Null; }

void ComponentReader::SkipValue() {
  // Nested lists and collections are tracked on an explicit stack, so that a stream of
  // nothing but list-begin tags ends in a stream error rather than a stack overflow.
  enum class Open { List, Collection, Item };
  std::vector<Open> open;

  // Skips one value whose tag has been read; a list or collection is opened instead.
  const auto skip = [&](ValueType t) {
    switch (t) {
      case ValueType::Null:
      case ValueType::False:
      case ValueType::True:
      case ValueType::Nil: break;
      case ValueType::List: open.push_back(Open::List); break;
      case ValueType::Collection: open.push_back(Open::Collection); break;
      case ValueType::Int8: s_.Skip(1); break;
      case ValueType::Int16: s_.Skip(2); break;
      case ValueType::Int32:
      case ValueType::Single: s_.Skip(4); break;
      case ValueType::Int64:
      case ValueType::Currency:
      case ValueType::Date: s_.Skip(8); break;
      case ValueType::Extended: s_.Skip(10); break;
      case ValueType::String:
      case ValueType::Ident: s_.Skip(s_.ReadUInt8()); break;
      case ValueType::Binary:
      case ValueType::LString:
      case ValueType::Utf8String: s_.Skip(ReadLength32(s_, 1)); break;
      case ValueType::WString: s_.Skip(2 * ReadLength32(s_, 2)); break;
      case ValueType::Set:
        // Element names, each with a 1-byte length, ended by an empty name.
        for (std::uint8_t len = s_.ReadUInt8(); len != 0; len = s_.ReadUInt8()) s_.Skip(len);
        break;
      default: InvalidValue();
    }
  };

  skip(ReadValueType());
  while (!open.empty()) {
    if (EndOfList()) {
      ReadValueType();
      open.pop_back();
      continue;
    }
    switch (open.back()) {
      case Open::List: skip(ReadValueType()); break;
      case Open::Collection: {
        // An item: an optional order value, then a list of properties.
        const ValueType t = NextValue();
        if (t == ValueType::Int8 || t == ValueType::Int16 || t == ValueType::Int32) ReadInteger();
        ReadListBegin();
        open.push_back(Open::Item);
        break;
      }
      case Open::Item:
        // A property: its name (1-byte length, no tag), then its value.
        s_.Skip(s_.ReadUInt8());
        skip(ReadValueType());
        break;
    }
  }
}

}  // namespace plat
