#include "control/Links.h"

#include "base/Declar.h"
#include "base/Format.h"
#include "platform/Text1252.h"
#include "platform/UrlDownload.h"

namespace {

// A page by its name: ".html" or ".htm" before any query or fragment.
bool NamesAPage(const std::string& url) {
  const std::string name = plat::LowerCase1252(url.substr(0, url.find_first_of("?#")));
  return name.ends_with(".html") || name.ends_with(".htm");
}

}  // namespace

std::string LinkRefusalText(const std::string& target1252, bool hasPage, const std::string& urlUtf8) {
  if (!hasPage) return FormatMsg(LoadResString(kLinkWithoutPageTextId), {target1252});
  if (urlUtf8.empty()) return FormatMsg(LoadResString(kLinkWithoutAddressTextId), {target1252});
  const std::string scheme = plat::UrlScheme(urlUtf8);
  if (scheme == "http" || scheme == "https") return {};
  // A local program, script or file that is no page is never opened from a drawing.
  if ((scheme == "file" || scheme.empty()) && NamesAPage(urlUtf8)) return {};
  return FormatMsg(LoadResString(kLinkNotAPageTextId), {target1252});
}
