#include "platform/QtBridge.h"

#include "platform/Text1252.h"

namespace plat {

QString ToQString(std::string_view text1252) {
  std::u16string u16 = Cp1252ToUtf16(text1252);
  return QString::fromUtf16(u16.data(), static_cast<qsizetype>(u16.size()));
}

std::string FromQString(const QString& text) {
  std::u16string u16(reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<std::size_t>(text.size()));
  return Utf16ToCp1252(u16);
}

}  // namespace plat
