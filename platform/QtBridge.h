#pragma once
// Conversions between the platform's own types and Qt's; for platform/ and widget code.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/Font.h"

namespace plat {

inline QColor ToQColor(Color c) {
  Color rgb = ResolveColor(c);
  return QColor(ColorRed(rgb), ColorGreen(rgb), ColorBlue(rgb));
}
inline Color FromQRgb(QRgb rgb) { return MakeColor(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

QString ToQString(std::string_view text1252);
std::string FromQString(const QString& text);

// The image behind a bitmap (shared, not copied). Callers draw into it but do not give it
// another size or format: the bitmap keeps its size and row length beside it.
QImage& ImageOf(Bitmap& bitmap);
const QImage& ImageOf(const Bitmap& bitmap);

// Reads an 8-bit RGBA PNG picture, not interlaced, into a QImage of straight alpha, as Qt's
// reader gives it but without asking every image format plugin first whether it reads the
// data (which loads them all). False, with `image` unchanged, for any other kind of
// picture, a damaged one, or one beyond the limits of platform/Png.h.
bool DecodePngImage(const std::uint8_t* data, std::size_t size, QImage& image);

// The Qt font that draws a font of the model (mapped face, pixel size, style bits,
// no antialiasing, no substitution of other fonts).
QFont ToQFont(const Font& font);
// The text as drawn in that font: Windows-1252, or Symbol codes mapped to Unicode.
QString FontText(const Font& font, std::string_view text);

// Qt's own dialogs (colour and file dialogs, the buttons of message boxes) in the
// language of the interface: "de" by default, "fr", "da" and the like for a translation
// module, "en" or "" for Qt's own English texts. Qt's translation file qtbase_<language>
// is read from `folder` (empty: Qt's translations folder). For German, what that file
// lacks, or everything when it is not installed, comes from a table of our own. Replaces
// what an earlier call installed; needs a Qt application. Returns whether Qt's file was
// found.
bool InstallDialogTranslations(const std::string& language, const QString& folder = QString());

}  // namespace plat
