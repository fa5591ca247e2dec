/*
 * Gives the fuzz targets a repeatable model state, a fixed construction whose objects can be
 * named, and comparisons of saved texts. StartModel does its set-up once but reseeds the random
 * numbers on each call, so a call at the start of an input makes that input repeatable.
 * NamedObjects builds its list from the embedded XML and hands out the same one until its object
 * count changes. The comparison of saved texts walks both together and measures how far two
 * numbers differ in steps between neighbouring doubles. Fail ends the process, so the code behind
 * a failed check may rely on the condition.
 */
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "numerics/Random.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"

namespace fuzz {

namespace {

// The named objects as a construction file holds them (without layout).
constexpr const char* kNamedObjectsDocument =
    R"~(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header>)~"
    R"~(<created prog_name="fuzz" prog_version="3.1.0.0" date="2024-05-04T10:00:00"/></header>)~"
    R"~(<windowdata><log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/>)~"
    R"~(<scr_window width="400" height="300"/></windowdata><objlist>)~"
    R"~(<Origin id="1" name="O" cosys_type="1"><appearance color="$00C0C0C0"/><position x="0" y="0"/></Origin>)~"
    R"~(<Axis id="2" name="xa" label="x"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>)~"
    R"~(<Axis id="3" name="ya" label="y"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>)~"
    R"~(<UnityPoint id="4" name="X_1"><parents>2</parents><position x="1" y="0"/></UnityPoint>)~"
    R"~(<UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>)~"
    R"~(<Point id="6" name="A"><position x="1" y="2"/></Point>)~"
    R"~(<Point id="7" name="B"><position x="-2" y="0.5"/></Point>)~"
    R"~(<Line id="8" name="g"><parents>6;7</parents><position x1="1" y1="2" x2="-2" y2="0.5"/></Line>)~"
    R"~(<Point id="9" name="C"><parents>8</parents><position x="-0.5" y="1.25"/></Point>)~"
    R"~(<BasisLine id="10" name="h"><position x1="0" y1="-2" x2="1" y2="-1.5"/></BasisLine>)~"
    R"~(<Number id="11" name="a" show_name="true"><position x="-9.5" y="7" width="250" height="33"/>)~"
    R"~(<value min="-3" actual="1.5" max="5" quant="0.1" ani_step="0.01"/></Number>)~"
    R"~(<PointWDC id="12" name="P"><parents>1;11</parents>)~"
    R"~(<position x="1.5" y="0.5625" x_term="a" y_term="a^2/4"/></PointWDC>)~"
    R"~(<Term id="13" name="T1" show_name="true" show_term="true"><parents>6</parents>)~"
    R"~(<position x="-9.5" y="5.5" width="150" height="33"/><value term="x(A)*y(A)"/></Term>)~"
    R"~(<Point id="14" name="Q"><position x="3" y="-1"/></Point>)~"
    R"~(</objlist></pq:drawing>)~";

}  // namespace

void StartModel() {
  // The initialiser of the static runs on the first call only. The reseeding below stays outside
  // it, so that an input draws the same random numbers whichever inputs ran before.
  static const bool started = [] {
    FillMessageTables();
    InitTermMessages();
    InitCoordLimits();
    // 96 pixels per inch over 2.54 cm per inch: about 37.8 pixels per centimetre.
    PixelsPerCmX = PixelsPerCmY = DefaultViewScaleX = DefaultViewScaleY = 96.0 / 2.54;
    DefaultTextFont.size = 10;
    UseBackBuffer = true;
    plat::SetMessageBoxHandler([](plat::MessageKind, const std::string&) {});
    return true;
  }();
  (void)started;
  RandSeed(1);
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped too, so that a literal \x41 in the text cannot be mistaken for an
    // escaped byte. A line feed comes out as \x0A.
    if (u < 0x20 || u >= 0x7F || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

void Fail(const char* what, std::string_view first, std::string_view second) {
  std::fprintf(stderr, "==fuzz== check failed: %s\n", what);
  if (!first.empty() || !second.empty()) {
    // Long texts: from a little before the first difference on.
    std::size_t from = 0;
    if (first.size() > 400 || second.size() > 400) {
      std::size_t at = 0;
      while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
      // With the first difference at character 500, the excerpt starts at 380 and holds up to 400
      // characters of each text, so the difference lies inside it with some context before it.
      from = at > 120 ? at - 120 : 0;
      std::fprintf(stderr, "==fuzz== the texts differ from character %zu on\n", at);
    }
    auto part = [from](std::string_view t) { return Escaped(t.substr(std::min(from, t.size()), 400)); };
    std::fprintf(stderr, "==fuzz== first:  \"%s\"\n", part(first).c_str());
    std::fprintf(stderr, "==fuzz== second: \"%s\"\n", part(second).c_str());
  }
  std::fflush(stderr);
  std::abort();
}

namespace {

std::unique_ptr<TRezObjListe> BuildNamedObjects() {
  plat::XmlDocument document;
  if (!document.Parse(kNamedObjectsDocument).ok) Fail("the named objects do not parse");
  static TRezObjListe templ(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, nullptr);
  std::unique_ptr<TRezObjListe> made = TRezObjListe::CreateFromDocument(document.DocumentElement(), nullptr, templ);
  made->RemoveUnknownObjects();
  made->UpdateAfterLoad(true);
  // These names are looked up right away, so that a fault in the embedded document stops the run
  // here and does not show up later as terms with unknown names.
  for (const char* name : {"A", "B", "C", "g", "h", "a", "P", "T1", "Q"})
    if (!made->FindByName(name) || !made->FindByName(name)->IsValid()) Fail("a named object is missing", name);
  return made;
}

}  // namespace

TRezObjListe& NamedObjects() {
  static std::unique_ptr<TRezObjListe> list;
  static int count = 0;
  // A parse may add the measurements its term reads: every input starts from the same objects.
  if (!list || list->Count() != count) {
    StartModel();
    // Releasing the old list ends the references handed out before, so a caller must fetch the
    // list anew for each input and not keep it.
    list.reset();
    list = BuildNamedObjects();
    count = list->Count();
  }
  return *list;
}

bool UsesRandom(const TKnoten* root) {
  bool random = false;
  ForEachTermNode(root, [&random](const TKnoten& n) {
    if (n.Op == opRandom) random = true;
    return !random;
  });
  return random;
}

TMacroBinding BindingOf(const TRezObjListe& list) {
  // The returned function holds the list by reference, so the list must outlive it. For an id
  // without an active object it gives false and leaves the name as it was.
  return [&list](int n, std::string& name) {
    const TRezObj* obj = list.FindActiveById(n);
    if (!obj) return false;
    name = obj->GetName();
    return true;
  };
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

bool SameValue(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Infinities are settled before the subtraction, since the difference of two equal ones is NaN
  // and would fail the test below.
  if (std::isinf(a) || std::isinf(b)) return a == b;
  // The tolerance scales with the larger magnitude and has no absolute floor: 1000 and
  // 1000.0000005 differ by 5e-7, under the 1e-6 allowed, while 0 matches only a zero.
  return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
}

namespace {
// How many doubles lie between x and y, counted through 0; the most for a NaN.
std::uint64_t UnitsApart(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return UINT64_MAX;
  // A key ordered as the values are: the magnitude's bits above the middle for positive
  // values, below it for negative ones (both zeros on the middle).
  auto ordered = [](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    // Negative values count down from the middle as their magnitude grows, so neighbouring doubles
    // get neighbouring keys. The smallest positive double has the key kSign + 1 and its negative
    // kSign - 1, two units apart.
    return bits & kSign ? kSign - (bits & ~kSign) : kSign + bits;
  };
  const std::uint64_t ox = ordered(x), oy = ordered(y);
  return ox > oy ? ox - oy : oy - ox;
}
}  // namespace

bool OnlyLastDigitsDiffer(std::string_view a, std::string_view b, std::uint64_t units) {
  auto numberStart = [](std::string_view s, std::size_t i) {
    return i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '.');
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (numberStart(a, i) && numberStart(b, j)) {
      double x = 0, y = 0;
      const auto ra = std::from_chars(a.data() + i, a.data() + a.size(), x);
      const auto rb = std::from_chars(b.data() + j, b.data() + b.size(), y);
      // A value beyond the range of double or a minus without digits gives an error here, and the
      // plain character comparison below takes over.
      if (ra.ec == std::errc() && rb.ec == std::errc()) {
        const std::string_view ta(a.data() + i, static_cast<std::size_t>(ra.ptr - (a.data() + i)));
        const std::string_view tb(b.data() + j, static_cast<std::size_t>(rb.ptr - (b.data() + j)));
        // Equal spellings pass without counting units, so even a NaN written alike in both texts
        // matches, although UnitsApart gives the maximum for it.
        if (ta != tb && !(UnitsApart(x, y) <= units)) return false;
        i += ta.size();
        j += tb.size();
        continue;
      }
    }
    if (a[i] != b[j]) return false;
    ++i;
    ++j;
  }
  // Both texts must be used up: one that merely begins with the other counts as different.
  return i == a.size() && j == b.size();
}

void BlankEditTime(std::string& text) {
  const std::size_t edited = text.find("<edited ");
  if (edited == std::string::npos) return;
  const std::size_t end = text.find('>', edited);
  const std::size_t date = text.find(" date=\"", edited);
  // The date has to lie inside this tag, or that of a later element would be blanked. The 7 is the
  // length of the searched attribute start, so only the value goes and the attribute stays, empty.
  if (date != std::string::npos && date < end) {
    const std::size_t from = date + 7, to = text.find('"', from);
    if (to != std::string::npos) text.erase(from, to - from);
  }
}

}  // namespace fuzz
