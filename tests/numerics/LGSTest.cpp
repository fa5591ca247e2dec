// The linear solver: unique solutions against known ones, and the status of singular,
// inconsistent and rounding-degenerate systems.
#include "numerics/LGS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace {

// Solves the rows (each: right-hand side, then the coefficients) and returns row 0.
TEquation SolveRows(int rows, int cols, const std::vector<TEquation>& eqs) {
  TLGS lgs(rows, cols);
  for (int i = 0; i < rows; ++i) lgs.SetRow(i + 1, eqs[static_cast<std::size_t>(i)]);
  lgs.Solve();
  TEquation result;
  lgs.GetRow(0, result);
  return result;
}

TEST(LGS, RandomRegularSystemsGiveTheirSolution) {
  std::mt19937 gen(1234);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int trial = 0; trial < 200; ++trial) {
    double m[3][3], x[3];
    for (auto& row : m)
      for (double& v : row) v = u(gen);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 10) continue;  // well-conditioned systems only
    for (double& v : x) v = u(gen);
    std::vector<TEquation> eqs;
    for (int i = 0; i < 3; ++i) {
      const double rhs = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
      // The first equation scaled by 1e6 must not change the solution.
      const double f = i == 0 ? 1e6 : 1;
      eqs.push_back({f * rhs, f * m[i][0], f * m[i][1], f * m[i][2]});
    }
    const TEquation r = SolveRows(3, 3, eqs);
    ASSERT_EQ(r[0], TLGS::StatusUnique) << trial;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[static_cast<std::size_t>(i) + 1], x[i], 1e-9) << trial;
  }
}

TEST(LGS, StatusOfDegenerateSystems) {
  struct Case {
    const char* what;
    int rows, cols;
    std::vector<TEquation> eqs;
    double status;
  };
  const Case cases[] = {
      {"two equal equations", 2, 2, {{1, 1, 1}, {1, 1, 1}}, TLGS::StatusUnderdetermined},
      {"x + y = 1 and x + y = 2", 2, 2, {{1, 1, 1}, {2, 1, 1}}, TLGS::StatusInconsistent},
      // Equal but for rounding: the difference cancels to exactly zero.
      {"rows equal within rounding", 2, 2, {{3, 1, 2}, {3 * (1 + 1e-14), 1 + 1e-14, 2 + 2e-14}},
       TLGS::StatusUnderdetermined},
      // A zero first column: that column is skipped; the system is solvable, not uniquely.
      {"pivot column zero", 2, 2, {{1, 0, 1}, {0, 0, 0}}, TLGS::StatusUnderdetermined},
      {"pivot column zero, contradiction", 3, 2, {{1, 0, 1}, {2, 0, 1}, {0, 0, 0}}, TLGS::StatusInconsistent},
      // A third equation contradicting the two that fix x and y.
      {"overdetermined, contradiction", 3, 2, {{1, 1, 0}, {1, 0, 1}, {3, 1, 1}}, TLGS::StatusInconsistent},
      {"overdetermined, consistent", 3, 2, {{1, 1, 0}, {1, 0, 1}, {2, 1, 1}}, TLGS::StatusUnique},
      {"fewer equations than unknowns", 1, 2, {{1, 1, 1}}, TLGS::StatusUnderdetermined},
      // Nearly parallel lines: within rounding they are parallel; 1e-9 apart they meet.
      {"nearly parallel within rounding", 2, 2, {{1, 1, 1}, {2, 1, 1 + 1e-14}}, TLGS::StatusInconsistent},
      {"nearly parallel, 1e-9 apart", 2, 2, {{1, 1, 1}, {2, 1, 1 + 1e-9}}, TLGS::StatusUnique},
      // Rank 2 and consistent: the third equation is twice the first.
      {"three equations of rank 2", 3, 3, {{1, 1, 1, 1}, {3, 1, 1, 2}, {2, 2, 2, 2}}, TLGS::StatusUnderdetermined},
      {"three equations of rank 2, contradiction", 3, 3, {{1, 1, 1, 1}, {3, 1, 1, 2}, {3, 2, 2, 2}},
       TLGS::StatusInconsistent},
      {"all zero", 3, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, TLGS::StatusUnderdetermined},
  };
  for (const Case& c : cases) EXPECT_EQ(SolveRows(c.rows, c.cols, c.eqs)[0], c.status) << c.what;
}

TEST(LGS, NearlyParallelLinesMeetFarOut) {
  const TEquation r = SolveRows(2, 2, {{1, 1, 1}, {2, 1, 1 + 1e-9}});
  EXPECT_NEAR(r[2], 1e9, 1e9 * 1e-6);
  EXPECT_NEAR(r[1] + r[2], 1, 1e-6 * 1e9);
}

TEST(LGS, OverdeterminedConsistentSystemGivesItsSolution) {
  const TEquation r = SolveRows(3, 2, {{1, 1, 0}, {1, 0, 1}, {2, 1, 1}});
  EXPECT_NEAR(r[1], 1, 1e-15);
  EXPECT_NEAR(r[2], 1, 1e-15);
}

TEST(LGS, RefillAndSolveAgain) {
  TLGS lgs(2, 2);
  EXPECT_EQ(lgs.Status(), TLGS::StatusUnsolved);
  lgs.SetRow(1, {3, 1, 1});
  lgs.SetRow(2, {1, 1, -1});
  lgs.Solve();
  TEquation r;
  lgs.GetRow(0, r);
  EXPECT_EQ(r, (TEquation{1, 2, 1}));
  lgs.SetSize(2, 2);
  EXPECT_EQ(lgs.Status(), TLGS::StatusUnsolved);
  lgs.SetRow(1, {4, 2, 0});
  lgs.SetRow(2, {6, 0, 3});
  lgs.Solve();
  lgs.GetRow(0, r);
  EXPECT_EQ(r, (TEquation{1, 2, 2}));
}

TEST(LGS, RowIndexOutsideTheSystemThrows) {
  TLGS lgs(3, 3);
  EXPECT_EQ(lgs.RowCount(), 3);
  EXPECT_EQ(lgs.ColCount(), 3);
  TEquation r;
  EXPECT_THROW(lgs.SetRow(4, {1, 1, 1, 1}), std::out_of_range);
  EXPECT_THROW(lgs.SetRow(-1, {1, 1, 1, 1}), std::out_of_range);
  EXPECT_THROW(lgs.GetRow(4, r), std::out_of_range);
  // A short equation leaves the missing coefficients 0.
  lgs.SetRow(1, {5, 1});
  lgs.GetRow(1, r);
  EXPECT_EQ(r, (TEquation{5, 1, 0, 0}));
}

TEST(LGS, SubtractSnapsCancellationToZero) {
  EXPECT_EQ(TLGS::Subtract(1, 1 + 1e-13), 0.0);
  EXPECT_EQ(TLGS::Subtract(1e-13, -1e-13), 0.0);
  EXPECT_EQ(TLGS::Subtract(3, 1), 2.0);
  EXPECT_EQ(TLGS::Subtract(1, 1 + 1e-11), 1 - (1 + 1e-11));
}

}  // namespace
