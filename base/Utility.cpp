#include "base/Utility.h"

#include "base/GlobVars.h"

std::string MakeValidName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"')
      out += "''";
    else
      out += IsNameChar(c) ? c : '_';
  }
  return out;
}
