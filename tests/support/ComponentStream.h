#pragma once
// The typed values of the component stream of files 2.0 to 2.6, written for the tests of
// the readers: each value behind its one-byte type tag.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/ByteStream.h"

struct TStreamWriter {
  plat::ByteWriter w;
  void Int(std::int32_t v) {
    w.WriteUInt8(4);
    w.WriteInt32(v);
  }
  void Str(const std::string& s) {
    w.WriteUInt8(6);
    w.WriteUInt8(static_cast<std::uint8_t>(s.size()));
    w.WriteBytes(s.data(), s.size());
  }
  void Ext(double v) {
    w.WriteUInt8(5);
    w.WriteExtended(v);
  }
  void Bool(bool b) { w.WriteUInt8(b ? 9 : 8); }
  void List(std::initializer_list<std::int32_t> ids) {
    w.WriteUInt8(1);
    for (std::int32_t id : ids) Int(id);
    w.WriteUInt8(0);
  }
  // The common part of every object: id, name, colour, pen style, width, shape, flags,
  // parents, children, the last distance, two values no reader keeps, brush style.
  void Object(std::int32_t id, const std::string& name, std::initializer_list<std::int32_t> parents = {}) {
    Int(id);
    Str(name);
    Int(0);
    Int(0);
    Int(1);
    Int(1);
    Int(0x3200);
    List(parents);
    List({});
    Ext(0);
    Ext(0);
    Int(0);
    Int(1);
  }
  // The common part, then a point's position.
  void Point(std::int32_t id, double x, double y) {
    Object(id, "P");
    Ext(x);
    Ext(y);
  }
};
