#pragma once
// Resource string tables: texts keyed by numeric resource ids. The built-in table is the
// German one in resources/strings.de.txt; translation modules are files of the same form.
//
// File form (UTF-8): one entry per line, "<id><TAB><text>". In the text, "\r", "\n",
// "\t" and "\\" stand for CR, LF, TAB and a backslash. Empty lines and lines starting
// with "#" are ignored. Texts are kept in Windows-1252.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class StringTable {
 public:
  // Parses the file form. A malformed line (no id, id out of range, no TAB) makes the
  // whole table unreadable: nullopt, with the 1-based line number in *errorLine.
  static std::optional<StringTable> Parse(std::string_view utf8, int* errorLine = nullptr);
  // Reads and parses a file; nullopt when it cannot be read or parsed.
  static std::optional<StringTable> LoadFile(const std::string& path);

  // The text of an id, nullopt when the table lacks it.
  std::optional<std::string> Find(int id) const;
  bool Contains(int id) const { return texts_.count(id) != 0; }
  std::size_t Size() const { return texts_.size(); }
  void Set(int id, std::string text1252) { texts_[id] = std::move(text1252); }

 private:
  std::map<int, std::string> texts_;
};

// The program's own German table, parsed once from the embedded resource file.
const StringTable& BuiltinStrings();

}  // namespace plat
