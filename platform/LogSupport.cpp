#include "platform/LogSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Files.h"

namespace plat {
namespace {

// Its address names the module this file is linked into; a function of internal linkage
// cannot be replaced by a namesake of another module.
void ModuleAnchor() {}

std::string Joined(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

OsVersionInfo ParseOsRelease(std::string_view name, std::string_view release) {
  OsVersionInfo info;
  info.name = std::string(name);
  int* numbers[] = {&info.major, &info.minor, &info.build};
  std::size_t i = 0;
  for (int* number : numbers) {
    const std::size_t start = i;
    int value = 0;
    while (i < release.size() && release[i] >= '0' && release[i] <= '9' && i - start < 9)
      value = value * 10 + (release[i++] - '0');
    if (i == start) break;
    *number = value;
    if (i >= release.size() || release[i] != '.') break;
    ++i;
  }
  return info;
}

OsVersionInfo OperatingSystemVersion() {
  struct utsname u {};
  if (::uname(&u) != 0) return ParseOsRelease("Linux", "");
  return ParseOsRelease(u.sysname, u.release);
}

LocaleInfo ParseLocaleName(std::string_view name) {
  LocaleInfo info;
  info.name = std::string(name);
  const std::size_t langEnd = name.find_first_of("_.@");
  info.language = std::string(name.substr(0, langEnd));
  if (langEnd != std::string_view::npos && name[langEnd] == '_') {
    const std::string_view rest = name.substr(langEnd + 1);
    info.territory = std::string(rest.substr(0, rest.find_first_of(".@")));
  }
  return info;
}

LocaleInfo UserLocale() {
  for (const char* variable : {"LC_ALL", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return ParseLocaleName(value);
  return ParseLocaleName("C");
}

std::string ThisModulePath() {
  Dl_info info{};
  std::string path;
  if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) != 0 && info.dli_fname) path = info.dli_fname;
  // The main program is named as it was started, which may be a relative path or none.
  if (path.empty()) return HostExecutablePath();
  // A module loaded as "host/../lib/x.so" or by a relative path: its folder as the file
  // system resolves it, its own name as it was loaded.
  std::string folder = DirectoryOf(path);
  if (folder.empty()) folder = ".";
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return path.front() == '/' ? path : HostExecutablePath();
  folder = real;
  std::free(real);
  return Joined(folder, FileNameOf(path).c_str());
}

bool CanCreateFileIn(const std::string& folder) {
  if (folder.empty() || !DirectoryExists(folder)) return false;
  // A name of our own (mkstemp creates it exclusively), so a file of the same name that
  // was there before is never truncated or removed.
  const std::string templ = Joined(folder, "$_Temp_$.XXXXXX");
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(name.data());
  return true;
}

bool MakePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

std::string PrivateFolderIn(const std::string& parent, const std::string& prefix) {
  if (parent.empty()) return {};
  const std::string path = Joined(parent, (prefix + "-" + std::to_string(::geteuid())).c_str());
  return MakePrivateFolder(path) ? path : std::string();
}

bool RemoveRegularFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  // Should the entry have been replaced meanwhile, unlink still removes only the name,
  // never what a link points to.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool AppendToOwnFile(const std::string& path, std::string_view data) {
  // O_NONBLOCK keeps a planted pipe from stopping the program in open().
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        0600);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
  const char* at = data.data();
  std::size_t left = data.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return (::close(fd) == 0) && ok;
}

}  // namespace plat
