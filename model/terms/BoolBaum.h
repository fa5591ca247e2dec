#pragma once
// Conditions: Boolean logic over comparisons of terms and over the geometric predicates
// parallel, orthogonal, incident and defined. They are the conditions of IF terms, of
// visibility groups and of the task check.
#include <memory>
#include <string>
#include <string_view>

#include "model/terms/TBaum.h"

// Relation code of an operator run ("=" 101, "<" 102, "<=" 103, ">" 104, ">=" 105, "<>"
// 106; "=<", "=>" and "><" are accepted too); 0 for anything else.
int RelationCode(std::string_view op);

class TBoolBaum {
 public:
  // Parses a non-empty text at once.
  TBoolBaum(TRezObjListe* list, std::string_view text, std::uint8_t angleMode);
  ~TBoolBaum();
  TBoolBaum(const TBoolBaum&) = delete;
  TBoolBaum& operator=(const TBoolBaum&) = delete;
  static std::unique_ptr<TBoolBaum> CreateCopy(const TBoolBaum& source);

  // The condition at the front of s; on success the rest stays in s and Text loses it.
  // On failure Valid is false and ErrorPos counts the characters parsed before the error.
  bool ParseCondition(std::string& s);
  // Truth value at x. A predicate or comparison that cannot be computed gives False and
  // sets Valid to false.
  bool Evaluate(double x);

  void UpdateText();
  // The display text; false (and an empty part) where a comparison's term cannot be written.
  bool BuildDisplayText(std::string& out) const;
  std::string GetStoredText() const;

  void AddParentsTo(TRezObj* obj) const;
  void RemoveParentsFrom(TRezObj* obj) const;
  // TTBaum::FindObjectPos over the terms of the comparisons; the first hit wins.
  bool FindObjectPos(const TRezObj* obj, int& pos) const;

  TNodePtr Root;
  bool Valid = false;
  std::string Text;
  std::string ErrorText;
  int ErrorPos = 0;  // characters parsed before the error
  std::uint8_t AngleMode = 0;
  TRezObjListe* ObjList = nullptr;

 private:
  friend class TCondParser;
  bool EvalNode(const TKnoten* node, double x);
  bool NodeToText(const TKnoten* node, std::string& out, bool stored) const;
};
