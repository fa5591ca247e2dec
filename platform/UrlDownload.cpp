#include "platform/UrlDownload.h"

#include <curl/curl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Files.h"

namespace plat {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The last segment of the URL's path (letters, digits, '.', '-' and '_' only, at most 64),
// so that a cache file tells where it came from.
std::string UrlTail(const std::string& url) {
  std::string tail;
  const std::string path = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = path.find_last_of('/');
  for (char c : path.substr(slash == std::string::npos ? 0 : slash + 1))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') tail += c;
  if (tail.size() > 64) tail.erase(0, tail.size() - 64);
  return tail;
}

std::string RandomHex() {
  std::random_device device;
  std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
  return hex;
}

// The file one request writes. It stays invisible until it is kept: an unnamed file of
// the folder where the file system has them, else a hidden ".part-PID-..." file that a
// failure removes (and that a later download removes once its process is gone).
class CacheFile {
 public:
  CacheFile() = default;
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;
  ~CacheFile() { Discard(); }

  bool Open(const std::string& folder) {
    folder_ = folder;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    SweepDeadParts();
    std::string name = folder + "/.part-" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    partial_ = buf.data();
    return true;
  }

  bool Write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Gives the finished file a name of its own in the folder: "<random>-<tail>".
  std::optional<std::string> Keep(const std::string& tail) {
    if (fd_ < 0) return std::nullopt;
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string target = folder_ + "/" + RandomHex() + (tail.empty() ? "" : "-" + tail);
      if (partial_.empty()) {
        // The unnamed file gets its name through the descriptor's entry in /proc.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          if (::close(std::exchange(fd_, -1)) != 0) {
            ::unlink(target.c_str());
            return std::nullopt;
          }
          return target;
        }
        if (errno != EEXIST) return std::nullopt;
        continue;
      }
      if (::close(std::exchange(fd_, -1)) != 0) return std::nullopt;
      // A placeholder reserves a free name; the finished file replaces it.
      std::string name = target + "-XXXXXX";
      std::vector<char> buf(name.begin(), name.end());
      buf.push_back('\0');
      const int placeholder = ::mkostemp(buf.data(), O_CLOEXEC);
      if (placeholder < 0) return std::nullopt;
      ::close(placeholder);
      if (::rename(partial_.c_str(), buf.data()) != 0) {
        ::unlink(buf.data());
        return std::nullopt;
      }
      partial_.clear();
      return std::string(buf.data());
    }
    return std::nullopt;
  }

  // Nothing of the request stays.
  void Discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!partial_.empty()) ::unlink(partial_.c_str());
    partial_.clear();
  }

 private:
  // Hidden partial files of processes that are gone.
  void SweepDeadParts() const {
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.rfind(".part-", 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + 6, nullptr, 10);
      if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
        ::unlink((folder_ + "/" + name).c_str());
    }
    ::closedir(dir);
  }

  std::string folder_;
  std::string partial_;
  int fd_ = -1;
};

struct Sink {
  CacheFile* file = nullptr;
  long long written = 0;
  long long limit = 0;
  bool tooLarge = false;
  // The idle check: when bytes last arrived, and how long the transfer may stay without.
  std::chrono::steady_clock::time_point lastData = std::chrono::steady_clock::now();
  curl_off_t seen = 0;
  std::chrono::milliseconds stallLimit{0};
  bool stalled = false;
};

// Called by libcurl at least once a second: ends a transfer that has received nothing for
// the stall time.
int CheckProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (received != sink->seen) {
    sink->seen = received;
    sink->lastData = now;
    return 0;
  }
  if (now - sink->lastData < sink->stallLimit) return 0;
  sink->stalled = true;
  return 1;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  if (sink->written + static_cast<long long>(bytes) > sink->limit) {
    sink->tooLarge = true;
    return 0;  // too long: abort
  }
  if (!sink->file->Write(data, bytes)) return 0;
  sink->written += static_cast<long long>(bytes);
  return bytes;
}

// libcurl's functions, from the library loaded at the first download: a program that
// never downloads does not load it, nor the many libraries it needs, at its start.
struct CurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
};

// The loaded and initialised library; null when it cannot be loaded.
const CurlApi* Curl() {
  static const CurlApi* const api = []() -> const CurlApi* {
    void* lib = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"})
      if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
    if (!lib) return nullptr;
    static CurlApi loaded;
    auto get = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    const bool all = get(loaded.global_init, "curl_global_init") && get(loaded.easy_init, "curl_easy_init") &&
                     get(loaded.easy_setopt, "curl_easy_setopt") && get(loaded.easy_perform, "curl_easy_perform") &&
                     get(loaded.easy_getinfo, "curl_easy_getinfo") &&
                     get(loaded.easy_strerror, "curl_easy_strerror") && get(loaded.easy_cleanup, "curl_easy_cleanup");
    if (!all || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &loaded;
  }();
  return api;
}

}  // namespace

std::string UrlScheme(const std::string& url) {
  std::size_t i = 0;
  while (i < url.size() && i < 16 && (std::isalpha(static_cast<unsigned char>(url[i])) ||
                                      (i > 0 && (std::isdigit(static_cast<unsigned char>(url[i])) ||
                                                 url[i] == '+' || url[i] == '-' || url[i] == '.'))))
    ++i;
  // One letter before ':' is a drive ("C:\..."), not a scheme.
  if (i < 2 || i >= url.size() || url[i] != ':') return {};
  return Lower(url.substr(0, i));
}

bool IsDownloadUrl(const std::string& url) {
  const std::string scheme = UrlScheme(url);
  return scheme == "http" || scheme == "https" || scheme == "file";
}

std::optional<std::string> FileUrlPath(const std::string& url) {
  if (url.size() > kMaxUrlLength || UrlScheme(url) != "file") return std::nullopt;
  std::string rest = url.substr(5);
  if (rest.rfind("//", 0) == 0) {
    rest.erase(0, 2);
    const std::size_t slash = rest.find('/');
    const std::string host = Lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (path.size() > kMaxUrlLength) return std::nullopt;
  return path;
}

namespace {

UrlDownloadResult Failed(UrlDownloadFailure failure, std::string error) {
  UrlDownloadResult result;
  result.failure = failure;
  result.error = std::move(error);
  return result;
}

// "text/html; charset=utf-8" -> "text/html".
std::string MediaType(const char* contentType) {
  if (!contentType) return {};
  std::string type = Lower(contentType);
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  const std::size_t first = type.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : type.substr(first);
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
  const std::string scheme = UrlScheme(url);
  return scheme == "http" || scheme == "https";
}

UrlDownloadResult DownloadUrl(const std::string& url, const UrlDownloadOptions& options) {
  if (url.size() > kMaxUrlLength)
    return Failed(UrlDownloadFailure::TooLong, "URL longer than " + std::to_string(kMaxUrlLength) + " characters");
  if (url.find_first_of(std::string("\0\r\n", 3)) != std::string::npos)
    return Failed(UrlDownloadFailure::BadUrl, "URL with control characters");
  const std::string scheme = UrlScheme(url);
  if (scheme == "file") {
    auto path = FileUrlPath(url);
    if (!path) return Failed(UrlDownloadFailure::BadUrl, "malformed file URL");
    if (!FileExists(*path)) return Failed(UrlDownloadFailure::NoFile, "no such file: " + *path);
    UrlDownloadResult result;
    result.path = std::move(path);
    result.effectiveUrl = url;
    return result;
  }
  if (scheme != "http" && scheme != "https")
    return Failed(UrlDownloadFailure::BadUrl, scheme.empty() ? "not a URL" : "unsupported scheme " + scheme);

  const std::string folder = options.cacheFolder.empty() ? AppDataFolder() + "/planoxa/cache" : options.cacheFolder;
  if (!MakeDirectories(folder)) return Failed(UrlDownloadFailure::CacheUnwritable, "cannot make the cache folder " + folder);
  // Room for the name of a file in the folder.
  if (folder.size() + 100 > kMaxUrlLength) return Failed(UrlDownloadFailure::CacheUnwritable, "cache path too long");

  const CurlApi* api = Curl();
  if (!api) return Failed(UrlDownloadFailure::Broken, "cannot start the download: libcurl cannot be loaded");
  CURL* curl = api->easy_init();
  if (!curl) return Failed(UrlDownloadFailure::Broken, "cannot start the download");
  CacheFile file;
  if (!file.Open(folder)) {
    api->easy_cleanup(curl);
    return Failed(UrlDownloadFailure::CacheUnwritable, "cannot write into " + folder);
  }
  Sink sink;
  sink.file = &file;
  sink.limit = options.maxBytes;
  char errorText[CURL_ERROR_SIZE] = {0};
  api->easy_setopt(curl, CURLOPT_URL, url.c_str());
  api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  // A transfer slower than one byte a second for the stall time is given up. libcurl judges
  // that by its average over a window of several seconds, so a stall just after some
  // bytes would take that much longer: the progress check ends it once nothing has come
  // for the stall time.
  const long stallSeconds = std::max(1L, (options.stallTimeoutMs + 999) / 1000);
  api->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
  sink.stallLimit = std::chrono::milliseconds(stallSeconds * 1000);
  api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckProgress);
  api->easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
  // A body announced longer than the limit is refused before it comes.
  api->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  api->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  api->easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = api->easy_perform(curl);

  UrlDownloadResult result;
  api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  const char* contentType = nullptr;
  if (api->easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK) result.contentType = MediaType(contentType);
  const char* effective = nullptr;
  if (api->easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) result.effectiveUrl = effective;
  double connectSeconds = 0, totalSeconds = 0;
  api->easy_getinfo(curl, CURLINFO_CONNECT_TIME, &connectSeconds);
  api->easy_getinfo(curl, CURLINFO_TOTAL_TIME, &totalSeconds);
  api->easy_cleanup(curl);

  if (code != CURLE_OK) {
    file.Discard();
    result.error = errorText[0] ? std::string(errorText) : std::string(api->easy_strerror(code));
    switch (code) {
      case CURLE_URL_MALFORMAT:
      case CURLE_UNSUPPORTED_PROTOCOL: result.failure = UrlDownloadFailure::BadUrl; break;
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_CONNECT: result.failure = UrlDownloadFailure::Unreachable; break;
      case CURLE_HTTP_RETURNED_ERROR: result.failure = UrlDownloadFailure::HttpStatus; break;
      case CURLE_ABORTED_BY_CALLBACK:
        result.failure = sink.stalled ? UrlDownloadFailure::Stalled : UrlDownloadFailure::Broken;
        if (sink.stalled) result.error = "nothing received for " + std::to_string(stallSeconds) + " s";
        break;
      case CURLE_FILESIZE_EXCEEDED: result.failure = UrlDownloadFailure::TooLarge; break;
      case CURLE_WRITE_ERROR:
        result.failure = sink.tooLarge ? UrlDownloadFailure::TooLarge : UrlDownloadFailure::CacheUnwritable;
        if (sink.tooLarge) result.error = "download larger than " + std::to_string(options.maxBytes) + " bytes";
        break;
      case CURLE_OPERATION_TIMEDOUT:
        // No connection yet, the whole time used, or a stall before it.
        result.failure = connectSeconds <= 0                                 ? UrlDownloadFailure::Unreachable
                         : totalSeconds * 1000 >= options.totalTimeoutMs - 50 ? UrlDownloadFailure::TimedOut
                                                                               : UrlDownloadFailure::Stalled;
        break;
      default: result.failure = UrlDownloadFailure::Broken; break;
    }
    return result;
  }
  result.path = file.Keep(UrlTail(url));
  if (!result.path) {
    result.failure = UrlDownloadFailure::CacheUnwritable;
    result.error = "cannot store the download in " + folder;
    return result;
  }
  result.isRemote = true;
  return result;
}

}  // namespace plat
