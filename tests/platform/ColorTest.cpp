#include "platform/Color.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;

TEST(Color, SystemColorsUseTheFixedLightTheme) {
  const std::pair<Color, Color> cases[] = {
      {SystemColor(kSysWindow), 0xFFFFFF},
      {SystemColor(kSysWindowText), 0x000000},
      {SystemColor(kSysBtnFace), 0xF0F0F0},
      {SystemColor(kSysHighlight), 0xD77800},  // RGB(0, 120, 215) with red in the low byte
      {SystemColor(kSysHighlightText), 0xFFFFFF},
      {SystemColor(kSysGrayText), 0x6D6D6D},
      {SystemColor(kSysInfoBk), 0xE1FFFF},
      {SystemColor(200), kBlack},  // unknown index
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ResolveColor(in), out) << std::hex << in;
}

TEST(Color, OtherColorsKeepTheirLow24Bits) {
  EXPECT_EQ(ResolveColor(MakeColor(1, 2, 3)), 0x030201u);
  EXPECT_EQ(ResolveColor(0x02FF8040u), 0xFF8040u);
  EXPECT_EQ(ResolveColor(0x7F123456u), 0x123456u);
  EXPECT_EQ(ResolveColor(0x81000005u), 0x000005u);  // only a high byte of 0x80 names a system colour
}

}  // namespace
