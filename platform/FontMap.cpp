/*
 * Turns a model font into a Qt font whose look depends on a fixed set of font files rather than on
 * the requested face. A face name is sorted into sans, serif, mono or symbol and mapped to one
 * family; the size is worked out in pixels, using that family's metrics when a cell height is
 * given. Symbol text takes a second path: its codes are translated to Unicode and drawn with an
 * ordinary family, so the QFont and the string must come from the same Font. The loaded family
 * names and the measured ratios are kept for the life of the process.
 */
#include "platform/FontMap.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/QtBridge.h"
#include "platform/Text1252.h"

namespace plat {
namespace {

constexpr const char* kFontDir1 = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kFontDir2 = "/usr/share/fonts/truetype/dejavu/";

struct FontFile {
  const char* dir;
  const char* file;
};
constexpr FontFile kFontFiles[] = {
    {kFontDir1, "LiberationSans-Regular.ttf"},  {kFontDir1, "LiberationSans-Bold.ttf"},
    {kFontDir1, "LiberationSans-Italic.ttf"},   {kFontDir1, "LiberationSans-BoldItalic.ttf"},
    {kFontDir1, "LiberationSerif-Regular.ttf"}, {kFontDir1, "LiberationSerif-Bold.ttf"},
    {kFontDir1, "LiberationSerif-Italic.ttf"},  {kFontDir1, "LiberationSerif-BoldItalic.ttf"},
    {kFontDir1, "LiberationMono-Regular.ttf"},  {kFontDir1, "LiberationMono-Bold.ttf"},
    {kFontDir1, "LiberationMono-Italic.ttf"},   {kFontDir1, "LiberationMono-BoldItalic.ttf"},
    {kFontDir2, "DejaVuSans.ttf"},              {kFontDir2, "DejaVuSans-Bold.ttf"},
    {kFontDir2, "DejaVuSans-Oblique.ttf"},      {kFontDir2, "DejaVuSans-BoldOblique.ttf"},
    {kFontDir2, "DejaVuSerif.ttf"},             {kFontDir2, "DejaVuSansMono.ttf"},
};

// `loaded` records that the files were tried, `any` that at least one of them was registered; both
// may differ when no file is present.
struct Families {
  bool loaded = false;
  bool any = false;
  QStringList names;  // every family that a file brought
};

Families& State() {
  static Families f;
  return f;
}

// Knows only families brought by the listed files, so LoadFontFiles must run first; a font
// installed on the desktop does not count.
bool Has(const char* family) { return State().names.contains(QString::fromLatin1(family)); }

// Symbol-font codes 0x20..0xFF; 0 keeps the Windows-1252 character.
constexpr char32_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80..0x9F: no glyphs
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};

// Cell height (ascent + descent) per pixel of em size, by family.
double CellPerEm(const QString& family) {
  // Font metrics need the application object. This fallback is not cached, so a real measurement
  // can still follow.
  if (!QGuiApplication::instance()) return 1.15;
  static std::map<QString, double> cache;
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  QFont f(family);
  // Measuring at 1000 pixels keeps rounding in the metrics small compared with the ratio.
  f.setPixelSize(1000);
  QFontMetricsF fm(f);
  double r = (fm.ascent() + fm.descent()) / 1000.0;
  // Written as a negated range so that NaN also ends in the fallback; the caller divides by this
  // value.
  if (!(r > 0.1 && r < 10)) r = 1.15;
  cache[family] = r;
  return r;
}

}  // namespace

bool LoadFontFiles() {
  Families& s = State();
  if (s.loaded) return s.any;
  // The font database needs the application object; try again once there is one.
  if (!QGuiApplication::instance()) return false;
  // Set before the loop, so files that are missing now are not tried again on later calls.
  s.loaded = true;
  for (const FontFile& f : kFontFiles) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f.dir) + QString::fromLatin1(f.file));
    if (id < 0) continue;
    s.any = true;
    // Several files share a family: regular, bold and italic of one face add its name once.
    for (const QString& fam : QFontDatabase::applicationFontFamilies(id))
      if (!s.names.contains(fam)) s.names.push_back(fam);
  }
  return s.any;
}

std::string FontFamilyFor(std::string_view face) {
  LoadFontFiles();
  const std::string f = UpperCase1252(face);
  // The first matching test wins and an unknown face stays Sans. "MS Sans Serif" contains SERIF
  // but also SANS, so it is not taken for a serif face.
  enum { Sans, Serif, Mono, Symbol } kind = Sans;
  if (f == "SYMBOL") {
    kind = Symbol;
  } else if (f.find("TIMES") != std::string::npos || (f.find("SERIF") != std::string::npos && f.find("SANS") == std::string::npos) ||
             f == "GEORGIA" || f == "GARAMOND" || f == "BOOK ANTIQUA" || f == "PALATINO LINOTYPE") {
    kind = Serif;
  } else if (f.find("COURIER") != std::string::npos || f == "LUCIDA CONSOLE" || f == "CONSOLAS" ||
             f.find("MONO") != std::string::npos || f == "FIXEDSYS" || f == "TERMINAL") {
    kind = Mono;
  }
  switch (kind) {
    case Symbol: return "DejaVu Sans";
    // DejaVu is chosen only when it was loaded and Liberation was not. With neither loaded the
    // Liberation name is returned, and Qt picks a substitute.
    case Serif: return Has("Liberation Serif") || !Has("DejaVu Serif") ? "Liberation Serif" : "DejaVu Serif";
    case Mono: return Has("Liberation Mono") || !Has("DejaVu Sans Mono") ? "Liberation Mono" : "DejaVu Sans Mono";
    case Sans: break;
  }
  return Has("Liberation Sans") || !Has("DejaVu Sans") ? "Liberation Sans" : "DejaVu Sans";
}

bool IsSymbolFace(std::string_view face) { return SameText1252(face, "Symbol"); }

// Code 0x61 reads entry 0x41 of the table and gives U+03B1, the Greek alpha. Codes below 0x20 and
// zero entries, such as 0x7F, fall back to their Windows-1252 character.
char32_t SymbolCharToUnicode(unsigned char code) {
  if (code >= 0x20) {
    const char32_t u = kSymbol[code - 0x20];
    if (u != 0) return u;
  }
  return Cp1252ToCodePoint(code);
}

std::u32string SymbolTextToUnicode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // The cast matters where char is signed: 0xA5 would otherwise be negative instead of selecting
  // U+221E.
  for (char c : text) out.push_back(SymbolCharToUnicode(static_cast<unsigned char>(c)));
  return out;
}

int FontPixelSize(const Font& font) {
  // Widened before negation, because the lowest int has no positive counterpart. A height of -13
  // gives 13 pixels.
  if (font.height < 0) return static_cast<int>(std::clamp<long long>(-static_cast<long long>(font.height), 1, 4000));
  if (font.height > 0) {
    const QString family = QString::fromStdString(FontFamilyFor(font.name));
    // A cell height includes ascent and descent, so it is divided down to the em size: 23 at a
    // ratio of 1.15 gives 20 pixels.
    const double px = std::round(std::min(font.height, 4000) / CellPerEm(family));
    return std::max(1, static_cast<int>(px));
  }
  // Points at 96 dots per inch, rounded as the character height of the size.
  const long long size = std::clamp<long long>(font.size, -3000, 3000);
  // Adding 36, half of 72, rounds to nearest: 10 points give 996 / 72 = 13 pixels. A negative size
  // counts by its magnitude, and size 0 ends as 1 pixel.
  const long long px = (std::llabs(size) * 96 + 36) / 72;
  return static_cast<int>(std::max<long long>(1, px));
}

QFont ToQFont(const Font& font) {
  QFont f(QString::fromStdString(FontFamilyFor(font.name)));
  f.setPixelSize(FontPixelSize(font));
  f.setBold((font.style & kFontBold) != 0);
  f.setItalic((font.style & kFontItalic) != 0);
  f.setUnderline((font.style & kFontUnderline) != 0);
  f.setStrikeOut((font.style & kFontStrikeOut) != 0);
  // Without merging, Qt does not borrow missing glyphs from other fonts.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
  f.setHintingPreference(QFont::PreferFullHinting);
  // Without kerning, a character's advance does not depend on its neighbour.
  f.setKerning(false);
  return f;
}

// Companion of ToQFont: for the symbol face that returns a Unicode family, so the raw codes would
// show as Latin letters unless translated here.
QString FontText(const Font& font, std::string_view text) {
  if (!IsSymbolFace(font.name)) return ToQString(text);
  const std::u32string u = SymbolTextToUnicode(text);
  return QString::fromUcs4(u.data(), static_cast<qsizetype>(u.size()));
}

}  // namespace plat
