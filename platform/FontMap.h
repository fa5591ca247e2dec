#pragma once
// Construction files name Windows faces ("Arial", "Times New Roman", "Courier New",
// "Symbol"). They are mapped explicitly to font files that the setup installs
// (Liberation, with DejaVu as fallback), loaded by path, so that text metrics do not
// depend on what else the machine has.
#include <string>
#include <string_view>

#include "platform/Font.h"

namespace plat {

// Registers the font files once (later calls do nothing); false when none could be
// loaded (text then uses whatever the font engine offers).
bool LoadFontFiles();
// The installed family drawn for a face name (compared without regard to case).
std::string FontFamilyFor(std::string_view face);
// Whether texts in this face are Symbol-font codes.
bool IsSymbolFace(std::string_view face);
// The Unicode character that a Symbol-font code stands for (Greek letters, math signs);
// codes without a glyph of their own give the Windows-1252 character.
char32_t SymbolCharToUnicode(unsigned char code);
std::u32string SymbolTextToUnicode(std::string_view text);
// The em size in pixels of a font: height < 0 is the character height, height > 0 the
// cell height (ascent + descent), 0 means `size` points at 96 dots per inch.
int FontPixelSize(const Font& font);

}  // namespace plat
