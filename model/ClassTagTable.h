#pragma once
// The pairs of class name and XML element name shared by the reader, the writer and the
// conversion of older object kinds. Rows 73 to 89 are legacy rows: their classes are
// converted after a file was read.
#include <array>
#include <string_view>

struct TClassTag {
  std::string_view ClassName;
  std::string_view ElementName;
};

constexpr int kClassTagRows = 90;
constexpr int kFirstLegacyRow = 73;
extern const std::array<TClassTag, kClassTagRows> ClassTagTable;

// The element of the first row with this class; empty when none (nothing is written).
std::string_view ClassToTag(std::string_view className);
// The class of the first row with this element; empty when none. `legacy` tells that
// the row is a legacy row.
std::string_view TagToClass(std::string_view elementName, bool* legacy = nullptr);
// Whether a class is one of the converted legacy classes (rows 77 to 89).
bool IsLegacyMappedClass(std::string_view className);
