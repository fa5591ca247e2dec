/*
 * Reads, writes and replays recorded sequences of construction steps. A step's prototype is built
 * against a construction and then detached from it, so that it serves as a pattern. A run goes
 * through PrepareRun, which drops old bindings and sets the construction, then NextUnboundStart,
 * repeated while the caller binds picked objects, then Replay. Replay makes the remaining steps in
 * list order, so the objects a step refers to must be bound by then. Status carries the outcome:
 * zero keeps the loop going, a negative value leads to RollBack and selects the message in
 * ErrorText.
 */
#include "model/RezMakro.h"

#include <unordered_set>

#include "base/Format.h"
#include "base/GlobVars.h"
#include "model/ClassTagTable.h"
#include "model/RezCoord.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/XmlAttr.h"

// ---- TMakroCmd ----

TMakroCmd::~TMakroCmd() {
  if (!Prototype) return;
  // The parents are raw ids and the prototype stands in no list: nothing to unlink or erase.
  Prototype->DestroyUnlinked();
  // The owner is still set here when CreateFromMacroXml raised before CreateFromXml could detach
  // the prototype.
  Prototype->Owner = nullptr;
  Prototype.reset();
}

void TMakroCmd::CreateFromXml(TRezObjListe& construction, const plat::XmlNode& element) {
  CmdType = objxml::RequiredDecimal(element, "cmd_type");
  const plat::XmlNode child = element.FirstChildElement();
  if (!child) throw EMacroStep("cmd ohne Objekt");
  const std::string tag = child.Name();
  const std::string_view className = TagToClass(tag);
  const TRezClass* cls = className.empty() ? nullptr : FindRezClass(className);
  // An unknown tag and a class that yields no blank object both leave `made` null and end in the
  // same exception.
  TRezObjPtr made = cls ? cls->NewBlank(&construction) : nullptr;
  if (!made) throw EMacroStep("unbekannte Objektart " + tag);
  // Held before reading, so that a failure frees it as a prototype.
  Prototype = std::move(made);
  Prototype->CreateFromMacroXml(&construction, child);
  // A prototype belongs to no construction: it is never drawn, found or counted there.
  Prototype->Owner = nullptr;
  // The id is known only once the prototype has been read, and it must be set before
  // TMakro::Append, which indexes the step by it.
  Id = Prototype->Id;
  Bound = nullptr;
}

plat::XmlNode TMakroCmd::WriteXml(plat::XmlDocument& document) const {
  // A step without a prototype also gives a null node, which WriteCmdList turns into an exception
  // instead of writing a list with a gap.
  plat::XmlNode object = Prototype ? Prototype->WriteMacroXml(document) : plat::XmlNode();
  if (!object) return {};
  plat::XmlNode cmd = document.CreateElement("cmd");
  cmd.SetAttribute("cmd_type", objxml::IntegerChars(CmdType));
  cmd.AppendChild(object);
  return cmd;
}

int TMakroCmd::InputType() const {
  if (!Prototype) return -1;
  const TRezClass& cls = Prototype->ClassType();
  // The tests go by inheritance and the first match wins, so a kind derived from TGLongLine asks
  // for a straight line, while a plain TGStraightLine gives -1.
  if (cls.InheritsFrom("TGPolygon")) return static_cast<int>(TInputType::Polygon);
  if (cls.InheritsFrom("TGCircle")) return static_cast<int>(TInputType::Circle);
  if (cls.InheritsFrom("TGLongLine")) return static_cast<int>(TInputType::StraightLine);
  if (cls.InheritsFrom("TGShortLine")) return static_cast<int>(TInputType::Segment);
  if (cls.InheritsFrom("TGPoint")) return static_cast<int>(TInputType::Point);
  return -1;
}

void TMakroCmd::Replay(TRezObjListe& construction, TMakro& macro, int step) {
  TRezObjPtr made = Prototype ? Prototype->ClassType().NewBlank(&construction) : nullptr;
  if (!made) throw EMacroStep("Schritt ohne Objekt");
  made->CreateFromMacro(macro, step);
  // The returned pointer is what counts: `made` is empty after the move, and the list may answer
  // with an existing twin instead of the new object.
  Bound = construction.AddObject(std::move(made));
  if (Bound) Bound->AfterMacroReplay(macro, step);
}

// ---- TMakro ----

void TMakro::Append(std::unique_ptr<TMakroCmd> cmd) {
  // Count() is taken before the push, so it is the index the new step will get: the third step is
  // stored under 2. A later step with the same id leaves that entry unchanged.
  byId_.try_emplace(cmd->Id, Count());
  cmds_.push_back(std::move(cmd));
}

void TMakro::CreateFromXml(TRezObjListe& construction, const plat::XmlNode& element) {
  Target = &construction;
  Status = 0;
  if (const plat::XmlNode n = element.FirstChildElement("name")) Name = n.TextContent();
  if (const plat::XmlNode h = element.FirstChildElement("helptext")) HelpText = h.TextContent();
  const plat::XmlNode list = element.FirstChildElement("cmd_list");
  if (!list) return;
  for (plat::XmlNode c = list.FirstChildElement("cmd"); c; c = c.NextSiblingElement("cmd")) {
    auto cmd = std::make_unique<TMakroCmd>();
    cmd->CreateFromXml(construction, c);
    Append(std::move(cmd));
  }
}

plat::XmlNode TMakro::WriteCmdList(plat::XmlDocument& document) const {
  plat::XmlNode list = document.CreateElement("cmd_list");
  for (const auto& cmd : cmds_) {
    plat::XmlNode e = cmd->WriteXml(document);
    if (!e) throw EMacroStep("Schritt ohne Element");
    list.AppendChild(e);
  }
  return list;
}

void TMakro::PrepareRun(TRezObjListe& construction) {
  for (auto& cmd : cmds_) cmd->Bound = nullptr;
  Status = 0;
  ActualVertices = ExpectedVertices = 0;
  Target = &construction;
}

int TMakro::NextUnboundStart() {
  for (int i = 0; i < Count(); ++i) {
    TMakroCmd& cmd = Cmd(i);
    // Fixed steps are bound as the scan passes them, so those behind the first unbound start step
    // wait for a later call. A call that returns -1 has passed the whole list.
    if (cmd.CmdType == TMakroCmd::Fixed && cmd.Id < 5 && Target) cmd.Bound = Target->FindActiveById(cmd.Id);
    if (cmd.CmdType == TMakroCmd::Start && !cmd.Bound) return i;
  }
  return -1;
}

TMakroCmd* TMakro::FindCmdById(std::int32_t id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : cmds_[static_cast<std::size_t>(it->second)].get();
}

TRezObj* TMakro::FindBoundObject(std::int32_t id) const {
  const TMakroCmd* cmd = FindCmdById(id);
  return cmd ? cmd->Bound : nullptr;
}

TMacroBinding TMakro::Binding() const {
  // The lambda keeps `this` and looks the object up when called, so the macro must outlive the
  // binding.
  return [this](int id, std::string& name) {
    const TRezObj* obj = FindBoundObject(id);
    if (!obj) return false;
    obj->GetName(name);
    return true;
  };
}

std::unique_ptr<TTBaum> TMakro::ReplayTerm(TTBaum& prototypeTerm, TRezObj& obj) const {
  const std::string stored = prototypeTerm.Root ? prototypeTerm.GetStoredText() : prototypeTerm.StoredText;
  auto term = TTBaum::CreateFromMacro(stored, obj.Owner, Binding());
  // A term that does not parse is still returned, without parents added to `obj`; the caller has
  // to test it.
  if (term->IsValid()) term->AddParentsTo(&obj);
  return term;
}

void TMakro::Replay() {
  if (!Target) return;
  // Finds the first step to make. With the types -1, -1, 0, 0, 1, 2 the first loop stops at 2 and
  // the second at 4.
  int first = 0;
  // The leading fixed steps of the coordinate system name its objects by their ids.
  for (; first < Count() && Cmd(first).CmdType < 0; ++first) {
    TMakroCmd& cmd = Cmd(first);
    if (cmd.Prototype && (cmd.Prototype->InheritsFrom(TGAxis::StaticClass()) ||
                          cmd.Prototype->InheritsFrom(TGOrigin::StaticClass())))
      cmd.Bound = Target->FindById(cmd.Id);
  }
  while (first < Count() && Cmd(first).CmdType <= 0) ++first;
  Status = 0;
  const int lastActive = Target->LastActive();
  // What stands deleted now and comes back as a twin of a step goes back there on failure.
  std::unordered_set<const TRezObj*> deleted;
  // Entries behind LastActive are the deleted ones: with lastActive 6 and ten entries, 7 to 9 are
  // remembered.
  for (int i = lastActive + 1; i < Target->Count(); ++i) deleted.insert(Target->Get(i));
  try {
    for (int i = first; i < Count() && Status == 0; ++i) {
      // A start or fixed step among the made ones was bound already, or never is.
      if (Cmd(i).CmdType <= 0) continue;
      Cmd(i).Replay(*Target, *this, i);
    }
  } catch (const std::exception&) {
    // A more specific negative code set before the exception is kept.
    if (Status >= 0) Status = kMacroFailed;
  }
  if (Status == 0 && !ResultCheck()) Status = kMacroFailed;
  if (Status < 0) RollBack(lastActive, deleted);
}

bool TMakro::ResultCheck() const {
  int last = -1;
  for (int i = 0; i < Count(); ++i)
    if (Cmd(i).CmdType == TMakroCmd::Target) last = i;
  // Both the last target step and the very last step of the macro must have an object, even when
  // the latter is an intermediate one.
  if (last < 0 || Count() == 0 || !Cmd(Count() - 1).Bound) return false;
  const TMakroCmd& cmd = Cmd(last);
  if (!cmd.Bound) return false;
  if (cmd.Bound->IsValid()) return true;
  const std::string_view kind = cmd.Prototype->ClassType().NameView();
  // One of two solutions: the other one, when it is defined, is the result.
  auto otherSolution = [&](int i, std::string_view otherKind) {
    if (i < 0 || i >= Count()) return false;
    const TMakroCmd& other = Cmd(i);
    if (other.CmdType != TMakroCmd::Intermediate || !other.Bound || !other.Bound->IsValid()) return false;
    if (other.Prototype->ClassType().NameView() != otherKind) return false;
    other.Bound->SetVisible(true);
    return true;
  };
  // The partner is sought next to the target: one step before a TGSecondPt, one step after a
  // TGDoublePt. It must be an intermediate step, and it is made visible because it now stands for
  // the result.
  if (kind == "TGSecondPt" && otherSolution(last - 1, "TGDoublePt")) return true;
  if (kind == "TGDoublePt" && otherSolution(last + 1, "TGSecondPt")) return true;
  // An undefined segment still counts as a result when its first two parents are valid.
  if (cmd.Prototype->ClassType().InheritsFrom("TGShortLine")) {
    const TRezObj* a = cmd.Bound->Parents.Get(0);
    const TRezObj* b = cmd.Bound->Parents.Get(1);
    return a && b && a->IsValid() && b->IsValid();
  }
  return false;
}

void TMakro::RollBack(int lastActive, const std::unordered_set<const TRezObj*>& deleted) {
  // Bindings of made steps are cleared first, since their objects may be freed below; start and
  // fixed steps keep theirs.
  for (auto& cmd : cmds_)
    if (cmd->CmdType > 0) cmd->Bound = nullptr;
  while (Target->LastActive() > lastActive && Target->LastActive() < Target->Count()) {
    const int last = Target->LastActive();
    TRezObj* obj = Target->Get(last);
    // From the end down, what the replay made on a restored object is gone before it.
    if (deleted.contains(obj)) Target->DeleteObject(obj);
    // An object that DeleteObject has already moved out of the active part fails these tests and
    // stays in the list; one the replay added is freed.
    if (Target->LastActive() == last && Target->Contains(obj) && Target->Get(last) == obj) Target->FreeObject(obj);
  }
}

std::string TMakro::ErrorText() const {
  switch (Status) {
    case kMacroNotDerivable: return MakroMsgText[26];
    case kMacroStartIsTarget: return MakroMsgText[27];
    case kMacroFailed: return MakroMsgText[28];
    case kMacroTermFailed: return MakroMsgText[36];
    // This text needs both vertex counts, so they must be set together with the status.
    case kMacroVertexCount: return FormatMsg(MakroMsgText[37], {ActualVertices, ExpectedVertices});
    case kMacroNoStart: return MakroMsgText[39];
    case kMacroNoTarget: return MakroMsgText[40];
    case kMacroBadStart: return MakroMsgText[42];
    default: return {};
  }
}

// ---- TMakroList ----

std::vector<std::string> TMakroList::Names() const {
  // The names keep the list order, so an index into the result also fits At().
  std::vector<std::string> names;
  names.reserve(macros_.size());
  for (const auto& m : macros_) names.push_back(m->Name);
  return names;
}
