#include "platform/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {
namespace {

std::string g_commandLine;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// An XDG folder variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  return HomeFolder() + homeRelative;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned int mask = 0;
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        std::fclose(f);
        return static_cast<mode_t>(mask);
      }
    }
    std::fclose(f);
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string HostExecutablePath() {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    if (buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

void SetCommandLine(int argc, char** argv) {
  g_commandLine.clear();
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    if (i > 1) g_commandLine += ' ';
    g_commandLine += argv[i];
  }
}

const std::string& CommandLineArgs() { return g_commandLine; }

std::string AppDataFolder() { return WithoutTrailingSlashes(XdgFolder("XDG_DATA_HOME", "/.local/share")); }

std::string ConfigFolder() { return WithoutTrailingSlashes(XdgFolder("XDG_CONFIG_HOME", "/.config")); }

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? WithoutTrailingSlashes(tmp) : std::string("/tmp");
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReplaceableFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  // A dangling link stays replaceable: the write creates the file it names.
  return errno == ENOENT;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  // Create each prefix that ends before a slash, then the full path.
  for (std::size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    const std::string prefix = path.substr(0, pos);
    if (prefix.back() == '/') continue;  // doubled slashes
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  return DirectoryExists(path);
}

bool IsWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return ::access(path.c_str(), W_OK) == 0;
  std::string dir = DirectoryOf(path);
  if (dir.empty()) dir = ".";
  return DirectoryExists(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  FileReadResult result;
  // Without O_NONBLOCK a pipe with no writer, or a terminal line, would hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP
                       ? FileReadError::NotFound
                   : errno == ENXIO || errno == ENODEV || errno == EISDIR ? FileReadError::NotRegular
                                                                         : FileReadError::Unreadable;
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    result.error = FileReadError::Unreadable;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    result.error = FileReadError::NotRegular;
    return result;
  }
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    result.error = FileReadError::TooLarge;
    return result;
  }
  std::string data;
  // Read into a string of the file's size, not one grown in doublings.
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    // One byte more than the bound tells a file that grew while it was read.
    const std::size_t room = maxBytes - std::min(maxBytes, data.size()) + 1;
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, room));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      result.error = FileReadError::Unreadable;
      return result;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > maxBytes) {
      ::close(fd);
      result.error = FileReadError::TooLarge;
      return result;
    }
  }
  ::close(fd);
  result.data = std::move(data);
  return result;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  return ReadRegularFile(path, kMaxWholeFileSize).data;
}

bool WriteFileAtomically(const std::string& path, std::string_view data) {
  if (path.empty()) return false;
  // Write through a symbolic link to the file it names, so the link stays.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const bool existed = ::stat(target.c_str(), &st) == 0;
  // A device, pipe or socket is not a file to replace: the rename would put a regular
  // file in its place.
  if (existed && !S_ISREG(st.st_mode)) return false;

  std::string dir = DirectoryOf(target);
  if (dir.empty()) dir = ".";
  std::string tmp = (dir == "/" ? std::string() : dir) + "/." + FileNameOf(target) + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  tmp = name.data();

  const mode_t mode = existed ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) {
    // The file keeps mkstemp's 0600: safe, only less permissive than before.
  }
  bool ok = WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // What the name stands for may have changed while the data was written.
  struct stat now {};
  ok = ok && (::stat(target.c_str(), &now) != 0 ? errno == ENOENT : S_ISREG(now.st_mode));
  ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here does not undo the write.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ChangeExtension(const std::string& path, const std::string& ext) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace plat
