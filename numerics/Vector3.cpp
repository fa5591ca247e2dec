#include "numerics/Vector3.h"

#include <cmath>
#include <stdexcept>

#include "base/GlobVars.h"
#include "numerics/MathLib.h"
#include "platform/ComponentReader.h"

namespace {

// The value with which an undefined vector's X and Y are written (loci write their
// break markers with it, too); anything beyond 1e100 reads back as undefined.
constexpr double UndefinedCoord = 1.1e100;
constexpr double UndefinedLimit = 1e100;

// Both coordinates beyond 1e100 in magnitude, or not numbers.
bool IsUndefinedPair(double x, double y) {
  return !(std::fabs(x) <= UndefinedLimit) && !(std::fabs(y) <= UndefinedLimit);
}

}  // namespace

// ---- TVector3 -----------------------------------------------------------------------

TVector3 TVector3::CreateFromText(std::string_view text) {
  // As the original: the text before the first ";" is X (empty, and so a conversion
  // error, when there is no ";"), the text between the first and the second ";" is Y, and
  // the rest is Z.
  auto take = [&text]() {
    const std::size_t semi = text.find(';');
    if (semi == std::string_view::npos) return std::string_view{};
    std::string_view piece = text.substr(0, semi);
    text.remove_prefix(semi + 1);
    return piece;
  };
  TVector3 v;
  v.X = StrToFloatDot(take());
  v.Y = StrToFloatDot(take());
  v.Z = StrToFloatDot(text);
  if (IsUndefinedPair(v.X, v.Y)) v.State = StateUndefined;
  return v;
}

TVector3 TVector3::CreateFromReader(plat::ComponentReader& reader) {
  TVector3 v;
  v.X = reader.ReadFloat();
  v.Y = reader.ReadFloat();
  v.Z = reader.ReadFloat();
  if (IsUndefinedPair(v.X, v.Y)) v.State = StateUndefined;
  return v;
}

std::string TVector3::GetText() const {
  // The original wrote X and Y as they were, so an undefined sample with stale
  // coordinates came back as defined; the marker value keeps it undefined.
  const bool undefined = !IsValid() || !std::isfinite(X) || !std::isfinite(Y);
  const double x = undefined ? UndefinedCoord : X;
  const double y = undefined ? UndefinedCoord : Y;
  std::string text = FloatToStrExact(x);
  text += ';';
  text += FloatToStrExact(y);
  text += ';';
  text += FloatToStrExact(Z);
  return text;
}

void TVector3::DivideBy(double value) {
  if (!(std::fabs(value) > Epsilon)) return;
  X /= value;
  Y /= value;
  Z /= value;
}

// ---- TVector3List -------------------------------------------------------------------

TVector3List TVector3List::CreateFromText(std::string_view text) {
  TVector3List list;
  if (text.empty()) return list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) {
      list.items_.push_back(TVector3::CreateFromText(text.substr(start)));
      break;
    }
    list.items_.push_back(TVector3::CreateFromText(text.substr(start, blank - start)));
    start = blank + 1;
  }
  return list;
}

TVector3List TVector3List::CreateFromReader(plat::ComponentReader& reader) {
  TVector3List list;
  reader.ReadListBegin();
  while (!reader.EndOfList()) list.items_.push_back(TVector3::CreateFromReader(reader));
  reader.ReadListEnd();
  return list;
}

std::string TVector3List::GetText() const {
  std::string text;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) text += ' ';
    text += items_[i].GetText();
  }
  return text;
}

TVector3& TVector3List::At(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TVector3List: index out of range");
  return items_[static_cast<std::size_t>(index)];
}

const TVector3& TVector3List::At(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("TVector3List: index out of range");
  return items_[static_cast<std::size_t>(index)];
}

int TVector3List::Add(const TVector3& v) {
  items_.push_back(v);
  return Count() - 1;
}

std::vector<TVector3> TVector3List::TakeItems() {
  std::vector<TVector3> out;
  out.swap(items_);
  return out;
}

void TVector3List::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TVector3List: index out of range");
  items_.erase(items_.begin() + index);
}

TVector3* TVector3List::GetWrapped(int index) {
  if (items_.empty()) return nullptr;
  const int n = Count();
  int i = index % n;
  if (i < 0) i += n;
  return &items_[static_cast<std::size_t>(i)];
}

const TVector3* TVector3List::GetWrapped(int index) const {
  return const_cast<TVector3List*>(this)->GetWrapped(index);
}

int TVector3List::InsertPlace(double t) const {
  // Behind the last item whose Z <= t; in front of everything when there is none. The
  // scan runs from the end, so it is exact for unsorted lists too, and cheap for the
  // common case of samples appended in parameter order.
  int i = Count() - 1;
  while (i >= 0 && items_[static_cast<std::size_t>(i)].Z > t) --i;
  return i + 1;
}

int TVector3List::InsertSample(std::int32_t state, double x, double y, double t) {
  return InsertVector(TVector3(state, x, y, t));
}

int TVector3List::InsertVector(const TVector3& v) {
  const int place = InsertPlace(v.Z);
  items_.insert(items_.begin() + place, v);
  return place;
}

int TVector3List::InsertSampleIfApart(std::int32_t state, double x, double y, double t,
                                      double minDist) {
  const int place = InsertPlace(t);
  auto farEnough = [&](int index) {
    if (index < 0 || index >= Count()) return true;
    const TVector3& n = items_[static_cast<std::size_t>(index)];
    return minDist < std::hypot(x - n.X, y - n.Y);
  };
  if (!farEnough(place - 1) || !farEnough(place)) return -1;
  items_.insert(items_.begin() + place, TVector3(state, x, y, t));
  return place;
}

int TVector3List::IndexOfNearest(double x, double y) const {
  double best = 1e20;
  int found = -1;
  for (int i = 0; i < Count(); ++i) {
    const TVector3& v = items_[static_cast<std::size_t>(i)];
    if (!v.IsValid()) continue;
    const double dx = v.X - x;
    const double dy = v.Y - y;
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

int TVector3List::IndexOfParam(double t) const {
  constexpr double tol = Epsilon / 10;
  const int n = Count();
  auto matches = [&](int i) { return std::fabs(items_[static_cast<std::size_t>(i)].Z - t) < tol; };
  if (n == 0) return -1;
  if (n == 1) return matches(0) ? 0 : -1;
  const double first = items_.front().Z;
  const double span = items_.back().Z - first;
  if (!std::isfinite(span) || span == 0) {
    // The interpolation below would divide by zero: search the whole list.
    for (int i = 0; i < n; ++i)
      if (matches(i)) return i;
    return -1;
  }
  int i = RoundClamped((t - first) / span * (n - 1));
  if (i < 0) i = 0;
  if (i > n - 1) i = n - 1;
  while (i > 0 && items_[static_cast<std::size_t>(i)].Z - t > tol) --i;
  while (i < n - 1 && t - items_[static_cast<std::size_t>(i)].Z > tol) ++i;
  return matches(i) ? i : -1;
}

int TVector3List::ValidCount() const {
  int count = 0;
  for (const TVector3& v : items_)
    if (v.IsValid()) ++count;
  return count;
}

void TVector3List::InitParams(int count, double tStart, double tEnd) {
  Clear();
  AddParamRange(count, tStart, tEnd);
}

void TVector3List::AddParamRange(int count, double tStart, double tEnd) {
  if (count > 0) items_.reserve(items_.size() + static_cast<std::size_t>(count) + 2);
  InsertSample(0, 0, 0, tStart);
  InsertSample(0, 0, 0, tEnd);
  const double divisor = count + 1.0;
  for (int k = 1; k <= count; ++k) InsertSample(0, 0, 0, tStart + k * (tEnd - tStart) / divisor);
}

void TVector3List::RefineEnds() {
  const int n = Count();
  if (n < 4) return;
  const double t0 = items_[0].Z;
  const double t1 = items_[1].Z;
  const double tn2 = items_[static_cast<std::size_t>(n - 2)].Z;
  const double tn1 = items_[static_cast<std::size_t>(n - 1)].Z;
  InsertSample(0, 0, 0, (t0 + t1) / 2);
  InsertSample(0, 0, 0, (tn2 + tn1) / 2);
  InsertSample(0, 0, 0, t0 + MinParamStep);
  InsertSample(0, 0, 0, tn1 - MinParamStep);
}
