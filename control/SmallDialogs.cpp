/*
 * Computes places and texts for the small windows without touching a window. Only
 * ValidationResultView reads shared state, the MsgText table, so that table must be filled before
 * it is called. The filter conversion works in two passes: it first cuts the string at every bar,
 * then joins the parts pairwise.
 */
#include "control/SmallDialogs.h"

#include <vector>

#include "base/GlobVars.h"

namespace {
// One axis of the about box: centred on the request, then inside [low + 10, high - 10].
int ClampAxis(int centre, int size, int low, int high) {
  int pos = centre - size / 2;
  if (pos < low + 10) pos = low + 10;
  // Tested last, so the high edge wins when both limits cannot hold: size 400 within 0 to 300 ends
  // at -110, overhanging the low side.
  if (pos + size > high - 10) pos = high - size - 10;
  return pos;
}
}  // namespace

plat::Point AboutBoxPosition(int x, int y, int formWidth, int formHeight, const plat::Rect& desktop) {
  return {ClampAxis(x, formWidth, desktop.left, desktop.right),
          ClampAxis(y, formHeight, desktop.top, desktop.bottom)};
}

plat::Point CentreOnControl(const plat::Rect& c, int windowWidth, int windowHeight) {
  return {c.left + (c.Width() - windowWidth) / 2, c.top + (c.Height() - windowHeight) / 2};
}

TValidationResultView ValidationResultView(bool success, bool linkToNext) {
  TValidationResultView v;
  v.GoToNextShown = linkToNext;
  v.GoToNextChecked = linkToNext;
  if (success) {
    v.Caption = MsgText[112];
    v.Message = MsgText[113];
    v.SuccessPicShown = true;
  } else {
    v.Caption = MsgText[114];
    v.Message = MsgText[115];
    v.FailPicShown = true;
    v.TryAgainShown = !linkToNext;
  }
  return v;
}

std::string AboutVersionText(std::string_view version) {
  return "Version " + std::string(version);
}

// "Planoxa-Dateien|*.qrtv;*.pnz" becomes "Planoxa-Dateien (*.qrtv *.pnz)"; an empty filter gives
// an empty result.
std::string FileFilterToNameFilters(std::string_view filter) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t bar = filter.find('|');
    parts.push_back(filter.substr(0, bar));
    if (bar == std::string_view::npos) break;
    filter.remove_prefix(bar + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    // A closing bar leaves one empty last part; stopping here keeps a stray ";;" off the end.
    if (parts[i].empty() && i + 1 >= parts.size()) break;
    if (!out.empty()) out += ";;";
    out += parts[i];
    if (i + 1 >= parts.size()) continue;
    std::string patterns;
    std::string_view rest = parts[i + 1];
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      const std::string_view one = rest.substr(0, semi);
      // Empty patterns are dropped, so "*.a;;*.b" gives "*.a *.b" with a single blank.
      if (!one.empty()) {
        if (!patterns.empty()) patterns += ' ';
        patterns += one;
      }
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
    out += " (" + patterns + ")";
  }
  return out;
}
