/*
 * Checks how a correction ratio is derived from two values and applied to a number, through a
 * bound block or directly.
 */
#include "core/correction.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST(CorrectionTest, RatioFormsAroundOne) {
  // R/M would give 0.998693 here, so the tolerance of 1e-6 is just tight enough to tell the two
  // forms apart.
  EXPECT_NEAR(CorrectionRatio(3820, 3825), 0.998691, 1e-6);  // 2 - M/R
  EXPECT_NEAR(CorrectionRatio(3825, 3820), 1.001309, 1e-6);  // R/M
  EXPECT_EQ(CorrectionRatio(100, 100), 1.0);
}

TEST(CorrectionTest, ApplyForwardAndReverseWithTheBoundBlock) {
  CorrectionBlock block;
  block.correctionRatio = 0.9986910994764397;
  BindCorrectionBlock(&block);
  EXPECT_EQ(ApplyCorrection(1, 240), 240);
  EXPECT_EQ(ApplyCorrection(0, 240), 239);
  EXPECT_EQ(ApplyCorrection(7, 240), 239);  // any direction but 1 is reverse
  block.correctionRatio = 1.0;
  EXPECT_EQ(ApplyCorrection(1, 241), 241);
  EXPECT_EQ(ApplyCorrection(0, 241), 241);
  // Unbinds the local block before it goes away; values then come back unchanged.
  BindCorrectionBlock(nullptr);
  EXPECT_EQ(ApplyCorrection(0, 99), 99);
}

TEST(CorrectionTest, ExtremeValuesStayInRange) {
  EXPECT_EQ(ApplyCorrectionWithRatio(1.5, 1, 2000000000), 2147483647);
  EXPECT_EQ(ApplyCorrectionWithRatio(1.5, 1, -10), -14);  // -15 + 0.5 truncates to -14
}

}  // namespace
}  // namespace velm
