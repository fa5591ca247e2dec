// TVector3 and TVector3List.
#include "numerics/Vector3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "numerics/MathLib.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

namespace {

// Z carries a sample's curve parameter, so comparing this one vector checks the count, the order
// and the parameters of a list together.
std::vector<double> Params(const TVector3List& list) {
  std::vector<double> out;
  for (const TVector3& v : list) out.push_back(v.Z);
  return out;
}

// Add appends without sorting, so a list can be built out of order or with equal parameters, as
// the IndexOfParam test does with {0, 0.5, 0}.
TVector3List ListOfParams(const std::vector<double>& params) {
  TVector3List list;
  for (double t : params) list.Add(TVector3(0, t * 10, 0, t));
  return list;
}

// ---- TVector3 -----------------------------------------------------------------------

TEST(Vector3, ConstructionAndState) {
  TVector3 blank;
  EXPECT_EQ(blank.State, 0);
  EXPECT_TRUE(blank.IsValid());

  TVector3 v(1, 2, 3, 4);
  EXPECT_EQ(v.State, 1);
  EXPECT_EQ(v.X, 2);
  EXPECT_EQ(v.Y, 3);
  EXPECT_EQ(v.Z, 4);

  // Three states count as valid: 1, 0 and -1. From -2 downwards a vector is undefined.
  for (int state : {1, 0, -1}) EXPECT_TRUE(TVector3(state, 0, 0, 0).IsValid()) << state;
  for (int state : {-2, -3}) EXPECT_FALSE(TVector3(state, 0, 0, 0).IsValid()) << state;

  // Invalidating overwrites the state 1 with -2, so the earlier state is lost and validating again
  // can only give the neutral 0.
  v.SetValid(false);
  EXPECT_EQ(v.State, -2);
  v.SetValid(true);
  EXPECT_EQ(v.State, 0);
  v.SetValues(-1, 5, 6, 7);
  EXPECT_EQ(v, TVector3(-1, 5, 6, 7));

  TVector3 copy;
  copy.Assign(v);
  EXPECT_EQ(copy, v);
}

TEST(Vector3, DivideBy) {
  TVector3 v(0, 2, 4, 6);
  v.DivideBy(2);
  EXPECT_EQ(v, TVector3(0, 1, 2, 3));
  // A divisor of magnitude up to and including 1e-12, or NaN, leaves the vector as it was instead
  // of producing huge or undefined coordinates.
  for (double tiny : {0.0, 1e-12, -1e-13, std::nan("")}) {
    TVector3 w(0, 2, 4, 6);
    w.DivideBy(tiny);
    EXPECT_EQ(w, TVector3(0, 2, 4, 6)) << tiny;
  }
  // The limit applies to the magnitude, so this negative divisor just beyond it does divide: X is
  // 1 from the first division, and 1 / -2e-12 = -0.5e12.
  v.DivideBy(-2e-12);
  EXPECT_DOUBLE_EQ(v.X, -0.5e12);
}

TEST(Vector3, ReadsText) {
  struct Case {
    const char* text;
    double x, y, z;
    int state;
  };
  // The text has no field for the state; it is derived from X and Y. Only when both exceed 1e100
  // in magnitude does the vector read as undefined (-2), and the numbers are kept as read even
  // then.
  const Case cases[] = {
      {"1;2;3", 1, 2, 3, 0},
      {"1e200;-1e200;0", 1e200, -1e200, 0, -2},
      {"1.1E100;1.1E100;0.5", 1.1e100, 1.1e100, 0.5, -2},
      {"1e200;5;0", 1e200, 5, 0, 0},         // only one coordinate beyond: defined
      {"1E100;-1E100;0", 1e100, -1e100, 0, 0},  // "exceed" is strict
      {"-0.25;+3.5; 7 ", -0.25, 3.5, 7, 0},  // blanks around a number and "+" tolerated
      {"1E-5;2.5e+3;.5", 1e-5, 2500, 0.5, 0},
  };
  for (const Case& c : cases) {
    const TVector3 v = TVector3::CreateFromText(c.text);
    EXPECT_EQ(v.X, c.x) << c.text;
    EXPECT_EQ(v.Y, c.y) << c.text;
    EXPECT_EQ(v.Z, c.z) << c.text;
    EXPECT_EQ(v.State, c.state) << c.text;
  }
  // NaN is accepted in either case and makes the vector undefined, while the parameter stays
  // usable. X and Y are not compared here because NaN never equals itself.
  const TVector3 nan = TVector3::CreateFromText("NAN;nan;1");
  EXPECT_EQ(nan.State, -2);
  EXPECT_EQ(nan.Z, 1);
}

TEST(Vector3, MalformedTextIsAConversionError) {
  // Exactly three complete decimal numbers are required. A plain strtod would accept the
  // hexadecimal "0x10" and stop quietly before the dangling "e", so the whole field has to be
  // checked.
  for (const char* text :
       {"", "1", "1;2", ";2;3", "1;;3", "1;2;", "1;2;3;4", "1,5;2;3", "x;2;3",
        "1;2;+-3", "0x10;1;1", "1;2;3e"}) {
    EXPECT_THROW(TVector3::CreateFromText(text), EConvertError) << text;
  }
}

TEST(Vector3, TextForm) {
  struct Case {
    TVector3 v;
    const char* text;
  };
  // Numbers come out in a short form with a capital E, no plus sign in the exponent and the sign
  // of -0 kept. States 1, 0 and -1 leave no trace in the text.
  const Case cases[] = {
      {TVector3(0, 1, 2, 3), "1;2;3"},
      {TVector3(1, 0.1, -2.5, 1e-5), "0.1;-2.5;1E-5"},
      {TVector3(-1, 1.1e100, 123456789, -0.0), "1.1E100;123456789;-0"},
      {TVector3(0, 1e21, 2e-300, 0.3), "1E21;2E-300;0.3"},
      // Undefined: stale coordinates are not written.
      {TVector3(-2, 4, 5, 0.25), "1.1E100;1.1E100;0.25"},
      // Defined but not finite: written as undefined, too.
      {TVector3(0, std::numeric_limits<double>::infinity(), 5, 1), "1.1E100;1.1E100;1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.GetText(), c.text);
}

TEST(Vector3, TextRoundTripIsExact) {
  // Values that expose lost digits or range: 0.1 + 0.2 needs 17 significant digits, 5e-324 is the
  // smallest positive double and DBL_MAX the largest.
  const double values[] = {0.1 + 0.2, 1.0 / 3, 3.14159265358979323846, -2.0 / 7, 1e-300,
                           5e-324, DBL_MAX, -DBL_MAX, 123456.789, 1e15 + 0.5, 4.35, 0};
  for (double x : values) {
    for (double z : {0.0, 1.0 / 7, -1e-13}) {
      const TVector3 v(0, x, -x / 3, z);
      const TVector3 back = TVector3::CreateFromText(v.GetText());
      EXPECT_EQ(back.X, v.X) << v.GetText();
      EXPECT_EQ(back.Y, v.Y) << v.GetText();
      EXPECT_EQ(back.Z, v.Z) << v.GetText();
      // Both coordinates beyond 1e100 read back as undefined (DBL_MAX and DBL_MAX/3).
      const bool huge = std::fabs(x) > 1e100;
      EXPECT_EQ(back.State, huge ? -2 : 0) << v.GetText();
    }
  }
}

TEST(Vector3, UndefinedSampleSurvivesTheTextForm) {
  TVector3 sample(1, 2.5, -1.5, 0.375);
  // Only the state changes here; 2.5 and -1.5 stay in the object. The text replaces them by
  // 1.1E100 twice, which is beyond the 1e100 limit and therefore reads back as undefined.
  sample.SetValid(false);
  const TVector3 back = TVector3::CreateFromText(sample.GetText());
  EXPECT_FALSE(back.IsValid());
  EXPECT_EQ(back.Z, 0.375);
  // View zones are not part of the text form: defined samples read back with State 0.
  EXPECT_EQ(TVector3::CreateFromText(TVector3(-1, 1, 2, 3).GetText()).State, 0);
}

// Each number is a type byte followed by its extended value. A list puts a List byte in front and
// a Null byte behind, so an empty list consists of just those two bytes.
std::string FloatStream(const std::vector<double>& values, bool asList) {
  plat::ByteWriter w;
  if (asList) w.WriteUInt8(static_cast<std::uint8_t>(plat::ValueType::List));
  for (double d : values) {
    w.WriteUInt8(static_cast<std::uint8_t>(plat::ValueType::Extended));
    w.WriteExtended(d);
  }
  if (asList) w.WriteUInt8(static_cast<std::uint8_t>(plat::ValueType::Null));
  return w.Data();
}

TEST(Vector3, ReadsComponentStream) {
  // Two vectors stand back to back without list markers. Each read must take exactly three
  // numbers, or the second would start at the wrong one and the reader would not finish at the
  // end.
  const std::string data = FloatStream({1.5, -2, 0.25, 2e100, -3e100, 1}, false);
  plat::ByteReader bytes(data);
  plat::ComponentReader reader(bytes);
  const TVector3 a = TVector3::CreateFromReader(reader);
  EXPECT_EQ(a, TVector3(0, 1.5, -2, 0.25));
  const TVector3 b = TVector3::CreateFromReader(reader);
  EXPECT_EQ(b.State, -2);
  EXPECT_EQ(b.Z, 1);
  EXPECT_TRUE(reader.AtEnd());
}

// ---- TVector3List -------------------------------------------------------------------

TEST(Vector3List, TextForm) {
  // Empty text is a valid empty list, although the same text is a conversion error for a single
  // vector.
  EXPECT_EQ(TVector3List::CreateFromText("").Count(), 0);
  EXPECT_EQ(TVector3List().GetText(), "");

  TVector3List list;
  list.Add(TVector3(0, 1, 2, 0.5));
  list.Add(TVector3(0, -3.25, 4, 1e-7));
  const std::string text = list.GetText();
  EXPECT_EQ(text, "1;2;0.5 -3.25;4;1E-7");
  const TVector3List back = TVector3List::CreateFromText(text);
  ASSERT_EQ(back.Count(), 2);
  // Whole items can be compared, state included, because both were added with state 0, the state
  // that defined vectors get from text.
  EXPECT_EQ(back[0], list[0]);
  EXPECT_EQ(back[1], list[1]);

  // Text order, not parameter order.
  EXPECT_EQ(Params(TVector3List::CreateFromText("0;0;3 0;0;1 0;0;2")),
            (std::vector<double>{3, 1, 2}));
  // Cut at each single blank: two blanks make an empty piece.
  EXPECT_THROW(TVector3List::CreateFromText("1;2;3  4;5;6"), EConvertError);
  // One incomplete piece fails the whole conversion; no shortened list is returned.
  EXPECT_THROW(TVector3List::CreateFromText("1;2;3 4;5"), EConvertError);
}

TEST(Vector3List, ReadsComponentStream) {
  const std::string data = FloatStream({1, 2, 3, 4, 5, 6}, true);
  plat::ByteReader bytes(data);
  plat::ComponentReader reader(bytes);
  const TVector3List list = TVector3List::CreateFromReader(reader);
  EXPECT_EQ(Params(list), (std::vector<double>{3, 6}));
  // Reaching the end shows that the closing Null byte was consumed as well, so whatever follows a
  // list in a stream can be read next.
  EXPECT_TRUE(reader.AtEnd());

  const std::string empty = FloatStream({}, true);
  plat::ByteReader emptyBytes(empty);
  plat::ComponentReader emptyReader(emptyBytes);
  EXPECT_EQ(TVector3List::CreateFromReader(emptyReader).Count(), 0);
}

TEST(Vector3List, InsertSampleKeepsParameterOrder) {
  TVector3List list;
  // The result is the index where the sample landed: 0.5 starts the list, 0.25 goes in front of it
  // at 0, and 0.75 goes behind both at 2.
  EXPECT_EQ(list.InsertSample(0, 1, 1, 0.5), 0);
  EXPECT_EQ(list.InsertSample(0, 2, 2, 0.25), 0);
  EXPECT_EQ(list.InsertSample(0, 3, 3, 0.75), 2);
  // An equal parameter goes behind the existing item(s).
  EXPECT_EQ(list.InsertSample(1, 4, 4, 0.5), 2);
  EXPECT_EQ(list.InsertSample(-1, 5, 5, 0.5), 3);
  EXPECT_EQ(Params(list), (std::vector<double>{0.25, 0.5, 0.5, 0.5, 0.75}));
  // Three items now share the parameter 0.5; their differing X values show that they stand in the
  // order of insertion.
  EXPECT_EQ(list[1].X, 1);
  EXPECT_EQ(list[2].X, 4);
  EXPECT_EQ(list[2].State, 1);
  EXPECT_EQ(list[3].X, 5);

  // An undefined vector is sorted in by its parameter like any other, here in front of 0.25.
  EXPECT_EQ(list.InsertVector(TVector3(-2, 9, 9, 0.1)), 0);
  EXPECT_EQ(list[0].State, -2);
  const int last = list.InsertVector(TVector3(0, 8, 8, 2));
  EXPECT_EQ(last, list.Count() - 1);
}

TEST(Vector3List, InsertSampleIfApart) {
  TVector3List list;
  EXPECT_EQ(list.InsertSampleIfApart(0, 0, 0, 0.5, 100), 0);  // empty list: always
  // Behind the only item: only the item before counts; distance 5 equals MinDist.
  EXPECT_EQ(list.InsertSampleIfApart(0, 3, 4, 0.7, 5), -1);
  // The distance from (0, 0) to (3, 4) is 5 and must be strictly greater than MinDist, so 5 was
  // refused with -1 while 4.999 lets the same sample in.
  EXPECT_EQ(list.InsertSampleIfApart(0, 3, 4, 0.7, 4.999), 1);
  // Between (0, 0) and (3, 4): both neighbours must be farther than MinDist.
  EXPECT_EQ(list.InsertSampleIfApart(0, 0, 2, 0.6, 2), -1);   // 2 from the first
  // The first neighbour is sqrt(10), about 3.16, away and would allow it; the second one alone
  // causes the refusal.
  EXPECT_EQ(list.InsertSampleIfApart(0, 3, 1, 0.6, 3), -1);  // 3 from the second
  // Now both distances pass: 2 to the first and sqrt(13), about 3.6, to the second.
  EXPECT_EQ(list.InsertSampleIfApart(0, 0, 2, 0.6, 1.9), 1);
  EXPECT_EQ(Params(list), (std::vector<double>{0.5, 0.6, 0.7}));
  // In front of the first: only the item after counts.
  EXPECT_EQ(list.InsertSampleIfApart(0, 10, 0, 0.1, 9.999), 0);
}

TEST(Vector3List, IndexOfNearest) {
  TVector3List list;
  EXPECT_EQ(list.IndexOfNearest(0, 0), -1);
  list.Add(TVector3(-2, 0, 0, 0));  // undefined: skipped
  list.Add(TVector3(0, 3, 0, 1));
  list.Add(TVector3(1, -3, 0, 2));  // same distance: the earlier wins
  list.Add(TVector3(-1, 5, 5, 3));
  // Item 0 lies exactly on the query point but is undefined. Items 1 and 2 are both 3 away, and
  // the lower index is returned.
  EXPECT_EQ(list.IndexOfNearest(0, 0), 1);
  EXPECT_EQ(list.IndexOfNearest(-2, 0), 2);
  EXPECT_EQ(list.IndexOfNearest(5, 4), 3);

  TVector3List far;
  far.Add(TVector3(0, 1e10, 0, 0));  // squared distance 1e20 is not below the bound
  EXPECT_EQ(far.IndexOfNearest(0, 0), -1);
  // 9e9 squared is 8.1e19, just below the bound of 1e20, so this item can be found where the one
  // before it could not.
  far.Add(TVector3(0, 9e9, 0, 1));
  EXPECT_EQ(far.IndexOfNearest(0, 0), 1);
}

TEST(Vector3List, IndexOfParamTolerances) {
  // The spacing is uneven on purpose: a position proportional to the parameter would put 0.55 at
  // 0.55 * 6 = 3.3, but it stands at index 4.
  const TVector3List list = ListOfParams({0, 0.1, 0.2, 0.5, 0.55, 0.9, 1});
  struct Case {
    double t;
    int index;
  };
  // A difference of 5e-14 still matches and 2e-13 does not, also just outside the two ends. The
  // values of 1e300 must give -1 however far outside the list they lie.
  const Case cases[] = {
      {0, 0},           {1, 6},           {0.5, 3},        {0.5 + 5e-14, 3}, {0.5 - 5e-14, 3},
      {0.5 + 2e-13, -1}, {0.5 - 2e-13, -1}, {0.9, 5},        {0.55, 4},        {0.3, -1},
      {-0.1, -1},        {1.1, -1},         {-5e-14, 0},     {1 + 5e-14, 6},   {1e300, -1},
      {-1e300, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(list.IndexOfParam(c.t), c.index) << c.t;
  // NaN fails every ordered comparison, so the search must still terminate and report nothing
  // found.
  EXPECT_EQ(list.IndexOfParam(std::nan("")), -1);

  EXPECT_EQ(TVector3List().IndexOfParam(0), -1);
  EXPECT_EQ(ListOfParams({0.3}).IndexOfParam(0.3), 0);
  EXPECT_EQ(ListOfParams({0.3}).IndexOfParam(0.4), -1);

  // Equal first and last parameters: no division by zero, a linear search instead.
  EXPECT_EQ(ListOfParams({0.2, 0.2, 0.2}).IndexOfParam(0.2), 0);
  EXPECT_EQ(ListOfParams({0.2, 0.2, 0.2}).IndexOfParam(0.3), -1);
  // Equal ends do not mean that all parameters are equal; the differing one in the middle must
  // still be found.
  EXPECT_EQ(ListOfParams({0, 0.5, 0}).IndexOfParam(0.5), 1);

  // A long, unevenly spaced list: every parameter is found.
  std::vector<double> params;
  // Cubing crowds the parameters towards 0: item 250 has about 0.126, a quarter of the way to
  // where even spacing would put it. The smallest step, 1 / 499^3 or about 8e-9, stays far above
  // the matching tolerance.
  for (int i = 0; i < 500; ++i) params.push_back(std::pow(i / 499.0, 3));
  const TVector3List uneven = ListOfParams(params);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(uneven.IndexOfParam(params[i]), i) << i;
}

TEST(Vector3List, ValidCount) {
  TVector3List list;
  EXPECT_EQ(list.ValidCount(), 0);
  for (int state : {1, 0, -1, -2, 0, -2}) list.Add(TVector3(state, 0, 0, 0));
  EXPECT_EQ(list.ValidCount(), 4);
}

TEST(Vector3List, AddParamRange) {
  TVector3List list;
  // The count covers only the inner parameters; both ends come on top. Three of them divide 0 to 1
  // into steps of 1/4.
  list.AddParamRange(3, 0, 1);
  EXPECT_EQ(Params(list), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  for (const TVector3& v : list) EXPECT_EQ(v, TVector3(0, 0, 0, v.Z));

  // Merged into the existing order.
  list.AddParamRange(1, 0.125, 0.375);
  // The second range adds 0.125, 0.25 and 0.375. Since 0.25 was already there it now appears
  // twice: merging does not drop duplicates.
  EXPECT_EQ(Params(list), (std::vector<double>{0, 0.125, 0.25, 0.25, 0.375, 0.5, 0.75, 1}));

  // Unlike AddParamRange, this discards the earlier contents; a count of 0 leaves just the two
  // ends.
  list.InitParams(0, 2, 3);
  EXPECT_EQ(Params(list), (std::vector<double>{2, 3}));

  // Count + 2 parameters including both ends, exactly as TStart + k*(TEnd - TStart)/(Count + 1).
  list.InitParams(49, -1, 2);
  ASSERT_EQ(list.Count(), 51);
  // Compared exactly: computing each parameter from k avoids the rounding error that repeatedly
  // adding the step would build up.
  for (int k = 1; k <= 49; ++k) EXPECT_EQ(list[k].Z, -1 + k * 3.0 / 50) << k;
  EXPECT_EQ(list.First().Z, -1);
  EXPECT_EQ(list.Last().Z, 2);
}

TEST(Vector3List, RefineEnds) {
  // Three items are too few to refine and stay unchanged.
  TVector3List three = ListOfParams({0, 0.5, 1});
  three.RefineEnds();
  EXPECT_EQ(Params(three), (std::vector<double>{0, 0.5, 1}));

  TVector3List list;
  list.InitParams(3, 0, 1);
  list.RefineEnds();
  // From 0, 0.25, 0.5, 0.75, 1 only the outer intervals are refined. Each gains its midpoint and a
  // point MinParamStep from the end; the inner intervals stay as they are.
  EXPECT_EQ(Params(list), (std::vector<double>{0, MinParamStep, 0.125, 0.25, 0.5, 0.75, 0.875,
                                               1 - MinParamStep, 1}));
}

TEST(Vector3List, GetWrapped) {
  TVector3List list;
  // An empty list has nothing to wrap around to, so every index gives a null pointer and callers
  // must check for it.
  EXPECT_EQ(list.GetWrapped(0), nullptr);
  EXPECT_EQ(list.GetWrapped(-1), nullptr);
  list = ListOfParams({0, 1, 2});
  struct Case {
    int index;
    double z;
  };
  // Indices wrap modulo the count in both directions: with three items 5 gives 2 and -4 gives 2.
  // The smallest int, which cannot be negated without overflow, leaves remainder -2 and so gives
  // 1.
  for (Case c : {Case{0, 0}, Case{2, 2}, Case{3, 0}, Case{5, 2}, Case{-1, 2}, Case{-3, 0},
                 Case{-4, 2}, Case{-2147483647 - 1, 1}}) {
    ASSERT_NE(list.GetWrapped(c.index), nullptr) << c.index;
    EXPECT_EQ(list.GetWrapped(c.index)->Z, c.z) << c.index;
  }
}

TEST(Vector3List, DeleteClearAndTake) {
  TVector3List list = ListOfParams({0, 1, 2, 3});
  DeleteAndFree(list, 1);
  EXPECT_EQ(Params(list), (std::vector<double>{0, 2, 3}));
  // Three items remain, so 3 is the first index past the end. Deleting and At both check the range
  // and throw.
  EXPECT_THROW(DeleteAndFree(list, 3), std::out_of_range);
  EXPECT_THROW(list.Delete(-1), std::out_of_range);
  EXPECT_THROW(list.At(3), std::out_of_range);
  EXPECT_EQ(list.At(2).Z, 3);

  // The items are handed over to the caller and the list is left empty, but it can be filled again
  // afterwards.
  const std::vector<TVector3> taken = list.TakeItems();
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_TRUE(list.IsEmpty());

  list = ListOfParams({0, 1});
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
