/*
 * Copies the format in one pass and puts argument texts in place of placeholders; inserted text is
 * not scanned again, so a "%s" inside an argument stays as it is.
 */
#include "base/Format.h"

std::string FormatMsg(std::string_view format, std::initializer_list<FmtArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      char k = format[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((k == 's' || k == 'd') && next != args.end()) {
        out += next->Text();
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
