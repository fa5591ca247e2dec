#include "base/RTF2HTMLConv.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/Errors.h"
#include "base/Utility.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// Face names are cut to this length (no platform face name is longer), so that a font
// switch never copies an unbounded name into the markup again and again.
constexpr std::size_t kMaxFaceLength = 31;
// Numbers beyond this are read as it: nothing overflows, and no text needs more.
constexpr long long kMaxNumber = 999999999;
// How far "\plain" looks for a size change ahead of a script change.
constexpr std::size_t kPlainLookAhead = 256;
// The code of the bullet operator, which the editors write as a Unicode escape; it is shown
// as the multiplication sign of the Symbol font.
constexpr long long kBulletOperator = 8729;

constexpr std::string_view kFontClose = "</font>";
constexpr std::string_view kDefaultFace = "Arial";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool EndsWithBreak(std::string_view s) {
  if (s.size() < 4) return false;
  std::string tail(s.substr(s.size() - 4));
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == "<br>";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void ThrowNotANumber(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' ist kein g\xFCltiger Integerwert");
}

// The position behind the "}" that closes the group opened at `open`; the end of the text
// when the group is not closed.
std::size_t GroupEnd(std::string_view t, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (t[i] == '{') {
      ++depth;
    } else if (t[i] == '}' && depth > 0) {
      if (--depth == 0) return i + 1;
    }
  }
  return t.size();
}

std::string FontTag(std::string_view face, long long size) {
  return "<font face=\"" + std::string(face) + "\" size=\"" + std::to_string(size) + "\">";
}

// Whether some markup shows anything: a character after the blank outside the tags
// (blanks and control characters alone show nothing).
bool ShowsSomething(std::string_view s) {
  bool inTag = false;
  for (char c : s) {
    if (inTag) {
      inTag = c != '>';
    } else if (c == '<') {
      inTag = true;
    } else if (!IsBlankOrControl(c)) {
      return true;
    }
  }
  return false;
}

// Removes the font spans that show nothing. The tags and blanks of a removed span move to
// the start of the next span, so that a format opened in it stays open.
std::string RemoveEmptySpans(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::string carry;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = s.find("<font", pos);
    const std::size_t gt = open == npos ? npos : s.find('>', open);
    if (gt == npos) {
      out.append(s, pos);
      break;
    }
    const std::size_t close = s.find(kFontClose, gt + 1);
    const std::string_view content =
        close == npos ? std::string_view{} : std::string_view(s).substr(gt + 1, close - gt - 1);
    if (close != npos && !ShowsSomething(content)) {
      out.append(s, pos, open - pos);
      carry += content;
      pos = close + kFontClose.size();
      continue;
    }
    out.append(s, pos, gt + 1 - pos);
    if (gt + 1 < s.size()) out += carry;
    carry.clear();
    if (close == npos) {  // the last span, not closed yet
      out.append(s, gt + 1);
      break;
    }
    out.append(s, gt + 1, close + kFontClose.size() - gt - 1);
    pos = close + kFontClose.size();
  }
  return out;
}

// Joins a span with the spans directly behind it that open with the same tag.
std::string MergeEqualSpans(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = s.find("<font", pos);
    const std::size_t gt = open == npos ? npos : s.find('>', open);
    if (gt == npos) {
      out.append(s, pos);
      return out;
    }
    const std::string_view tag = std::string_view(s).substr(open, gt + 1 - open);
    out.append(s, pos, gt + 1 - pos);
    std::size_t p = gt + 1;
    for (;;) {
      const std::size_t close = s.find(kFontClose, p);
      if (close == npos) {
        out.append(s, p);
        return out;
      }
      const std::size_t behind = close + kFontClose.size();
      if (s.compare(behind, tag.size(), tag) == 0) {
        out.append(s, p, close - p);
        p = behind + tag.size();
        continue;
      }
      out.append(s, p, behind - p);
      pos = behind;
      break;
    }
  }
}

// One conversion; the reading position moves through the text once.
class RtfConverter {
 public:
  explicit RtfConverter(std::string_view rtf) : t_(rtf) {}
  std::string Run();

 private:
  bool AtEnd() const { return i_ >= t_.size(); }
  bool At(char c) const { return i_ < t_.size() && t_[i_] == c; }

  // Decimal digits at the reading position; with `required`, their absence raises. One
  // blank behind them is consumed when `takeBlank`. -1 when there are none.
  long long ReadNumber(bool required, bool takeBlank = true);
  // The control word behind a backslash: "'" or the run of letters (with the blank behind
  // a non-empty run).
  std::string ReadWord();
  void ReadFontTable();
  std::size_t ReadFontEntry(std::size_t from);
  std::string_view FaceOf(long long font) const;
  void SwitchFont();
  void Body();
  void AddText(char c);
  void ControlWord();
  void Toggle(char letter, std::string_view tag);
  void ScriptWord(int script, std::string_view tag, std::string_view other, char letter);
  void SkipSize();
  void Plain();
  void HexChar();
  void DropSubstitute();
  // Removes characters ahead of the reading position: only the few characters between
  // the reading position and the removed characters move, not the rest of the text.
  void EraseAhead(std::size_t at, std::size_t len);

  std::string t_;
  std::size_t i_ = 0;
  std::string out_;
  std::string open_;  // open formats, last opened last: b, i, u, h (sup), l (sub)
  long long font_ = -1;
  long long size_ = 12;
  int script_ = 0;  // 0 normal, 1 superscript, -1 subscript
  std::vector<std::string> fonts_;
  bool textOut_ = false;
};

long long RtfConverter::ReadNumber(bool required, bool takeBlank) {
  if (AtEnd() || !IsDigit(t_[i_])) {
    if (required) ThrowNotANumber({});
    return -1;
  }
  long long v = 0;
  while (!AtEnd() && IsDigit(t_[i_])) {
    v = std::min(kMaxNumber, v * 10 + (t_[i_] - '0'));
    ++i_;
  }
  if (takeBlank && At(' ')) ++i_;
  return v;
}

std::string RtfConverter::ReadWord() {
  if (At('\'')) {
    ++i_;
    return "'";
  }
  const std::size_t from = i_;
  while (!AtEnd() && IsLetter(t_[i_])) ++i_;
  std::string word = t_.substr(from, i_ - from);
  if (!word.empty() && At(' ')) ++i_;
  return word;
}

void RtfConverter::ReadFontTable() {
  while (!AtEnd() && t_[i_] != '}') {
    if (t_[i_] == '{') {
      // An entry in braces is read within them and passed over as a whole.
      const std::size_t end = GroupEnd(t_, i_);
      ReadFontEntry(i_ + 1);
      i_ = end;
    } else {
      i_ = ReadFontEntry(i_);
    }
  }
  if (!AtEnd()) ++i_;  // the table's "}"
}

// Reads one entry from `from` to its ";" (or to the "}" of its level) and returns the
// position behind what it read. The name begins behind the entry's first blank (a group
// nested in the entry counts as a blank) and ends before its ";"; an entry without a blank
// is all name, an entry without a ";" adds no font.
std::size_t RtfConverter::ReadFontEntry(std::size_t from) {
  std::size_t nameFrom = from;
  for (std::size_t q = from; q < t_.size(); ++q) {
    const char c = t_[q];
    if (c == ' ') {
      nameFrom = q + 1;
      break;
    }
    if (c == '{') {
      nameFrom = GroupEnd(t_, q);
      break;
    }
    if (c == ';' || c == '}') break;
  }
  // The name stands in a tag: quotes and angle brackets are left out.
  std::string name;
  auto add = [&name](char c) {
    if (name.size() < kMaxFaceLength && c != '"' && c != '<' && c != '>' && static_cast<unsigned char>(c) >= ' ')
      name += c;
  };
  std::size_t q = nameFrom;
  while (q < t_.size()) {
    const char c = t_[q];
    if (c == ';') {
      fonts_.push_back(std::move(name));
      return q + 1;
    }
    if (c == '}') return q;
    if (c == '{') {
      add(' ');
      q = GroupEnd(t_, q);
      continue;
    }
    add(c);
    ++q;
  }
  return q;
}

// A font number that the table does not hold (or a text without a table) gives the face
// the text starts with.
std::string_view RtfConverter::FaceOf(long long font) const {
  if (font >= 0 && font < static_cast<long long>(fonts_.size())) return fonts_[static_cast<std::size_t>(font)];
  return kDefaultFace;
}

void RtfConverter::SwitchFont() {
  out_ += kFontClose;
  out_ += FontTag(FaceOf(font_), size_);
}

void RtfConverter::AddText(char c) {
  switch (c) {
    case '<': out_ += "&lt;"; break;
    case '>': out_ += "&gt;"; break;
    case '&': out_ += "&amp;"; break;
    default: out_ += c;
  }
  textOut_ = true;
}

void RtfConverter::Body() {
  while (!AtEnd()) {
    const char c = t_[i_];
    if (c == '\b' || c == '\r' || c == '}') {
      ++i_;
      if (textOut_) out_ += ' ';
    } else if (c == '\n') {
      ++i_;
    } else if (c == '{') {
      i_ = GroupEnd(t_, i_);
    } else if (c == '\\') {
      ++i_;
      ControlWord();
    } else {
      AddText(c);
      ++i_;
    }
  }
}

void RtfConverter::ControlWord() {
  const std::string word = ReadWord();
  if (word == "'") {
    HexChar();
  } else if (word == "f") {
    font_ = ReadNumber(true);
    SwitchFont();
  } else if (word == "fs") {
    const long long n = ReadNumber(true);
    if (script_ == 0) {
      size_ = n / 2;
      SwitchFont();
    }
  } else if (word == "b") {
    Toggle('b', "b");
  } else if (word == "i") {
    Toggle('i', "i");
  } else if (word == "ul") {
    Toggle('u', "u");
  } else if (word == "ulnone") {
    out_ += "</u>";
  } else if (word == "par") {
    out_ += "<br>";
  } else if (word == "tab") {
    out_ += "  ";
  } else if (word == "dn") {
    ScriptWord(-1, "sub", "sup", 'l');
  } else if (word == "up") {
    ScriptWord(1, "sup", "sub", 'h');
  } else if (word == "super") {
    out_ += "<sup>";
    SkipSize();
    open_ += 'h';
  } else if (word == "nosupersub") {
    out_ += "</sup>";
    SkipSize();
    DeleteChars("h", open_);
  } else if (word == "plain") {
    Plain();
  } else if (word == "u") {
    if (ReadNumber(true) == kBulletOperator) {
      out_ += "<font face=\"Symbol\"> \xD7 </font>";
      textOut_ = true;
      DropSubstitute();
    }
  } else {
    // Any other word: its parameter (with the blank behind it) is passed over.
    const std::size_t from = i_;
    while (!AtEnd() && (IsDigit(t_[i_]) || t_[i_] == '+' || t_[i_] == '-')) ++i_;
    if (i_ > from && At(' ')) ++i_;
  }
}

// "\b", "\i", "\ul" with an optional number: 0 closes the format, any other number (or
// none) opens it. The blank behind the number is text.
void RtfConverter::Toggle(char letter, std::string_view tag) {
  const long long n = ReadNumber(false, false);
  if (n == 0) {
    out_ += "</";
    out_ += tag;
    out_ += '>';
    const std::size_t at = open_.find(letter);
    if (at != npos) open_.erase(at, 1);
  } else {
    out_ += '<';
    out_ += tag;
    out_ += '>';
    open_ += letter;
  }
}

// "\up N" and "\dn N": N >= 1 opens the script, 0 ends whichever script is open.
void RtfConverter::ScriptWord(int script, std::string_view tag, std::string_view other, char letter) {
  const long long n = ReadNumber(true);
  if (n >= 1) {
    script_ = script;
    out_ += '<';
    out_ += tag;
    out_ += '>';
    open_ += letter;
    return;
  }
  out_ += "</";
  out_ += script_ == script ? tag : other;
  out_ += '>';
  script_ = 0;
  DeleteChars(std::string_view(&letter, 1), open_);
  SkipSize();
}

// A font or size word directly behind a script change is passed over with its number.
void RtfConverter::SkipSize() {
  if (i_ + 1 >= t_.size() || t_[i_] != '\\' || t_[i_ + 1] != 'f') return;
  std::size_t e = i_ + 1;
  while (e < t_.size() && IsLetter(t_[e])) ++e;
  const std::string_view word = std::string_view(t_).substr(i_ + 1, e - i_ - 1);
  if (word != "f" && word != "fs") return;
  ++i_;
  ReadWord();
  ReadNumber(true);
}

// Closes every open format. A size change that comes with a script change right behind
// (before the next blank) is dropped first: the script sets its own size.
void RtfConverter::Plain() {
  if (script_ == 0) {
    std::string_view ahead = std::string_view(t_).substr(i_, kPlainLookAhead);
    ahead = ahead.substr(0, ahead.find(' '));
    if (ahead.find("\\up") != npos || ahead.find("\\dn") != npos) {
      const std::size_t fs = ahead.find("\\fs");
      if (fs != npos) {
        const std::size_t at = i_ + fs;
        std::size_t e = at + 3;
        while (e < t_.size() && IsDigit(t_[e])) ++e;
        EraseAhead(at, e - at);
      }
    }
  }
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    switch (*it) {
      case 'b': out_ += "</b>"; break;
      case 'h': out_ += "</sup>"; script_ = 0; break;
      case 'i': out_ += "</i>"; break;
      case 'l': out_ += "</sub>"; script_ = 0; break;
      case 'u': out_ += "</u>"; break;
      default: break;
    }
  }
  open_.clear();
}

void RtfConverter::EraseAhead(std::size_t at, std::size_t len) {
  std::copy_backward(t_.begin() + static_cast<std::ptrdiff_t>(i_), t_.begin() + static_cast<std::ptrdiff_t>(at),
                     t_.begin() + static_cast<std::ptrdiff_t>(at + len));
  i_ += len;
}

void RtfConverter::HexChar() {
  if (i_ + 2 > t_.size() || HexValue(t_[i_]) < 0 || HexValue(t_[i_ + 1]) < 0)
    ThrowNotANumber("$" + t_.substr(i_, 2));
  AddText(static_cast<char>(HexValue(t_[i_]) * 16 + HexValue(t_[i_ + 1])));
  i_ += 2;
}

// The character that stands in for a Unicode escape in readers without Unicode; a "\'"
// with its two digits counts as one.
void RtfConverter::DropSubstitute() {
  if (AtEnd()) return;
  if (t_.compare(i_, 2, "\\'") == 0 && i_ + 3 < t_.size() && HexValue(t_[i_ + 2]) >= 0 && HexValue(t_[i_ + 3]) >= 0)
    i_ += 4;
  else
    ++i_;
}

std::string RtfConverter::Run() {
  // Control characters at the end do not belong to the text.
  std::size_t n = t_.size();
  while (n > 0 && static_cast<unsigned char>(t_[n - 1]) < ' ') --n;
  t_.resize(n);

  const std::size_t deff = t_.find("\\deff");
  if (deff != npos) {
    i_ = deff + 5;
    font_ = ReadNumber(true);
  }
  size_ = 12;

  const std::size_t table = t_.find("{\\fonttbl", i_);
  if (table != npos) {
    i_ = table + 9;
    ReadFontTable();
  }

  out_ = FontTag(FaceOf(font_), 12);

  // A group right behind the font table (a colour table, a style sheet) is passed over;
  // the outermost group of a text that names neither a default font nor a font table is
  // the text itself.
  if (At('{')) {
    if (t_.compare(i_, 5, "{\\rtf") == 0)
      ++i_;
    else
      i_ = GroupEnd(t_, i_);
  }
  script_ = 0;
  Body();

  std::string s = MergeEqualSpans(RemoveEmptySpans(out_));
  // Blanks at the end go, and with each a paragraph end right before it.
  while (!s.empty() && IsBlankOrControl(s.back())) {
    s.pop_back();
    if (EndsWithBreak(s)) s.resize(s.size() - 4);
  }
  s += kFontClose;
  return RemoveEmptyTagPairs(MergeScriptTags(s));
}

// The number written directly behind position `at` (0 when there is none), as a colour value (at most 255).
int ColorValue(std::string_view t, std::size_t at) {
  int v = 0;
  for (; at < t.size() && IsDigit(t[at]); ++at) v = std::min(255, v * 10 + (t[at] - '0'));
  return v;
}

}  // namespace

std::string RtfToMarkup(std::string_view rtf) { return RtfConverter(rtf).Run(); }

plat::Color GetRtfTextColor(std::string_view rtf) {
  std::size_t p = rtf.find("colortbl");
  if (p == npos) return 0;
  p = rtf.find('\\', p + 8);
  if (p == npos) return 0;

  // The last place of each "\cfN" from the table on: entry i is the text colour when the
  // rest of the text from that entry on names "\cf" with exactly that number.
  std::map<long long, std::size_t> lastUse;
  for (std::size_t q = rtf.find("\\cf", p); q != npos; q = rtf.find("\\cf", q + 3)) {
    std::size_t e = q + 3;
    if (e >= rtf.size() || !IsDigit(rtf[e])) continue;
    long long v = 0;
    for (; e < rtf.size() && IsDigit(rtf[e]); ++e) v = std::min(kMaxNumber, v * 10 + (rtf[e] - '0'));
    lastUse[v] = q;
  }

  plat::Color color = 0;
  for (long long entry = 0; p < rtf.size() && rtf[p] != '}'; ++entry) {
    const std::size_t r = rtf.find("\\red", p), g = rtf.find("\\green", p), b = rtf.find("\\blue", p);
    if (r == npos || g == npos || b == npos) break;
    const auto use = lastUse.find(entry);
    if (use != lastUse.end() && use->second >= p)
      color = plat::MakeColor(ColorValue(rtf, r + 4), ColorValue(rtf, g + 6), ColorValue(rtf, b + 5));
    p = std::max({r + 4, g + 6, b + 5});
    while (p < rtf.size() && (rtf[p] == ' ' || rtf[p] == ';' || IsDigit(rtf[p]))) ++p;
  }
  return color;
}
