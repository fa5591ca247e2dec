#pragma once
// The clipboard's plain text, Windows-1252 (characters without a byte there become '?').
// Line breaks pass as they stand (other programs may give LF alone).
#include <string>

namespace plat {

// The clipboard's text; false (and `text` empty) when it holds none.
bool GetClipboardText(std::string& text1252);
void SetClipboardText(const std::string& text1252);

}  // namespace plat
