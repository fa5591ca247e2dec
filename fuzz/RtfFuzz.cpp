// Fuzz target of the RTF converter: the input is an RTF text as the older files hold it.
// The conversion ends in markup or a conversion error; the markup must read back as a whole
// text without a fault of the markup reader, and stay within a small multiple of the
// text's length. The text colour is looked up as well (it must simply end).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Errors.h"
#include "base/FormatText.h"
#include "base/RTF2HTMLConv.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Dialogs.h"

namespace {

// The costliest markup per character of RTF is a font switch ("\f1" and one
// character give a closing tag, a font tag with a face of up to 31 characters and a size,
// and an entity): under 20 characters of markup for each of the text.
constexpr std::size_t kGrowth = 20;
constexpr std::size_t kSlack = 128;  // the first font tag and its closing tag

int boxesShown = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::SetMessageBoxHandler([](plat::MessageKind, const std::string&) { ++boxesShown; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string rtf(reinterpret_cast<const char*>(data), size);
  (void)GetRtfTextColor(rtf);

  std::string markup;
  try {
    markup = RtfToMarkup(rtf);
  } catch (const EConvertError&) {
    return 0;
  }
  if (markup.size() > kGrowth * rtf.size() + kSlack) fuzz::Fail("markup grows beyond its bound", rtf, markup);

  boxesShown = 0;
  TFormatText text({markup}, nullptr, {0, 0, 100, 100});
  if (boxesShown != 0) fuzz::Fail("markup does not read back without a fault", rtf, markup);
  return 0;
}
