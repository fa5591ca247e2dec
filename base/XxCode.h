#pragma once
// The text coding of pictures stored in construction files: three bytes to four
// characters of a 64-character alphabet, the lowest six bits first, with line breaks
// after the 10th group and then after every 19 groups. There is no framing and no padding.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TByteBlock = std::vector<std::uint8_t>;

// The coded text of the bytes.
std::string EncodeBytes(const TByteBlock& bytes);
// The bytes of a coded text; characters of code 32 and below (blanks, line breaks) are
// passed over. False, with `bytes` empty, when the text holds a character outside the
// alphabet: such a text was damaged and its bytes would be garbage.
bool DecodeText(std::string_view text, TByteBlock& bytes);

// The text of a picture's bytes. An empty stream gives the empty text; false, with the
// text unchanged, for a stream too large to be coded.
bool StreamToText(const TByteBlock& stream, std::string& text);
// The stream of a coded text (emptied first); false when the text cannot be decoded.
bool TextToStream(std::string_view text, TByteBlock& stream);
