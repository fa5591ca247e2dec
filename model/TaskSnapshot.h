#pragma once
// The snapshot of a task check: one row for every active user object that the check moves
// (plain points, number objects), in list order, with the object and the id it had. A row
// holds the start of a move (elements 0, 1), its target (2, 3) and the stored start
// (4, 5): a bound point's parameter in the first element of each pair, a free point's x
// and y in both, a number object's value in the first. It lives from SnapshotStart to
// ResetToStart (TRezObjListe).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TRezObj;
class TRezObjListe;

class TTaskSnapshot {
 public:
  using TRow = std::array<double, 6>;

  bool IsEmpty() const { return rows_.empty(); }
  std::size_t Size() const { return rows_.size(); }
  const TRow& Row(std::size_t i) const { return rows_[i]; }
  TRow& Row(std::size_t i) { return rows_[i]; }
  // The objects of the rows, in row order.
  const std::vector<TRezObj*>& Objects() const { return objects_; }

  void Clear();
  void Add(TRezObj* obj, const TRow& row);
  // Whether every row still belongs to the object it was taken from: the object is active
  // in `list` and has the id it had.
  bool Matches(const TRezObjListe& list) const;

 private:
  std::vector<TRow> rows_;
  std::vector<TRezObj*> objects_;
  std::vector<std::int32_t> ids_;
};
