#pragma once
// Internals shared by the term and condition units: the state of one parse (nesting,
// work budget, whether measurements may be created), number texts, brackets and the
// creation of the measurements that D and W read.
#include <string>
#include <string_view>

#include "model/ParentObj.h"
#include "model/RezCurve.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"

namespace term_detail {

// Deepest tree the units accept (left-associative chains make trees deeper than their
// bracket nesting).
constexpr int kMaxTreeHeight = 1000;

// The state of the outermost parse and of the parses nested in it (IF conditions and
// branches, comparison terms).
struct ParseSession {
  int nesting = 0;      // parse calls under way
  int depth = 0;        // grammar recursion depth
  long budget = 0;      // grammar steps left
  bool noCreate = false;  // parses during evaluation must not add objects
};
ParseSession& Session();

// Opens a parse; the outermost one resets the depth and the budget.
class SessionScope {
 public:
  explicit SessionScope(std::size_t textLength);
  ~SessionScope();
  bool Outermost() const { return outermost_; }

 private:
  bool outermost_;
};

// One step of the grammar: false when the nesting or the work budget is exhausted.
class DepthGuard {
 public:
  DepthGuard();
  ~DepthGuard();
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};

// Parses run inside an evaluation find existing measurements only.
class NoCreateScope {
 public:
  NoCreateScope() : saved_(Session().noCreate) { Session().noCreate = true; }
  ~NoCreateScope() { Session().noCreate = saved_; }

 private:
  bool saved_;
};

// Height of a tree, computed without recursion.
int TreeHeight(const TKnoten* node);

// Bracket kind (1, 3, 5) of an opening bracket, 0 for any other character.
int OpenBracketKind(char c);
char ClosingBracket(int kind);
char OpeningBracket(int kind);

// Shortest text that reads back as the same double, with the given decimal separator; an
// exponent is written "E-5".
std::string NumberText(double v, char separator);

// Whether the class of that name is registered (measurements can only be made then).
bool MeasureClassKnown(std::string_view className);
// Fills the measurement ids of every D and W node in the tree (and in nested IF and
// comparison trees): an equal existing measurement is reused, a missing one is made
// unless the session forbids it. False with the message when one cannot be had.
bool ResolveMeasurements(TRezObjListe* list, TKnoten* root, std::string& error);

// The kinds the term functions take. Kinds of the model are compared by class; the
// others by the class names of the function table, until they exist here.
inline const TRezClass& kPoint = TGPoint::StaticClass();
inline const TRezClass& kNumber = TGNumber::StaticClass();
inline const TRezClass& kParentObj = TGParentObj::StaticClass();
inline const TRezClass& kStraightLine = TGStraightLine::StaticClass();
inline const TRezClass& kLine = TGLine::StaticClass();
inline const TRezClass& kCurve = TGCurve::StaticClass();
inline constexpr const char* kVector = "TGVector";
inline constexpr const char* kShortLine = "TGShortLine";
inline constexpr const char* kPolygon = "TGPolygon";
inline constexpr const char* kCircle = "TGCircle";
inline constexpr const char* kConic = "TGConic";
inline constexpr const char* kArea = "TGArea";
inline constexpr const char* kDistLine = "TGDistLine";
inline constexpr const char* kAngle = "TGAngle";
inline constexpr const char* kAngleWidth = "TGAngleWidth";

}  // namespace term_detail
