/*
 * Hosts a control from a separately loaded shared library inside a Qt widget, much as a browser
 * hosts an embedded object on an HTML page. A target given to Show is either a page, which is read
 * and reduced by ParsePage to parameters and a size, or a construction that the control gets by
 * name; both ways end in MakeControl. The control talks back through two reference-counted
 * helpers, a site for links and surroundings and a sink for events, which hold a plain pointer to
 * the container and must be detached before it goes. Links come back through NavigateTo, which may
 * call Show again and so replace the control. The module has to be opened before the first control
 * is made.
 */
#include "host/Container.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/Files.h"

namespace host {

// ---- The module ----

// The module stays loaded to the end of the process: the Qt types it made stay known to
// the application, which outlives the container.
ControlModule::~ControlModule() = default;

// RTLD_NOW resolves the module's undefined functions at once, so a missing one fails here with a
// message and not later in the middle of a call. RTLD_LOCAL keeps its symbols out of the lookup
// for libraries loaded afterwards.
bool ControlModule::Open(const std::string& path, std::string& error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror may return null, which must not be appended to a std::string.
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  getClassObject_ = reinterpret_cast<plx::DllGetClassObjectFn>(dlsym(handle_, "DllGetClassObject"));
  canUnload_ = reinterpret_cast<plx::DllCanUnloadNowFn>(dlsym(handle_, "DllCanUnloadNow"));
  register_ = reinterpret_cast<plx::DllRegisterServerFn>(dlsym(handle_, "DllRegisterServer"));
  unregister_ = reinterpret_cast<plx::DllUnregisterServerFn>(dlsym(handle_, "DllUnregisterServer"));
  if (!getClassObject_ || !canUnload_ || !register_ || !unregister_) {
    error = path + " lacks the entry points of a control module";
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  return true;
}

// Takes two steps: the module hands out a class factory for clsid, and the factory makes the
// object with the interface iid. The factory is released whether or not that worked, since the
// object made has its own reference.
plx::HResult ControlModule::Create(std::string_view clsid, std::string_view iid, void** out) {
  if (!out) return plx::kPointer;
  *out = nullptr;
  if (!getClassObject_) return plx::kFail;
  void* f = nullptr;
  // A string_view need not end in a zero byte, but the entry point takes C strings, hence the
  // copies. The temporary one for the factory's id lives until the call has returned.
  const std::string id(clsid);
  const plx::HResult r =
      getClassObject_(id.c_str(), std::string(plx::IID_IClassFactory).c_str(), &f);
  // A success code without a factory is passed on as it is, with *out null. Callers therefore test
  // the pointer as well as the code, as MakeControl does.
  if (!plx::Succeeded(r) || !f) return r;
  auto* factory = static_cast<plx::IClassFactory*>(f);
  const plx::HResult made = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  return made;
}

// The first hit wins: the environment variable (an empty one counts as unset, and its path is not
// checked here), then the folder of the executable, then the lib folder beside it. A program in
// /opt/x/bin looks for /opt/x/bin/libplanoxax.so and then /opt/x/bin/../lib/libplanoxax.so.
std::string FindControlModule() {
  if (const char* env = std::getenv("PLANOXAX_MODULE"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const auto& candidate : {exe.parent_path() / "libplanoxax.so", exe.parent_path() / "../lib/libplanoxax.so"})
      if (std::filesystem::exists(candidate, ec)) return candidate.string();
  }
#ifdef PLANOXAX_BUILD_MODULE
  return PLANOXAX_BUILD_MODULE;
#else
  // A name without a slash makes dlopen search the system's library paths.
  return "libplanoxax.so";
#endif
}

// ---- Property bag and page ----

plx::HResult PropertyBag::QueryInterface(std::string_view iid, void** out) {
  if (!out) return plx::kPointer;
  *out = nullptr;
  if (iid != plx::IID_IUnknown && iid != plx::IID_IPropertyBag) return plx::kNoInterface;
  *out = static_cast<plx::IPropertyBag*>(this);
  // The pointer handed out carries a reference that the caller has to release.
  AddRef();
  return plx::kOk;
}

// Deletes the bag with its last reference, so it must live on the heap, and no member may be
// touched after the delete; that is why 0 is returned as a constant.
std::uint32_t PropertyBag::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

// Parameter names match in any ASCII case, and the first match in the order of values wins. For an
// unknown name value is left untouched and kFalse tells the caller so.
plx::HResult PropertyBag::Read(const std::string& name, std::string& value) {
  for (const auto& [key, v] : values) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) {
      value = v;
      return plx::kOk;
    }
  }
  return plx::kFalse;
}

namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, and the bytes of UTF-8 letters are
  // negative where char is signed; hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Only the text is folded, so prefix must be given in lower case. Testing at first keeps the
// subtraction from wrapping below zero.
bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (at > text.size() || text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  return true;
}

// Where `needle` (lower case) next starts at or after `from`, in any case; npos if nowhere.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from;
  for (std::size_t at = from; at < text.size(); ++at) {
    // Jumps to the next byte that could start the needle, in either case; after a mismatch the
    // loop goes on one byte further.
    at = text.find_first_of(std::string{needle[0], static_cast<char>(std::toupper(static_cast<unsigned char>(needle[0])))}, at);
    if (at == std::string_view::npos) return at;
    if (StartsNoCase(text, at, needle)) return at;
  }
  return std::string_view::npos;
}

// Zero, surrogates and values beyond 0x10FFFF have no valid encoding here and become U+FFFD.
// Otherwise the size of cp picks one to four bytes: 0xFC gives 0xC0 | 3 = 0xC3 and 0x80 | 0x3C =
// 0xBC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Character references decoded in one pass: the five named ones, decimal and hexadecimal.
std::string Unescape(std::string_view s) {
  // The semicolon is part of each name, so a name without it stays plain text. Decoded characters
  // are not looked at again: "&amp;lt;" becomes "&lt;" and not "<".
  static const std::pair<std::string_view, char> named[] = {
      {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    bool done = false;
    for (const auto& [name, c] : named)
      if (s.substr(i + 1, name.size()) == name) {
        out += c;
        i += name.size();
        done = true;
        break;
      }
    if (done) continue;
    if (i + 2 < s.size() && s[i + 1] == '#') {
      const bool hex = s[i + 2] == 'x' || s[i + 2] == 'X';
      std::size_t j = i + (hex ? 3 : 2);
      std::uint32_t cp = 0;
      std::size_t digits = 0;
      // Eight digits are the most that surely fit into 32 bits in both bases (0xFFFFFFFF in
      // hexadecimal). With a ninth digit j does not stand on the semicolon, and the reference
      // stays text. "&#x41;" starts at the 4, reaches 0x41 and appends "A".
      for (; j < s.size() && digits < 8; ++j, ++digits) {
        const char c = s[j];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      if (digits > 0 && j < s.size() && s[j] == ';') {
        AppendUtf8(out, cp);
        i = j;
        continue;
      }
    }
    // No known reference: only the ampersand is copied here, and the loop copies what follows as
    // ordinary text.
    out += '&';
  }
  return out;
}

// "400", "400px" and " 75% " as a browser reads them; none for anything else.
std::optional<PageLength> LengthOf(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  long value = 0;
  std::size_t digits = 0;
  // Further digits are read but no longer counted once value has reached 100000, so it stays below
  // 1000000 and cannot overflow however long the number is. The result is then capped at 32767.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    if (value < 100000) value = value * 10 + (text[i] - '0');
  if (digits == 0) return std::nullopt;
  // A fraction counts for nothing.
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    }
  PageLength length;
  length.value = static_cast<int>(std::min<long>(value, 32767));
  // The sign counts only directly behind the number: "75.5%" gives 75 percent, "75 %" gives 75
  // pixels.
  length.percent = i < text.size() && text[i] == '%';
  // A zero counts as no length, so "0" leaves the control to fill the window in that direction.
  if (length.value <= 0) return std::nullopt;
  return length;
}

struct Tag {
  std::string name;  // lower case
  std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, values decoded
  // The first attribute of a name wins when a tag repeats it. The pointer leads into the tag and
  // is good only as long as the tag lives unchanged.
  const std::string* Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
      if (k == key) return &v;
    return nullptr;
  }
};

// Reads the tag whose name starts at `at` (just behind "<"); `at` ends behind its ">".
Tag ReadTag(std::string_view text, std::size_t& at) {
  // Slashes between attributes are passed over like blanks, so a self-closing tag reads like an
  // open one. A tag cut off by the end of the text yields what was read so far, with `at` at the
  // end, which also ends the caller's search.
  Tag tag;
  std::size_t i = at;
  while (i < text.size() && !IsSpace(text[i]) && text[i] != '>' && text[i] != '/')
    tag.name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
  for (;;) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == '/')) ++i;
    if (i >= text.size()) break;
    if (text[i] == '>') {
      ++i;
      break;
    }
    std::string key;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/')
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
    if (key.empty()) {
      ++i;  // a stray "=": passed over
      continue;
    }
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::string value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && IsSpace(text[i])) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        std::size_t end = text.find(quote, i);
        // A quote that is never closed takes the rest of the text as its value.
        if (end == std::string_view::npos) end = text.size();
        value = Unescape(text.substr(i, end - i));
        i = end < text.size() ? end + 1 : end;
      } else {
        // An unquoted value ends only at a blank or ">", so slashes stay in it and a path such as
        // dir/a.pnz survives whole.
        const std::size_t from = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '>') ++i;
        value = Unescape(text.substr(from, i - from));
      }
    }
    tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  at = i;
  return tag;
}

// Only the presence of the name counts, even with an empty value. The keys keep the page's
// spelling, hence the folding.
bool HasDataFile(const std::map<std::string, std::string>& params) {
  for (const auto& [key, value] : params)
    if (Lower(key) == "datafile") return true;
  return false;
}

// Blanks at the start never get in, because out is still empty then; one left at the end is
// removed after the loop.
std::string CollapseBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (IsSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The local path of a page name: a path, or a "file:" URL (none for a malformed one).
std::optional<std::string> LocalPathOf(const std::string& name) {
  if (plat::UrlScheme(name) != "file") return name;
  return plat::FileUrlPath(name);
}

// Why a download failed, in the user's words.
std::string DownloadReason(const plat::UrlDownloadResult& r) {
  using plat::UrlDownloadFailure;
  // Each text is a clause that PageFailure puts behind its colon, so it starts in lower case and
  // has no full stop.
  switch (r.failure) {
    case UrlDownloadFailure::Unreachable: return "der Server ist nicht erreichbar";
    case UrlDownloadFailure::HttpStatus: return "der Server antwortet mit dem Status " + std::to_string(r.httpStatus);
    case UrlDownloadFailure::Stalled: return "der Server sendet nichts mehr";
    // The literal is split because a hexadecimal escape takes in every hex digit that follows: the
    // "b" would otherwise become part of \x9C. The same goes for the "e" behind \x9F below.
    case UrlDownloadFailure::TimedOut: return "die \xC3\x9C" "bertragung dauert zu lange";
    case UrlDownloadFailure::TooLarge: return "sie ist gr\xC3\xB6\xC3\x9F" "er als " + std::to_string(kMaxPageSize >> 20) + " MB";
    case UrlDownloadFailure::CacheUnwritable: return "der Zwischenspeicher kann sie nicht aufnehmen";
    case UrlDownloadFailure::BadUrl:
    case UrlDownloadFailure::TooLong: return "die Adresse ist ung\xC3\xBCltig";
    case UrlDownloadFailure::NoFile: return "sie wurde nicht gefunden";
    case UrlDownloadFailure::Broken:
    case UrlDownloadFailure::None: break;
  }
  return "die \xC3\x9C" "bertragung ist abgebrochen";
}

std::string ReadReason(plat::FileReadError error) {
  switch (error) {
    case plat::FileReadError::NotFound: return "sie wurde nicht gefunden";
    case plat::FileReadError::NotRegular:
      return "sie ist keine gew\xC3\xB6hnliche Datei (sondern ein Ordner, ein Ger\xC3\xA4t, eine Pipe oder ein Socket)";
    case plat::FileReadError::TooLarge: return "sie ist gr\xC3\xB6\xC3\x9F" "er als " + std::to_string(kMaxPageSize >> 20) + " MB";
    case plat::FileReadError::Unreadable:
    case plat::FileReadError::None: break;
  }
  return "sie kann nicht gelesen werden";
}

std::string PageFailure(const std::string& page, const std::string& reason) {
  return "Die Seite \"" + page + "\" kann nicht gezeigt werden: " + reason + ".";
}

// Whether an http(s) URL names a construction file by its name: no need to look first.
bool IsConstructionName(const std::string& url) {
  // Query and fragment are cut off first, so "a.PNZ?v=2" counts as well; without either,
  // find_first_of gives npos and substr takes the whole name.
  const std::string lower = Lower(url.substr(0, url.find_first_of("?#")));
  return lower.ends_with(".pnz");
}

}  // namespace

bool IsPageName(const std::string& name) {
  const std::string lower = Lower(name.substr(0, name.find_first_of("?#")));
  return lower.ends_with(".html") || lower.ends_with(".htm");
}

// A relative path is taken from the current working directory, and "." and ".." are removed by
// text alone, without following symbolic links. If no absolute path can be formed, the given one
// is used.
std::string FileUrlOf(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return QUrl::fromLocalFile(QString::fromStdString(ec ? path : absolute.lexically_normal().string()))
      .toString()
      .toStdString();
}

std::string DisplayNameOf(const std::string& pathOrUrl) {
  std::string name;
  if (plat::UrlScheme(pathOrUrl).empty()) {
    name = plat::FileNameOf(pathOrUrl);
  } else {
    const QUrl url(QString::fromStdString(pathOrUrl));
    name = url.fileName().toStdString();
  }
  // A URL that ends in a slash has no file name and is shown whole.
  return name.empty() ? pathOrUrl : name;
}

// A declared type decides where it is specific; the content is examined only for a missing type or
// one of the general ones listed below. The type is compared whole, so it has to come without
// additions such as a charset.
bool LooksLikePage(std::string_view body, std::string_view contentType) {
  const std::string type = Lower(std::string(contentType));
  if (type == "text/html" || type == "application/xhtml+xml") return true;
  if (!type.empty() && type != "text/plain" && type != "application/octet-stream" && type != "unknown/unknown" &&
      type != "application/unknown")
    return false;
  // The first markup, behind a byte order mark and blanks.
  std::size_t i = body.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < body.size() && IsSpace(body[i])) ++i;
  if (StartsNoCase(body, i, "<!--")) return true;
  for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<title", "<object", "<script"}) {
    if (!StartsNoCase(body, i, tag)) continue;
    // The name must end behind the match: "<header" starts like "<head", but the "e" that follows
    // rules it out.
    const std::size_t after = i + tag.size();
    if (after >= body.size() || IsSpace(body[after]) || body[after] == '>') return true;
  }
  return false;
}

// One forward pass collects the parameters of each object element and those outside of any. The
// first object that names a DataFile supplies both parameters and size, and the others are
// ignored; only if none does are all parameters merged.
Page ParsePage(std::string_view text, std::string url) {
  Page page;
  page.url = std::move(url);
  struct Object {
    std::map<std::string, std::string> params;
    std::optional<PageLength> width, height;
  };
  std::vector<Object> objects;     // in the order they open
  // Holds indexes rather than pointers, since objects moves its elements when it grows.
  std::vector<std::size_t> open;   // the objects open now, innermost last
  std::map<std::string, std::string> pageParams;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    if (StartsNoCase(text, i, "<!--")) {
      const std::size_t end = text.find("-->", i + 4);
      // An unclosed comment ends the scan, but what was collected before it still counts.
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    if (i + 1 >= text.size()) break;
    const char next = text[i + 1];
    if (next == '!' || next == '?') {
      const std::size_t end = text.find('>', i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    if (next == '/') {
      std::size_t at = i + 2;
      const Tag tag = ReadTag(text, at);
      if (tag.name == "object" && !open.empty()) open.pop_back();
      i = at;
      continue;
    }
    // A "<" without a letter behind it, as in "a < b", is text.
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      ++i;
      continue;
    }
    std::size_t at = i + 1;
    Tag tag = ReadTag(text, at);
    i = at;
    if (tag.name == "script" || tag.name == "style") {
      // Their text is no markup.
      const std::size_t end = FindNoCase(text, "</" + tag.name, i);
      if (end == std::string_view::npos) break;
      // Stops at the end tag itself, so that the next round reads it like any other.
      i = end;
    } else if (tag.name == "title") {
      const std::size_t end = FindNoCase(text, "</title", i);
      // The first title that is not blank wins; an unclosed one takes the rest of the text.
      // References are decoded before the blanks are collapsed, so a line break written as a
      // reference collapses too.
      if (page.title.empty()) page.title = CollapseBlanks(Unescape(text.substr(i, (end == std::string_view::npos ? text.size() : end) - i)));
      if (end == std::string_view::npos) break;
      i = end;
    } else if (tag.name == "object") {
      Object object;
      if (const std::string* w = tag.Attribute("width")) object.width = LengthOf(*w);
      if (const std::string* h = tag.Attribute("height")) object.height = LengthOf(*h);
      objects.push_back(std::move(object));
      open.push_back(objects.size() - 1);
    } else if (tag.name == "param") {
      const std::string* name = tag.Attribute("name");
      const std::string* value = tag.Attribute("value");
      if (!name || name->empty() || !value) continue;
      auto& target = open.empty() ? pageParams : objects[open.back()].params;
      // emplace leaves an existing entry alone, so the first parameter of a name wins. Names keep
      // their case here, and two spellings of one name are two entries.
      target.emplace(*name, *value);
    }
  }
  for (Object& object : objects)
    if (HasDataFile(object.params)) {
      page.params = std::move(object.params);
      page.width = object.width;
      page.height = object.height;
      return page;
    }
  // No control element names a file: the parameters of the whole page, the first of a name.
  page.params = std::move(pageParams);
  // insert does not overwrite: parameters outside the objects come before those inside, and
  // earlier objects before later ones.
  for (const Object& object : objects) page.params.insert(object.params.begin(), object.params.end());
  if (!objects.empty()) {
    page.width = objects.front().width;
    page.height = objects.front().height;
  }
  return page;
}

// ---- Site and events ----

class Container::Site final : public plx::TSingleInterface<plx::IControlSite, plx::IID_IControlSite> {
 public:
  Site(Container* owner, std::string pageUrl) : owner_(owner), pageUrl_(std::move(pageUrl)) {}
  std::string PageUrl() override { return pageUrl_; }
  void Navigate(const std::string& url) override {
    // Carried out once the control's call has returned.
    if (!owner_) return;
    // Navigating at once could release the very control whose call is still running, since
    // NavigateTo may lead to DropControl. As the timer's context object, the container also takes
    // a pending call with it when it is destroyed.
    QPointer<Container> owner(owner_);
    QTimer::singleShot(0, owner_, [owner, url] {
      if (owner) owner->NavigateTo(url);
    });
  }
  // The cast to QWidget comes before the one to void*, because only a pointer to that same type
  // can be recovered from the void*. PlaceControl relies on the same rule for the control's
  // window.
  void* ParentWindow() override { return owner_ ? static_cast<QWidget*>(owner_) : nullptr; }
  bool IsDesignMode() override { return false; }
  bool UserPresent() override { return owner_ && owner_->userPresent_; }
  // The control may hold its reference longer than the container lives. From here on navigation is
  // ignored and the answers about the owner are null or false, while the page's URL still comes
  // from the site's own copy.
  void Detach() { owner_ = nullptr; }

 private:
  Container* owner_;
  std::string pageUrl_;
};

class Container::Sink final : public plx::TSingleInterface<plx::IPlanoxaXEvents, plx::IID_IPlanoxaXEvents> {
 public:
  explicit Sink(Container* owner) : owner_(owner) {}
  void Invoke(std::int32_t eventId, std::int16_t*) override {
    // Only the event's id is recorded, in order of arrival; the arguments are dropped.
    if (owner_) owner_->events_.push_back(eventId);
  }
  void Detach() { owner_ = nullptr; }

 private:
  Container* owner_;
};

// ---- The container ----

Container::Container(ControlModule& module, bool userPresent, QWidget* parent)
    : QWidget(parent), module_(module), userPresent_(userPresent) {
  setWindowTitle(QStringLiteral("Planoxa"));
  // The page around the control is white, as a browser shows it.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // A widget inside another one does not paint its palette's background without this.
  setAutoFillBackground(true);
  // The download stops at the same limit that Show applies when it reads the fetched file.
  DownloadOptions.maxBytes = static_cast<long long>(kMaxPageSize);
}

Container::~Container() { DropControl(); }

// Lends the pointer without adding a reference: it is null without a control and ends with
// DropControl.
plx::IControlSite* Container::ControlSite() const { return site_; }

void Container::Report(const std::string& text) {
  messages_.push_back(text);
  // Without a user nobody could close a modal box and the program would hang, so the text goes to
  // stderr.
  if (!userPresent_) {
    std::fprintf(stderr, "planoxa-view: %s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  // The box stands over the window, which the program may not have shown yet.
  if (!window()->isVisible()) window()->show();
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Planoxa"), QString::fromStdString(text), QMessageBox::Ok, this);
  // exec runs an event loop of its own, so a navigation queued by the site can run before this
  // returns, and control_ may be another one afterwards.
  box.exec();
}

void Container::DropControl() {
  // This test covers site and sink too, since MakeControl creates them only after control_ is set.
  if (!control_) return;
  plx::IPlanoxaX* control = control_;
  // Cleared before the calls below, so that a resize during the teardown finds no control to
  // place.
  control_ = nullptr;
  control->Unadvise();
  control->SetClientSite(nullptr);
  control->Release();
  if (site_) {
    // Detached before the release, since the release deletes the site only if nobody else holds a
    // reference. The sink goes the same way.
    site_->Detach();
    site_->Release();
    site_ = nullptr;
  }
  if (sink_) {
    sink_->Detach();
    sink_->Release();
    sink_ = nullptr;
  }
}

// Returns false only if no control could be created, and then the former one is gone already. A
// refused bag or data file still gives true: the control stays in the window, and failure_ holds
// the reason.
bool Container::MakeControl(const std::string& pageUrl, const std::string* dataFile, PropertyBag* bag) {
  DropControl();
  void* made = nullptr;
  if (!plx::Succeeded(module_.Create(plx::CLSID_PlanoxaX, plx::IID_IPlanoxaX, &made)) || !made) return false;
  control_ = static_cast<plx::IPlanoxaX*>(made);
  sink_ = new Sink(this);
  // Sink and site are connected before anything is loaded, so events raised while loading are
  // recorded and the control can already ask for the page's URL.
  control_->Advise(sink_);
  site_ = new Site(this, pageUrl);
  control_->SetClientSite(site_);
  PlaceControl();
  // The bag comes before the first paint.
  plx::HResult given = plx::kOk;
  if (bag) given = control_->Load(bag);
  else control_->InitNew();
  // A data file is passed on only if the initialisation before it succeeded; otherwise its result
  // would hide the first error.
  if (dataFile && plx::Succeeded(given)) given = control_->PutDataFile(*dataFile);
  if (!plx::Succeeded(given)) {
    const std::string why = control_->LastErrorText();
    const std::string where = bag ? " (Seite \"" + pageUrl + "\")" : std::string();
    failure_ = (why.empty() ? std::string("DataFile wird nicht angenommen.") : why) + where;
    Report(failure_);
  }
  return true;
}

void Container::PlaceControl() {
  auto* form = control_ ? static_cast<QWidget*>(control_->Window()) : nullptr;
  if (!form) return;
  // The control element's size, as a browser sizes it: pixels, or a share of the window;
  // without one the control fills the window.
  auto extent = [](const std::optional<PageLength>& length, int window) {
    if (!length) return window;
    // With a window 800 wide, 75 percent gives 800 * 75 / 100 = 600 pixels. One percent of 50
    // rounds down to 0 and is raised to 1, and very large values stop at 16000.
    const long pixels = length->percent ? static_cast<long>(window) * length->value / 100 : length->value;
    return static_cast<int>(std::clamp<long>(pixels, 1, 16000));
  };
  form->setGeometry(0, 0, extent(controlWidth_, width()), extent(controlHeight_, height()));
}

bool Container::ShowPage(const Page& page) {
  controlWidth_ = page.width;
  controlHeight_ = page.height;
  // Such a page is reported, but the control is made all the same and gets the parameters there
  // are.
  if (!HasDataFile(page.params)) {
    failure_ = "Die Seite \"" + page.url + "\" nennt keine Zeichnung: ihr fehlt <param name=\"DataFile\" value=\"...\">.";
    Report(failure_);
  }
  auto* bag = new PropertyBag;
  bag->values = page.params;
  const bool ok = MakeControl(page.url, nullptr, bag);
  // Gives up this method's own reference instead of deleting the bag, which the control may still
  // hold.
  bag->Release();
  return ok;
}

// The result tells whether a control stands in the window, not whether the target is shown: after
// a failed read the former control stays and true is returned. The reason is then in failure_,
// which is cleared at the start of each call.
bool Container::Show(const std::string& target) {
  failure_.clear();
  // A page that cannot be shown leaves the one shown before, with its title and size.
  const QString shownTitle = windowTitle();
  const auto shownWidth = controlWidth_, shownHeight = controlHeight_;
  auto keepShown = [&] {
    // With nothing shown before, an empty control is made so that the window does not stay bare;
    // the title then remains that of the target.
    if (!control_) return MakeControl(std::string(), nullptr, nullptr);
    setWindowTitle(shownTitle);
    controlWidth_ = shownWidth;
    controlHeight_ = shownHeight;
    return true;
  };
  // Sizes from an earlier page must not carry over: a construction named directly has none and
  // fills the window.
  controlWidth_.reset();
  controlHeight_.reset();
  setWindowTitle(QString::fromStdString(DisplayNameOf(target) + " \xE2\x80\x93 Planoxa"));
  if (plat::IsHttpUrl(target) && !IsConstructionName(target)) {
    // Fetched first, as a browser would: a page is read as a page, anything else goes to
    // the control as its construction.
    const plat::UrlDownloadResult fetched = plat::DownloadUrl(target, DownloadOptions);
    if (!fetched.path) {
      failure_ = PageFailure(target, DownloadReason(fetched));
      Report(failure_);
      return keepShown();
    }
    const plat::FileReadResult body = plat::ReadRegularFile(*fetched.path, kMaxPageSize);
    // The fetched copy is removed as soon as it has been read, whatever came of it. The control is
    // therefore given the URL below, never this path.
    std::remove(fetched.path->c_str());
    // The page's own URL is the one reported after the download, if there is one, and otherwise
    // the target. A body that could not be read is treated like any other content that is no page.
    if (body.data && LooksLikePage(*body.data, fetched.contentType))
      return ShowPage(ParsePage(*body.data, fetched.effectiveUrl.empty() ? target : fetched.effectiveUrl));
    return MakeControl(target, &target, nullptr);
  }
  if (IsPageName(target) && !plat::IsHttpUrl(target)) {
    const std::optional<std::string> path = LocalPathOf(target);
    const plat::FileReadResult read =
        path ? plat::ReadRegularFile(*path, kMaxPageSize) : plat::FileReadResult{{}, plat::FileReadError::NotFound};
    if (!read.data) {
      failure_ = PageFailure(target, ReadReason(read.error));
      Report(failure_);
      return keepShown();
    }
    // The path is set here, because without one the read result above is a NotFound without data.
    return ShowPage(ParsePage(*read.data, FileUrlOf(*path)));
  }
  // A construction named directly sits on a page in its own folder.
  const bool isUrl = !plat::UrlScheme(target).empty();
  return MakeControl(isUrl ? target : FileUrlOf(target), &target, nullptr);
}

void Container::NavigateTo(const std::string& url) {
  // Every request is recorded, including those refused below.
  navigations_.push_back(url);
  const std::string lower = Lower(url);
  // A name without a scheme counts as a local path.
  const bool local = plat::UrlScheme(url) == "file" || plat::UrlScheme(url).empty();
  // Pages, local or over http(s), are read here; a page that cannot be read leaves the
  // one shown as it is.
  if (IsPageName(url) && (local || plat::IsHttpUrl(url))) {
    Show(url);
    return;
  }
  // A link from a construction file is outside input: only web and mail links go to the
  // desktop's opener, which would otherwise run a local program or script it is pointed at.
  if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:")) {
    // A link to a local construction file ends here as well, since it is neither a page nor a web
    // link.
    Report("Der Link \"" + url + "\" wird nicht ge\xC3\xB6" "ffnet.");
    return;
  }
  // A handler set by the program takes the place of the desktop's opener.
  if (OpenExternal) OpenExternal(url);
  else QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

// Sizes in percent, and a control without a size, depend on the window and have to be worked out
// again.
void Container::resizeEvent(QResizeEvent*) { PlaceControl(); }

}  // namespace host
