#pragma once
// Class descriptors of the object kinds: each kind names itself and its base class, so
// that the model can test "is exactly this class" and "inherits from", find a class by
// name (files name classes), and create an object of a concrete kind.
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

class TRezClass {
 public:
  using BlankFactory = TRezObjPtr (*)(TRezObjListe* owner);

  // `factory` is null for abstract kinds and for names that are not objects.
  TRezClass(const char* name, const TRezClass* parent, BlankFactory factory = nullptr)
      : name_(name), nameView_(name), parent_(parent), factory_(factory) {}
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

 private:
  const char* name_;
  std::string_view nameView_;  // the name with its length, for quick comparisons
  const TRezClass* parent_;
  BlankFactory factory_;
};

// The registry of classes by name. Kinds register at start-up; readers create objects
// from the names that files store. Only concrete object kinds can be created.
void RegisterRezClass(const TRezClass& cls);
const TRezClass* FindRezClass(std::string_view name);
std::vector<const TRezClass*> RegisteredRezClasses();

// Declares the class descriptor of a kind inside its class body.
#define REZ_CLASS(Cls)                                           \
 public:                                                         \
  static const TRezClass& StaticClass();                         \
  const TRezClass& ClassType() const override { return StaticClass(); }

// Defines the descriptor of a concrete kind (constructible as `Cls(owner)`), or of an
// abstract one, in the kind's .cpp file.
#define REZ_CLASS_IMPL(Cls, Base)                                             \
  const TRezClass& Cls::StaticClass() {                                       \
    static const TRezClass cls(#Cls, &Base::StaticClass(),                    \
                               [](TRezObjListe* owner) -> TRezObjPtr {        \
                                 return TRezObjPtr(new Cls(owner));           \
                               });                                            \
    return cls;                                                               \
  }
#define REZ_ABSTRACT_CLASS_IMPL(Cls, Base)                                    \
  const TRezClass& Cls::StaticClass() {                                       \
    static const TRezClass cls(#Cls, &Base::StaticClass());                   \
    return cls;                                                               \
  }
