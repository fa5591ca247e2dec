#include "platform/Color.h"

namespace plat {
namespace {

struct SystemEntry {
  int index;
  Color value;
};

// A fixed light theme, so that drawing does not depend on the desktop's colours.
constexpr SystemEntry kSystemColors[] = {
    {4, MakeColor(0xF0, 0xF0, 0xF0)},   // menu
    {kSysWindow, kWhite},
    {6, MakeColor(0x64, 0x64, 0x64)},   // window frame
    {7, kBlack},                        // menu text
    {kSysWindowText, kBlack},
    {kSysHighlight, MakeColor(0, 120, 215)},
    {kSysHighlightText, kWhite},
    {kSysBtnFace, MakeColor(0xF0, 0xF0, 0xF0)},
    {16, MakeColor(0xA0, 0xA0, 0xA0)},  // button shadow
    {kSysGrayText, MakeColor(0x6D, 0x6D, 0x6D)},
    {18, kBlack},                       // button text
    {20, kWhite},                       // button highlight
    {21, MakeColor(0x69, 0x69, 0x69)},  // dark 3D shadow
    {22, MakeColor(0xE3, 0xE3, 0xE3)},  // 3D light
    {23, kBlack},                       // tooltip text
    {kSysInfoBk, MakeColor(0xFF, 0xFF, 0xE1)},
};

}  // namespace

Color ResolveColor(Color c) {
  if (!IsSystemColor(c)) return c & 0x00FFFFFFu;
  const int index = static_cast<int>(c & 0xFF);
  for (const SystemEntry& e : kSystemColors) {
    if (e.index == index) return e.value;
  }
  return kBlack;
}

}  // namespace plat
