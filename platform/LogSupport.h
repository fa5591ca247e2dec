#pragma once
// What the diagnostic log needs of the system: the name and version of the operating
// system, the user's locale, the path of the module that holds this code, and file
// operations that never follow a symbolic link planted where the log goes.
#include <string>
#include <string_view>

namespace plat {

struct OsVersionInfo {
  std::string name;  // "Linux"
  int major = 0;
  int minor = 0;
  int build = 0;  // the third number of the kernel release, 0 without one
};
// From uname(): a release "6.1.0-13-amd64" gives 6, 1, 0.
OsVersionInfo OperatingSystemVersion();
// The leading numbers of a release text, split at dots; missing ones are 0.
OsVersionInfo ParseOsRelease(std::string_view name, std::string_view release);

struct LocaleInfo {
  std::string name;       // "de_DE.UTF-8"
  std::string language;   // "de"
  std::string territory;  // "DE", empty without one
};
// The user's locale as the environment names it: LC_ALL, else LANG, else "C".
LocaleInfo UserLocale();
LocaleInfo ParseLocaleName(std::string_view name);

// Full path of the program or shared library that holds this code.
std::string ThisModulePath();

// Whether a file can be created in the folder: a file of a new, unique name is created
// there and removed again. No file that was there before is opened or removed.
bool CanCreateFileIn(const std::string& folder);
// Makes a folder only the current user may use, or accepts an existing one that is a
// real folder (not a link) of the current user's that no one else may write to.
bool MakePrivateFolder(const std::string& path);
// "<parent>/<prefix>-<user id>", made private (MakePrivateFolder); empty when that fails.
std::string PrivateFolderIn(const std::string& parent, const std::string& prefix);
// Removes the entry at `path` only when it is a regular file; a symbolic link (and the
// file it names), a folder or a device stays. True when no regular file is left there.
bool RemoveRegularFile(const std::string& path);
// Appends `data` to the file, made with mode 0600 when missing. Nothing is written to a
// symbolic link, to anything but a regular file, to another user's file or to a file
// with further hard links; false then, and when a write fails.
bool AppendToOwnFile(const std::string& path, std::string_view data);

}  // namespace plat
