#pragma once
// TLGS: small systems of linear equations solved by Gauss-Jordan elimination with row
// scaling and partial pivoting. A subtraction that leaves only rounding noise of its
// operands gives exactly 0, so vanishing pivots are recognised exactly. Beside each entry
// the solver keeps the size of the terms that went into it over all steps; an entry below
// the cancellation threshold relative to that size is noise of earlier steps and becomes
// exactly 0 too, so a numerically singular system is not taken for a regular one.
//
// Row 0 is no equation: after Solve its entry 0 holds the status and entries 1..n the
// solution. Rows 1..m are the equations: entry 0 the right-hand side, entries 1..n the
// coefficients of the unknowns 1..n.
#include <vector>

using TEquation = std::vector<double>;

class TLGS {
 public:
  // Status values of row 0, entry 0 (callers round it and compare with StatusUnique).
  static constexpr double StatusUnsolved = -1;
  static constexpr double StatusInconsistent = 0;
  static constexpr double StatusUnique = 1;
  static constexpr double StatusUnderdetermined = 2;
  // Below this a difference counts as cancellation and a value as 0.
  static constexpr double CancelTolerance = 1e-12;

  TLGS(int rows, int cols) { SetSize(rows, cols); }
  virtual ~TLGS() = default;

  // rows + 1 rows of cols + 1 zeros; status unsolved. Negative sizes count as 0.
  void SetSize(int rows, int cols);
  int RowCount() const { return static_cast<int>(rows_.size()) - 1; }
  int ColCount() const { return rows_.empty() ? 0 : static_cast<int>(rows_[0].size()) - 1; }

  // Copies entries 0..n of eq into row index (a shorter eq fills the rest with 0). An
  // index outside 0..RowCount throws std::out_of_range.
  void SetRow(int index, const TEquation& eq);
  // Copies row index into eq (resized to n + 1 entries); the same index check.
  void GetRow(int index, TEquation& eq) const;
  double Status() const { return rows_[0][0]; }

  // Eliminates in place (the equation rows are destroyed) and writes the status, and with
  // status 1 the solution, into row 0.
  void Solve();

  // ---- Steps of the elimination ----
  // x - y, but 0 when |x| + |y| <= 1e-12 or |x - y| is below 1e-12 relative to it.
  static double Subtract(double x, double y);
  // row i := row i - factor * row k, entry by entry with Subtract; an entry left below
  // the threshold relative to the size of all terms that went into it becomes 0.
  void SubtractRow(int i, int k, double factor);
  void DivideRow(int i, double value);
  void SwapRows(int i, int k);
  // Scales the rows col..m to unit length over the coefficients col..n and moves the one
  // with the largest entry in col to row col; nothing for col >= RowCount.
  void PrepareColumn(int col);
  // Sum of the rounded diagonal entries.
  int Rank() const;
  // An equation row whose coefficients all vanish while its right-hand side does not.
  bool IsInconsistent() const;

 private:
  std::vector<TEquation> rows_;
  // For each entry of rows_, the sum of the magnitudes of the terms it was made of (the
  // entry's own magnitude as set), scaled along with it.
  std::vector<TEquation> sizes_;
};
