#include "platform/UrlDownload.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <mutex>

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

// Where one URL is kept: a name from a hash of the whole URL and the URL's last segment
// (letters, digits, '.', '-' and '_' only), so that two URLs never share a file.
std::string CacheFileName(const std::string& url) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : url) h = (h ^ c) * 1099511628211ull;
  std::string tail;
  const std::size_t end = url.find_first_of("?#");
  const std::string path = url.substr(0, end);
  const std::size_t slash = path.find_last_of('/');
  for (char c : path.substr(slash == std::string::npos ? 0 : slash + 1))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') tail += c;
  if (tail.size() > 64) tail.erase(0, tail.size() - 64);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string(hex) + (tail.empty() ? "" : "-" + tail);
}

struct Sink {
  std::FILE* file = nullptr;
  long long written = 0;
  long long limit = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  if (sink->written + static_cast<long long>(bytes) > sink->limit) return 0;  // too long: abort
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) return 0;
  sink->written += static_cast<long long>(bytes);
  return bytes;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

UrlDownloadResult DownloadUrl(const std::string& url, const UrlDownloadOptions& options) {
  UrlDownloadResult result;
  if (url.size() > kMaxUrlLength) {
    result.error = "URL longer than " + std::to_string(kMaxUrlLength) + " characters";
    return result;
  }
  if (url.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) {
    result.error = "URL with control characters";
    return result;
  }
  const std::string scheme = UrlScheme(url);
  if (scheme == "file") {
    auto path = FileUrlPath(url);
    if (!path) result.error = "malformed file URL";
    else if (!FileExists(*path)) result.error = "no such file: " + *path;
    else result.path = std::move(path);
    return result;
  }
  if (scheme != "http" && scheme != "https") {
    result.error = scheme.empty() ? "not a URL" : "unsupported scheme " + scheme;
    return result;
  }

  const std::string folder = options.cacheFolder.empty() ? AppDataFolder() + "/planoxa/cache" : options.cacheFolder;
  if (!MakeDirectories(folder)) {
    result.error = "cannot make the cache folder " + folder;
    return result;
  }
  const std::string target = folder + "/" + CacheFileName(url);
  if (target.size() > kMaxUrlLength) {
    result.error = "cache path too long";
    return result;
  }
  const std::string partial = target + ".part" + std::to_string(::getpid());

  InitCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "cannot start the download";
    return result;
  }
  Sink sink;
  sink.limit = options.maxBytes;
  sink.file = std::fopen(partial.c_str(), "wb");
  if (!sink.file) {
    curl_easy_cleanup(curl);
    result.error = "cannot write " + partial;
    return result;
  }
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  const bool closed = std::fclose(sink.file) == 0;
  if (code != CURLE_OK || !closed) {
    std::remove(partial.c_str());
    result.error = code == CURLE_WRITE_ERROR ? "download too large or not written"
                   : errorText[0]                                 ? std::string(errorText)
                                                                  : std::string(curl_easy_strerror(code));
    return result;
  }
  if (std::rename(partial.c_str(), target.c_str()) != 0) {
    std::remove(partial.c_str());
    result.error = "cannot store " + target;
    return result;
  }
  result.path = target;
  result.isRemote = true;
  return result;
}

}  // namespace plat
