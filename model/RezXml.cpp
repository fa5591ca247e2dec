// The construction's XML sections: "header", "windowdata" and "objlist", the reader of
// a whole document and the after-load pass.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "base/DebugLog.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/ClassTagTable.h"
#include "model/KindInterfaces.h"
#include "model/ParentObj.h"
#include "model/RezLine.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezTransformation.h"
#include "model/RezPoint.h"
#include "model/RezGroup.h"
#include "model/RezUnknown.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Text1252.h"
#include "platform/XmlDom.h"

// Sent to the control when a construction has been read completely (the task check may
// have changed).
constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;

namespace {

const char* kProgName = "Vestra Planoxa";

plat::XmlNode Required(const plat::XmlNode& parent, const char* name) {
  plat::XmlNode child = parent.FirstChildElement(name);
  if (!child) throw EConvertError(std::string("Element fehlt: ") + name);
  return child;
}

std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// The version of the program that writes: the control module's, which is the one the
// about box shows (a container carries no version of its own).
std::string HostVersion() { return std::string(ControlFileVersion); }

std::int32_t ClampDecimals(std::int32_t d) { return std::clamp(d, 0, 15); }

// dynamic_cast<T*> over the objects of a construction, which are of few kinds: the answer
// for each dynamic type (the offset of its T part, or none) is found once and kept.
template <class T>
class TCastByType {
 public:
  T* operator()(TRezObj* o) {
    if (!o) return nullptr;
    const std::type_info* type = &typeid(*o);
    for (const Known& k : known_)
      if (k.type == type) return k.is ? reinterpret_cast<T*>(reinterpret_cast<char*>(o) + k.offset) : nullptr;
    T* cast = dynamic_cast<T*>(o);
    if (known_.size() < kKept) {
      const std::ptrdiff_t offset = cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(o) : 0;
      known_.push_back({type, cast != nullptr, offset});
    }
    return cast;
  }

 private:
  static constexpr std::size_t kKept = 16;
  struct Known {
    const std::type_info* type;
    bool is;
    std::ptrdiff_t offset;
  };
  std::vector<Known> known_;
};

// One side of a window as written: `fixed` is the end that gives the origin pixel (xmin, or
// ymax), `moving` the other. Reading divides the pixels by the difference of the two ends
// and rounds the origin from the fixed end; computed back from the view, the two can land
// a unit in the last place beside the view's scale. The moving end is moved by the fewest
// units in its last place that give the scale and the origin pixel exactly; it stays as it
// is where none within a few does.
double ExactMovingEnd(double fixed, double moving, int pixels, double scale, int origin, bool fixedIsMin) {
  auto readsBack = [&](double m) {
    const double extent = fixedIsMin ? m - fixed : fixed - m;
    if (!(extent > 0)) return false;
    const double s = pixels / extent;
    return s == scale && std::nearbyint((fixedIsMin ? -fixed : fixed) * s) == origin;
  };
  if (!std::isfinite(fixed) || !std::isfinite(moving) || readsBack(moving)) return moving;
  double up = moving, down = moving;
  for (int step = 0; step < 64; ++step) {
    up = std::nextafter(up, HUGE_VAL);
    if (readsBack(up)) return up;
    down = std::nextafter(down, -HUGE_VAL);
    if (readsBack(down)) return down;
  }
  return moving;
}

}  // namespace

// ---- Reading ------------------------------------------------------------------------------

std::unique_ptr<TRezObjListe> TRezObjListe::CreateFromDocument(const plat::XmlNode& root,
                                                               TValTabData* valueTable,
                                                               TRezObjListe& templ, bool releaseObjects) {
  TRezView& from = templ.view_;
  auto list = std::make_unique<TRezObjListe>(templ.Window, from.ScreenRect(), from.ScreenCanvas());
  TRezView& view = list->view_;
  view.SetScalesAndOrigin(from.ScaleX(), from.ScaleY(), from.OriginPixel());
  view.ViewScaleX = from.ViewScaleX;
  view.ViewScaleY = from.ViewScaleY;
  if (templ.GroupList) list->GroupList->ConfigureLike(*templ.GroupList);
  // The screen canvas and the back buffer now belong to the new construction.
  view.TakeOutputFrom(from);

  list->SetLoading(true);
  const TFileNumberScope fileNumbers(*list);
  list->ReadHeader(Required(root, "header"));
  list->ReadWindowData(Required(root, "windowdata"), valueTable);
  const plat::XmlNode objList = root.FirstChildElement("objlist");
  if (objList) list->ReadObjList(objList, releaseObjects);
  // Ids are looked up in the list's index of ids, which follows the objects as the reader
  // appends them (the reader leaves each id to one object), so that resolving stays linear
  // in the number of objects. Each kind resolves its own lists (ReplaceIdsByObjects, which
  // drops what finds nothing) and is linked to its parents in turn: a point that names a
  // later friend adds itself to that friend's list before the friend is resolved, which
  // ends the same (a list keeps the first entry of an object, and the point's entry comes
  // last).
  const bool fetch = list->WorthFetchingAhead();
  for (int i = 0; i < list->Count(); ++i) {
    if (fetch) list->FetchAhead(i);
    list->Get(i)->ResolveParents();
  }
  // The older mapped kinds become mapped objects over shared transformations, all in one
  // pass over the list; those that stay are kept in the list.
  list->LegacyObjects = ConvertLegacyMapped(*list, list->LegacyObjects);
  if (plat::XmlNode groups = root.FirstChildElement("grouplist")) list->GroupList->ReadXml(list.get(), groups);
  list->animation_.Animating = 0;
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
  const double xmin = objxml::RequiredNumber(logWindow, "xmin"), xmax = objxml::RequiredNumber(logWindow, "xmax");
  const double ymin = objxml::RequiredNumber(logWindow, "ymin"), ymax = objxml::RequiredNumber(logWindow, "ymax");
  plat::XmlNode scr = Required(wd, "scr_window");
  const std::int32_t width = objxml::RequiredInteger(scr, "width"), height = objxml::RequiredInteger(scr, "height");
  // A window without extent, or turned over, gives no usable scale; nor does one whose
  // extent, scale or origin pixel the view cannot hold.
  if (!(xmax > xmin) || !(ymax > ymin) || width <= 0 || height <= 0)
    throw EConvertError("Ung\xFCltiges Zeichenfenster");
  const double scaleX = width / (xmax - xmin), scaleY = height / (ymax - ymin);
  const double originX = std::nearbyint(-xmin * scaleX), originY = std::nearbyint(ymax * scaleY);
  if (!IsUsableView(scaleX, -scaleY, originX, originY, {0, 0, width, height}) ||
      !IsUsableView(scaleX, -scaleY, originX, originY, view_.ScreenRect()))
    throw EConvertError("Ung\xFCltiges Zeichenfenster");

  BackColor = plat::kWhite;
  if (plat::XmlNode back = wd.FirstChildElement("back_col")) {
    std::string text = back.TextContent();
    if (!text.empty()) BackColor = objxml::ToColor(text);
  }

  if (plat::XmlNode font = wd.FirstChildElement("startfont")) {
    StartFont = plat::Font{};
    StartFont.name = font.AttributeOr("fontname", StartFont.name);
    StartFont.size = objxml::Integer(font, "fontsize", StartFont.size);
    StartFont.charset = objxml::Integer(font, "fontcharset", 1);
    auto flag = [&](const char* name, unsigned bit) {
      if (objxml::IsTrue(font, name)) StartFont.style |= bit;
    };
    flag("attr_bold", plat::kFontBold);
    flag("attr_italic", plat::kFontItalic);
    flag("attr_underline", plat::kFontUnderline);
    flag("attr_strikeout", plat::kFontStrikeOut);
  } else {
    StartFont = DefaultTextFont;
  }

  // The construction's display options start from their defaults; the area decimals keep
  // their value unless the file gives them.
  LengthDecimals = 3;
  AngleDecimals = 0;
  SignedAngles = true;
  SetDefLocLineStatus(-1);
  if (plat::XmlNode options = wd.FirstChildElement("options")) {
    if (auto v = options.Attribute("LengthDecimals")) LengthDecimals = ClampDecimals(objxml::ToInteger(*v));
    if (auto v = options.Attribute("AreaDecimals")) AreaDecimals = ClampDecimals(objxml::ToInteger(*v));
    if (auto v = options.Attribute("AngleDecimals")) AngleDecimals = ClampDecimals(objxml::ToInteger(*v));
    if (auto v = options.Attribute("LengthUnit")) LengthUnit = *v;
    if (auto v = options.Attribute("AreaUnit")) AreaUnit = *v;
    if (auto v = options.Attribute("AngleUnit")) AngleUnit = *v;
    if (auto v = options.Attribute("SignedAngles")) SignedAngles = objxml::ToBoolean(*v);
    // The writer stores the status as "DefLocLineStatus"; older files used the pair
    // "LocLineStyle" / "LocLineStatus".
    if (auto v = options.Attribute("DefLocLineStatus"))
      SetDefLocLineStatus(objxml::ToInteger(*v));
    else if (options.HasAttribute("LocLineStyle"))
      if (auto s = options.Attribute("LocLineStatus")) SetDefLocLineStatus(objxml::ToInteger(*s));
  }

  if (plat::XmlNode vt = wd.FirstChildElement("ValTabData"); vt && valueTable) {
    valueTable->Visible = objxml::Boolean(vt, "visible", false);
    valueTable->XMin = vt.AttributeOr("xmin");
    valueTable->XMax = vt.AttributeOr("xmax");
    valueTable->DX = vt.AttributeOr("dx");
    valueTable->Marked = vt.AttributeOr("marked");
    auto i = [&](const char* n) { return objxml::Integer(vt, n, 0); };
    valueTable->Left = i("left");
    valueTable->Top = i("top");
    valueTable->Right = i("right");
    valueTable->Bottom = i("bottom");
  }
  if (plat::XmlNode cmd = wd.FirstChildElement("commands")) Commands = cmd.TextContent();

  view_.ViewScaleX = scaleX;
  view_.ViewScaleY = scaleY;
  DropDragLayer();
  view_.SetScalesAndOrigin(scaleX, -scaleY, {static_cast<int>(originX), static_cast<int>(originY)});
  view_.ReadWindow = {true,           xmin,           xmax, ymin, ymax, width, height, view_.ScaleX(),
                      view_.ScaleY(), view_.OriginPixel(), view_.ScreenRect()};
}

void TRezObjListe::ReadObjList(const plat::XmlNode& objList, bool releaseObjects) {
  LegacyObjects.clear();
  const int first = Count();
  // The list and its indexes grow as the objects come: counting the elements first
  // would walk all element nodes of the document once more, which in a large file costs
  // more than growing does.
  // The kinds of the element names met so far: a file names few, and the table of names
  // is long. Only so many are kept, so that a file of ever new names costs no more than
  // looking each up in the table.
  struct TKindOfTag {
    std::string tag;
    const TRezClass* cls;
    bool legacy;
  };
  constexpr std::size_t kKeptKinds = 32;
  std::vector<TKindOfTag> kinds;
  std::string scratch;
  // The ids of the objects read, while they are at hand.
  std::vector<std::int32_t> readIds;
  plat::XmlNode list = objList;
  for (plat::XmlNode e = objList.FirstChildElement(), next; e; e = next) {
    next = e.NextSiblingElement();
    TRezObjPtr obj;
    bool legacy = false;
    {
      // The kinds look up many names on their element, most of which it does not have:
      // its attributes and children are walked once for all of them. The table goes
      // before the element may be removed.
      const plat::XmlElementTable names(e);
      // What a file can get wrong in an element (an unknown name, a malformed number, a
      // missing child) makes it a placeholder; any other failure ends the load.
      try {
        const std::string_view tag = e.NameView(scratch);
        const TRezClass* cls = nullptr;
        // Tags differ mostly in their length or first letter: the bytes are compared only
        // where those agree.
        auto known = std::find_if(kinds.begin(), kinds.end(), [tag](const TKindOfTag& k) {
          return k.tag.size() == tag.size() && (tag.empty() || k.tag[0] == tag[0]) && k.tag == tag;
        });
        if (known != kinds.end()) {
          cls = known->cls;
          legacy = known->legacy;
        } else {
          std::string_view className = TagToClass(tag, &legacy);
          cls = className.empty() ? nullptr : FindRezClass(className);
          if (kinds.size() < kKeptKinds) kinds.push_back({std::string(tag), cls, legacy});
        }
        if (cls) obj = cls->NewBlank(this);
        if (obj) obj->CreateFromXml(this, e);
      } catch (const EConvertError&) {
        obj.reset();
      } catch (const EStreamError&) {
        obj.reset();
      }
      if (!obj) {
        legacy = false;
        auto unknown = TRezObjPtr(new TGUnknown(this));
        try {
          unknown->CreateFromXml(this, e);
        } catch (const EConvertError&) {
          // The id is read first: when it was readable it stays, so that the objects that
          // name it go with the placeholder; without one (Id 0) nothing resolves to it.
          unknown->Parents.Clear();
          unknown->SetValid(false);
        }
        obj = std::move(unknown);
      }
    }
    // Ids past the largest the construction numbers by leave no room for the objects
    // added after it: the file cannot be read.
    if (obj->Id > kMaxObjectId) throw objxml::EIdTooLarge(obj->Id);
    TRezObj* raw = Append(std::move(obj));
    readIds.push_back(raw->Id);
    if (legacy) LegacyObjects.push_back(raw);
    undo_.lastActive_ = Count() - 1;
    if (releaseObjects) list.RemoveChild(e);
  }
  const std::int32_t largest = GiveFreshIdsToEarlierTwins(first, readIds);
  animation_.source_ = nullptr;
  if (auto ani = objList.Attribute("ani_source")) {
    // An id that names no active object leaves the construction without a source; one of
    // an object that cannot drive an animation makes the file unreadable. A placeholder
    // (an element of a newer kind) is removed after reading like every other one: the
    // file still loads with its newer-version message, only without the animation.
    TRezObj* found = FindActiveById(objxml::ToInteger(*ani));
    if (found && !found->InheritsFrom(TGUnknown::StaticClass())) {
      auto* source = dynamic_cast<TGParentObj*>(found);
      if (!source) throw EConvertError("Animationsquelle " + *ani + " ist kein Elternobjekt");
      animation_.source_ = source;
      if (source->AniStep < 1e-12)
        source->SetAniParams(source->GetAniMin(), source->GetAniValue(), source->GetAniMax(), DefaultAniStep);
    }
  }
  IdCounter = IdAfter(largest);
}

std::int32_t TRezObjListe::GiveFreshIdsToEarlierTwins(int first, const std::vector<std::int32_t>& readIds) {
  // A damaged file may give one id to two objects. The last keeps it, and every id the
  // file names means that one (as a lookup by id from the end finds it); each earlier
  // object takes a fresh id above all ids in use, so that what is saved reads back as the
  // same construction. Ids below 1 name nothing.
  const int count = Count();
  // The kept ids stand for the objects read unless a kind added objects of its own while
  // it was read; then every object is asked.
  const bool kept = first >= 0 && first <= count && readIds.size() == static_cast<std::size_t>(count - first);
  const auto idAt = [&](int i) {
    return kept && i >= first ? readIds[static_cast<std::size_t>(i - first)] : Get(i)->Id;
  };
  std::int32_t largest = 0;
  for (int i = 0; i < count; ++i) largest = std::max(largest, idAt(i));
  std::vector<TRezObj*> earlier;
  auto collect = [&](auto&& taken) {
    for (int i = count - 1; i >= 0; --i) {
      const std::int32_t id = idAt(i);
      if (id >= 1 && taken(id) && i >= first) earlier.push_back(Get(i));
    }
    std::reverse(earlier.begin(), earlier.end());
  };
  // A plain array by id where the ids are dense (as in every file this program writes),
  // a hash set for ids spread wide.
  if (largest <= 4 * static_cast<std::int64_t>(count) + 64) {
    std::vector<bool> seen(static_cast<std::size_t>(largest) + 1, false);
    collect([&seen](std::int32_t id) {
      const bool was = seen[static_cast<std::size_t>(id)];
      seen[static_cast<std::size_t>(id)] = true;
      return was;
    });
  } else {
    std::unordered_set<std::int32_t> seen;
    seen.reserve(static_cast<std::size_t>(count));
    collect([&seen](std::int32_t id) { return !seen.insert(id).second; });
  }
  if (earlier.empty()) return largest;
  // IdAfter refuses an id above kMaxObjectId, so the fresh ids cannot overflow.
  std::int32_t next = IdAfter(largest);
  for (TRezObj* o : earlier) o->Id = next++;
  InvalidateIndex();
  DebugLog("Doppelte Kennungen: %d Objekte mit neuer Kennung", earlier.size());
  return next - 1;
}

namespace {

// The check object made from the task of the file's header, which is emptied then.
void MakeCheckFromHeader(TRezObjListe& list) {
  // The check object is a kind above the model: it is found by the class name the files
  // use for it. Without that kind the header's task stays where it is.
  const TRezClass* cls = FindRezClass("TGCheckControl");
  TRezObjPtr made = cls ? cls->NewBlank(&list) : nullptr;
  TTaskCheck* task = made ? made->AsTaskCheck() : nullptr;
  // An attribute cannot hold a plain line break, so the variable lines of a header may
  // come as one line; they are split as the check object's own element splits them.
  const bool oneLine = list.VarTypes.find_first_of("\r\n") == std::string::npos;
  const std::string variables = oneLine ? SingleLineToLines(list.VarTypes) : list.VarTypes;
  if (!task || !task->TakeTask(&list, list.Condition, variables, list.Hint)) return;
  list.AddObject(std::move(made));
  list.Condition.clear();
  list.VarTypes.clear();
  list.Hint.clear();
}

}  // namespace

void TRezObjListe::UpdateAfterLoad(bool fromXml) {
  const int before = Count();
  bool failed = false;

  // Name labels first among the children. Coupled points may stand in each other's parents
  // in a file; friendship is no parent link, so those links go before cycles are looked
  // for. Both in one pass over the objects: unlinking friends only takes entries out of
  // lists, which keeps the order the labels' move gives.
  // The same pass sees whether every object stands behind its parents (as in every file
  // this program writes): an object's parents are final once its friends are unlinked
  // (friendship is mutual, so a later point unlinks no link of it), and a list in that
  // order has no cycle to look for.
  TCastByType<TGPoint> asPoint;
  const auto indexOf = PlaceLookup();
  bool inOrder = true;
  const bool fetch = WorthFetchingAhead();
  for (int i = 0; i < Count(); ++i) {
    if (fetch) FetchAhead(i);
    TRezObj* o = Get(i);
    o->Children.MoveNamesFirst();
    if (auto* p = asPoint(o)) p->UnlinkFriends();
    if (inOrder)
      for (const auto& e : o->Parents)
        if (indexOf(e.Obj) >= i) {
          inOrder = false;
          break;
        }
  }

  // Objects on a cycle of parents can never be computed: they go with their dependents.
  // A plain point on or below a cycle only loses those parents and stays, as it does when
  // any other parent of it goes. Without a cycle nothing changes here, and the second
  // search is not needed.
  if (const std::vector<TRezObj*> cyclic = inOrder ? std::vector<TRezObj*>() : FindParentCycles(&inOrder);
      !cyclic.empty()) {
    const std::unordered_set<TRezObj*> onCycle(cyclic.begin(), cyclic.end());
    for (TRezObj* o : cyclic) {
      if (!o->IsClass(TGPoint::StaticClass())) continue;
      for (int k = o->Parents.Count() - 1; k >= 0; --k)
        if (TRezObj* p = o->Parents.Get(k); p && onCycle.count(p)) o->RemoveParent(p);
    }
    for (TRezObj* o : FindParentCycles()) {
      if (!Contains(o)) continue;
      o->SetValid(false);
      FreeObject(o);
      failed = true;
    }
  }
  // Parents first, as the writer needs them: an object computed before its parent would
  // take the parent's place as stored rather than as computed (a bound point moves onto
  // its line), and the next load, of the file in the writer's order, would give other
  // values. A list without cycles that stands so already (as the first search saw) stays.
  if (!inOrder) OrderParentsFirst();

  auto pass = [&](auto step) {
    for (int i = 0; i < Count();) {
      if (fetch) FetchAhead(i);
      TRezObj* o = Get(i);
      // The errors an object's data can cause in its own steps (malformed texts, a broken
      // relation, an operation its parents do not provide, a numeric domain error) remove
      // it; any other failure reaches the load's error path.
      try {
        step(o);
        ++i;
        continue;
      } catch (const EConvertError&) {
      } catch (const EStreamError&) {
      } catch (const ERelationError&) {
      } catch (const EAbstractError&) {
      } catch (const EInvalidOp&) {
      }
      // The object is made invalid and freed with its dependents; the pass goes on with
      // the object that took its place.
      o->SetValid(false);
      FreeObject(o);
      failed = true;
    }
  };
  pass([&](TRezObj* o) { o->AfterLoad(fromXml); });
  SetLoading(false);
  // A line notes whether its parents are free points as soon as it is computed: its
  // parents stand before it and are final then, and an object that fails later is freed
  // with its dependents, which stand behind it. One pass less over a large construction.
  TCastByType<TGLine> asLine;
  pass([&](TRezObj* o) {
    o->Recompute();
    if (auto* line = asLine(o)) line->UpdateAllParentsFree();
  });
  if (!fromXml) pass([](TRezObj* o) { o->AfterLegacyRecompute(); });

  if (failed)
    plat::ShowMessageBox(plat::MessageKind::Warning,
                         FormatMsg(StartMsgText[30], {std::to_string(Count()), std::to_string(before)}));
  if (fromXml && !Condition.empty()) MakeCheckFromHeader(*this);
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
  // A view that is still as reading left it writes the window as it was read: computed
  // back from the whole origin pixel, it would move in its last digits with every save.
  const TRezView& v = view_;
  const TRezView::TReadWindow& r = v.ReadWindow;
  const plat::Rect& area = v.ScreenRect();
  const bool asRead = r.Valid && r.ScaleX == v.ScaleX() && r.ScaleY == v.ScaleY() && v.SkewX() == 0 &&
                      v.SkewY() == 0 && r.OriginPixel == v.OriginPixel() && r.ScreenRect == area &&
                      r.Width == area.Width() && r.Height == area.Height();
  double xmin = r.XMin, xmax = r.XMax, ymin = r.YMin, ymax = r.YMax;
  if (!asRead) {
    xmin = v.WorldXMin();
    xmax = v.WorldXMax();
    ymin = v.WorldYMin();
    ymax = v.WorldYMax();
    // Reading puts the window's corner on the drawing area's first pixel.
    if (area.left == 0 && area.top == 0 && v.SkewX() == 0 && v.SkewY() == 0 && v.ScaleX() > 0 && v.ScaleY() < 0) {
      xmax = ExactMovingEnd(xmin, xmax, area.Width(), v.ScaleX(), v.OriginPixel().x, true);
      ymin = ExactMovingEnd(ymax, ymin, area.Height(), -v.ScaleY(), v.OriginPixel().y, false);
    }
  }
  log.SetAttribute("xmin", objxml::NumberChars(xmin));
  log.SetAttribute("xmax", objxml::NumberChars(xmax));
  log.SetAttribute("ymin", objxml::NumberChars(ymin));
  log.SetAttribute("ymax", objxml::NumberChars(ymax));
  plat::XmlNode scr = wd.AppendElement("scr_window");
  scr.SetAttribute("width", std::to_string(area.Width()));
  scr.SetAttribute("height", std::to_string(area.Height()));
  if (BackColor != plat::kWhite) wd.AppendElement("back_col").AppendText(objxml::ColorText(BackColor));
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
  if (DefaultLocLineStyle != 7) opts.emplace_back("DefLocLineStatus", std::to_string(defLocLineStatus_));
  if (!opts.empty()) {
    plat::XmlNode options = wd.AppendElement("options");
    for (auto& [name, value] : opts) options.SetAttribute(name, value);
  }
  return wd;
}

plat::XmlNode TRezObjListe::WriteObjList(plat::XmlDocument& document) {
  // Numbers that objects write through their texts (terms) take "." as separator.
  const TFileNumberScope fileNumbers(*this);
  const objxml::TRecentNumberTexts recentNumbers;
  SortParentsFirst();
  plat::XmlNode list = document.CreateElement("objlist");
  if (const TGParentObj* source = animation_.source_; source && Contains(source))
    list.SetAttribute("ani_source", objxml::IntegerChars(source->Id));
  {
    // Each object's element is made in the list at once (an object that writes nothing
    // makes none), so that appending it moves nothing.
    struct TCreateIn {
      plat::XmlDocument& document;
      ~TCreateIn() { document.CreateElementsIn({}); }
    } createIn{document};
    document.CreateElementsIn(list);
    for (int i = 0; i <= std::min(LastActive(), Count() - 1); ++i) {
      plat::XmlNode e = Get(i)->WriteXml(document);
      if (e) list.AppendChild(e);
    }
  }
  return list;
}
