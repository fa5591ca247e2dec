#pragma once
// A font description as the model keeps it; the canvas maps the face to an installed one.
#include <string>

#include "platform/Color.h"

namespace plat {

enum FontStyle : unsigned { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };

struct Font {
  std::string name = "Arial";  // face name, Windows-1252
  int size = 10;               // points; the height in pixels wins when it is not 0
  int height = 0;              // pixels: negative = character height, positive = cell height
  unsigned style = 0;          // FontStyle bits
  Color color = kBlack;
  int charset = 1;             // character set number as files store it (1 = default)

  bool operator==(const Font&) const = default;
};

}  // namespace plat
