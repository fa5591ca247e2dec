#pragma once
// Colours as the model stores them: 0x00BBGGRR (red in the low byte). Values with the
// high byte 0x80 name a system colour by its index in the low byte.
#include <cstdint>

namespace plat {

using Color = std::uint32_t;

constexpr Color MakeColor(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int ColorRed(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorGreen(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;

constexpr std::uint32_t kSystemColorFlag = 0x80000000u;
enum SystemColorIndex {
  kSysWindow = 5,
  kSysWindowText = 8,
  kSysBtnFace = 15,
  kSysHighlight = 13,
  kSysHighlightText = 14,
  kSysGrayText = 17,
  kSysInfoBk = 24,
};
constexpr Color SystemColor(int index) { return kSystemColorFlag | static_cast<Color>(index); }
constexpr bool IsSystemColor(Color c) { return (c & 0xFF000000u) == kSystemColorFlag; }
// The RGB value of a colour: system colours are resolved by a fixed light theme, so that
// drawing is the same on every machine; other colours keep their low 24 bits.
Color ResolveColor(Color c);

}  // namespace plat
