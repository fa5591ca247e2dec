/*
 * Formats numbers for display and for files, edits plain and marked-up texts, and takes names and
 * paths apart. Texts are handled byte by byte, and where case is ignored this holds for the
 * letters a to z alone, so the process locale plays no part. The only lasting state is the display
 * decimal separator: it is read from the environment on first use, can be set or read again later,
 * and is consulted by each FloatToStrDot call that is given none. ReplaceAllText, DeleteChars and
 * CountTextPages change the caller's text in place; the other text routines offered to callers
 * return a new one.
 */
#include "base/Utility.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/GlobVars.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"

// ---- Numbers --------------------------------------------------------------------------

namespace {

char LocaleSeparator() {
  // The environment's numeric locale, read without changing the process locale (which
  // stays "C" for every other conversion).
  char sep = '.';
  if (locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
    const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
    // The separator is kept as one char, so a radix of several bytes, as some UTF-8 locales have,
    // is passed over and the point stays. The same happens when the environment names a locale
    // that cannot be loaded.
    if (radix && radix[0] && !radix[1]) sep = radix[0];
    ::freelocale(loc);
  }
  return sep;
}

char& SeparatorSlot() {
  static char sep = LocaleSeparator();
  return sep;
}

// 15 significant digits of |v| and the decimal exponent of the first one.
void SignificantDigits(double v, std::string& digits, int& exponent) {
  char buf[64];
  // Precision 14 means one digit before the point and 14 after it: 123.456 gives
  // "1.23456000000000e+02", hence the digits 123456000000000 and the exponent 2.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  digits.clear();
  std::size_t e = s.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
}

// The mantissa is the shortest one that reads back to the same double. 1e15 becomes "1.0E+15" with
// forceDecimal and "1E+15" without; 1.5e20 with a comma as separator becomes "1,5E+20".
std::string ExponentForm(double v, bool forceDecimal, char sep) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, res.ptr);
  std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  if (forceDecimal && mantissa.find('.') == std::string::npos) mantissa += ".0";
  if (!forceDecimal) {
    std::size_t dot = mantissa.find('.');
    if (dot != std::string::npos) mantissa[dot] = sep;
  }
  return mantissa + "E" + exp;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of `search` in `text` from `from` on, letters a-z without regard to case.
std::size_t FindNoCase(std::string_view text, std::string_view search, std::size_t from = 0) {
  if (search.empty() || search.size() > text.size()) return std::string::npos;
  for (std::size_t i = from; i + search.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < search.size()) {
      char a = text[i + k], b = search[k];
      if (a != b && !(IsAsciiLetter(a) && IsAsciiLetter(b) && FoldAscii(a) == FoldAscii(b))) break;
      ++k;
    }
    if (k == search.size()) return i;
  }
  return std::string::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && FindNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The search goes on behind the inserted text, so a replacement that contains `search` does no
// harm. `search` must not be empty: it would be found at every position and the loop would not
// end.
void ReplaceEvery(std::string& text, std::string_view search, std::string_view replacement) {
  std::size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::string::npos) {
    text.replace(pos, search.size(), replacement);
    pos += replacement.size();
  }
}

}  // namespace

char DisplayDecimalSeparator() { return SeparatorSlot(); }
void SetDisplayDecimalSeparator(char separator) { SeparatorSlot() = separator; }
void InitDisplayDecimalSeparator() { SeparatorSlot() = LocaleSeparator(); }

std::string FloatToStrDot(double value, int decimals, bool forceDecimal) {
  return FloatToStrDot(value, decimals, forceDecimal, DisplayDecimalSeparator());
}

std::string FloatToStrDot(double value, int decimals, bool forceDecimal, char sep) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  // From here on 15 digits no longer reach the units, so the exponent form is used and `decimals`
  // has no effect.
  if (std::fabs(value) >= 1e15) return ExponentForm(value, forceDecimal, sep);

  std::string digits;
  int exponent = 0;
  SignificantDigits(value, digits, exponent);
  int intDigits = exponent + 1;  // digits before the decimal point
  // Rounding works on the decimal digits, not on the binary value. 2.675 with 2 decimals has the
  // digits 2675 and zeros, intDigits 1 and keep 3; the digit at index 3 is 5, so 267 becomes 268
  // and the result is 2.68, although the stored double lies slightly below 2.675.
  int keep = intDigits + decimals;
  // The first digit lies more than one place behind the last one shown, so nothing can round up:
  // 0.0001 with 2 decimals has keep -1 and gives 0.
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0)
        ++digits[static_cast<std::size_t>(i)];
      else {
        // The carry ran off the front. 9.996 with 2 decimals turns 999 into 000, then 1000 with
        // intDigits 2, which is 10. With keep 0 there is no digit to raise: 0.007 gets the single
        // digit 1 and intDigits -1, which is 0.01.
        digits.insert(digits.begin(), '1');
        ++intDigits;
      }
    }
  } else {
    digits.append(static_cast<std::size_t>(keep) - digits.size(), '0');
  }

  std::string intPart, frac;
  if (intDigits > 0) {
    intPart = digits.substr(0, static_cast<std::size_t>(intDigits));
    frac = digits.substr(static_cast<std::size_t>(intDigits));
  } else {
    intPart = "0";
    frac = keep < 0 ? std::string() : std::string(static_cast<std::size_t>(-intDigits), '0') + digits;
  }
  frac.resize(static_cast<std::size_t>(decimals), '0');
  // The sign depends on the digits left after rounding, so -0.001 with 2 decimals gives "0" and
  // not "-0".
  bool nonZero = digits.find_first_not_of('0') != std::string::npos;
  std::string text = (value < 0 && nonZero) ? "-" : "";
  text += intPart;
  // This form ignores `sep`, keeps its trailing zeros and has at least one decimal, so 5 with 0
  // decimals is "5.0". The other form drops trailing zeros and, when none are left, the separator.
  if (forceDecimal) {
    text += '.';
    text += decimals > 0 ? frac : "0";
    return text;
  }
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) {
    text += sep;
    text += frac;
  }
  return text;
}

// ---- Replacing --------------------------------------------------------------------------

void ShowErrorBox(const std::string& text) { plat::ShowMessageBox(plat::MessageKind::Error, text); }

bool ReplaceAllText(std::string_view search, std::string_view replacement, std::string& text,
                    std::string_view extra) {
  if (search.empty()) return false;
  // Either text would bring `search` back with each pass, so both are checked before `text` is
  // touched.
  for (std::string_view inserted : {replacement, extra}) {
    if (FindNoCase(inserted, search) != std::string::npos) {
      ShowErrorBox("\"" + std::string(search) + "\" kann nicht durch \"" + std::string(inserted) +
                   "\" ersetzt werden,\r\nda dies zu einer Endlosschleife f\xFChren w\xFCrde.");
      return false;
    }
  }
  // Inserted texts can still join with their surroundings into new occurrences; a
  // bound on the passes keeps such a text from growing forever.
  std::size_t passesLeft = 4 * text.size() + 64;
  std::size_t pos;
  while ((pos = FindNoCase(text, search)) != std::string::npos && passesLeft-- > 0) {
    text.erase(pos, search.size());
    // `extra` goes in before `replacement`: it lands at or behind pos, which stays valid, and a
    // ")" inside the replacement cannot be taken for the closing one. Replacing "sqr(" by "pow("
    // with the extra ";2" turns "sqr(x)" into "x)", "x;2)" and then "pow(x;2)".
    if (!extra.empty()) {
      std::size_t close = text.find(')', pos);
      if (close != std::string::npos) text.insert(close, extra);
    }
    text.insert(pos, replacement);
  }
  return true;
}

std::string FillPlaceholders(std::string_view text, const std::vector<std::string>& lines) {
  struct Entry {
    std::string key;  // letters folded
    std::string value;
  };
  auto fold = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = FoldAscii(c);
    return out;
  };
  std::vector<Entry> entries;
  for (const std::string& line : lines) {
    // A placeholder is "@" and the one character after it. The first one in a line, wherever it
    // stands, is looked up in all lines, and the first line with exactly that name before its "="
    // gives the value. The lines "x=@b" and "@B=7" thus give @b the value 7.
    std::size_t at = line.find('@');
    if (at == std::string::npos || at + 2 > line.size()) continue;
    std::string key = fold(std::string_view(line).substr(at, 2));
    for (const std::string& other : lines) {
      std::size_t eq = other.find('=');
      std::string_view name = std::string_view(other).substr(0, eq);
      if (fold(name) == key) {
        entries.push_back({key, eq == std::string::npos ? std::string() : other.substr(eq + 1)});
        break;
      }
    }
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 1 < text.size()) {
      std::string key = fold(text.substr(i, 2));
      const Entry* hit = nullptr;
      for (const Entry& e : entries)
        if (e.key == key) {
          hit = &e;
          break;
        }
      if (hit) {
        // The value is copied without being searched again, so a placeholder inside it stays as
        // text. An unknown placeholder is copied unchanged.
        out += hit->value;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void DeleteChars(std::string_view chars, std::string& text) {
  for (char c : chars) std::erase(text, c);
}

// ---- XML and markup ----------------------------------------------------------------------

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '>': out += "&gt;"; break;
      case '<': out += "&lt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XmlUnescape(std::string_view text) {
  static const struct {
    std::string_view name;
    char c;
  } entities[] = {{"&amp;", '&'}, {"&gt;", '>'}, {"&lt;", '<'}, {"&apos;", '\''}, {"&quot;", '"'}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each "&" is decoded once and the result is not looked at again, so "&amp;lt;" becomes "&lt;"
    // and not "<". Numeric references and unknown entities stay as they are.
    if (text[i] == '&') {
      bool done = false;
      for (const auto& e : entities)
        if (StartsWithNoCase(text.substr(i), e.name)) {
          out += e.c;
          i += e.name.size() - 1;
          done = true;
          break;
        }
      if (done) continue;
    }
    out += text[i];
  }
  return out;
}

std::string EscapeCDataEnd(std::string_view text) {
  std::string out(text);
  // A CDATA section ends at the first "]]>", so the text must not contain one. Entities are not
  // decoded inside CDATA, which is why UnescapeCDataEnd has to undo this after reading.
  ReplaceEvery(out, "]]>", "]]&gt;");
  return out;
}

std::string UnescapeCDataEnd(std::string_view text) {
  std::string out(text);
  ReplaceEvery(out, "]]&gt;", "]]>");
  return out;
}

std::string LinesToSingleLine(std::string_view text) {
  std::string s(text);
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '\r' && s[i] != '\n') continue;
    // The whole run of breaks becomes one "; ", so empty lines vanish: "a\r\n\r\nb" gives "a; b".
    std::size_t end = i;
    while (end < s.size() && (s[end] == '\r' || s[end] == '\n')) ++end;
    s.replace(i, end - i, "; ");
    ++i;  // past the inserted blank
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == ';')) s.pop_back();
  return s;
}

std::string SingleLineToLines(std::string_view text) {
  std::string out;
  if (text.find(';') != std::string_view::npos) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ';') {
        out += "\r\n";
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without a semicolon, "@" marks the start of a line: "@a=1@b=2" is split before @b. One
    // within the first two characters adds no break, which would leave an empty first line.
    if (text[i] == '@' && i >= 2) out += "\r\n";
    out += text[i];
  }
  return out;
}

// One pass: the opening tags that stand directly one after the other at the end of the
// output so far are kept on a stack, so that a pair removed inside one makes the pair
// around it empty in turn. (Removing a pair and searching again from the start would take
// time quadratic in the length of a long text.)
std::string RemoveEmptyTagPairs(std::string_view text) {
  struct Open {
    std::size_t start;  // where the tag begins in the output
    std::string close;  // the tag that would close it
  };
  std::vector<Open> open;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  for (;;) {
    const std::size_t lt = text.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= text.size()) break;
    const std::size_t delim = text.find_first_of(" >", lt + 1);
    if (delim == std::string_view::npos) break;
    const std::size_t gt = text.find('>', delim);
    if (gt == std::string_view::npos) break;
    // Text between two tags, even a blank, means that none of the tags still open is empty, so all
    // of them are given up.
    if (lt > i) {
      out.append(text, i, lt - i);
      open.clear();
    }
    const std::string_view tag = text.substr(lt, gt + 1 - lt);
    // In "<b><i></i></b>" the closing i cuts the output back to "<b>", and the closing b then
    // meets its own opening tag and leaves nothing.
    if (!open.empty() && tag == open.back().close) {
      out.resize(open.back().start);
      open.pop_back();
    } else {
      // The name ends at the first blank or ">", so attributes do not matter for the match. Tags
      // without a partner are pushed too and shield the pair around them: "<b><br></b>" stays
      // whole.
      open.push_back({out.size(), "</" + std::string(text.substr(lt + 1, delim - lt - 1)) + ">"});
      out += tag;
    }
    i = gt + 1;
  }
  out.append(text, i);
  return out;
}

// One pass per tag: a tag that repeats the kind (opening or closing) of the tag before it
// goes, as does a closing tag before the first opening one.
std::string MergeScriptTags(std::string_view text) {
  const std::size_t lead = text.find_first_not_of(' ');
  std::string s(lead == std::string_view::npos ? std::string_view{} : text.substr(lead));
  for (std::string_view tag : {std::string_view("sup>"), std::string_view("sub>")}) {
    std::string out;
    out.reserve(s.size());
    bool seenOpen = false;
    bool lastOpen = false;
    std::size_t i = 0;
    for (std::size_t pos; (pos = s.find(tag, i)) != std::string::npos; i = pos + tag.size()) {
      out.append(s, i, pos - i);
      // The tag text matches both kinds, and the character before it tells them apart.
      // "<sup>a<sup>b</sup></sup>" loses its second opening and second closing tag and becomes
      // "<sup>ab</sup>".
      const bool isOpen = !out.empty() && out.back() == '<';
      if (seenOpen && isOpen != lastOpen) {
        lastOpen = isOpen;
      } else if (!seenOpen && isOpen) {
        seenOpen = lastOpen = true;
      } else {
        // Dropped with the "<" or "</" before it.
        const std::size_t back = seenOpen && isOpen ? 1 : 2;
        out.resize(out.size() - std::min(back, out.size()));
        continue;
      }
      out += tag;
    }
    out.append(s, i);
    s = std::move(out);
  }
  return s;
}

std::string StripTags(std::string_view text) {
  std::string s(text);
  for (;;) {
    std::size_t lt = s.find('<');
    if (lt == std::string::npos) break;
    std::size_t before = 0;
    // A ">" in front of the next "<" belongs to no tag and is dropped while the text is closed up:
    // "a>b<i>c" gives "abc". Behind the last "<" the text is left alone, as is a tag that never
    // closes.
    for (std::size_t i = 0; i < lt; ++i)
      if (s[i] != '>') s[before++] = s[i];
    s.erase(before, lt - before);
    lt = before;
    std::size_t gt = s.find('>', lt);
    if (gt == std::string::npos) break;
    s.erase(lt, gt + 1 - lt);
  }
  return s;
}

std::string MarkupToPlainLine(std::string_view text) {
  std::string s(text);
  std::size_t pos;
  while ((pos = FindNoCase(s, "<br>")) != std::string::npos) s.replace(pos, 4, " ");
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  while ((pos = s.find("  ")) != std::string::npos) s.erase(pos, 1);
  // Runs of blanks are already down to one, so removing a single blank at each end is enough.
  if (!s.empty() && s.front() == ' ') s.erase(0, 1);
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int FirstVisibleCharPos(std::string_view text, int start) {
  bool inTag = false;
  for (int i = std::max(start, 1); i <= static_cast<int>(text.size()); ++i) {
    // Positions count from 1, and 0 means that nothing visible was found. Without the unsigned
    // cast, letters above 127 could be negative and would fail the test against 33.
    unsigned char c = static_cast<unsigned char>(text[static_cast<std::size_t>(i - 1)]);
    if (c == '<')
      inTag = true;
    else if (c == '>')
      inTag = false;
    else if (!inTag && c >= 33)
      return i;
  }
  return 0;
}

int CountTextPages(std::string& text) {
  int n = 0;
  std::size_t last = std::string::npos;
  for (std::size_t pos = text.find("<hr>"); pos != std::string::npos; pos = text.find("<hr>", pos + 4)) {
    ++n;
    last = pos;
  }
  // last counts from 0 and the position from 1, so last + 5 is the first character after "<hr>".
  // Visible text there is a page without an end mark, which it now gets: "a<hr>b" becomes
  // "a<hr>b<br><hr><br>" and counts 2. A second call finds nothing visible behind the last mark
  // and returns 2 again.
  if (n > 0 && FirstVisibleCharPos(text, static_cast<int>(last) + 5) > 0) {
    text += "<br><hr><br>";
    return n + 1;
  }
  // A single mark with nothing visible behind it divides nothing, so it is removed and the text
  // counts as having no pages.
  if (n == 1) {
    text.erase(last, 4);
    return 0;
  }
  return n;
}

// ---- Names, paths, files -----------------------------------------------------------------

std::string MakeValidName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"')
      out += "''";
    else
      out += IsNameChar(c) ? c : '_';
  }
  return out;
}

std::string ExtractDirPart(std::string_view path) {
  // The colon counts as a separator, so "C:a.txt" splits into "C:" and "a.txt". This part and that
  // of ExtractFilePart together give the path again.
  std::size_t p = path.find_last_of("/:\\");
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFilePart(std::string_view path) {
  std::size_t p = path.find_last_of("/:\\");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string JoinUrlPath(std::string_view base, std::string_view relative) {
  for (std::string_view scheme : {"http://", "https://", "file:"})
    if (StartsWithNoCase(relative, scheme)) return std::string(relative);
  std::string b(base);
  for (;;) {
    if (relative.starts_with("./")) {
      relative.remove_prefix(2);
    } else if (relative.starts_with("../")) {
      relative.remove_prefix(3);
      // The search starts before a closing slash, so that it finds the one in front of the last
      // folder: "docs/a/b/" with "../c" is cut to "docs/a/" and gives "docs/a/c". With no folder
      // left to leave, the result is empty.
      std::size_t cut = b.size() >= 2 ? b.rfind('/', b.size() - 2) : std::string::npos;
      if (cut == std::string::npos) return {};
      b.resize(cut + 1);
    } else {
      break;
    }
  }
  while (relative.starts_with("/")) relative.remove_prefix(1);
  if (b.empty() || b.back() != '/') b += '/';
  return b + std::string(relative);
}

std::string GetAppDataFolder() {
  std::string folder = plat::AppDataFolder();
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

bool IsFileWritable(const std::string& path) { return !path.empty() && plat::IsWritable(path); }

// ---- Menus ------------------------------------------------------------------------------

TMenuItem& AddPopupItem(TPopupMenu& menu, std::string caption, int tag, bool checked,
                        std::function<void(const TMenuItem&)> onClick) {
  TMenuItem& item = menu.Add(std::move(caption), tag, std::move(onClick));
  item.Checked = checked;
  return item;
}
