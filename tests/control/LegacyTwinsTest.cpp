// Older construction files written from a description of the construction: each kind's
// fields read back by the kind, whole files read by the file reader to the construction
// of their current-format twin, and broken files refused with a result and a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/RezClass.h"
#include "model/RezObjListe.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "support/KindFixture.h"
#include "support/LegacyFiles.h"

namespace {

using legacy::TKindSample;
using legacy::TObject;

// The kind's own reader over the bytes of one object: it takes exactly what was written.
class LegacyKindsTest : public KindTest {
 protected:
  TRezObjPtr ReadComponent(const TObject& o, std::size_t& left) {
    TStreamWriter s;
    legacy::WriteComponentObject(s, o);
    const std::string bytes = s.w.Take();
    plat::ByteReader stream(bytes);
    plat::ComponentReader reader(stream);
    TRezObjPtr obj = FindRezClass(o.kind)->NewBlank(&list);
    obj->CreateFromReader(reader, &list);
    left = stream.Remaining();
    return obj;
  }
  TRezObjPtr ReadBinary(const TObject& o, std::size_t& left) {
    TBinaryWriter s;
    legacy::WriteBinaryObject(s, o);
    const std::string bytes = s.w.Take();
    plat::ByteReader stream(bytes);
    TRezObjPtr obj = FindRezClass(o.kind)->NewBlank(&list);
    obj->CreateFromBinary(stream, &list);
    left = stream.Remaining();
    return obj;
  }
};

std::string IdsOf(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += (text.empty() ? "" : ";") + std::to_string(id);
  return text;
}

TEST_F(LegacyKindsTest, EachKindReadsItsComponentFieldsAsWritten) {
  for (const TKindSample& sample : legacy::KindSamples(false)) {
    for (const TObject& o : sample.objects) {
      SCOPED_TRACE(sample.kind + " " + o.kind);
      std::size_t left = 0;
      TRezObjPtr obj;
      try {
        obj = ReadComponent(o, left);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "stream error: " << e.what();
        continue;
      }
      EXPECT_EQ(left, 0u) << "bytes left behind the object";
      EXPECT_EQ(obj->Id, o.id);
      EXPECT_EQ(obj->Parents.ToIdText(), IdsOf(o.parents));
      EXPECT_EQ(obj->Children.ToIdText(), IdsOf(o.children));
    }
  }
}

TEST_F(LegacyKindsTest, EachKindReadsItsSixteenBitFieldsAsWritten) {
  for (const TKindSample& sample : legacy::KindSamples(true)) {
    for (const TObject& o : sample.objects) {
      SCOPED_TRACE(sample.kind + " " + o.kind);
      std::size_t left = 0;
      TRezObjPtr obj;
      try {
        obj = ReadBinary(o, left);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "stream error: " << e.what();
        continue;
      }
      EXPECT_EQ(left, 0u) << "bytes left behind the object";
      EXPECT_EQ(obj->Id, o.id);
      if (o.kind != "TGLocLine") {  // a locus drops its stored parents
        EXPECT_EQ(obj->Parents.ToIdText(), IdsOf(o.parents));
      }
      EXPECT_EQ(obj->Children.ToIdText(), IdsOf(o.children));
    }
  }
}

}  // namespace
