#pragma once
// The control's string resources and the translation module that may replace them.
//
// Texts come from the installed resource module when it has the id, else from the
// built-in German table: a partial translation never yields an empty message.
#include <memory>
#include <string>

#include "platform/StringTable.h"

// A loaded translation module: a string-table file beside the host program.
struct TResourceModule {
  std::string Path;
  plat::StringTable Table;
};

// Makes `module` the source of all further resource lookups; the module installed
// before is released. A null module gives false and changes nothing.
bool SetResourceModule(std::shared_ptr<const TResourceModule> module);
// The installed translation module, null when the built-in texts are used.
std::shared_ptr<const TResourceModule> CurrentResourceModule();
// Back to the built-in texts (used when the control module is unloaded, and by tests).
void ResetResourceModule();

// The text of a resource id: the module's when it has one, else the built-in one,
// else empty.
std::string LoadResString(int id);

// The lookup variants of the start-up sequence: the first tries ".ENG", ".FRA", ".DAN";
// the second also ".SLV".
enum class LanguageLookup { First, Second };

// Looks for a translation module beside the host executable (its path with the
// extension replaced by each candidate in turn) and installs the first one that exists.
// A file that exists but cannot be read is ignored. Returns the path installed, or
// empty when nothing changed.
std::string LoadLanguageModule(LanguageLookup variant);
std::string LoadLanguageModule(LanguageLookup variant, const std::string& hostExecutable);
