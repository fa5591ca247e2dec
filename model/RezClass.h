#pragma once
// Class descriptors of the object kinds: each kind names itself and its base class, so
// that the model can test "is exactly this class" and "inherits from", find a class by
// name (files name classes), and create an object of a concrete kind. The descriptor
// also carries the kind's place in picking and in the z-order of a full redraw.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRezObj;
class TRezObjListe;
struct TRezObjDeleter {
  void operator()(TRezObj* obj) const;
};
template <class T>
using TOwned = std::unique_ptr<T, TRezObjDeleter>;
using TRezObjPtr = TOwned<TRezObj>;

// The passes of a full redraw, in drawing order. The five objects of the coordinate system
// are drawn between the pictures and the areas, whatever their kinds.
enum class TDrawPass : signed char {
  Inherit = -1,  // as the base class
  Pictures = 0,
  Areas,
  Angles,
  Texts,  // numbers, texts and measurements
  Lines,
  Rest,
  Last,  // the set square, over everything
};

// What a kind declares beside its definition; unset values come from the nearest base
// class that sets them.
struct TRezClassTraits {
  // Rank among the objects under the mouse (lowest first); -1 inherits.
  int PickRank = -1;
  TDrawPass DrawPass = TDrawPass::Inherit;
};

// Pick rank of kinds that declare none: behind every declared rank.
constexpr int kDefaultPickRank = 13;

class TRezClass {
 public:
  using BlankFactory = TRezObjPtr (*)(TRezObjListe* owner);

  // `factory` is null for abstract kinds and for names that are not objects.
  TRezClass(const char* name, const TRezClass* parent, BlankFactory factory = nullptr,
            TRezClassTraits traits = {})
      : name_(name),
        nameView_(name),
        parent_(parent),
        factory_(factory),
        // A base class is complete before its descendants: what is not declared here is
        // taken from it once.
        pickRank_(traits.PickRank >= 0 ? traits.PickRank : parent ? parent->pickRank_ : kDefaultPickRank),
        drawPass_(traits.DrawPass != TDrawPass::Inherit ? traits.DrawPass
                  : parent                              ? parent->drawPass_
                                                        : TDrawPass::Rest) {}
  TRezClass(const TRezClass&) = delete;
  TRezClass& operator=(const TRezClass&) = delete;

  const char* Name() const { return name_; }
  std::string_view NameView() const { return nameView_; }
  const TRezClass* Parent() const { return parent_; }
  bool IsConcrete() const { return factory_ != nullptr; }

  bool InheritsFrom(const TRezClass& other) const;
  // By name, for kinds this code does not depend on directly.
  bool InheritsFrom(std::string_view className) const;
  // Whether one of the two classes inherits from the other.
  bool IsRelatedTo(const TRezClass& other) const {
    return InheritsFrom(other) || other.InheritsFrom(*this);
  }

  // A blank object of this kind, ready for one of its reading constructors; null for
  // abstract kinds.
  TRezObjPtr NewBlank(TRezObjListe* owner) const;

  // The kind's rank among the objects under the mouse, and its pass of a full redraw.
  int PickRank() const { return pickRank_; }
  TDrawPass DrawPass() const { return drawPass_; }

 private:
  const char* name_;
  std::string_view nameView_;  // the name with its length, for quick comparisons
  const TRezClass* parent_;
  BlankFactory factory_;
  int pickRank_;
  TDrawPass drawPass_;
};

// The registry of classes by name. Kinds register at start-up (REZ_REGISTER_CLASS beside
// their definition); readers create objects from the names that files store. Only
// concrete object kinds can be created.
void RegisterRezClass(const TRezClass& cls);
// Takes a name out of the registry (a test that needs a kind to be missing).
void UnregisterRezClass(std::string_view name);
const TRezClass* FindRezClass(std::string_view name);
std::vector<const TRezClass*> RegisteredRezClasses();

// Keeps the registry as it is now and puts it back when the scope ends, so that a test
// can add or remove classes without affecting the tests after it.
class TRezClassRegistryScope {
 public:
  TRezClassRegistryScope();
  ~TRezClassRegistryScope();
  TRezClassRegistryScope(const TRezClassRegistryScope&) = delete;
  TRezClassRegistryScope& operator=(const TRezClassRegistryScope&) = delete;

 private:
  std::vector<const TRezClass*> saved_;
};

// Declares the class descriptor of a kind inside its class body.
#define REZ_CLASS(Cls)                                           \
 public:                                                         \
  static const TRezClass& StaticClass();                         \
  const TRezClass& ClassType() const override { return StaticClass(); }

// Defines the descriptor of a concrete kind (constructible as `Cls(owner)`), or of an
// abstract one, in the kind's .cpp file. Traits follow as designated initialisers of
// TRezClassTraits: REZ_CLASS_IMPL(TGPoint, TGParentObj, .PickRank = 1).
#define REZ_CLASS_IMPL(Cls, Base, ...)                                        \
  const TRezClass& Cls::StaticClass() {                                       \
    static const TRezClass cls(                                               \
        #Cls, &Base::StaticClass(),                                           \
        [](TRezObjListe* owner) -> TRezObjPtr { return MakeStoredRezObj<Cls>(owner); }, \
        TRezClassTraits{__VA_ARGS__});                                        \
    return cls;                                                               \
  }
#define REZ_ABSTRACT_CLASS_IMPL(Cls, Base, ...)                               \
  const TRezClass& Cls::StaticClass() {                                       \
    static const TRezClass cls(#Cls, &Base::StaticClass(), nullptr, TRezClassTraits{__VA_ARGS__}); \
    return cls;                                                               \
  }

// Registers a kind by its class name when the program starts: one line beside the
// kind's definition.
#define REZ_REGISTER_CLASS(Cls)                                                \
  namespace {                                                                  \
  [[maybe_unused]] const bool registered_##Cls = (RegisterRezClass(Cls::StaticClass()), true); \
  }
