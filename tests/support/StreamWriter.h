#pragma once
// The typed values of the component stream of files 2.0 to 2.6, written by hand for the
// tests of the kinds' stream readers.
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
  // The construction's objects: list begin, then each object's class name and data.
  void ListBegin() { w.WriteUInt8(1); }
  void ListEnd() { w.WriteUInt8(0); }
  void Object(const std::string& className) { Str(className); }
};
