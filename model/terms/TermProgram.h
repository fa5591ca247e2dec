#pragma once
// The evaluation program of a term: its tree in postfix order, with constants and x folded
// into the operations that take them, run over a small fixed stack. The program runs the
// nodes in the order the tree is defined to be evaluated in (left before right, the divisor
// before the dividend), so values, messages and random draws are those of the tree. A
// subtree of x and constants that stands more than once is computed once per run; where it
// fails, each later place records its message again.
#include <array>
#include <cstdint>
#include <vector>

class TKnoten;
class TRezObj;
class TRezObjListe;

namespace term_detail {

// Operand forms of a binary operation: S from the stack, K the instruction's constant, X
// the variable. The first letter is the left operand.
enum TOperandForm : std::uint8_t { fSS, fSK, fKS, fSX, fXS, fXK, fKX, fXX };
enum TBinaryOp : std::uint8_t { bAdd, bSub, bMul, bDiv, bPow };
constexpr int kFormCount = 8;
constexpr int kBinaryOpCount = 5;

enum TTermCode : std::uint8_t {
  cEnd,  // the last instruction of every program
  cPushX,
  cPushK,
  cPushFail,  // 0, with the message in `a`: a missing node or an unknown operation
  // One argument on the stack, replaced by the result.
  cSin,
  cCos,
  cTan,
  cSqrt,
  cLn,
  cExp,
  cLog,
  cArcTan,
  cNeg,
  cAbs,
  cSqr,
  cInt,
  cFrac,
  cNormal,
  cArcSin,
  cArcCos,
  cFloor,
  cCeil,
  cSgn,
  cGrad,
  cBogen,
  cRnd,
  cRandom,
  cUserFunc,  // the argument on the stack; the graph in slot `a` (-1: none), the order in k
  // Pushes a value read from the object in slot `a`.
  cDist,
  cAngle,
  // Pushes a value read from an object: `a` is the read, whose slot is readSlots[a].
  cXCoord,
  cYCoord,
  cLen,
  cRadius,
  cArea,
  cVal,
  cRatio,  // pushes the ratio of the points in the slots of triple `a`
  cIf,     // node `a`
  // A subtree of x and constants that stands more than once: the first time its value
  // (and whether it failed) goes to share `a`, later ones push it from there.
  cShareBegin,
  cShareStore,
  cShareLoad,
  cBinary,  // + op * kFormCount + form, up to kBinaryOpCount operations
};

constexpr std::uint8_t BinaryCode(TBinaryOp op, TOperandForm form) {
  return static_cast<std::uint8_t>(int{cBinary} + int{op} * kFormCount + int{form});
}
static_assert(int{cBinary} + kBinaryOpCount * kFormCount <= 256);

struct TTermInstr {
  std::uint8_t code = cPushK;
  std::int32_t a = 0;  // slot, node, triple or message
  double k = 0;        // constant operand
};

}  // namespace term_detail

namespace term_detail {
// What the operations that read an object ask of its kind, found once per lookup.
enum TSlotKind : std::uint8_t {
  kindPoint = 1,
  kindCircle = 2,
  kindArea = 4,       // areas, polygons, circles and conics
  kindValue = 8,      // numbers and segments
  kindDistLine = 16,  // exactly the measurement of D
  kindAngleWidth = 32,  // exactly the measurement of W
};

// The objects a run reads: those of the slots with their kinds, the fields of the reads.
struct TSlotView {
  TRezObj* const* objects = nullptr;
  const std::uint8_t* kinds = nullptr;
  const double* const* fields = nullptr;
  const std::int32_t* const* flags = nullptr;
};

// The objects of a program's slots as they were last looked up in a construction, with
// their kinds; right while that construction keeps its structure version and active range
// and each object its id.
struct TSlotCache {
  // Its view points into its own vectors: a copy would point into the original's. A move
  // takes the vectors' stores along, so the view stays right.
  TSlotCache() = default;
  TSlotCache(const TSlotCache&) = delete;
  TSlotCache& operator=(const TSlotCache&) = delete;
  TSlotCache(TSlotCache&&) = default;
  TSlotCache& operator=(TSlotCache&&) = default;

  const TRezObjListe* list = nullptr;  // none: nothing looked up yet
  std::uint64_t version = 0;
  std::int32_t lastActive = 0;
  std::int32_t count = 0;
  std::vector<TRezObj*> objects;
  std::vector<std::uint8_t> kinds;
  // Per read: the field its value is when the object's kind has one (TRezObj::ValueField),
  // and the object's flags, whose gfValid bit then says whether it is defined.
  std::vector<const double*> fields;
  std::vector<const std::int32_t*> flags;
  TSlotView view;  // of the vectors above
};

}  // namespace term_detail

struct TTermProgram {
  std::vector<term_detail::TTermInstr> code;
  std::vector<std::int32_t> ids;  // the object ids the program reads, each once (slots)
  std::vector<const TKnoten*> nodes;  // IF nodes
  std::vector<std::array<std::int32_t, 3>> triples;  // slots of the points of tv( )
  std::vector<std::int32_t> readSlots;  // the slot of each read of an object's value (x( ), y( ) ...)
  int maxDepth = 0;  // deepest stack the program needs
  int shares = 0;    // shared subtrees, at most kMaxShares
  // Filled by the runs; changes no result.
  mutable term_detail::TSlotCache slots;
};

namespace term_detail {
constexpr int kMaxShares = 16;
// The program of a tree (a null tree gives the program of a missing node).
void CompileTerm(const TKnoten* root, TTermProgram& program);
}  // namespace term_detail
