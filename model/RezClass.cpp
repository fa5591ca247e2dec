/*
 * Walks the chain of base classes for kinship tests and keeps the registry that maps class names
 * to descriptors. Registration fills it, FindRezClass reads it, and the scope class notes its
 * contents and later puts them back.
 */
#include "model/RezClass.h"

#include <cstring>
#include <map>

#include "model/RezObj.h"

void TRezObjDeleter::operator()(TRezObj* obj) const { DestroyRezObj(obj); }

bool TRezClass::InheritsFrom(const TRezClass& other) const {
  for (const TRezClass* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

bool TRezClass::InheritsFrom(std::string_view className) const {
  for (const TRezClass* c = this; c; c = c->parent_)
    if (className == c->nameView_) return true;
  return false;
}

TRezObjPtr TRezClass::NewBlank(TRezObjListe* owner) const {
  if (!factory_) return nullptr;
  return factory_(owner);
}

namespace {
// Made on first use, because kinds register while static objects are still being initialised, in
// an order across source files that is not fixed.
std::map<std::string, const TRezClass*, std::less<>>& Registry() {
  static std::map<std::string, const TRezClass*, std::less<>> registry;
  return registry;
}
}  // namespace

// Keeps the address, so the descriptor must outlive its entry; a second one of the same name
// replaces the first.
void RegisterRezClass(const TRezClass& cls) { Registry()[cls.Name()] = &cls; }

void UnregisterRezClass(std::string_view name) {
  auto& registry = Registry();
  if (auto it = registry.find(name); it != registry.end()) registry.erase(it);
}

const TRezClass* FindRezClass(std::string_view name) {
  auto& registry = Registry();
  auto it = registry.find(name);
  return it == registry.end() ? nullptr : it->second;
}

std::vector<const TRezClass*> RegisteredRezClasses() {
  std::vector<const TRezClass*> out;
  for (auto& [name, cls] : Registry()) out.push_back(cls);
  return out;
}

TRezClassRegistryScope::TRezClassRegistryScope() : saved_(RegisteredRezClasses()) {}

TRezClassRegistryScope::~TRezClassRegistryScope() {
  Registry().clear();
  for (const TRezClass* cls : saved_) RegisterRezClass(*cls);
}
