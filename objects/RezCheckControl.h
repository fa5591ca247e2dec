#pragma once
// The task of a construction: the condition that the objects the user chooses as the
// answer must fulfil, the kinds of those objects, and a hint. The check object tests the
// condition on random variations of the construction; it is never drawn or picked.
#include <memory>
#include <string>
#include <vector>

#include "model/KindInterfaces.h"
#include "model/RezObj.h"

class TBoolBaum;

class TGCheckControl : public TRezObj, public TTaskCheck {
  REZ_CLASS(TGCheckControl)
 public:
  explicit TGCheckControl(TRezObjListe* owner);
  ~TGCheckControl() override;

  // A new hidden check object with the three texts; the objects the condition names become
  // its parents when it parses. It is not added.
  static TOwned<TGCheckControl> Create(TRezObjListe* owner, const std::string& condition,
                                       const std::string& variables, const std::string& hint);

  // The condition; "@" and one more character stand for the chosen objects.
  std::string ConditionText;
  // One line "placeholder=kind name" per chosen object, in the order they are chosen.
  std::string VariableText;
  // The text of the task, kept with the construction.
  std::string HintText;
  // ConditionText parsed (null before AfterLoad for an object read from a file).
  std::unique_ptr<TBoolBaum> ConditionTree;

  // The lines of VariableText.
  std::vector<std::string> VariableLines() const override;
  // The test with the chosen objects: 0 passed, 1 not testable, 2 failed. Passed leaves
  // the construction at its start; failed leaves it in the configuration that failed,
  // with the start kept for TRezObjListe::ResetToStart.
  int RunConstructionCheck(const std::vector<TRezObj*>& objects);

  // ---- Overrides ----
  void UpdateScreen() override {}
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override {}
  void BuildContextMenu(TPopupMenu&) override {}
  double DistanceTo(double, double) override { return LastDistance = 1e100; }
  void NamesChanged() override;

  TTaskCheck* AsTaskCheck() override { return this; }
  int RunCheck(const std::vector<TRezObj*>& objects) override { return RunConstructionCheck(objects); }
  // No object of this system stands for a task variable.
  TRezObj* GetVariableObject(int n) override { return nullptr; }
  bool TakeTask(TRezObjListe* owner, const std::string& condition, const std::string& variables,
                const std::string& hint) override;

 private:
  // A new tree of ConditionText; its objects become parents when it parses.
  void ParseCondition();
};
