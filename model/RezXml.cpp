// The construction's XML sections: "header", "windowdata" and "objlist", the reader of
// a whole document and the after-load pass.
#include <charconv>
#include <cmath>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "model/ClassTagTable.h"
#include "model/ParentObj.h"
#include "model/RezLine.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezGroup.h"
#include "model/RezUnknown.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Text1252.h"
#include "platform/XmlDom.h"

// Sent to the control when a construction has been read completely (the task check may
// have changed).
constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;

namespace {

const char* kProgName = "Vestra Planoxa";

std::string_view Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

double NumberFromText(std::string_view text, const char* what) {
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v))
    throw EConvertError("'" + std::string(text) + "' ist kein g\xFCltiger Gleitkommawert (" + what + ")");
  return v;
}

std::int32_t ToInt(std::string_view text, const char* what) {
  std::string_view t = Trim(text);
  bool hex = !t.empty() && t.front() == '$';
  if (hex) t.remove_prefix(1);
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, hex ? 16 : 10);
  bool ok = !t.empty() && ec == std::errc() && ptr == t.data() + t.size() &&
            (hex ? v >= 0 && v <= 0xFFFFFFFFLL : v >= INT32_MIN && v <= INT32_MAX);
  if (!ok) throw EConvertError("'" + std::string(text) + "' ist kein g\xFCltiger Integerwert (" + what + ")");
  return static_cast<std::int32_t>(hex ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v)) : v);
}

double Attr(const plat::XmlNode& e, const char* name) {
  auto v = e.Attribute(name);
  if (!v) throw EConvertError(std::string("Attribut fehlt: ") + name);
  return NumberFromText(*v, name);
}

plat::XmlNode Required(const plat::XmlNode& parent, const char* name) {
  plat::XmlNode child = parent.FirstChildElement(name);
  if (!child) throw EConvertError(std::string("Element fehlt: ") + name);
  return child;
}

// The shortest text that reads back as the same number, with "." as separator.
std::string FloatText(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

std::string HexColor(plat::Color c) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "$";
  for (int shift = 28; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
  return out;
}

std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// The program file does not change while it runs: its version is read once.
std::string HostVersion() {
  static const std::string version = GetFileVersionText(plat::HostExecutablePath());
  return version;
}

std::int32_t ClampDecimals(std::int32_t d) { return std::clamp(d, 0, 15); }

}  // namespace

// ---- Reading ------------------------------------------------------------------------------

std::unique_ptr<TRezObjListe> TRezObjListe::CreateFromDocument(const plat::XmlNode& root,
                                                               TValTabData* valueTable,
                                                               TRezObjListe& templ) {
  auto list = std::make_unique<TRezObjListe>(templ.Window, templ.ScreenRect, templ.ScreenCanvas);
  list->ScaleX = templ.ScaleX;
  list->ScaleY = templ.ScaleY;
  list->SkewX = templ.SkewX;
  list->SkewY = templ.SkewY;
  list->OriginPixel = templ.OriginPixel;
  if (templ.GroupList) list->GroupList->SetVisibleMask(templ.GroupList->VisibleMask());
  list->Buffered = templ.Buffered;
  if (templ.Buffered && templ.BackBuffer) {
    list->BackBuffer = std::move(templ.BackBuffer);
    list->bufferCanvas_ = std::move(templ.bufferCanvas_);
    list->Canvas = list->bufferCanvas_ ? list->bufferCanvas_.get() : list->ScreenCanvas;
  }
  // The screen canvas now belongs to the new construction.
  templ.ScreenCanvas = nullptr;
  templ.Canvas = nullptr;
  templ.Buffered = false;

  list->SetLoading(true);
  list->OutputMode = 1;
  list->ReadHeader(Required(root, "header"));
  list->ReadWindowData(Required(root, "windowdata"), valueTable);
  if (plat::XmlNode objList = root.FirstChildElement("objlist")) list->ReadObjList(objList);
  // Ids are looked up in one table (the object of an id with the highest index wins, as
  // FindById finds it), so that resolving stays linear in the number of objects; what
  // finds nothing is left to ResolveParents, which drops it.
  {
    std::unordered_map<std::int32_t, TRezObj*> byId;
    byId.reserve(static_cast<std::size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i)
      if (TRezObj* o = list->Get(i); o->Id >= 1) byId[o->Id] = o;
    auto resolve = [&byId](TObjPtrList& refs) {
      for (int k = 0; k < refs.Count(); ++k) {
        const TObjPtrList::Entry& e = refs.EntryAt(k);
        if (e.Resolved()) continue;
        if (auto it = byId.find(e.RawId); it != byId.end()) refs.Replace(k, it->second);
      }
    };
    for (int i = 0; i < list->Count(); ++i) {
      TRezObj* o = list->Get(i);
      resolve(o->Parents);
      if (auto* p = dynamic_cast<TGPoint*>(o)) resolve(p->Friends);
    }
  }
  for (int i = 0; i < list->Count(); ++i) list->Get(i)->ResolveParents();
  if (plat::XmlNode groups = root.FirstChildElement("grouplist")) list->GroupList->ReadXml(groups);
  list->Animating = 0;
  list->OutputMode = 1;
  return list;
}

void TRezObjListe::ReadHeader(const plat::XmlNode& header) {
  plat::XmlNode created = Required(header, "created");
  ProgName = created.AttributeOr("prog_name");
  if (auto version = created.Attribute("prog_version")) {
    ProgVersion = *version;
    if (!ProgVersion.empty() && ProgName.empty()) ProgName = kProgName;
  }
  Commands.clear();
  if (plat::XmlNode env = header.FirstChildElement("environment")) {
    if (plat::XmlNode v = env.FirstChildElement("validation")) {
      Condition = v.AttributeOr("condition");
      Hint = v.AttributeOr("hint");
      VarTypes = v.AttributeOr("vartypes");
    }
    if (plat::XmlNode c = env.FirstChildElement("commands")) Commands = c.TextContent();
    if (plat::XmlNode links = env.FirstChildElement("links")) {
      LinkForward = links.AttributeOr("forward");
      LinkBack = links.AttributeOr("back");
    }
  }
}

void TRezObjListe::ReadWindowData(const plat::XmlNode& wd, TValTabData* valueTable) {
  plat::XmlNode logWindow = Required(wd, "log_window");
  const double xmin = Attr(logWindow, "xmin"), xmax = Attr(logWindow, "xmax");
  const double ymin = Attr(logWindow, "ymin"), ymax = Attr(logWindow, "ymax");
  plat::XmlNode scr = Required(wd, "scr_window");
  auto w = scr.Attribute("width");
  auto h = scr.Attribute("height");
  if (!w || !h) throw EConvertError("scr_window ohne Gr\xF6\xDF" "e");
  const std::int32_t width = ToInt(*w, "width"), height = ToInt(*h, "height");
  // A window without extent, or turned over, gives no usable scale.
  if (!(xmax > xmin) || !(ymax > ymin) || width <= 0 || height <= 0)
    throw EConvertError("Ung\xFCltiges Zeichenfenster");

  BackColor = plat::kWhite;
  if (plat::XmlNode back = wd.FirstChildElement("back_col")) {
    std::string text = back.TextContent();
    if (!Trim(text).empty()) BackColor = static_cast<plat::Color>(ToInt(text, "back_col")) & 0xFFFFFF;
  }

  if (plat::XmlNode font = wd.FirstChildElement("startfont")) {
    StartFont = plat::Font{};
    StartFont.name = font.AttributeOr("fontname", StartFont.name);
    if (auto size = font.Attribute("fontsize")) StartFont.size = ToInt(*size, "fontsize");
    StartFont.charset = 1;
    if (auto cs = font.Attribute("fontcharset")) StartFont.charset = ToInt(*cs, "fontcharset");
    auto flag = [&](const char* name, unsigned bit) {
      if (auto v = font.Attribute(name); v && plat::LowerCase1252(*v) == "true") StartFont.style |= bit;
    };
    flag("attr_bold", plat::kFontBold);
    flag("attr_italic", plat::kFontItalic);
    flag("attr_underline", plat::kFontUnderline);
    flag("attr_strikeout", plat::kFontStrikeOut);
  } else {
    StartFont = DefaultTextFont;
  }

  // Display options start from their defaults, so nothing is carried over from the file
  // read before.
  LengthDecimals = 3;
  AngleDecimals = 0;
  AreaDecimals = 2;
  SignedAngles = true;
  DefLocLineStatus = -2;
  SetDefLocLineStatus(-1);
  if (plat::XmlNode options = wd.FirstChildElement("options")) {
    if (auto v = options.Attribute("LengthDecimals")) LengthDecimals = ClampDecimals(ToInt(*v, "LengthDecimals"));
    if (auto v = options.Attribute("AreaDecimals")) AreaDecimals = ClampDecimals(ToInt(*v, "AreaDecimals"));
    if (auto v = options.Attribute("AngleDecimals")) AngleDecimals = ClampDecimals(ToInt(*v, "AngleDecimals"));
    if (auto v = options.Attribute("LengthUnit")) LengthUnit = *v;
    if (auto v = options.Attribute("AreaUnit")) AreaUnit = *v;
    if (auto v = options.Attribute("AngleUnit")) AngleUnit = *v;
    if (auto v = options.Attribute("SignedAngles")) SignedAngles = plat::LowerCase1252(*v) != "false";
    // The writer stores the status as "DefLocLineStatus"; older files used the pair
    // "LocLineStyle" / "LocLineStatus".
    if (auto v = options.Attribute("DefLocLineStatus"))
      SetDefLocLineStatus(ToInt(*v, "DefLocLineStatus"));
    else if (options.HasAttribute("LocLineStyle"))
      if (auto s = options.Attribute("LocLineStatus")) SetDefLocLineStatus(ToInt(*s, "LocLineStatus"));
  }

  if (plat::XmlNode vt = wd.FirstChildElement("ValTabData"); vt && valueTable) {
    valueTable->Visible = plat::LowerCase1252(vt.AttributeOr("visible")) == "true" || vt.AttributeOr("visible") == "-1";
    valueTable->XMin = vt.AttributeOr("xmin");
    valueTable->XMax = vt.AttributeOr("xmax");
    valueTable->DX = vt.AttributeOr("dx");
    valueTable->Marked = vt.AttributeOr("marked");
    auto i = [&](const char* n) { auto v = vt.Attribute(n); return v ? ToInt(*v, n) : 0; };
    valueTable->Left = i("left");
    valueTable->Top = i("top");
    valueTable->Right = i("right");
    valueTable->Bottom = i("bottom");
  }
  if (plat::XmlNode cmd = wd.FirstChildElement("commands")) Commands = cmd.TextContent();

  ViewScaleX = width / (xmax - xmin);
  ViewScaleY = height / (ymax - ymin);
  ScaleX = ViewScaleX;
  ScaleY = -ViewScaleY;
  SkewX = SkewY = 0;
  OriginPixel = {static_cast<int>(std::nearbyint(std::clamp(-xmin * ScaleX, -1e9, 1e9))),
                 static_cast<int>(std::nearbyint(std::clamp(-ymax * ScaleY, -1e9, 1e9)))};
  UpdateWindow();
}

void TRezObjListe::ReadObjList(const plat::XmlNode& objList) {
  LegacyObjects.clear();
  std::unordered_set<std::int32_t> ids;
  for (plat::XmlNode e = objList.FirstChildElement(); e; e = e.NextSiblingElement()) {
    TRezObjPtr obj;
    bool legacy = false;
    try {
      std::string_view className = TagToClass(e.Name(), &legacy);
      const TRezClass* cls = className.empty() ? nullptr : FindRezClass(className);
      if (cls) obj = cls->NewBlank(this);
      if (obj) {
        obj->CreateFromXml(this, e);
        // A second object with an id already read would make ids ambiguous.
        if (!ids.insert(obj->Id).second) obj.reset();
      }
    } catch (const std::exception&) {
      obj.reset();
    }
    if (!obj) {
      legacy = false;
      auto unknown = TRezObjPtr(new TGUnknown(this));
      try {
        unknown->CreateFromXml(this, e);
        if (!ids.insert(unknown->Id).second) {
          unknown->Id = 0;  // a duplicate: no object may resolve to it
          unknown->Parents.Clear();
        }
      } catch (const std::exception&) {
        unknown->Id = 0;
        unknown->Parents.Clear();
        unknown->SetValid(false);
      }
      obj = std::move(unknown);
    }
    TRezObj* raw = Append(std::move(obj));
    if (legacy) LegacyObjects.push_back(raw);
    LastActive = Count() - 1;
  }
  AniSource = nullptr;
  if (auto ani = objList.Attribute("ani_source")) {
    // An id of an object that cannot be animated is ignored.
    try {
      if (auto* source = dynamic_cast<TGParentObj*>(FindActiveById(ToInt(*ani, "ani_source")))) {
        AniSource = source;
        if (source->AniStep < 1e-12)
          source->SetAniParams(source->GetAniMin(), source->GetAniValue(), source->GetAniMax(), DefaultAniStep);
      }
    } catch (const std::exception&) {
      AniSource = nullptr;
    }
  }
  IdCounter = NextFreeId();
}

void TRezObjListe::UpdateAfterLoad(bool fromXml) {
  for (int i = 0; i < Count(); ++i) Get(i)->Children.MoveNamesFirst();
  const int before = Count();
  bool failed = false;

  // Coupled points may stand in each other's parents in a file; friendship is no parent
  // link, so those links go before cycles are looked for.
  for (int i = 0; i < Count(); ++i)
    if (auto* p = dynamic_cast<TGPoint*>(Get(i))) p->UnlinkFriends();

  // Objects on a cycle of parents can never be computed: they go with their dependents.
  // A plain point on or below a cycle only loses those parents and stays, as it does when
  // any other parent of it goes.
  {
    const std::vector<TRezObj*> cyclic = FindParentCycles();
    const std::unordered_set<TRezObj*> onCycle(cyclic.begin(), cyclic.end());
    for (TRezObj* o : cyclic) {
      if (!o->IsClass(TGPoint::StaticClass())) continue;
      for (int k = o->Parents.Count() - 1; k >= 0; --k)
        if (TRezObj* p = o->Parents.Get(k); p && onCycle.count(p)) o->RemoveParent(p);
    }
  }
  for (TRezObj* o : FindParentCycles()) {
    if (!Contains(o)) continue;
    o->SetValid(false);
    FreeObject(o);
    failed = true;
  }

  auto pass = [&](auto step) {
    for (int i = 0; i < Count();) {
      TRezObj* o = Get(i);
      try {
        step(o);
        ++i;
      } catch (const std::exception&) {
        // The object is made invalid and freed with its dependents; the pass goes on with
        // the object that took its place.
        o->SetValid(false);
        FreeObject(o);
        failed = true;
      }
    }
  };
  pass([&](TRezObj* o) { o->AfterLoad(fromXml); });
  SetLoading(false);
  pass([&](TRezObj* o) { o->Recompute(); });
  for (int i = 0; i < Count(); ++i)
    if (auto* line = dynamic_cast<TGLine*>(Get(i))) line->UpdateAllParentsFree();

  if (failed)
    plat::ShowMessageBox(plat::MessageKind::Warning,
                         FormatMsg(StartMsgText[30], {std::to_string(Count()), std::to_string(before)}));
  if (fromXml) plat::SendMessage(Window, MSG_DRAWING_NOTIFY, 259, 3);
}

// ---- Writing -------------------------------------------------------------------------------

plat::XmlNode TRezObjListe::WriteHeader(plat::XmlDocument& document) {
  plat::XmlNode header = document.CreateElement("header");
  plat::XmlNode created = header.AppendElement("created");
  if (ProgName.empty()) ProgName = kProgName;
  created.SetAttribute("prog_name", ProgName);
  const std::string hostVersion = HostVersion();
  if (ProgVersion.empty()) ProgVersion = hostVersion;
  if (!ProgVersion.empty()) created.SetAttribute("prog_version", ProgVersion);
  if (Date.empty() && ProgVersion == hostVersion) Date = NowText();
  if (!Date.empty()) created.SetAttribute("date", Date);

  plat::XmlNode edited = header.AppendElement("edited");
  edited.SetAttribute("prog_name", kProgName);
  edited.SetAttribute("prog_version", hostVersion);
  edited.SetAttribute("date", NowText());

  std::string lines;
  for (const std::string& line : Copyright) lines += line + "\r\n";
  if (!lines.empty()) {
    plat::XmlNode copyright = header.AppendElement("copyright");
    copyright.SetAttribute("sign_code", std::to_string(SignCode ^ CopyrightCodeMask));
    copyright.AppendText(lines);
  }

  if (!Commands.empty() || !LinkForward.empty() || !LinkBack.empty()) {
    plat::XmlNode env = header.AppendElement("environment");
    if (!Commands.empty()) env.AppendElement("commands").AppendText(Commands);
    if (!LinkForward.empty() || !LinkBack.empty()) {
      plat::XmlNode links = env.AppendElement("links");
      if (!LinkForward.empty()) links.SetAttribute("forward", LinkForward);
      if (!LinkBack.empty()) links.SetAttribute("back", LinkBack);
    }
  }
  return header;
}

plat::XmlNode TRezObjListe::WriteWindowData(plat::XmlDocument& document, const TValTabData* valueTable) {
  plat::XmlNode wd = document.CreateElement("windowdata");
  plat::XmlNode log = wd.AppendElement("log_window");
  log.SetAttribute("xmin", FloatText(WorldXMin));
  log.SetAttribute("xmax", FloatText(WorldXMax));
  log.SetAttribute("ymin", FloatText(WorldYMin));
  log.SetAttribute("ymax", FloatText(WorldYMax));
  plat::XmlNode scr = wd.AppendElement("scr_window");
  scr.SetAttribute("width", std::to_string(ScreenRect.Width()));
  scr.SetAttribute("height", std::to_string(ScreenRect.Height()));
  if (BackColor != plat::kWhite) wd.AppendElement("back_col").AppendText(HexColor(BackColor));
  if (valueTable) {
    plat::XmlNode vt = wd.AppendElement("ValTabData");
    vt.SetAttribute("visible", valueTable->Visible ? "-1" : "0");
    vt.SetAttribute("xmin", valueTable->XMin);
    vt.SetAttribute("xmax", valueTable->XMax);
    vt.SetAttribute("dx", valueTable->DX);
    vt.SetAttribute("marked", valueTable->Marked);
    vt.SetAttribute("left", std::to_string(valueTable->Left));
    vt.SetAttribute("top", std::to_string(valueTable->Top));
    vt.SetAttribute("right", std::to_string(valueTable->Right));
    vt.SetAttribute("bottom", std::to_string(valueTable->Bottom));
  }
  plat::XmlNode font = wd.AppendElement("startfont");
  font.SetAttribute("fontname", StartFont.name);
  font.SetAttribute("fontsize", std::to_string(StartFont.size));
  if (StartFont.charset != 1) font.SetAttribute("fontcharset", std::to_string(StartFont.charset));
  if (StartFont.style & plat::kFontBold) font.SetAttribute("attr_bold", "true");
  if (StartFont.style & plat::kFontItalic) font.SetAttribute("attr_italic", "true");
  if (StartFont.style & plat::kFontUnderline) font.SetAttribute("attr_underline", "true");
  if (StartFont.style & plat::kFontStrikeOut) font.SetAttribute("attr_strikeout", "true");

  std::vector<std::pair<const char*, std::string>> opts;
  if (LengthDecimals != 3) opts.emplace_back("LengthDecimals", std::to_string(LengthDecimals));
  if (AreaDecimals != 2) opts.emplace_back("AreaDecimals", std::to_string(AreaDecimals));
  if (AngleDecimals != 0) opts.emplace_back("AngleDecimals", std::to_string(AngleDecimals));
  if (LengthUnit != DefaultLengthUnit) opts.emplace_back("LengthUnit", LengthUnit);
  if (AreaUnit != DefaultAreaUnit) opts.emplace_back("AreaUnit", AreaUnit);
  if (AngleUnit != DefaultAngleUnit) opts.emplace_back("AngleUnit", AngleUnit);
  if (!SignedAngles) opts.emplace_back("SignedAngles", "false");
  if (DefaultLocLineStyle != 7) opts.emplace_back("DefLocLineStatus", std::to_string(DefLocLineStatus));
  if (!opts.empty()) {
    plat::XmlNode options = wd.AppendElement("options");
    for (auto& [name, value] : opts) options.SetAttribute(name, value);
  }
  return wd;
}

plat::XmlNode TRezObjListe::WriteObjList(plat::XmlDocument& document) {
  SortParentsFirst();
  plat::XmlNode list = document.CreateElement("objlist");
  if (AniSource && Contains(AniSource)) list.SetAttribute("ani_source", std::to_string(AniSource->Id));
  for (int i = 0; i <= std::min(LastActive, Count() - 1); ++i) {
    plat::XmlNode e = Get(i)->WriteXml(document);
    if (e) list.AppendChild(e);
  }
  return list;
}
