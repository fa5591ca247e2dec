#pragma once
// Reader of the typed value stream in which construction files 2.0 to 2.6 store their
// objects: every value is preceded by a one-byte type tag.
//
//   0 null (end of a list)   1 list begin   2 int8   3 int16   4 int32   5 extended (10 bytes)
//   6 string (1-byte length) 7 identifier (1-byte length)   8 false   9 true
//   10 binary (4-byte length)   11 set   12 long string (4-byte length)   13 nil
//   14 collection   15 single   16 currency   17 date   18 wide string (4-byte count of
//   UTF-16 units)   19 int64   20 UTF-8 string (4-byte length)
//
// Integers are little-endian. A value of another type than asked for is a stream error
// ("Ungültiger Eigenschaftswert" is the message of a type mismatch).
#include <cstdint>
#include <string>

#include "platform/ByteStream.h"

namespace plat {

enum class ValueType : std::uint8_t {
  Null = 0, List = 1, Int8 = 2, Int16 = 3, Int32 = 4, Extended = 5, String = 6, Ident = 7,
  False = 8, True = 9, Binary = 10, Set = 11, LString = 12, Nil = 13, Collection = 14,
  Single = 15, Currency = 16, Date = 17, WString = 18, Int64 = 19, Utf8String = 20,
};

class ComponentReader {
 public:
  explicit ComponentReader(ByteReader& stream) : s_(stream) {}

  ByteReader& Stream() { return s_; }

  // The type tag of the next value without consuming it; a stream error at the end.
  ValueType NextValue();
  bool AtEnd() const { return s_.AtEnd(); }

  std::int32_t ReadInteger();  // int8, int16 or int32
  std::int64_t ReadInt64();    // any integer type
  double ReadFloat();          // extended, single, double-valued types and integers; 0 for no finite number
  bool ReadBoolean();          // false / true
  // String, long string, wide string (to Windows-1252), UTF-8; control characters other
  // than TAB, LF and CR become '?'.
  std::string ReadString();
  std::string ReadIdent();     // identifier, also false/true/nil/null as their names
  void ReadListBegin();        // a list-begin tag
  void ReadListEnd();          // a null tag
  bool EndOfList();            // the next tag is null (not consumed)
  // Skips one value of any type, lists and collections with their contents.
  void SkipValue();

 private:
  ValueType ReadValueType();
  ByteReader& s_;
};

}  // namespace plat
