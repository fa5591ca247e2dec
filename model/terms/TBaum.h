#pragma once
// Terms: the text the user typed, its expression tree and the state of parse and
// evaluation. Terms name objects of a construction (points, segments, circles, numbers,
// angles, function graphs), read their values, and can be printed, stored in macros,
// differentiated, simplified and integrated.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/RezClass.h"

class TRezObj;
class TRezObjListe;
class TBoolBaum;
class TTBaum;
struct TTermProgram;
namespace term_detail {
struct TSlotCache;
struct TSlotView;
}
namespace plat {
class ByteReader;
class ComponentReader;
}  // namespace plat

// Operation codes of term and condition nodes (the older file forms store them).
enum TTermOp : std::uint8_t {
  opNumber = 0,
  opX = 1,
  opAdd = 2,
  opSub = 3,
  opMul = 4,
  opDiv = 5,
  opPow = 6,
  opBracket = 7,
  opSin = 8,
  opCos = 9,
  opTan = 10,
  opSqrt = 11,
  opLn = 12,
  opExp = 13,
  opLog = 14,
  opArcTan = 15,
  opNeg = 16,
  opAbs = 17,
  opSqr = 18,
  opInt = 19,
  opFrac = 20,
  opNormal = 21,
  opDist = 22,
  opAngle = 23,
  opArcSin = 24,
  opArcCos = 25,
  opXCoord = 26,
  opYCoord = 27,
  opLen = 28,
  opRadius = 29,
  opArea = 30,
  opVal = 31,
  opRatio = 32,
  opFloor = 33,
  opCeil = 34,
  opSgn = 35,
  opGrad = 36,
  opBogen = 37,
  opRnd = 38,
  opIf = 39,
  opRandom = 40,
  opUserFunc = 41,
  // Conditions.
  opEquiv = 101,
  opAntivalence = 106,
  opOr = 107,
  opXor = 108,
  opAnd = 109,
  opNot = 110,
  opTrue = 111,
  opFalse = 112,
  opCondBracket = 113,
  opParall = 141,
  opOrtho = 142,
  opIncid = 143,
  opValidPred = 144,
  opTermPair = 200,  // IF branches; in conditions a comparison
};

// The function names of terms; the code of row r (1-based) is r + 7.
extern const std::array<std::string_view, 33> TermFunctionTable;

// Deepest nesting the parsers and the readers of older trees accept.
constexpr int kMaxTermDepth = 200;

// One node of a term or condition tree. A node owns its children. Object references are
// integers: a positive number is an object id, -n the task variable "@n", 0 none.
class TKnoten {
 public:
  explicit TKnoten(std::uint8_t op = opNumber, double value = 0, std::unique_ptr<TKnoten> left = {},
                   std::unique_ptr<TKnoten> right = {});
  static std::unique_ptr<TKnoten> CreateWithObjects(std::uint8_t op, std::array<std::int32_t, 4> numbers,
                                                    std::unique_ptr<TKnoten> left = {},
                                                    std::unique_ptr<TKnoten> right = {});
  // Frees the subtree without recursion, so deep trees from damaged files cannot
  // exhaust the stack.
  ~TKnoten();
  TKnoten(const TKnoten&) = delete;
  TKnoten& operator=(const TKnoten&) = delete;

  std::uint8_t Op = opNumber;
  double Value = 0;  // a constant, a bracket kind or a relation code
  std::array<std::int32_t, 4> N{};  // object numbers
  std::unique_ptr<TKnoten> Left;
  std::unique_ptr<TKnoten> Right;
  std::unique_ptr<TBoolBaum> Cond;  // the condition of an IF node
  std::unique_ptr<TTBaum> TermA;    // then term / left term of a comparison
  std::unique_ptr<TTBaum> TermB;    // else term / right term of a comparison
  // The root of a term keeps the evaluation program compiled from its tree; it is made on
  // the first evaluation and goes with the node, so a new root starts without one.
  std::unique_ptr<TTermProgram> Program;

  void SetObjectNumbers(const std::array<std::int32_t, 4>& numbers) { N = numbers; }
  const std::array<std::int32_t, 4>& GetObjectNumbers() const { return N; }
  std::int32_t GetObjectNumber(int index) const {
    return index >= 0 && index < 4 ? N[static_cast<std::size_t>(index)] : 0;
  }
  void SwapChildren() { std::swap(Left, Right); }
  // The node takes over Op, Value, numbers and children of that child; the other child
  // is freed (and so is the node's program).
  void ReplaceByLeft();
  void ReplaceByRight();
  bool IsNumber() const { return Op == opNumber && !Left && !Right; }
};
using TNodePtr = std::unique_ptr<TKnoten>;

// Messages of the term and condition language, filled from the resource strings.
enum class TermMsg {
  UnknownObject,       // 65231
  SemicolonExpected,   // 65200
  BadAngleObject,      // 65201
  SyntaxError,         // 65202
  BracketExpected,     // 65203 (behind a quote and the missing bracket)
  OpenExpected,        // 65204
  UnknownIdentifier,   // 65205
  FactorExpected,      // 65206
  ExponentExpected,    // 65207
  DivisionByZero,      // 65208
  BadArgument,         // 65209
  NegativeRadicand,    // 65210
  LnArgument,          // 65211
  LogArgument,         // 65212
  DistanceNotFound,    // 65213
  AngleWidthNotFound,  // 65214
  UnknownOperator,     // 65215
  SummandExpected,     // 65184
  NoMatchingObject,    // 65185
  WrongObjectType,     // 65186
  RangeError,          // 65187
  OldCoordNames,       // 65188
  UserFunctionFailed,  // 65189
  Count
};
// Fills the message texts from the resources (after the translation module is loaded).
void InitTermMessages();
const std::string& TermMessage(TermMsg msg);

// The measurements that D(P;Q) and W(...) read ("TGDistLine" of two objects, "TGAngle"
// of three points, "TGAngleWidth" of an angle) are made by their registered classes from
// their parents (TRezObj::InitWithParents); without such a class the term reports that
// the measurement was not found. Function graphs are evaluated through TFunctionGraph.

// Names of the objects a macro has bound: false when its object n is not bound.
using TMacroBinding = std::function<bool(int n, std::string& name)>;

class TTBaum {
 public:
  enum : std::uint8_t { stEmpty = 0, stSyntaxError = 1, stEvalError = 2, stValid = 3 };

  TTBaum(TRezObjListe* list, std::uint8_t angleMode);
  ~TTBaum();
  TTBaum(const TTBaum&) = delete;
  TTBaum& operator=(const TTBaum&) = delete;

  // Text, messages, status, mode and a deep copy of the tree; ObjList is set as well.
  static std::unique_ptr<TTBaum> CreateCopy(const TTBaum& source);
  // A term of an object made by a macro: the stored text with its "%n" references
  // resolved through the macro's bindings, in degrees. Status 1 when a reference is not
  // bound.
  static std::unique_ptr<TTBaum> CreateFromMacro(std::string_view storedText, TRezObjListe* list,
                                                 const TMacroBinding& binding);
  // d/dx of the source; Status 3 with a simplified tree and its text, or Status 1 and
  // no tree when the source has no derivative.
  static std::unique_ptr<TTBaum> CreateDerivative(const TTBaum& source);
  // The older stored forms (16-bit stream, component stream). Malformed data raises
  // plat::StreamError.
  static std::unique_ptr<TTBaum> CreateFromStream(TRezObjListe* list, plat::ByteReader& stream);
  static std::unique_ptr<TTBaum> CreateFromReader(TRezObjListe* list, plat::ComponentReader& reader);

  // Frees the tree, empties texts and messages, Status 0.
  void Clear();

  // The whole text must be a term. Measurements of D and W are added after a successful
  // parse only. Returns IsValid().
  bool ParseTerm(std::string_view text);
  // The longest term at the front of s; the rest stays in s.
  bool ParseTermPrefix(std::string& s);

  bool IsValid() const { return Status == stValid; }
  // The root is a number or the sign change of a number.
  bool IsConstant() const;

  // Text := the display text of the tree (with explicitVal, bare number names are written
  // as "val(name)"). On an error of the text building Text becomes empty.
  void UpdateText(bool explicitVal = false);
  // The display text of the tree without changing the term; false with the message
  // when a referenced object is gone.
  bool BuildDisplayText(std::string& out, std::string& error, bool explicitVal = false) const;
  // The stored text (object ids in place of names), cached until the next parse.
  const std::string& GetStoredText();
  void RefreshStoredText();
  // Changes the sign of a valid term.
  void Negate();

  bool IsSameTerm(const TTBaum& other) const;
  void AddParentsTo(TRezObj* obj) const;
  void RemoveParentsFrom(TRezObj* obj) const;
  // Whether the term refers to obj or to an object that depends on it; pos is the
  // 1-based place of that object's name in Text (0 when not found).
  bool FindObjectPos(const TRezObj* obj, int& pos) const;
  bool HasPeriodicFunction() const;
  static bool IsObjectFunction(int row);
  TKnoten* FindParentNode(const TKnoten* node) const;
  static TNodePtr CopyTree(const TKnoten* node);
  // A text read from an older file: blanks removed, "cx(" and "cy(" (any case) become
  // "x(" and "y(".
  static std::string NormalizeLoadedText(std::string_view text);
  // "%n" references replaced by the bound names; false when one is not bound.
  static bool ResolveMacroRefs(std::string_view text, const TMacroBinding& binding, std::string& result);

  // ---- Evaluation ----
  // Value at x; Status 3, or 2 with the message, or 1 when the text did not parse.
  // Never raises; a failing node counts as 0.
  bool Evaluate(double x, double& value);
  double Evaluate(double x) {
    double v = 0;
    Evaluate(x, v);
    return v;
  }
  // Evaluations at many x while neither the tree nor the construction changes (the samples
  // of a graph, an integral): the objects the term reads are looked up once, when the pass
  // starts. Each Evaluate is that of the term.
  class TEvalPass {
   public:
    explicit TEvalPass(TTBaum& term);
    TEvalPass(const TEvalPass&) = delete;
    TEvalPass& operator=(const TEvalPass&) = delete;
    bool Evaluate(double x, double& value);

   private:
    TTBaum& term_;
    const TTermProgram* program_ = nullptr;  // null: the term gives no value
    // The slots' objects and kinds and the reads' fields and flags, here for up to 16 and
    // in the vectors for more.
    std::array<TRezObj*, 16> local_;
    std::array<std::uint8_t, 16> localKinds_;
    std::array<const double*, 16> localFields_;
    std::array<const std::int32_t*, 16> localFlags_;
    std::vector<TRezObj*> more_;
    std::vector<std::uint8_t> moreKinds_;
    std::vector<const double*> moreFields_;
    std::vector<const std::int32_t*> moreFlags_;
    std::vector<double> deepStack_;
    TRezObj* const* objects_ = nullptr;
    const std::uint8_t* kinds_ = nullptr;
    const double* const* fields_ = nullptr;
    const std::int32_t* const* flags_ = nullptr;
  };
  // To be called after nodes of the tree were changed in place (a new Root needs no call):
  // evaluation compiles the tree again.
  void TreeChanged();
  // Definite integral from a to b by adaptive Simpson; false when it cannot be computed.
  bool Integrate(double& result, double a, double b);
  // Raises a graph's sample count for periodic and step functions; always true.
  bool EstimateSampleCount(int& count, double xMin, double xMax);
  // Rewrites the tree into a simpler one of the same value and rebuilds Text.
  void Simplify();
  // The derivative tree of a node; null when there is none (or it would be too large).
  TNodePtr Derive(const TKnoten* node) const;

  std::uint8_t AngleMode = 0;  // 1 radians, otherwise degrees
  TNodePtr Root;  // code that changes its nodes in place calls TreeChanged()
  TRezObjListe* ObjList = nullptr;
  std::string Text;
  std::string StoredText;
  std::string ErrorText;
  int ErrorPos = 0;  // 1-based
  std::uint8_t Status = stEmpty;

 private:
  friend class TTermParser;
  friend class TBoolBaum;
  // The program of the tree, compiled when there is none.
  const TTermProgram& Program();
  // The objects of the program's slots in ObjList and their kinds (TSlotKind), looked up
  // again only when the construction changed since the last lookup.
  const term_detail::TSlotCache& Slots(const TTermProgram& program);
  bool SlotsCurrent(const TTermProgram& program) const;
  // Run after looking the objects up again.
  [[gnu::noinline]] bool RunAfterLookup(const TTermProgram& program, double x, double& value);
  // One run; programs deeper than the run's own stack need a stack of theirs.
  [[gnu::noinline]] bool Run(const TTermProgram& program, const term_detail::TSlotView& view, double x,
                             double& value, double* deepStack = nullptr);
  // Evaluate of a term that is not compiled yet or did not parse.
  [[gnu::noinline]] bool EvaluateInPass(double x, double& value);
  double EvalIf(const TKnoten* node, double x, bool& failed);
  bool NodeToStoredText(const TKnoten* node, std::string& out, std::string& error);
  bool ParseImpl(std::string_view text, bool prefix, std::string* rest);
  void SetEvalError(TermMsg msg);
  mutable bool storedValid_ = false;
};

// Walks every node of a tree, also the trees of IF conditions and branches and of
// comparison terms; `visit` returns false to stop. Returns false when stopped.
bool ForEachTermNode(const TKnoten* node, const std::function<bool(const TKnoten&)>& visit);

// Equal trees: same codes, values, object numbers and children at every node.
bool SameNodeTree(const TKnoten* a, const TKnoten* b);

// A kind that a term function takes: a class of the model, or the class name of a kind
// defined elsewhere, as the function table names it; empty takes any object.
struct TTermKind {
  const TRezClass* Cls = nullptr;
  std::string_view Name;
  TTermKind() = default;
  TTermKind(const TRezClass& cls) : Cls(&cls) {}
  TTermKind(const char* name) : Name(name) {}
  bool Matches(const TRezObj& obj) const;
};

// The last active object of that name (exact) of that kind, or for which `fits` holds.
TRezObj* FindTermObject(const TRezObjListe* list, std::string_view name, TTermKind kind = {});
TRezObj* FindTermObjectIf(const TRezObjListe* list, std::string_view name,
                          const std::function<bool(const TRezObj&)>& fits);
