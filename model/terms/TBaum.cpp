/*
 * Holds the parts of term handling that work on finished trees: building, copying, comparing,
 * walking, linking to construction objects, and loading from older files. A node hangs its
 * operands on Left and Right, while Cond, TermA and TermB carry whole nested trees that each walk
 * must enter on its own. Loading normalises the text, reads the nodes recursively, then checks and
 * converts them before a status is set. ResolveMeasurements writes measurement ids into distance
 * and angle nodes, and the parent-link and search methods read those ids afterwards. Parsing
 * limits sit in one thread-local session, and message texts in one table filled on first use.
 */
#include "model/terms/TBaum.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "model/terms/TermCommon.h"
#include "model/terms/TermProgram.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "platform/Text1252.h"

using namespace term_detail;

const std::array<std::string_view, 33> TermFunctionTable = {
    "SIN",  "COS",    "TAN",   "SQRT", "LN",     "EXP",   "LOG", "ARCTAN", "CS",
    "ABS",  "SQR",    "INT",   "FRAC", "NORMAL", "D",     "W",   "ARCSIN", "ARCCOS",
    "X",    "Y",      "LEN",   "RADIUS", "AREA", "VAL",   "TV",  "FLOOR",  "CEIL",
    "SGN",  "GRAD",   "BOGEN", "RND",  "IF",     "RANDOM"};

// ---- Messages ------------------------------------------------------------------------

namespace {

// Indexed by the numeric value of TermMsg, so the order here must follow the enum.
constexpr int kMessageIds[] = {65231, 65200, 65201, 65202, 65203, 65204, 65205, 65206,
                               65207, 65208, 65209, 65210, 65211, 65212, 65213, 65214,
                               65215, 65184, 65185, 65186, 65187, 65188, 65189};
// Catches a missing or surplus id at compile time; two swapped ids would still compile.
static_assert(std::size(kMessageIds) == static_cast<std::size_t>(TermMsg::Count));

struct MessageTable {
  bool filled = false;
  std::array<std::string, static_cast<std::size_t>(TermMsg::Count)> texts;
};
// The function-local static is built on the first call, so the table can be used during static
// initialisation of other units.
MessageTable& Messages() {
  static MessageTable table;
  return table;
}

}  // namespace

void InitTermMessages() {
  MessageTable& table = Messages();
  for (std::size_t i = 0; i < table.texts.size(); ++i) table.texts[i] = LoadResString(kMessageIds[i]);
  table.filled = true;
}

// Loads the table on first use. The result refers into the table, so a later InitTermMessages
// changes the text behind a reference that a caller still holds.
const std::string& TermMessage(TermMsg msg) {
  if (!Messages().filled) InitTermMessages();
  return Messages().texts[static_cast<std::size_t>(msg)];
}

// ---- Shared internals ------------------------------------------------------------------

namespace term_detail {


// One session per thread: depth, budget and nesting of parsers on different threads do not mix.
ParseSession& Session() {
  thread_local ParseSession session;
  return session;
}

// Only the outermost scope resets the depth and the budget. A parse started inside another one, as
// for a nested term, goes on spending the same budget, so nesting cannot renew it. A text of 100
// characters gets 200000 + 6400 = 206400 steps; the length counts up to 1000000, which keeps the
// sum within a 32-bit long.
SessionScope::SessionScope(std::size_t textLength) : outermost_(Session().nesting == 0) {
  ParseSession& s = Session();
  if (outermost_) {
    s.depth = 0;
    // Generous for any real text, but a bound on the backtracking of crafted input.
    s.budget = 200000 + 64 * static_cast<long>(std::min<std::size_t>(textLength, 1000000));
  }
  ++s.nesting;
}
SessionScope::~SessionScope() { --Session().nesting; }

// Counts one level deeper and spends one step of the budget. The depth rises even when ok_ becomes
// false, because the destructor lowers it in either case; the budget is not given back.
DepthGuard::DepthGuard() {
  ParseSession& s = Session();
  ++s.depth;
  ok_ = s.depth <= kMaxTermDepth && --s.budget > 0;
}
DepthGuard::~DepthGuard() { --Session().depth; }

// Height along Left and Right: 0 for no tree, 1 for a single node. Trees in Cond, TermA and TermB
// are not counted. An explicit stack replaces recursion, so a very tall tree can be measured
// without exhausting the call stack.
int TreeHeight(const TKnoten* node) {
  if (!node) return 0;
  int best = 0;
  std::vector<std::pair<const TKnoten*, int>> stack{{node, 1}};
  while (!stack.empty()) {
    auto [n, h] = stack.back();
    stack.pop_back();
    best = std::max(best, h);
    if (n->Left) stack.push_back({n->Left.get(), h + 1});
    if (n->Right) stack.push_back({n->Right.get(), h + 1});
  }
  return best;
}

// Kinds are odd numbers, 1, 3 and 5, with 0 for any other character. The loader accepts the same
// three values in CheckedKind.
int OpenBracketKind(char c) {
  switch (c) {
    case '(': return 1;
    case '[': return 3;
    case '{': return 5;
    default: return 0;
  }
}
char ClosingBracket(int kind) { return kind == 3 ? ']' : kind == 5 ? '}' : ')'; }
char OpeningBracket(int kind) { return kind == 3 ? '[' : kind == 5 ? '{' : '('; }

// Shortest decimal text that reads back as exactly v, from std::to_chars, with the exponent
// rewritten for the term parser. Zero is handled first so that negative zero does not give "-0".
std::string NumberText(double v, char separator) {
  if (v == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  std::size_t e = s.find('e');
  if (e != std::string::npos) {
    // "1e-05" -> "1E-5", "1e+20" -> "1E20": the form the term parser reads.
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
    // Strips leading zeros but leaves at least one digit: "05" becomes "5", while "20" stays as it
    // is.
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  // Done last, so the separator replaces the point in the mantissa whether or not an exponent
  // follows.
  if (std::size_t dot = s.find('.'); dot != std::string::npos) s[dot] = separator;
  return s;
}

bool MeasureClassKnown(std::string_view className) { return FindRezClass(className) != nullptr; }

namespace {

// A new measurement of the kind the term names, made from its parents and added (or the
// equal one that stands in the construction already).
TRezObj* MakeMeasure(TRezObjListe& list, const char* className, const std::vector<TRezObj*>& parents) {
  // Yields null for a class name that is unknown or abstract; ResolveNode turns that into an error
  // text.
  const TRezClass* cls = FindRezClass(className);
  if (!cls || !cls->IsConcrete()) return nullptr;
  TRezObjPtr obj = cls->NewBlank(&list);
  if (!obj) return nullptr;
  obj->InitCreate(&list, true);
  // The blank object is initialised and given its parents before it goes into the list. Ownership
  // moves with AddObject, so callers must go on with the returned pointer.
  obj->InitWithParents(parents);
  return list.AddObject(std::move(obj));
}

// With anyOrder the position of a parent does not matter, which suits a distance: A, B matches B,
// A. Otherwise the parents must agree place by place.
bool SameParents(const TRezObj& obj, const std::vector<TRezObj*>& parents, bool anyOrder) {
  if (obj.Parents.Count() != static_cast<int>(parents.size())) return false;
  for (int i = 0; i < obj.Parents.Count(); ++i) {
    TRezObj* p = obj.Parents.Get(i);
    if (anyOrder ? std::find(parents.begin(), parents.end(), p) == parents.end()
                 : p != parents[static_cast<std::size_t>(i)])
      return false;
  }
  return true;
}

TRezObj* FindExisting(const TRezObjListe& list, const char* className, const std::vector<TRezObj*>& parents,
                      bool anyOrder) {
  // The scan ends at LastActive, so objects beyond it are not reused. The second bound keeps the
  // index inside the list, and an empty list gives an upper bound of -1 and no pass.
  for (int i = 0; i <= std::min(list.LastActive(), list.Count() - 1); ++i) {
    TRezObj* obj = list.Get(i);
    if (obj && obj->IsClass(className) && SameParents(*obj, parents, anyOrder)) return obj;
  }
  return nullptr;
}

// The width hangs on the angle object, not on the three points, so the angle must be found or made
// first.
TRezObj* WidthOfAngle(const TRezObjListe& list, const TRezObj* angle) {
  for (int i = 0; i <= std::min(list.LastActive(), list.Count() - 1); ++i) {
    TRezObj* obj = list.Get(i);
    if (obj && obj->IsClass(kAngleWidth) && obj->Parents.First() == angle) return obj;
  }
  return nullptr;
}

// Expects a chain through Right: node, then a with the measurement ids, then b with the numbers of
// the points. Nodes without the full chain are left alone and count as success. An id that still
// names an active measurement of the right class is kept; otherwise one is searched for and,
// failing that, made.
bool ResolveNode(TRezObjListe& list, TKnoten& node, std::string& error) {
  TKnoten* a = node.Right.get();
  TKnoten* b = a ? a->Right.get() : nullptr;
  if (!b) return true;
  // Under noCreate an absent measurement is no error: its id is stored as 0 and the call succeeds.
  // Points that cannot be found still fail.
  const bool create = !Session().noCreate;
  if (node.Op == opDist) {
    if (TRezObj* m = list.FindActiveById(a->N[0]); m && m->IsClass(kDistLine)) return true;
    // Clears the outdated id before the early return below, so that a node without real points
    // does not keep naming a vanished measurement.
    a->N[0] = 0;
    if (b->N[0] <= 0 || b->N[1] <= 0) return true;  // a task variable: no measurement
    TRezObj* p = list.FindActiveById(b->N[0]);
    TRezObj* q = list.FindActiveById(b->N[1]);
    if (!p || !q) {
      error = TermMessage(TermMsg::UnknownObject);
      return false;
    }
    TRezObj* m = FindExisting(list, kDistLine, {p, q}, true);
    if (!m && create) m = MakeMeasure(list, kDistLine, {p, q});
    if (!m && create) {
      error = TermMessage(TermMsg::DistanceNotFound);
      return false;
    }
    a->N[0] = m ? m->Id : 0;
    return true;
  }
  // W: node A holds the width and the angle, node B the three points.
  if (TRezObj* m = list.FindActiveById(a->N[0]); m && m->IsClass(kAngleWidth)) return true;
  // A stored angle that is still active spares the lookup of the points, which therefore may be
  // missing in that case.
  TRezObj* angle = a->N[1] > 0 ? list.FindActiveById(a->N[1]) : nullptr;
  if (!angle) {
    TRezObj* p = list.FindActiveById(b->N[0]);
    TRezObj* q = list.FindActiveById(b->N[1]);
    TRezObj* r = list.FindActiveById(b->N[2]);
    if (!p || !q || !r) {
      error = TermMessage(TermMsg::UnknownObject);
      return false;
    }
    // The order of the points counts here: the angle A, B, C is not taken for C, B, A.
    angle = FindExisting(list, kAngle, {p, q, r}, false);
    if (!angle && create) angle = MakeMeasure(list, kAngle, {p, q, r});
  }
  TRezObj* width = angle ? WidthOfAngle(list, angle) : nullptr;
  if (!width && angle && create) width = MakeMeasure(list, kAngleWidth, {angle});
  if (!width && create) {
    error = TermMessage(TermMsg::AngleWidthNotFound);
    return false;
  }
  a->N[0] = width ? width->Id : 0;
  a->N[1] = angle ? angle->Id : 0;
  return true;
}

// Resolves a node before its nested and child trees and stops at the first error. Measurements
// already made by then stay in the list.
bool ResolveWalk(TRezObjListe& list, TKnoten* node, std::string& error) {
  if (!node) return true;
  if ((node->Op == opDist || node->Op == opAngle) && !ResolveNode(list, *node, error)) return false;
  if (node->Cond && !ResolveWalk(list, node->Cond->Root.get(), error)) return false;
  if (node->TermA && !ResolveWalk(list, node->TermA->Root.get(), error)) return false;
  if (node->TermB && !ResolveWalk(list, node->TermB->Root.get(), error)) return false;
  return ResolveWalk(list, node->Left.get(), error) && ResolveWalk(list, node->Right.get(), error);
}

}  // namespace

// A term without an object list has nothing to look up and passes unchanged.
bool ResolveMeasurements(TRezObjListe* list, TKnoten* root, std::string& error) {
  if (!list) return true;
  return ResolveWalk(*list, root, error);
}

}  // namespace term_detail

// A class pointer takes precedence over the name; with neither set, every object matches.
bool TTermKind::Matches(const TRezObj& obj) const {
  if (Cls) return obj.InheritsFrom(*Cls);
  return Name.empty() || obj.InheritsFrom(Name);
}

TRezObj* FindTermObjectIf(const TRezObjListe* list, std::string_view name,
                          const std::function<bool(const TRezObj&)>& fits) {
  if (!list || name.empty()) return nullptr;
  return list->FindNamed(name, false, fits);
}

TRezObj* FindTermObject(const TRezObjListe* list, std::string_view name, TTermKind kind) {
  return FindTermObjectIf(list, name, [&kind](const TRezObj& obj) { return kind.Matches(obj); });
}

// ---- Nodes ------------------------------------------------------------------------------

TKnoten::TKnoten(std::uint8_t op, double value, TNodePtr left, TNodePtr right)
    : Op(op), Value(value), Left(std::move(left)), Right(std::move(right)) {}

TNodePtr TKnoten::CreateWithObjects(std::uint8_t op, std::array<std::int32_t, 4> numbers, TNodePtr left,
                                    TNodePtr right) {
  auto node = std::make_unique<TKnoten>(op, 0.0, std::move(left), std::move(right));
  node->N = numbers;
  return node;
}

// Takes the tree apart with a heap-based list. Each node has lost Left and Right by the time it is
// destroyed, so its own destructor returns at once and long operand chains such as a+b+c+... do
// not recurse deeply.
TKnoten::~TKnoten() {
  if (!Left && !Right) return;
  std::vector<TNodePtr> pending;
  if (Left) pending.push_back(std::move(Left));
  if (Right) pending.push_back(std::move(Right));
  while (!pending.empty()) {
    TNodePtr n = std::move(pending.back());
    pending.pop_back();
    if (n->Left) pending.push_back(std::move(n->Left));
    if (n->Right) pending.push_back(std::move(n->Right));
  }
}

namespace {
// Overwrites a node in place with the contents of its child, so pointers to the node itself stay
// valid. Program is dropped because it belongs to the former contents. Without a child the node
// keeps its operator and values.
void TakeOver(TKnoten& node, TNodePtr child) {
  if (!child) return;
  node.Program.reset();
  node.Op = child->Op;
  node.Value = child->Value;
  node.N = child->N;
  node.Cond = std::move(child->Cond);
  node.TermA = std::move(child->TermA);
  node.TermB = std::move(child->TermB);
  TNodePtr l = std::move(child->Left);
  TNodePtr r = std::move(child->Right);
  node.Left = std::move(l);
  node.Right = std::move(r);
}
}  // namespace

// Both children are detached first. The left one moves up into this node, and the right one is
// destroyed on return.
void TKnoten::ReplaceByLeft() {
  TNodePtr child = std::move(Left);
  TNodePtr other = std::move(Right);
  TakeOver(*this, std::move(child));
}

void TKnoten::ReplaceByRight() {
  TNodePtr child = std::move(Right);
  TNodePtr other = std::move(Left);
  TakeOver(*this, std::move(child));
}

// ---- Structure ---------------------------------------------------------------------------

bool ForEachTermNode(const TKnoten* node, const std::function<bool(const TKnoten&)>& visit) {
  // Visits a node before what hangs below it: the condition, both nested terms, then Left and
  // Right. A false from the visitor ends the whole walk and is passed up, so false means "stopped
  // early"; an empty tree gives true.
  if (!node) return true;
  if (!visit(*node)) return false;
  if (node->Cond && !ForEachTermNode(node->Cond->Root.get(), visit)) return false;
  if (node->TermA && !ForEachTermNode(node->TermA->Root.get(), visit)) return false;
  if (node->TermB && !ForEachTermNode(node->TermB->Root.get(), visit)) return false;
  return ForEachTermNode(node->Left.get(), visit) && ForEachTermNode(node->Right.get(), visit);
}

// Compares structure, operators, numbers and values, including nested trees, but not the texts.
// Two missing trees are equal; one missing tree differs from any present one.
bool SameNodeTree(const TKnoten* a, const TKnoten* b) {
  if (!a || !b) return a == b;
  if (a->Op != b->Op || a->N != b->N) return false;
  // Values compare as numbers; two NaNs (never produced) count as equal.
  if (!(a->Value == b->Value || (std::isnan(a->Value) && std::isnan(b->Value)))) return false;
  if (static_cast<bool>(a->Cond) != static_cast<bool>(b->Cond)) return false;
  if (a->Cond && !SameNodeTree(a->Cond->Root.get(), b->Cond->Root.get())) return false;
  for (auto term : {&TKnoten::TermA, &TKnoten::TermB}) {
    const auto& ta = a->*term;
    const auto& tb = b->*term;
    if (static_cast<bool>(ta) != static_cast<bool>(tb)) return false;
    if (ta && !SameNodeTree(ta->Root.get(), tb->Root.get())) return false;
  }
  return SameNodeTree(a->Left.get(), b->Left.get()) && SameNodeTree(a->Right.get(), b->Right.get());
}

// Deep copy, nested condition and terms included. Program is not carried over to the new nodes.
TNodePtr TTBaum::CopyTree(const TKnoten* node) {
  if (!node) return nullptr;
  auto copy = std::make_unique<TKnoten>(node->Op, node->Value);
  copy->N = node->N;
  if (node->Cond) copy->Cond = TBoolBaum::CreateCopy(*node->Cond);
  if (node->TermA) copy->TermA = CreateCopy(*node->TermA);
  if (node->TermB) copy->TermB = CreateCopy(*node->TermB);
  copy->Left = CopyTree(node->Left.get());
  copy->Right = CopyTree(node->Right.get());
  return copy;
}

TTBaum::TTBaum(TRezObjListe* list, std::uint8_t angleMode) : AngleMode(angleMode), ObjList(list) {}
TTBaum::~TTBaum() = default;

// The copy owns its own tree but points to the same object list. StoredText is not taken along.
std::unique_ptr<TTBaum> TTBaum::CreateCopy(const TTBaum& source) {
  auto t = std::make_unique<TTBaum>(source.ObjList, source.AngleMode);
  t->Text = source.Text;
  t->ErrorText = source.ErrorText;
  t->ErrorPos = source.ErrorPos;
  t->Status = source.Status;
  t->Root = CopyTree(source.Root.get());
  return t;
}

// Goes back to the empty state but keeps AngleMode and ObjList, so the term can parse a new text
// in the same setting.
void TTBaum::Clear() {
  Root.reset();
  Text.clear();
  ErrorText.clear();
  StoredText.clear();
  storedValid_ = false;
  ErrorPos = 0;
  Status = stEmpty;
}

// Accepts a bare number or a sign change directly over a number. An expression such as 2+3 is not
// constant here, although its value is fixed.
bool TTBaum::IsConstant() const {
  if (!Root) return false;
  if (Root->IsNumber()) return true;
  return Root->Op == opNeg && Root->Right && Root->Right->IsNumber();
}

// Keeps the tree in the form that parsing its text would give. The number 3 becomes a sign-change
// node over 3, and negating again lifts the 3 back up through ReplaceByRight. A node holding -3
// itself simply becomes 3. Any other term is parsed anew, so x+1 turns into -(x+1), with the
// bracket keeping the sign on the whole sum. An invalid term stays unchanged.
void TTBaum::Negate() {
  if (!IsValid()) return;
  if (Root->IsNumber()) {
    // A positive constant gets a sign change, as the text "-3" reads back.
    if (Root->Value > 0 && Root->N == std::array<std::int32_t, 4>{}) {
      Root->Right = std::make_unique<TKnoten>(opNumber, Root->Value);
      Root->Op = opNeg;
      Root->Value = 0;
    } else {
      Root->Value = -Root->Value;
    }
    UpdateText();
  } else if (Root->Op == opNeg && Root->Right && Root->Right->IsNumber()) {
    Root->ReplaceByRight();
    UpdateText();
  } else {
    ParseTerm("-(" + Text + ")");
  }
  // Needed after all three branches, since the first two edit nodes in place; the stored text must
  // likewise be rebuilt.
  TreeChanged();
  storedValid_ = false;
}

// Looks at the trees alone, so differences in Text or AngleMode do not count, and two terms
// without a tree are the same.
bool TTBaum::IsSameTerm(const TTBaum& other) const { return SameNodeTree(Root.get(), other.Root.get()); }

// The operator code is the row plus 7, so row 19 stands for code 26. Inserting a function in the
// middle of the numbering would shift this relation.
bool TTBaum::IsObjectFunction(int row) {
  int op = row + 7;
  return op == opDist || op == opAngle || (op >= opXCoord && op <= opRatio) || op == opUserFunc;
}

namespace {

// The objects a node names for the parent links: the measurement of D and W, the object
// of 26..31, the points of TV, the graph of a user function.
void NodeObjects(const TKnoten& n, std::vector<std::int32_t>& ids) {
  // The ids sit in the node to the right of the function node. For D and W the measurement alone
  // is reported, not its points, as the measurement depends on those already.
  const TKnoten* h = n.Right.get();
  if (!h) return;
  switch (n.Op) {
    case opDist:
    case opAngle:
    case opXCoord:
    case opYCoord:
    case opLen:
    case opRadius:
    case opArea:
    case opVal:
    case opUserFunc: ids.push_back(h->N[0]); break;
    case opRatio: ids.insert(ids.end(), {h->N[0], h->N[1], h->N[2]}); break;
    default: break;
  }
}

// Predicates carry their ids in the node itself, all four places, unlike functions. The list may
// hold zeros and repeats, which the callers pass to the lookup one by one.
void CollectTermObjects(const TKnoten* root, std::vector<std::int32_t>& ids) {
  ForEachTermNode(root, [&](const TKnoten& n) {
    if (n.Op == opParall || n.Op == opOrtho || n.Op == opIncid || n.Op == opValidPred) {
      ids.insert(ids.end(), n.N.begin(), n.N.end());
    } else if (n.Op != opTermPair) {
      NodeObjects(n, ids);
    }
    return true;
  });
}

}  // namespace

// Links obj to each object the term names, once per mention. The test against obj keeps it from
// becoming its own parent.
void TTBaum::AddParentsTo(TRezObj* obj) const {
  if (!obj || !ObjList) return;
  std::vector<std::int32_t> ids;
  CollectTermObjects(Root.get(), ids);
  for (std::int32_t id : ids)
    if (TRezObj* p = ObjList->FindById(id); p && p != obj) obj->AddParent(p);
}

// Mirrors AddParentsTo, mention by mention. The ids come from the present tree, so call it before
// the term is parsed anew or cleared, or the old links can no longer be found.
void TTBaum::RemoveParentsFrom(TRezObj* obj) const {
  if (!obj || !ObjList) return;
  std::vector<std::int32_t> ids;
  CollectTermObjects(Root.get(), ids);
  for (std::int32_t id : ids)
    if (TRezObj* p = ObjList->FindById(id)) obj->RemoveParent(p);
}

// Hits a node whose object is obj itself or descends from it; the first hit in walk order ends the
// search. The position counts from 1: the name AB in "len(AB)" gives 5. When the name does not
// occur in Text the result is still true, with pos 0. TV and user functions are not searched.
bool TTBaum::FindObjectPos(const TRezObj* obj, int& pos) const {
  pos = 0;
  if (!obj || !ObjList) return false;
  bool found = false;
  ForEachTermNode(Root.get(), [&](const TKnoten& n) {
    bool searched = n.Op == opDist || n.Op == opAngle || (n.Op >= opXCoord && n.Op <= opVal);
    if (!searched || !n.Right) return true;
    TRezObj* o = ObjList->FindActiveById(n.Right->N[0]);
    if (o && (o == obj || obj->IsAncestorOf(o))) {
      std::size_t p = Text.find(o->GetName());
      pos = (p == std::string::npos || o->GetName().empty()) ? 0 : static_cast<int>(p) + 1;
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

// Counts sine, cosine, tangent and the fractional part. Both branch terms of a node are searched,
// but not its condition.
bool TTBaum::HasPeriodicFunction() const {
  std::function<bool(const TKnoten*)> walk = [&](const TKnoten* n) -> bool {
    if (!n) return false;
    if (n->Op == opSin || n->Op == opCos || n->Op == opTan || n->Op == opFrac) return true;
    if (n->TermA && walk(n->TermA->Root.get())) return true;
    if (n->TermB && walk(n->TermB->Root.get())) return true;
    return walk(n->Left.get()) || walk(n->Right.get());
  };
  return walk(Root.get());
}

// Follows Left and Right without recursion. The root, and nodes inside a condition or nested term,
// give null.
TKnoten* TTBaum::FindParentNode(const TKnoten* node) const {
  if (!node || !Root) return nullptr;
  std::vector<TKnoten*> stack{Root.get()};
  while (!stack.empty()) {
    TKnoten* n = stack.back();
    stack.pop_back();
    if (n->Left.get() == node || n->Right.get() == node) return n;
    if (n->Left) stack.push_back(n->Left.get());
    if (n->Right) stack.push_back(n->Right.get());
  }
  return nullptr;
}

// ---- Macro texts and older forms ---------------------------------------------------------

std::string TTBaum::NormalizeLoadedText(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ') s += c;
  // Shortens the older coordinate names, so "CX(A)" becomes "x(A)". The bracket must follow
  // directly, which is why the spaces are removed first.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    char c0 = s[i], c1 = s[i + 1];
    if ((c0 == 'c' || c0 == 'C') && (c1 == 'x' || c1 == 'X' || c1 == 'y' || c1 == 'Y') && s[i + 2] == '(')
      s.replace(i, 2, 1, (c1 == 'x' || c1 == 'X') ? 'x' : 'y');
  }
  return s;
}

// Replaces each % and the digits after it by the name the binding supplies; "%12" asks for number
// 12, and a lone % for number 0. The result is written only when every reference was resolved.
bool TTBaum::ResolveMacroRefs(std::string_view text, const TMacroBinding& binding, std::string& result) {
  std::string s(text);
  std::size_t pos;
  while ((pos = s.find('%')) != std::string::npos) {
    std::size_t end = pos + 1;
    long n = 0;
    while (end < s.size() && IsDigitChar(s[end])) {
      // Further digits are skipped once the number reaches 100000000. It can thus grow to
      // 999999999 at most, which fits the cast to int below.
      if (n < 100000000) n = n * 10 + (s[end] - '0');
      ++end;
    }
    std::string name;
    if (!binding || !binding(static_cast<int>(n), name)) return false;
    s.replace(pos, end - pos, name);
  }
  result = s;
  return true;
}

std::unique_ptr<TTBaum> TTBaum::CreateFromMacro(std::string_view storedText, TRezObjListe* list,
                                                const TMacroBinding& binding) {
  auto t = std::make_unique<TTBaum>(list, 0);
  std::string text;
  if (ResolveMacroRefs(storedText, binding, text)) {
    t->ParseTerm(text);
  } else {
    // Keeps the unresolved text beside the error, so the term still shows what was stored.
    t->Text = std::string(storedText);
    t->Status = stSyntaxError;
    t->ErrorText = TermMessage(TermMsg::UnknownObject);
  }
  return t;
}

namespace {

// Damage ends the load by exception. Being noreturn, it lets the checks below use it without a
// return of their own.
[[noreturn]] void BadTree() { throw plat::StreamError("Ung\xFCltiger Term in der Datei"); }

// A stored id (a double) as an integer; anything else is damage.
std::int32_t IdFromValue(double v) {
  // The range test comes before the cast, since converting a double outside the integer range is
  // undefined. 17.0 gives 17, while 17.5 is refused.
  if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 2147483647.0) BadTree();
  return static_cast<std::int32_t>(v);
}

// The four signed 16-bit numbers packed into the bytes of a double.
std::array<std::int32_t, 4> UnpackNumbers(double v) {
  // The double is only a container of eight bytes here, so its numeric value means nothing. On a
  // little-endian machine the bits 0x0004000300020001 give 1, 2, 3, 4.
  std::int16_t w[4];
  static_assert(sizeof w == sizeof v);
  std::memcpy(w, &v, sizeof v);
  return {w[0], w[1], w[2], w[3]};
}

// Functions with one ordinary argument, which must hang on Right with Left empty. Those that name
// objects are treated separately in FixLoadedTree.
bool IsPlainFunction(int op) {
  return (op >= opSin && op <= opNormal) || op == opArcSin || op == opArcCos || (op >= opFloor && op <= opRnd) ||
         op == opRandom;
}

int CheckedKind(double v) {
  // Anything but 3 or 5, NaN included, falls back to the round bracket, so a bad kind does not
  // reject the file.
  int k = (v == 3 || v == 5) ? static_cast<int>(v) : 1;
  return k;
}

// Checks the shape of a tree read from an older file and turns the raw values of the
// object nodes into object numbers. With `singleObjects` (the 16-bit stream of version 1.3)
// a distance or angle node may name just its measurement object: it gets an empty node of
// numbers, which the reader fills from that object.
void FixLoadedTree(TKnoten* n, bool singleObjects) {
  if (!n) return;
  const int op = n->Op;
  auto noChildren = [](const TKnoten* k) {
    if (k->Left || k->Right) BadTree();
  };
  // Infinite and NaN constants are refused here, so the evaluation does not meet them as literals
  // from a file.
  if (op == opNumber) {
    noChildren(n);
    if (!std::isfinite(n->Value)) BadTree();
    return;
  }
  if (op == opX) {
    noChildren(n);
    return;
  }
  if (op >= opAdd && op <= opPow) {
    if (!n->Left || !n->Right) BadTree();
    FixLoadedTree(n->Left.get(), singleObjects);
    FixLoadedTree(n->Right.get(), singleObjects);
    return;
  }
  if (op == opBracket || IsPlainFunction(op)) {
    if (n->Left || !n->Right) BadTree();
    // A written sign change has no bracket; "cs(" has one.
    n->Value = op == opNeg && n->Value == 0 ? 0 : CheckedKind(n->Value);
    FixLoadedTree(n->Right.get(), singleObjects);
    return;
  }
  TKnoten* h = n->Right.get();
  // From here on the operator must name objects, and its raw data must sit in a number node on
  // Right.
  if (!h || h->Op != opNumber || n->Left) BadTree();
  // VAL may be written without a bracket, so its 0 is kept; the other functions get kind 1
  // instead.
  n->Value = op == opVal ? (n->Value == 0 ? 0 : CheckedKind(n->Value)) : CheckedKind(n->Value);
  switch (op) {
    case opDist:
    case opAngle: {
      if (singleObjects && !h->Right) h->Right = std::make_unique<TKnoten>(opNumber, 0);
      TKnoten* b = h->Right.get();
      if (h->Left || !b || b->Op != opNumber || b->Left || b->Right) BadTree();
      // The first number node gives the measurement id, the second the packed point numbers. Both
      // raw values are cleared, so that SameNodeTree does not see leftovers as differences.
      h->N = {IdFromValue(h->Value), 0, 0, 0};
      b->N = UnpackNumbers(b->Value);
      h->Value = b->Value = 0;
      return;
    }
    case opXCoord:
    case opYCoord:
    case opLen:
    case opRadius:
    case opArea:
    case opVal:
      noChildren(h);
      h->N = {IdFromValue(h->Value), 0, 0, 0};
      h->Value = 0;
      return;
    case opRatio:
      noChildren(h);
      h->N = UnpackNumbers(h->Value);
      h->Value = 0;
      return;
    case opUserFunc: {
      if (h->Left || !h->Right) BadTree();
      // The function node keeps the first of its packed numbers. The node on its right takes the
      // ids, with the bracket kind in N[1], and carries the argument on its own Right.
      auto own = UnpackNumbers(n->Value);
      n->N = {own[0], 0, 0, 0};
      n->Value = 0;
      h->N = UnpackNumbers(h->Value);
      h->N[1] = CheckedKind(h->N[1]);
      h->Value = 0;
      FixLoadedTree(h->Right.get(), singleObjects);
      return;
    }
    default: BadTree();  // IF and term pairs cannot be carried by these forms
  }
}

TNodePtr ReadStreamNode(plat::ByteReader& s, int depth) {
  // A word of 141 announces a node; any other word is consumed and means that there is none.
  if (s.ReadUInt16() != 141) return nullptr;
  // Checked before the children are read, so a damaged file cannot drive the recursion without
  // limit.
  if (depth > kMaxTreeHeight) BadTree();
  const std::uint8_t op = s.ReadUInt8();
  const double value = s.ReadDouble();
  auto n = std::make_unique<TKnoten>(op, value);
  n->Left = ReadStreamNode(s, depth + 1);
  n->Right = ReadStreamNode(s, depth + 1);
  return n;
}

TNodePtr ReadReaderNode(plat::ComponentReader& r, int depth) {
  if (!r.ReadBoolean()) return nullptr;
  if (depth > kMaxTreeHeight) BadTree();
  std::int32_t op = r.ReadInteger();
  // Tested before the narrowing to 8 bits, where 256 would otherwise turn into 0.
  if (op < 0 || op > 255) BadTree();
  double value = r.ReadFloat();
  auto n = std::make_unique<TKnoten>(static_cast<std::uint8_t>(op), value);
  n->Left = ReadReaderNode(r, depth + 1);
  n->Right = ReadReaderNode(r, depth + 1);
  return n;
}

// Conversion runs first, so a malformed tree throws even if the status would discard it. A status
// outside 0 to 3 is read as 1.
void FinishLoaded(TTBaum& t, int status, bool singleObjects = false) {
  FixLoadedTree(t.Root.get(), singleObjects);
  t.Status = static_cast<std::uint8_t>(status >= 0 && status <= 3 ? status : 1);
  // A text that did not parse holds no tree, as after a parse here: a stored tree beside it
  // is the part that parsed. Without a tree the text is parsed when the term is first used,
  // so that it reads as the text of its save will.
  if (t.Status == TTBaum::stSyntaxError) t.Root.reset();
  if (!t.Root) t.Status = TTBaum::stEmpty;
}

}  // namespace

std::unique_ptr<TTBaum> TTBaum::CreateFromStream(TRezObjListe* list, plat::ByteReader& stream) {
  auto t = std::make_unique<TTBaum>(list, 0);
  std::uint16_t first = stream.ReadUInt16();
  // The marker 140 may precede the header word or be absent; if present, the next word is the
  // header.
  if (first == 140) first = stream.ReadUInt16();
  // One word holds both the status, in the low byte, and the text length, in the high byte: 0x0500
  // is status 0 with 5 characters. The text field is read with a fixed size of 255, and what lies
  // beyond the length is cut off.
  int status = first & 0xFF;
  std::size_t length = first >> 8;
  std::string text = stream.ReadString(255);
  t->Text = NormalizeLoadedText(std::string_view(text).substr(0, length));
  // As in the component stream: what is read here is saved as XML, which holds no control
  // characters.
  plat::ReplaceControlCharacters(t->Text);
  t->Root = ReadStreamNode(stream, 1);
  FinishLoaded(*t, status, LoadedFileVersion == "1.3");
  return t;
}

std::unique_ptr<TTBaum> TTBaum::CreateFromReader(TRezObjListe* list, plat::ComponentReader& reader) {
  auto t = std::make_unique<TTBaum>(list, 0);
  std::int32_t status = reader.ReadInteger();
  t->Text = NormalizeLoadedText(reader.ReadString());
  plat::ValueType next = reader.NextValue();
  // The angle mode is optional. Peeking at the type tells it from the boolean that starts the
  // tree, so nothing is consumed when it is absent and the mode stays 0.
  if (next == plat::ValueType::String || next == plat::ValueType::LString || next == plat::ValueType::WString ||
      next == plat::ValueType::Utf8String) {
    if (reader.ReadString() == "AngleMode") t->AngleMode = reader.ReadInteger() == 1 ? 1 : 0;
  }
  t->Root = ReadReaderNode(reader, 1);
  FinishLoaded(*t, status);
  return t;
}
