/*
 * Holds one installed translation table for the whole process and looks up texts in it, falling
 * back to the built-in strings for each missing id. LoadLanguageModule finds a file beside the
 * host program and installs it through SetResourceModule, after which LoadResString answers from
 * it.
 */
#include "base/Declar.h"

#include <array>
#include <vector>

#include "platform/Files.h"

namespace {
std::shared_ptr<const TResourceModule>& Installed() {
  static std::shared_ptr<const TResourceModule> module;
  return module;
}
}  // namespace

bool SetResourceModule(std::shared_ptr<const TResourceModule> module) {
  if (!module) return false;
  // Whoever still holds the pointer from CurrentResourceModule keeps the earlier module alive.
  Installed() = std::move(module);
  return true;
}

std::shared_ptr<const TResourceModule> CurrentResourceModule() { return Installed(); }

void ResetResourceModule() { Installed().reset(); }

std::string LoadResString(int id) {
  if (const auto& module = Installed()) {
    if (auto text = module->Table.Find(id)) return *text;
  }
  if (auto text = plat::BuiltinStrings().Find(id)) return *text;
  return {};
}

std::string LoadLanguageModule(LanguageLookup variant) {
  return LoadLanguageModule(variant, plat::HostExecutablePath());
}

std::string LoadLanguageModule(LanguageLookup variant, const std::string& hostExecutable) {
  if (hostExecutable.empty()) return {};
  // The order is the priority: for "app.exe" an existing "app.ENG" wins over "app.FRA".
  std::vector<const char*> extensions = {".ENG", ".FRA", ".DAN"};
  if (variant == LanguageLookup::Second) extensions.push_back(".SLV");
  for (const char* ext : extensions) {
    std::string candidate = plat::ChangeExtension(hostExecutable, ext);
    if (!plat::FileExists(candidate)) continue;
    // The first candidate that exists is taken; when it cannot be read, nothing changes.
    auto table = plat::StringTable::LoadFile(candidate);
    if (!table) return {};
    auto module = std::make_shared<TResourceModule>();
    module->Path = candidate;
    module->Table = std::move(*table);
    SetResourceModule(std::move(module));
    return candidate;
  }
  return {};
}
