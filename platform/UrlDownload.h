#pragma once
// Blocking download of a URL to a file of the per-user cache folder, on the calling thread.
// "http:" and "https:" go over the network with a connect, a stall and a total time limit;
// a "file:" URL stands for the local file itself (percent escapes decoded, nothing copied).
// Every request gets a file of its own, which appears in the cache folder only once the
// whole body is there. Every failure gives no path, its kind and a reason; nothing throws.
#include <optional>
#include <string>

namespace plat {

struct UrlDownloadOptions {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 20000;
  // A transfer that receives nothing for this long (waiting for the answer included) ends
  // at once, before the total limit; rounded up to whole seconds.
  long stallTimeoutMs = 5000;
  // The largest body taken; a longer one fails.
  long long maxBytes = 64ll << 20;
  // The folder of downloaded files; empty: <AppDataFolder>/planoxa/cache.
  std::string cacheFolder;
};

// The longest URL and the longest resulting path accepted.
inline constexpr std::size_t kMaxUrlLength = 1024;

// What went wrong, for a message in the user's words.
enum class UrlDownloadFailure {
  None,
  BadUrl,          // malformed, or a scheme the download does not handle
  TooLong,         // longer than kMaxUrlLength
  NoFile,          // a "file:" URL whose file does not exist
  Unreachable,     // the host name is unknown or the connection was refused or timed out
  HttpStatus,      // the server answered with an error status (httpStatus)
  Stalled,         // nothing arrived for stallTimeoutMs
  TimedOut,        // the total limit passed
  TooLarge,        // the body is longer than maxBytes
  Broken,          // the transfer broke off, or the connection failed otherwise
  CacheUnwritable, // the cache folder cannot take the file
};

struct UrlDownloadResult {
  std::optional<std::string> path;  // the local file, when there is one
  std::string error;                // why not, in English (for logs and tests)
  UrlDownloadFailure failure = UrlDownloadFailure::None;
  long httpStatus = 0;              // the server's status, when it answered
  std::string contentType;          // the server's Content-Type, lower case, parameters left out
  std::string effectiveUrl;         // the URL the body came from (after redirects)
  bool isRemote = false;            // the file is a cache copy of an http(s) URL
};

// The scheme of a URL in lower case ("http", "https", "file"), when the text starts with
// letters followed by ':' and is not a drive letter; empty otherwise.
std::string UrlScheme(const std::string& url);
// Whether the text is a URL of a scheme the download handles (case-insensitive).
bool IsDownloadUrl(const std::string& url);
// Whether the text is an "http:" or "https:" URL (case-insensitive).
bool IsHttpUrl(const std::string& url);
// The local path of a "file:" URL: "file:///a/b%20c" and "file://localhost/a" give
// "/a/b c" and "/a"; "file:/a" gives "/a". None for another host, a bad escape, an
// escaped NUL or a path longer than kMaxUrlLength.
std::optional<std::string> FileUrlPath(const std::string& url);

UrlDownloadResult DownloadUrl(const std::string& url, const UrlDownloadOptions& options = {});

}  // namespace plat
