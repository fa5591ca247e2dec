#pragma once
// The typed values of the component stream of files 2.0 to 2.6, and the little-endian
// values of the 16-bit stream of files before 2.0, written by hand for the tests of the
// kinds' stream readers and of the file reader.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ByteStream.h"

// Component stream: every value behind its one-byte type tag.
struct TStreamWriter {
  plat::ByteWriter w;

  // An integer in the smallest of the three widths that holds it, as the stream's writer
  // stores integers.
  void Int(std::int32_t v) {
    if (v >= -128 && v <= 127) {
      w.WriteUInt8(2);
      w.WriteUInt8(static_cast<std::uint8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      w.WriteUInt8(3);
      w.WriteInt16(static_cast<std::int16_t>(v));
    } else {
      Int32(v);
    }
  }
  void Int32(std::int32_t v) {
    w.WriteUInt8(4);
    w.WriteInt32(v);
  }
  // A short string (up to 255 characters), longer ones as a long string.
  void Str(const std::string& s) {
    if (s.size() > 255) {
      LStr(s);
      return;
    }
    w.WriteUInt8(6);
    w.WriteUInt8(static_cast<std::uint8_t>(s.size()));
    w.WriteBytes(s.data(), s.size());
  }
  void LStr(const std::string& s) {
    w.WriteUInt8(12);
    w.WriteUInt32(static_cast<std::uint32_t>(s.size()));
    w.WriteBytes(s.data(), s.size());
  }
  void Ext(double v) {
    w.WriteUInt8(5);
    w.WriteExtended(v);
  }
  void Bool(bool b) { w.WriteUInt8(b ? 9 : 8); }
  void ListBegin() { w.WriteUInt8(1); }
  void ListEnd() { w.WriteUInt8(0); }
  void List(std::initializer_list<std::int32_t> ids) { List(std::vector<std::int32_t>(ids)); }
  void List(const std::vector<std::int32_t>& ids) {
    ListBegin();
    for (std::int32_t id : ids) Int(id);
    ListEnd();
  }
  // Raw bytes behind no tag (the bitmap data after its byte count).
  void Raw(const std::string& bytes) { w.WriteBytes(bytes.data(), bytes.size()); }

  // The common part of every object: id, name, colour, pen, width, shape, state bits,
  // parents, children, and the values after them.
  void Common(std::int32_t id, const std::string& name, std::int32_t flags,
              std::initializer_list<std::int32_t> parents = {}) {
    Int(id);
    Str(name);
    Int(0);
    Int(0);
    Int(1);
    Int(1);
    Int(flags);
    List(parents);
    List({});
    Ext(0);
    Ext(0);
    Int(0);
    Int(1);
  }
  // The common part, then a point's position.
  void Point(std::int32_t id, double x, double y) {
    Common(id, "P", 0x3200);
    Ext(x);
    Ext(y);
  }
  // A whole point record: the common part with its parents, the position, the carrier
  // parameter and no friends.
  void FullPoint(std::int32_t id, const std::string& name, double x, double y,
                 std::initializer_list<std::int32_t> parents = {}, std::int32_t flags = 0x3200) {
    Common(id, name, flags, parents);
    Ext(x);
    Ext(y);
    Ext(0);
    List({});
  }
  // The construction's objects: list begin (ListBegin), then each object's class name and
  // data.
  void Object(const std::string& className) { Str(className); }
};

// 16-bit stream: little-endian integers and 8-byte doubles without tags.
struct TBinaryWriter {
  plat::ByteWriter w;

  void I16(std::int32_t v) { w.WriteInt16(static_cast<std::int16_t>(v)); }
  void U16(std::uint32_t v) { w.WriteUInt16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v) { w.WriteUInt32(v); }
  void Byte(std::uint32_t v) { w.WriteUInt8(static_cast<std::uint8_t>(v)); }
  void Dbl(double v) { w.WriteDouble(v); }
  void Raw(const std::string& bytes) { w.WriteBytes(bytes.data(), bytes.size()); }
  // A header text: UInt16 length, then the characters.
  void ShortText(const std::string& s) {
    U16(static_cast<std::uint32_t>(s.size()));
    Raw(s);
  }
  // An object's name: Int16 length, then the characters.
  void Name(const std::string& s) {
    I16(static_cast<std::int32_t>(s.size()));
    Raw(s);
  }
  // A list of object numbers: tag 50, count, two unused values, then each number behind
  // its tag 152.
  void ObjList(const std::vector<std::int32_t>& ids) {
    I16(50);
    I16(static_cast<std::int32_t>(ids.size()));
    I16(0);
    I16(0);
    for (std::int32_t id : ids) {
      I16(152);
      I16(id);
    }
  }
};
