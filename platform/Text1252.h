#pragma once
// Texts of the model are 8-bit strings in the Windows-1252 code page. These routines
// convert at the edges (files, Qt, the terminal) and give the code page's case rules.
#include <string>
#include <string_view>

namespace plat {

// The Unicode code point of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
char32_t Cp1252ToCodePoint(unsigned char c);
// The Windows-1252 byte of a code point, or -1 when the code page has none.
int CodePointToCp1252(char32_t cp);

// Whether every byte is below 0x80: such a text reads the same in Windows-1252 and UTF-8.
bool IsAscii(std::string_view text);

std::string Cp1252ToUtf8(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);
// Characters without a Windows-1252 byte become '?'. Malformed UTF-8 sequences
// become '?' too, one per bad byte.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Utf16ToCp1252(std::u16string_view utf16);

// Case rules of the code page (letters of Latin-1 included: "ä" <-> "Ä").
char UpperChar1252(char c);
char LowerChar1252(char c);
std::string UpperCase1252(std::string_view text);
std::string LowerCase1252(std::string_view text);
bool SameText1252(std::string_view a, std::string_view b);
// <0, 0, >0 like strcmp, comparing without regard to case.
int CompareText1252(std::string_view a, std::string_view b);

// Each control character but TAB, LF and CR becomes '?': what texts read from the older
// files hold that no XML construction file can (the XML reader replaces them alike).
void ReplaceControlCharacters(std::string& text);

}  // namespace plat
