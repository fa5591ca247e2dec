// The class registry: the kinds of points, lines and the coordinate system are known by
// name, the object-list reader makes exactly those kinds from their elements, and the
// curve base picks and saves its samples.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "base/GlobVars.h"
#include "model/ClassTagTable.h"
#include "model/RezCurve.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezUnknown.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {

// Each name here must resolve to a class that makes an object when asked for a blank. A name that
// no longer resolves ends the first test, so renaming a class means changing this list too.
const char* kConcrete[] = {"TGPoint",        "TGXPoint",          "TGCoordPt",        "TGMappedPoint",
                           "TGLongLine",     "TGBaseLine",        "TGMappedLine",     "TGMirrorLine",
                           "TGMirrorLongLine", "TGMovedLongLine", "TGRotatedLongLine", "TGStretchedLongLine",
                           "TGOrigin",       "TGAxis",            "TGaugePoint",      "TGMirrorPt",
                           "TGMovedPt",      "TGRotatedPt",       "TGStretchedPt"};
const char* kAbstract[] = {"TGLine", "TGStraightLine", "TGCurve"};

class RegistryTest : public ModelTest {};

TEST_F(RegistryTest, EveryKindIsKnownByNameAndOnlyConcreteKindsCanBeMade) {
  TestConstruction c;
  for (const char* name : kConcrete) {
    const TRezClass* cls = FindRezClass(name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_STREQ(cls->Name(), name);
    TRezObjPtr blank = cls->NewBlank(&c.list);
    ASSERT_NE(blank, nullptr) << name;
    // Compares with the class the blank was asked from; a factory registered under the wrong name
    // would pass the null check above and fail here.
    EXPECT_TRUE(blank->IsClass(*cls)) << name;
  }
  for (const char* name : kAbstract) {
    const TRezClass* cls = FindRezClass(name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_FALSE(cls->IsConcrete()) << name;
    EXPECT_EQ(cls->NewBlank(&c.list), nullptr) << name;
  }
  EXPECT_TRUE(FindRezClass("TGAxis")->InheritsFrom(*FindRezClass("TGBaseLine")));
  EXPECT_TRUE(FindRezClass("TGCurve")->InheritsFrom(*FindRezClass("TGLine")));
  EXPECT_TRUE(FindRezClass("TGaugePoint")->InheritsFrom("TGPoint"));
}

TEST_F(RegistryTest, StandInClassesKeepTheirNamesAndTheirBases) {
  // A class and its parent made in one request each get their own name.
  const TRezClass& child = TestClass("StandInChild", "StandInParent");
  EXPECT_STREQ(child.Name(), "StandInChild");
  ASSERT_NE(child.Parent(), nullptr);
  EXPECT_STREQ(child.Parent()->Name(), "StandInParent");
  // A parent given by name alone is itself hung under TTestObj, so the chain is StandInChild,
  // StandInParent, TTestObj.
  EXPECT_EQ(child.Parent()->Parent(), &TTestObj::StaticClass());
  // Asking again for a name, now without its parent, gives the same class object back; the address
  // is compared, so an equal copy would fail.
  EXPECT_EQ(&TestClass("StandInChild"), &child);
  const TRezClass& curve = TestClass("StandInCurve", TGCurve::StaticClass());
  EXPECT_TRUE(curve.InheritsFrom(TGLine::StaticClass()));
  EXPECT_FALSE(curve.IsConcrete());
}

TEST_F(RegistryTest, ARegistryScopePutsTheClassesBack) {
  // The count is taken before the scope so that the last check also catches a class left in twice
  // or lost, which the two lookups by name need not show.
  const std::size_t before = RegisteredRezClasses().size();
  {
    // Its destructor at the closing brace undoes both changes made in the block, the removal of
    // TGPoint as well as the added class.
    TRezClassRegistryScope scope;
    UnregisterRezClass("TGPoint");
    RegisterRezClass(TestClass("TestRegistered"));
    EXPECT_EQ(FindRezClass("TGPoint"), nullptr);
    EXPECT_NE(FindRezClass("TestRegistered"), nullptr);
  }
  EXPECT_EQ(FindRezClass("TGPoint"), &TGPoint::StaticClass());
  EXPECT_EQ(FindRezClass("TestRegistered"), nullptr);
  EXPECT_EQ(RegisteredRezClasses().size(), before);
}

TEST_F(RegistryTest, TheReaderMakesTheKindOfEachElementAndPlaceholdersForTheRest) {
  struct Case {
    const char* element;
    const char* kind;  // nullptr: a placeholder
  };
  // The order counts: the element of row i gets the id i + 1 and must come back as object i of the
  // list.
  const Case cases[] = {
      {"Point", "TGPoint"},           {"PointWDC", "TGXPoint"},       {"MappedPoint", "TGMappedPoint"},
      {"Line", "TGLongLine"},         {"BasisLine", "TGBaseLine"},    {"MappedLine", "TGMappedLine"},
      {"MirroredLine", "TGMirrorLongLine"}, {"MovedLine", "TGMovedLongLine"}, {"RotatedLine", "TGRotatedLongLine"},
      {"StretchedLine", "TGStretchedLongLine"}, {"Origin", "TGOrigin"}, {"Axis", "TGAxis"},
      {"UnityPoint", "TGaugePoint"},  {"RayWDD", nullptr},            {"Circle", nullptr},
      {"MirroredPoint", "TGMirrorPt"},
      {"NichtDa", nullptr},
  };
  std::string objects;
  int id = 1;
  // Each element gets the same position with x, y and both end points, so that one text serves
  // points as well as lines.
  for (const Case& k : cases)
    objects += "<" + std::string(k.element) + " id=\"" + std::to_string(id++) +
               "\"><position x=\"1\" y=\"2\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></" + k.element + ">";
  const std::string xml = "<d><header><created/></header><windowdata><log_window xmin=\"0\" xmax=\"8\" ymin=\"0\" "
                          "ymax=\"6\"/><scr_window width=\"400\" height=\"300\"/></windowdata><objlist>" +
                          objects + "</objlist></d>";
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(xml).ok);
  TestConstruction c;
  auto list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, c.list);
  // Placeholders count too. The check must end the test on failure, because the loop below uses i
  // as an index into cases.
  ASSERT_EQ(list->Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < list->Count(); ++i) {
    const char* kind = cases[i].kind ? cases[i].kind : "TGUnknown";
    EXPECT_STREQ(list->Get(i)->ClassName(), kind) << cases[i].element;
    EXPECT_EQ(list->Get(i)->Id, i + 1);
  }
  // The legacy kinds are kept for their conversion.
  EXPECT_EQ(list->LegacyObjects.size(), 5u);
}

TEST(ClassTagTableTest, EachClassIsWrittenAsTheElementOfItsFirstRow) {
  for (const TClassTag& row : ClassTagTable) {
    std::string_view first;
    // Finds the first row of the class by a plain scan. Several rows may name one class, and then
    // the first decides what is written. The scan meets row itself at the latest, so first is set
    // in the end.
    for (const TClassTag& other : ClassTagTable)
      if (other.ClassName == row.ClassName) {
        first = other.ElementName;
        break;
      }
    EXPECT_EQ(ClassToTag(row.ClassName), first) << row.ClassName;
    // The same name in a text of its own, and names that only resemble it.
    EXPECT_EQ(ClassToTag(std::string(row.ClassName)), first) << row.ClassName;
    EXPECT_EQ(ClassToTag(std::string(row.ClassName) + "x"), "") << row.ClassName;
    EXPECT_EQ(ClassToTag(row.ClassName.substr(1)), "") << row.ClassName;
  }
  for (const std::string_view name : {"", "T", "TGPoin", "tgpoint", "TGUnknown", "TGPointTGPoint"})
    EXPECT_EQ(ClassToTag(name), "") << name;
}

// A sampled curve with given samples.
class TTestCurve : public TGCurve {
 public:
  using TGCurve::TGCurve;
  const TRezClass& ClassType() const override { return TestClass("TTestCurve", TGCurve::StaticClass()); }
  // The four overrides are empty so that samples and runs filled in by a test are neither
  // recomputed nor drawn.
  void UpdateScreen() override {}
  void Recompute() override {}
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
};

TEST_F(RegistryTest, ACurveIsPickedByItsVisibleSamplesAndChords) {
  TestConstruction c;  // world window (-5, -3.75) to (5, 3.75)
  TTestCurve curve(&c.list);
  // Points as (x, y, t) with state 1. The last one, at x = 9, lies outside the window, which ends
  // at x = 5.
  for (auto [x, y, t] : {std::tuple{-2.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {2.0, 2.0, 2.0}, {9.0, 2.0, 3.0}})
    curve.Samples.InsertSample(1, x, y, t);
  EXPECT_NEAR(curve.DistanceTo(-1, 1), 1, 1e-12);      // the chord from (-2, 0) to (0, 0)
  // The chord from (0, 0) to (2, 2) lies on y = x, about 0.354 from (0, 0.5), while the sample (0,
  // 0) is 0.5 away.
  EXPECT_NEAR(curve.DistanceTo(0, 0.5), 0.5 / std::sqrt(2.0), 1e-12);  // the chord beats the sample
  EXPECT_LE(curve.LastDistance, 0.5);  // never more than the nearest sample's distance
  // The 1 is the way to the sample (2, 2); a chord drawn on to (9, 2) would pass through the point
  // and give 0.
  EXPECT_NEAR(curve.DistanceTo(3, 2), 1, 1e-12);       // the chord to (9, 2) does not count
  // The hidden sample at (9, 2) is nearest, and the curve then reports a huge distance instead of
  // falling back to (2, 2), 7 units away.
  EXPECT_GT(curve.DistanceTo(9, 2), 1e299);            // nearest sample outside the window
  TTestCurve outside(&c.list);
  outside.Samples.InsertSample(1, 20, 20, 0);
  outside.Samples.InsertSample(1, 21, 20, 1);
  EXPECT_GT(outside.DistanceTo(0, 0), 1e299);
  EXPECT_TRUE(curve.AcceptsInput(TInputType::Carrier));
  EXPECT_FALSE(curve.AcceptsInput(TInputType::PointOrStraightLine));  // no code of the straight kinds
  TVector3 e;
  curve.GetEquation(e);
  EXPECT_FALSE(e.IsValid());
}

TEST_F(RegistryTest, PushAndPopKeepRunsSamplesAndFlags) {
  TestConstruction c;
  TTestCurve curve(&c.list);
  curve.Flags = kNewObjectFlags;
  // An empty run stands between two filled ones, so the bounds of the runs have to be stored, not
  // just their points.
  curve.ScreenRuns = {{{1, 2}, {3, 4}, {5, 6}}, {}, {{7, 8}}};
  curve.Samples.InsertSample(1, 0, 0, 0);
  curve.Samples.InsertSample(0, 1, 1, 0.5);
  curve.Samples.InsertSample(TVector3::StateUndefined, 0, 0, 1);
  const auto runs = curve.ScreenRuns;
  const auto samples = curve.Samples.Items();
  curve.PushState();
  curve.ScreenRuns.clear();
  curve.Samples.Clear();
  curve.Samples.InsertSample(1, 5, 5, 0);
  curve.Flags = 0;
  curve.X1 = 4;
  curve.PopState();
  EXPECT_EQ(curve.ScreenRuns, runs);
  EXPECT_EQ(curve.Samples.Items(), samples);
  EXPECT_EQ(curve.Flags, kNewObjectFlags);
  EXPECT_EQ(curve.X1, 0);
  // PopState has taken off as much as PushState put on; a mismatch between the two would leave a
  // rest here.
  EXPECT_TRUE(curve.StateStack.IsEmpty());
}

}  // namespace
