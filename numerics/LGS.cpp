/*
 * Solves a linear system in place by Gauss-Jordan elimination. SetSize lays out the system, SetRow
 * stores the equations, and Solve then works column by column: PrepareColumn brings up a pivot
 * row, DivideRow makes the pivot 1 and SubtractRow clears the column in the other equations. rows_
 * and sizes_ have to be scaled, swapped and combined together, since the noise test compares them
 * entry by entry. Solving destroys the equations, so another run needs them set again.
 */
#include "numerics/LGS.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "numerics/MathLib.h"

void TLGS::SetSize(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  rows_.assign(static_cast<std::size_t>(rows) + 1, TEquation(static_cast<std::size_t>(cols) + 1, 0.0));
  sizes_ = rows_;
  rows_[0][0] = StatusUnsolved;
}

void TLGS::SetRow(int index, const TEquation& eq) {
  if (index < 0 || index > RowCount()) throw std::out_of_range("TLGS: Zeile au\xDF" "erhalb des Systems");
  TEquation& row = rows_[static_cast<std::size_t>(index)];
  TEquation& size = sizes_[static_cast<std::size_t>(index)];
  for (std::size_t j = 0; j < row.size(); ++j) {
    row[j] = j < eq.size() ? eq[j] : 0.0;
    size[j] = std::fabs(row[j]);
  }
}

void TLGS::GetRow(int index, TEquation& eq) const {
  if (index < 0 || index > RowCount()) throw std::out_of_range("TLGS: Zeile au\xDF" "erhalb des Systems");
  eq = rows_[static_cast<std::size_t>(index)];
}

double TLGS::Subtract(double x, double y) {
  const double s = std::fabs(x) + std::fabs(y);
  if (s <= CancelTolerance) return 0;
  // x = 1 and y = 1 - 1e-13 differ by 5e-14 of their sum and give 0. The test above also keeps a
  // sum of 0 out of this division.
  if (std::fabs(x - y) / s < CancelTolerance) return 0;
  return x - y;
}

// factor has to stay a by-value parameter: Solve passes the entry of row i that this loop itself
// sets to 0, and the later columns still need its old value.
void TLGS::SubtractRow(int i, int k, double factor) {
  TEquation& ri = rows_[static_cast<std::size_t>(i)];
  const TEquation& rk = rows_[static_cast<std::size_t>(k)];
  TEquation& si = sizes_[static_cast<std::size_t>(i)];
  const TEquation& sk = sizes_[static_cast<std::size_t>(k)];
  for (std::size_t j = 0; j < ri.size(); ++j) {
    ri[j] = Subtract(ri[j], factor * rk[j]);
    si[j] += std::fabs(factor) * sk[j];
    // What is left after several steps may be the rounding of earlier ones, which no
    // single subtraction sees: measured against all the terms, it is noise.
    if (std::fabs(ri[j]) < CancelTolerance * si[j]) ri[j] = 0;
  }
}

void TLGS::DivideRow(int i, double value) {
  for (double& v : rows_[static_cast<std::size_t>(i)]) v /= value;
  for (double& v : sizes_[static_cast<std::size_t>(i)]) v /= std::fabs(value);
}

void TLGS::SwapRows(int i, int k) {
  std::swap(rows_[static_cast<std::size_t>(i)], rows_[static_cast<std::size_t>(k)]);
  std::swap(sizes_[static_cast<std::size_t>(i)], sizes_[static_cast<std::size_t>(k)]);
}

void TLGS::PrepareColumn(int col) {
  const int m = RowCount();
  const int n = ColCount();
  if (col >= m) return;
  for (int i = col; i <= m; ++i) {
    TEquation& row = rows_[static_cast<std::size_t>(i)];
    TEquation& size = sizes_[static_cast<std::size_t>(i)];
    double sum = 0;
    for (int j = col; j <= n; ++j) sum += row[static_cast<std::size_t>(j)] * row[static_cast<std::size_t>(j)];
    // A row without coefficients from col on cannot be scaled; its right-hand side stays as it is
    // for IsInconsistent to judge.
    if (sum > 0) {
      const double norm = std::sqrt(sum);
      for (int j = col; j <= n; ++j) {
        row[static_cast<std::size_t>(j)] /= norm;
        size[static_cast<std::size_t>(j)] /= norm;
      }
      row[0] /= norm;
      size[0] /= norm;
    }
  }
  int best = col;
  for (int i = col + 1; i <= m; ++i)
    if (std::fabs(rows_[static_cast<std::size_t>(i)][static_cast<std::size_t>(col)]) >
        std::fabs(rows_[static_cast<std::size_t>(best)][static_cast<std::size_t>(col)]))
      best = i;
  if (best != col) SwapRows(best, col);
}

int TLGS::Rank() const {
  const int d = std::min(RowCount(), ColCount());
  int rank = 0;
  // Once Solve has eliminated, a diagonal entry is 1 where the column had a pivot and 0 where it
  // was skipped, so the sum counts the pivots; before that it has no such meaning.
  for (int i = 1; i <= d; ++i) rank += RoundClamped(rows_[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)]);
  return rank;
}

bool TLGS::IsInconsistent() const {
  const int n = ColCount();
  for (int i = 1; i <= RowCount(); ++i) {
    const TEquation& row = rows_[static_cast<std::size_t>(i)];
    bool allZero = true;
    for (int j = 1; j <= n && allZero; ++j) allZero = std::fabs(row[static_cast<std::size_t>(j)]) < CancelTolerance;
    if (allZero && std::fabs(row[0]) > CancelTolerance) return true;
  }
  return false;
}

void TLGS::Solve() {
  const int m = RowCount();
  const int n = ColCount();
  const int d = std::min(m, n);
  // For x + y = 3 and x - y = 1 the first pass leaves (3; 1, 1) and a second row proportional to
  // (1; 0, 1), right-hand side first. The second pass turns the first row into (2; 1, 0), so x = 2
  // and y = 1.
  for (int col = 1; col <= d; ++col) {
    PrepareColumn(col);
    const double p = rows_[static_cast<std::size_t>(col)][static_cast<std::size_t>(col)];
    if (p == 0) continue;
    DivideRow(col, p);
    for (int j = 1; j <= m; ++j)
      if (j != col) SubtractRow(j, col, rows_[static_cast<std::size_t>(j)][static_cast<std::size_t>(col)]);
  }
  TEquation& result = rows_[0];
  // An equation left over beyond the unknowns (or a vanished one) can contradict the
  // others even when the rank is full, so consistency is checked on every row.
  const bool inconsistent = IsInconsistent();
  if (Rank() == n && !inconsistent) {
    result[0] = StatusUnique;
    for (int i = 1; i <= n; ++i) result[static_cast<std::size_t>(i)] = rows_[static_cast<std::size_t>(i)][0];
  } else {
    result[0] = inconsistent ? StatusInconsistent : StatusUnderdetermined;
  }
}
