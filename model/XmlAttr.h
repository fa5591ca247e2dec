#pragma once
// Attribute and text values of the construction's XML elements, read and written by one
// set of rules for every kind and every section.
//
// Reading (the whole text is the value; a malformed text raises EConvertError):
// - number: an optional sign, decimal digits with an optional "." fraction and an
//   optional exponent ("2", "-0.5", ".5", "1e-05", "1.5E20"); it must be finite.
// - integer: an optional sign, then decimal digits or "$" and hexadecimal digits of either
//   case; 32 bits. A "$" text of up to 8 digits gives that bit pattern ("$FFFFFFFF" is -1).
// - decimal integer: an optional sign and decimal digits; 32 bits.
//   Blanks, "0x", "," and a fraction or exponent in an integer are malformed.
// - flag texts: compared lower-cased with "true" or "false"; any other text is neither.
// - Boolean text: "true" or "false" in any case, or an integer (0 is false).
// Writing: numbers as the shortest text that reads back to the same double ("-0" as "0"),
// colours as "$" and 8 upper-case hexadecimal digits, Booleans as "true" / "false".
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/XmlDom.h"

class TObjPtrList;

namespace objxml {

// An object id at or above the largest one a construction numbers its objects by: the
// file cannot be read, and the reader says why (not a malformed value: the element is
// readable, the construction could not number the objects added after it).
class EIdTooLarge : public std::runtime_error {
 public:
  explicit EIdTooLarge(std::int32_t id);
  std::int32_t Id;
};

double ToNumber(std::string_view text);
std::int32_t ToInteger(std::string_view text);
std::int32_t ToDecimal(std::string_view text);
// An integer text of which only the low 24 bits (the colour 0x00BBGGRR) are kept.
std::uint32_t ToColor(std::string_view text);
bool IsTrueText(std::string_view text);
bool IsFalseText(std::string_view text);
bool ToBoolean(std::string_view text);

std::string NumberText(double value);
std::string ColorText(std::uint32_t color);

// A short text in a buffer of its own, so that writing a value allocates nothing; it
// converts to a view that lives as long as the object (for a temporary: its expression).
// Its characters are plain (digits, signs, "." and "e"), so that an attribute takes it
// without looking at them.
class TShortText : public plat::XmlPlainShortText {
 public:
  operator std::string_view() const { return View(); }  // NOLINT: used in place of a view

 private:
  friend TShortText NumberChars(double value);
  friend TShortText IntegerChars(std::int64_t value);
};
static_assert(sizeof(TShortText) == 32);
// The text of NumberText, and that of std::to_string for an integer.
TShortText NumberChars(double value);
// While one lives (on the thread that made it), NumberChars keeps the texts it made last by
// the bits of their value: a line, a segment or a circle writes again the coordinates its
// points wrote just before. The texts go with the scope, so that nothing made for one
// document is kept for the next; scopes nest, the innermost keeps.
class TRecentNumberTexts {
 public:
  TRecentNumberTexts();
  ~TRecentNumberTexts();
  TRecentNumberTexts(const TRecentNumberTexts&) = delete;
  TRecentNumberTexts& operator=(const TRecentNumberTexts&) = delete;

 private:
  friend TShortText NumberChars(double value);
  struct TRecent {
    std::uint64_t bits;
    TShortText text;
  };
  static constexpr int kPlaceBits = 6;
  TRecent places_[std::size_t{1} << kPlaceBits];
  TRecentNumberTexts* outer_;
};
TShortText IntegerChars(std::int64_t value);
const char* BoolText(bool b);
// Appends to `element` a child of that name whose text is the list's ids (the text of
// TObjPtrList::ToIdText), made on the stack where it is short.
void AppendIdList(plat::XmlNode& element, std::string_view name, const TObjPtrList& list);

// Attributes of an element: an absent attribute gives `fallback`; the Required forms raise
// EConvertError for it.
double Number(const plat::XmlNode& element, std::string_view name, double fallback);
double RequiredNumber(const plat::XmlNode& element, std::string_view name);
std::int32_t Integer(const plat::XmlNode& element, std::string_view name, std::int32_t fallback);
std::int32_t RequiredInteger(const plat::XmlNode& element, std::string_view name);
std::int32_t Decimal(const plat::XmlNode& element, std::string_view name, std::int32_t fallback);
std::int32_t RequiredDecimal(const plat::XmlNode& element, std::string_view name);
// The attribute lower-cased is "true" (IsTrue) or "false" (IsFalse); `absent` without it.
bool IsTrue(const plat::XmlNode& element, std::string_view name, bool absent = false);
bool IsFalse(const plat::XmlNode& element, std::string_view name, bool absent = false);
bool Boolean(const plat::XmlNode& element, std::string_view name, bool fallback);

}  // namespace objxml
