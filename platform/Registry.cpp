/*
 * Keeps named string values under backslash-separated keys in a single text file. Nothing is
 * cached: a read loads and searches the entire file, and a change loads all entries, edits the
 * list and writes everything back through Save. Escape and Unescape keep the separators out of the
 * fields, so any text survives the round trip. Keys and names are matched without regard to ASCII
 * case, and keys also without outer backslashes.
 */
#include "platform/Registry.h"

#include <vector>

#include "platform/Files.h"

namespace plat {
namespace {

// One stored value. The store file holds one per line: key TAB name TAB value, each field
// with CR, LF, TAB and backslash escaped as \r \n \t \\.
struct Entry {
  std::string key;
  std::string name;
  std::string value;
};

std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
  return out;
}

// Undoes Escape. A pair is consumed whole, so two backslashes followed by t give a backslash and
// the letter t, not a TAB. A backslash at the very end, or before an unknown letter, stays as
// written.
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
      default:
        out += '\\';
        out += s[i + 1];
        break;
    }
    ++i;
  }
  return out;
}

// Only A to Z are folded; other bytes, such as those of umlauts, must match exactly.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Keys are compared without leading or trailing backslashes ("\CLSID\x\" is "CLSID\x").
std::string_view TrimKey(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

// The key itself or one below it.
bool IsAtOrBelow(std::string_view key, std::string_view top) {
  if (key.size() < top.size() || !SameAscii(key.substr(0, top.size()), top)) return false;
  // The character after the prefix decides: "CLSID\x\y" is below "CLSID\x", but "CLSID\xy" is a
  // different key. Equal lengths are tested first, which keeps the index within the key.
  return key.size() == top.size() || key[top.size()] == '\\';
}

// Lines that do not have three fields are left out; the store is rewritten without them.
std::optional<std::vector<Entry>> Load(const std::string& path) {
  const std::optional<std::string> data = ReadWholeFile(path);
  if (!data) return std::nullopt;
  std::vector<Entry> entries;
  std::string_view rest(*data);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Accepts files with CR LF line ends. A CR belonging to a value is stored escaped, so it is
    // not lost here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos) continue;
    const std::size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) continue;
    const std::string key = Unescape(line.substr(0, t1));
    // Keys are trimmed on loading, so callers need to trim only the key they search for.
    // Everything after the second TAB is the value, further TABs included.
    entries.push_back({std::string(TrimKey(key)), Unescape(line.substr(t1 + 1, t2 - t1 - 1)),
                       Unescape(line.substr(t2 + 1))});
  }
  return entries;
}

// A folder at the path counts too, so WriteValue goes through Load instead of starting from an
// empty list.
bool Exists(const std::string& path) { return FileExists(path) || DirectoryExists(path); }

bool Save(const std::string& path, const std::vector<Entry>& entries) {
  const std::string dir = DirectoryOf(path);
  // The folder is created on the first write; if that fails, no file is written.
  if (!dir.empty() && !MakeDirectories(dir)) return false;
  std::string data;
  for (const Entry& e : entries) {
    data += Escape(e.key) + '\t' + Escape(e.name) + '\t' + Escape(e.value) + '\n';
  }
  return WriteFileAtomically(path, data);
}

}  // namespace

Registry::Registry(std::string storePath) : path_(std::move(storePath)) {}

std::string Registry::DefaultStorePath() { return ConfigFolder() + "/planoxa/registry.txt"; }

// A store that cannot be read and a value that is not there both give nullopt. Among duplicate
// entries the first one wins, the same one WriteValue changes.
std::optional<std::string> Registry::ReadValue(const std::string& key, const std::string& name) const {
  const std::optional<std::vector<Entry>> entries = Load(path_);
  if (!entries) return std::nullopt;
  const std::string_view k = TrimKey(key);
  for (const Entry& e : *entries) {
    if (SameAscii(e.key, k) && SameAscii(e.name, name)) return e.value;
  }
  return std::nullopt;
}

bool Registry::WriteValue(const std::string& key, const std::string& name, const std::string& value) {
  const std::string_view k = TrimKey(key);
  // A key of nothing but backslashes is empty after trimming and is refused.
  if (k.empty()) return false;
  std::vector<Entry> entries;
  if (Exists(path_)) {
    std::optional<std::vector<Entry>> loaded = Load(path_);
    if (!loaded) return false;  // an unreadable store is not overwritten
    entries = std::move(*loaded);
  }
  bool found = false;
  for (Entry& e : entries) {
    if (SameAscii(e.key, k) && SameAscii(e.name, name)) {
      // Only the value is replaced; the entry keeps its place and the spelling of key and name it
      // was first stored with.
      e.value = value;
      found = true;
      break;
    }
  }
  if (!found) entries.push_back({std::string(k), name, value});
  return Save(path_, entries);
}

bool Registry::DeleteKey(const std::string& key) {
  const std::string_view k = TrimKey(key);
  if (k.empty()) return false;
  if (!Exists(path_)) return true;  // nothing stored, nothing to remove
  std::optional<std::vector<Entry>> entries = Load(path_);
  if (!entries) return false;
  const std::size_t before = entries->size();
  // Removes every matching entry, duplicates included, whatever the value's name.
  std::erase_if(*entries, [&](const Entry& e) { return IsAtOrBelow(e.key, k); });
  // Without a match the file is not rewritten, and the call still succeeds because the key is
  // absent afterwards.
  if (entries->size() == before) return true;
  return Save(path_, *entries);
}

}  // namespace plat
