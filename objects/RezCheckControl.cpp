#include "objects/RezCheckControl.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/BoolBaum.h"

REZ_CLASS_IMPL(TGCheckControl, TRezObj)
REZ_REGISTER_CLASS(TGCheckControl)

TGCheckControl::TGCheckControl(TRezObjListe* owner) : TRezObj(owner) {}

TGCheckControl::~TGCheckControl() = default;

TOwned<TGCheckControl> TGCheckControl::Create(TRezObjListe* owner, const std::string& condition,
                                              const std::string& variables, const std::string& hint) {
  TOwned<TGCheckControl> check(new TGCheckControl(owner));
  check->TakeTask(owner, condition, variables, hint);
  return check;
}

bool TGCheckControl::TakeTask(TRezObjListe* owner, const std::string& condition, const std::string& variables,
                              const std::string& hint) {
  InitCreate(owner, false);
  ConditionText = condition;
  VariableText = variables;
  HintText = hint;
  ParseCondition();
  return true;
}

void TGCheckControl::ParseCondition() {
  ConditionTree = std::make_unique<TBoolBaum>(Owner, ConditionText, 0);
  if (ConditionTree->Valid && ConditionTree->Root) ConditionTree->AddParentsTo(this);
}

std::vector<std::string> TGCheckControl::VariableLines() const {
  // CR LF, LF or CR end a line; a break at the end starts no further line.
  std::vector<std::string> lines;
  const std::string& t = VariableText;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t end = t.find_first_of("\r\n", start);
    if (end == std::string::npos) end = t.size();
    lines.push_back(t.substr(start, end - start));
    if (end < t.size() && t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// ---- Files ----------------------------------------------------------------------------------

void TGCheckControl::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  ConditionText.clear();
  VariableText.clear();
  HintText.clear();
  ConditionTree.reset();
  if (plat::XmlNode data = element.FirstChildElement("cc_data")) {
    ConditionText = XmlUnescape(data.AttributeOr("term"));
    VariableText = SingleLineToLines(data.AttributeOr("vars"));
    HintText = data.AttributeOr("hint");
  }
}

plat::XmlNode TGCheckControl::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  plat::XmlNode data = e.AppendElement("cc_data");
  data.SetAttribute("term", XmlEscape(ConditionText));
  data.SetAttribute("vars", LinesToSingleLine(VariableText));
  data.SetAttribute("hint", HintText);
  return e;
}

void TGCheckControl::AfterLoad(bool fromXml) {
  if (!ConditionText.empty()) ParseCondition();
}

void TGCheckControl::NamesChanged() {
  if (!ConditionTree) return;
  ConditionTree->UpdateText();
  if (ConditionTree->Valid) ConditionText = ConditionTree->Text;
}

// ---- The check --------------------------------------------------------------------------------

int TGCheckControl::RunConstructionCheck(const std::vector<TRezObj*>& objects) {
  if (!Owner) return 1;
  TRezObjListe& list = *Owner;

  // The value of each variable line becomes the name of the object chosen for it. The
  // objects are asked for one per line; objects beyond the last line stand for no
  // placeholder and are left out.
  std::vector<std::string> lines = VariableLines();
  const std::size_t used = std::min(objects.size(), lines.size());
  for (std::size_t i = 0; i < used; ++i) {
    if (!objects[i] || !list.Contains(objects[i])) return 1;
    const std::size_t eq = lines[i].find('=');
    lines[i] = lines[i].substr(0, eq) + "=" + objects[i]->GetName();
  }
  const std::string text = FillPlaceholders(ConditionText, lines);
  if (text.empty() || text.find('@') != std::string::npos) return 1;
  const auto tree = std::make_unique<TBoolBaum>(&list, text, 0);
  if (!tree->Valid || !tree->Root) return 1;

  list.SnapshotStart();
  try {
    // Without free points and sliders nothing can vary: one trial on the construction as
    // it stands.
    bool varies = false;
    for (int i = 0; i <= list.LastActive() && i < list.Count() && !varies; ++i) {
      const TRezObj* o = list.Get(i);
      varies = o->IsClass(TGPoint::StaticClass()) || o->IsClass(TGNumberObj::StaticClass());
    }
    const std::int64_t a = varies ? std::max<std::int32_t>(CheckVariationCount, 0) : 0;
    std::int64_t notTestable = 0;
    bool failed = false;
    for (std::int64_t t = 0; t <= a && !failed; ++t) {
      list.MoveFreeObjects(AnimateCheckMoves, 0);
      const bool holds = tree->Evaluate(0);
      if (!tree->Valid)
        ++notTestable;
      else if (!holds)
        failed = true;
    }
    if (failed || notTestable > (3 * a) / 4) {
      // The construction stays where it failed; the move there is shown from the start.
      if (!AnimateCheckMoves) list.MoveFreeObjects(true, 2);
      return 2;
    }
    list.MoveFreeObjects(AnimateCheckMoves, 1);
    list.ResetToStart();
    return 0;
  } catch (const std::exception&) {
    // A check that broke off leaves the construction at its start.
    list.ResetToStart();
    throw;
  }
}
