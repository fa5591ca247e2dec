#pragma once
// Macros: recorded construction sequences kept in a construction file. A step holds a
// prototype object (its parents are raw ids of other steps) and its role: a fixed object,
// a start object the user picks, an intermediate or a target object. Replaying a macro
// binds the picked objects to the start steps and makes every later step anew from its
// prototype with the parents the bound objects supply.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/RezClass.h"
#include "model/terms/TBaum.h"
#include "platform/XmlDom.h"

class TRezObj;
class TRezObjListe;
class TMakro;

// Status codes of a macro (0: fine).
enum : std::int32_t {
  kMacroNotDerivable = -1,
  kMacroStartIsTarget = -2,
  kMacroFailed = -3,
  kMacroTermFailed = -4,
  kMacroVertexCount = -5,
  kMacroNoStart = -6,
  kMacroNoTarget = -7,
  kMacroBadStart = -8,
};

// A macro that cannot go on: the replay rolls back and reports kMacroFailed.
struct EMacroStep : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TMakroCmd {
 public:
  enum : std::int32_t { Fixed = -1, Start = 0, Intermediate = 1, Target = 2 };

  TMakroCmd() = default;
  ~TMakroCmd();
  TMakroCmd(const TMakroCmd&) = delete;
  TMakroCmd& operator=(const TMakroCmd&) = delete;

  std::int32_t Id = 0;
  std::int32_t CmdType = Start;
  TRezObj* Bound = nullptr;  // valid during a replay only
  TRezObjPtr Prototype;

  // A step from its "cmd" element; raises on an unknown or abstract kind or a bad number.
  void CreateFromXml(TRezObjListe& construction, const plat::XmlNode& element);
  // The "cmd" element; null when the prototype writes no element.
  plat::XmlNode WriteXml(plat::XmlDocument& document) const;
  // The input code a start step asks for by the prototype's kind; -1 when no command
  // input serves it.
  int InputType() const;
  // Makes the step's object in the construction (or reuses its twin) and binds it.
  void Replay(TRezObjListe& construction, TMakro& macro, int step);
};

class TMakro {
 public:
  TRezObjListe* Target = nullptr;
  std::string Name;
  std::string HelpText;
  std::int32_t Status = 0;
  // The vertex counts a polygon start object and its prototype gave (kMacroVertexCount).
  int ActualVertices = 0;
  int ExpectedVertices = 0;

  int Count() const { return static_cast<int>(cmds_.size()); }
  TMakroCmd& Cmd(int i) { return *cmds_[static_cast<std::size_t>(i)]; }
  const TMakroCmd& Cmd(int i) const { return *cmds_[static_cast<std::size_t>(i)]; }
  // Appends a step (tests and readers); the first step of an id answers for it.
  void Append(std::unique_ptr<TMakroCmd> cmd);

  void CreateFromXml(TRezObjListe& construction, const plat::XmlNode& element);
  plat::XmlNode WriteCmdList(plat::XmlDocument& document) const;

  void PrepareRun(TRezObjListe& construction);
  // Binds the fixed steps of the coordinate system and returns the index of the first
  // start step without a bound object; -1 when there is none.
  int NextUnboundStart();
  TRezObj* FindBoundObject(std::int32_t id) const;
  TMakroCmd* FindCmdById(std::int32_t id) const;
  // Term references "%n" resolved to the names of the bound objects.
  TMacroBinding Binding() const;
  // The term of a replayed object from its prototype's term: the stored text with its
  // references bound; the objects it names become parents of `obj` when it parses.
  std::unique_ptr<TTBaum> ReplayTerm(TTBaum& prototypeTerm, TRezObj& obj) const;
  // Replays the steps after the start steps. On failure Status is negative and every
  // object the replay added is freed again.
  void Replay();
  // The message for a negative Status; empty otherwise.
  std::string ErrorText() const;

 private:
  bool ResultCheck() const;
  void RollBack(int lastActive, const std::unordered_set<const TRezObj*>& deleted);

  std::vector<std::unique_ptr<TMakroCmd>> cmds_;
  std::unordered_map<std::int32_t, int> byId_;
};

class TMakroList {
 public:
  int Count() const { return static_cast<int>(macros_.size()); }
  bool IsEmpty() const { return macros_.empty(); }
  TMakro& operator[](int i) { return *macros_[static_cast<std::size_t>(i)]; }
  TMakro* At(int i) { return i >= 0 && i < Count() ? macros_[static_cast<std::size_t>(i)].get() : nullptr; }
  void Append(std::unique_ptr<TMakro> macro) { macros_.push_back(std::move(macro)); }
  void Clear() { macros_.clear(); }
  std::vector<std::string> Names() const;

 private:
  std::vector<std::unique_ptr<TMakro>> macros_;
};
