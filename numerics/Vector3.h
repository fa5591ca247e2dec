#pragma once
// The homogeneous triple TVector3 (a point, or a line a*x + b*y + c = 0) and
// TVector3List, the owning, parameter-ordered list of them in which curves keep their
// samples.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace plat {
class ComponentReader;
}

// A value class: copying copies X, Y, Z and State (what TVector3.Assign does).
class TVector3 {
 public:
  // State >= -1 counts as defined. Curve samples store their view zone there:
  // 1 inside the view circle, 0 within twice its radius, -1 beyond.
  static constexpr std::int32_t StateUndefined = -2;

  double X = 0;
  double Y = 0;
  double Z = 0;
  std::int32_t State = 0;

  TVector3() = default;
  TVector3(std::int32_t state, double x, double y, double z) : X(x), Y(y), Z(z), State(state) {}

  // "x;y;z": the part before the first ";" is X, the part between the first and second
  // ";" is Y, the rest is Z. Numbers use "." (file form; blanks around a number and a
  // leading "+" are tolerated). A malformed or empty part throws EConvertError. State 0,
  // or -2 when X and Y both exceed 1e100 in magnitude or are not numbers.
  static TVector3 CreateFromText(std::string_view text);
  // Three floats of the component stream (files 2.0 to 2.6); State as for the text form.
  static TVector3 CreateFromReader(plat::ComponentReader& reader);

  // "x;y;z" in the shortest form that reads back to the same doubles, always with ".".
  // An undefined vector (or one whose X or Y is not finite) is written with X and Y as
  // 1.1E100, so that it reads back as undefined.
  std::string GetText() const;

  bool IsValid() const { return State >= -1; }
  void SetValid(bool flag) { State = flag ? 0 : StateUndefined; }
  void SetValues(std::int32_t state, double x, double y, double z) {
    State = state;
    X = x;
    Y = y;
    Z = z;
  }
  void Assign(const TVector3& source) { *this = source; }
  // X, Y and Z divided by value when |value| > Epsilon; otherwise nothing changes.
  void DivideBy(double value);

  bool operator==(const TVector3&) const = default;
};

// An ordered list of vectors, held by value. For curve samples it is kept in ascending
// order of Z (the curve parameter): the Insert operations keep that order, Add does not.
// Indexes are the handle to an item; they change when items are inserted or deleted, so
// callers find a sample again by its parameter (IndexOfParam), never by a kept pointer.
class TVector3List {
 public:
  TVector3List() = default;

  // The text is cut at each single blank; each piece is a TVector3 text, appended in
  // text order. An empty text gives an empty list. Conversion errors propagate.
  static TVector3List CreateFromText(std::string_view text);
  // A list of TVector3 floats: list begin, the items, list end.
  static TVector3List CreateFromReader(plat::ComponentReader& reader);
  // The items' texts joined by one blank; empty for an empty list.
  std::string GetText() const;

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  // Unchecked access, as TList's Items; At() checks and throws std::out_of_range.
  TVector3& operator[](int index) { return items_[static_cast<std::size_t>(index)]; }
  const TVector3& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
  TVector3& At(int index);
  const TVector3& At(int index) const;
  TVector3& First() { return items_.front(); }
  TVector3& Last() { return items_.back(); }
  const TVector3& First() const { return items_.front(); }
  const TVector3& Last() const { return items_.back(); }
  std::vector<TVector3>::iterator begin() { return items_.begin(); }
  std::vector<TVector3>::iterator end() { return items_.end(); }
  std::vector<TVector3>::const_iterator begin() const { return items_.begin(); }
  std::vector<TVector3>::const_iterator end() const { return items_.end(); }
  const std::vector<TVector3>& Items() const { return items_; }

  // Appends without regard to the order (TList's Add); returns the index.
  int Add(const TVector3& v);
  // Removes every item.
  void Clear() { items_.clear(); }
  // The value-semantics form of ClearWithoutFree: moves the items out and leaves the
  // list empty, for callers that keep them elsewhere.
  std::vector<TVector3> TakeItems();
  // Removes the item at index; throws std::out_of_range for an index outside the list.
  void Delete(int index);

  // The item at index mod Count (a positive modulo, so -1 is the last item); nullptr when
  // the list is empty.
  TVector3* GetWrapped(int index);
  const TVector3* GetWrapped(int index) const;

  // Inserts (state, x, y, Z = t) behind the last item whose Z <= t (equal parameters keep
  // their insertion order); returns its index.
  int InsertSample(std::int32_t state, double x, double y, double t);
  // The same for an existing vector, ordered by v.Z.
  int InsertVector(const TVector3& v);
  // Inserts as InsertSample only when minDist is strictly smaller than the distance of
  // (x, y) to the item before the insertion place and to the item after it (a missing
  // neighbour counts as far enough); returns the index, or -1 when refused.
  int InsertSampleIfApart(std::int32_t state, double x, double y, double t, double minDist);

  // The defined item with the smallest squared distance to (x, y), nearer than 1e10; the
  // earlier item on equal distances; -1 when none qualifies.
  int IndexOfNearest(double x, double y) const;
  // The item whose Z equals t within Epsilon/10 (|Z - t| < 1e-13), found by interpolating
  // on a list sorted by Z; -1 when there is none. A list whose first and last parameters
  // are equal (or not finite apart) is searched linearly.
  int IndexOfParam(double t) const;
  // Number of defined items.
  int ValidCount() const;

  // Clear, then AddParamRange.
  void InitParams(int count, double tStart, double tEnd);
  // Inserts the samples (0, 0, 0, t) for tStart, tEnd and the count values
  // tStart + k*(tEnd - tStart)/(count + 1), k = 1..count.
  void AddParamRange(int count, double tStart, double tEnd);
  // With at least 4 items: inserts the mean of the first two parameters, the mean of the
  // last two, the first plus MinParamStep and the last minus MinParamStep.
  void RefineEnds();

  // Bezier outline and line and circle fits; implemented in numerics/CurveLib.cpp.
  bool GetBezierPoints(std::vector<plat::Point>& points) const;
  bool FitLine(double& quality, TVector3& direction, TVector3& point) const;
  bool FitCircle(double& quality, TVector3& centre, double& radius) const;

 private:
  int InsertPlace(double t) const;

  std::vector<TVector3> items_;
};

// Removes the item at index.
inline void DeleteAndFree(TVector3List& list, int index) { list.Delete(index); }
