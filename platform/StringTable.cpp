/*
 * Reads string tables from their text form into a map from id to Windows-1252 text. Parse does the
 * work for both sources: LoadFile hands it a file's contents, BuiltinStrings the embedded bytes.
 * Each line is split at its first TAB, the id is checked, and the text is unescaped and then
 * converted. One bad line rejects the whole table.
 */
#include "platform/StringTable.h"

#include <charconv>

#include "platform/Files.h"
#include "platform/Text1252.h"

// The embedded German table (generated from resources/strings.de.txt).
extern const unsigned char planoxa_builtin_strings[];
// The array above is declared without a bound, so its length has to come from this separate
// symbol.
extern const std::size_t planoxa_builtin_strings_size;

namespace plat {
namespace {

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[i + 1]) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default:  // an unknown escape stays as written
        out += '\\';
        out += s[i + 1];
        break;
    }
    ++i;
  }
  return out;
}

// Digits only, so signs and spaces are refused. "65535" is accepted and "65536" is not; a number
// too long for unsigned long fails through ec. Leading zeros are allowed: "007" is 7.
std::optional<int> ParseId(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value > 65535) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<StringTable> StringTable::Parse(std::string_view utf8, int* errorLine) {
  if (errorLine) *errorLine = 0;
  // A UTF-8 byte order mark would otherwise become part of the first line and spoil its id.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  StringTable table;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++lineNo;
    std::size_t end = utf8.find('\n', pos);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    const std::size_t tab = line.find('\t');
    const std::optional<int> id =
        tab == std::string_view::npos ? std::nullopt : ParseId(line.substr(0, tab));
    if (!id) {
      if (errorLine) *errorLine = lineNo;
      return std::nullopt;
    }
    // A repeated id replaces the earlier text. An empty text is stored as well, so Find returns an
    // empty string for it rather than nullopt.
    table.texts_[*id] = Utf8ToCp1252(Unescape(line.substr(tab + 1)));
  }
  return table;
}

std::optional<StringTable> StringTable::LoadFile(const std::string& path) {
  const std::optional<std::string> data = ReadWholeFile(path);
  if (!data) return std::nullopt;
  return Parse(*data);
}

std::optional<std::string> StringTable::Find(int id) const {
  const auto it = texts_.find(id);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

const StringTable& BuiltinStrings() {
  static const StringTable table = [] {
    const std::string_view data(reinterpret_cast<const char*>(planoxa_builtin_strings),
                                planoxa_builtin_strings_size);
    std::optional<StringTable> parsed = StringTable::Parse(data);
    // If the embedded data does not parse, the program goes on with an empty table, and each
    // lookup gives nullopt.
    return parsed ? std::move(*parsed) : StringTable();
  }();
  return table;
}

}  // namespace plat
