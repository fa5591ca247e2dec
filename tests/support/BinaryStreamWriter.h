#pragma once
// The 16-bit object stream of files before 2.0, written by hand for the tests of its reader:
// the values of TBinaryWriter and the records the tests build from them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/StreamWriter.h"

struct TBinaryStreamWriter : TBinaryWriter {
  void F64(double v) { Dbl(v); }
  // A list of object numbers: tag 50, count, two values not used, then tag 152 and the number.
  void IdList(std::initializer_list<std::int16_t> ids) { ObjList(std::vector<std::int32_t>(ids.begin(), ids.end())); }
  // The common part of every object: id, name, colour index, pen, width, three shapes,
  // state bits, three parents, children and the last distance.
  void Common(std::int16_t id, const std::string& name, std::uint16_t flags,
              std::initializer_list<std::int16_t> parents = {}) {
    I16(id);
    I16(0);
    I16(static_cast<std::int16_t>(name.size()));
    w.WriteBytes(name.data(), name.size());
    I16(0);
    I16(0);
    I16(1);
    for (int i = 0; i < 3; ++i) I16(2);
    w.WriteUInt16(flags);
    auto it = parents.begin();
    for (int i = 0; i < 3; ++i) I16(it != parents.end() ? *it++ : 0);
    IdList({});
    F64(0);
  }
  // A point: the common part, its position and no friends.
  void Point(std::int16_t id, const std::string& name, double x, double y,
             std::initializer_list<std::int16_t> parents = {}, std::uint16_t flags = 0x3200) {
    Common(id, name, flags, parents);
    F64(x);
    F64(y);
    IdList({});
  }
  // The head of the objects: id counter, six values of which the last is the count, two
  // values not used.
  void ObjectsHead(std::int16_t idCounter, std::int16_t count) {
    I16(idCounter);
    for (int i = 0; i < 5; ++i) I16(0);
    I16(count);
    I16(0);
    I16(0);
  }
  // A term without text in the old stream form: status and text length, 255 characters,
  // then a number node.
  void NumberTerm(double value) {
    w.WriteUInt16(3);
    const std::string text(255, ' ');
    w.WriteBytes(text.data(), text.size());
    w.WriteUInt16(141);
    w.WriteUInt8(0);
    F64(value);
    w.WriteUInt16(0);
    w.WriteUInt16(0);
  }
};
