#pragma once
// A tiny HTTP server on 127.0.0.1 for tests, on a thread of its own. It answers every
// request with one fixed response, or by the request's path with a response set for that
// path; a response may stall (the server reads the request and sends nothing, or only the
// first bytes of the body, and holds the connection) or break off (it sends part of the
// body it announced and closes). It counts the requests, in all and by path.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace plat_test {

struct HttpResponse {
  HttpResponse() = default;
  HttpResponse(std::string body_, int status_ = 200, std::string contentType_ = {})
      : body(std::move(body_)), status(status_), contentType(std::move(contentType_)) {}
  // Sends the first `after` bytes of the response (0: nothing) and holds the connection.
  static HttpResponse Stalled(std::string body, std::size_t after = 0) {
    HttpResponse r(std::move(body));
    r.stall = true;
    r.stallAfter = after;
    return r;
  }
  // Sends the head and `after` bytes of the body it announces, then closes.
  static HttpResponse CutOff(std::string body, std::size_t after) {
    HttpResponse r(std::move(body));
    r.cutAfter = after;
    return r;
  }

  std::string body;
  int status = 200;
  std::string contentType;  // sent when not empty
  bool stall = false;
  std::size_t stallAfter = 0;
  std::size_t cutAfter = 0;
};

class LoopbackHttp {
 public:
  // `body` is served with status `status`; with `stall` the server reads the request and
  // sends nothing.
  explicit LoopbackHttp(std::string body, int status = 200, bool stall = false) {
    fallback_.body = std::move(body);
    fallback_.status = status;
    fallback_.stall = stall;
    Start();
  }
  explicit LoopbackHttp(HttpResponse fallback) : fallback_(std::move(fallback)) { Start(); }
  ~LoopbackHttp() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  // What a path (as in the request line, "/a/b.pnz") is answered with from now on.
  void Route(const std::string& path, HttpResponse response) {
    const std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(response);
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Requests() const { return requests_; }
  int RequestsFor(const std::string& path) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  void Start() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  void SendAll(int client, const std::string& data) const {
    std::size_t sent = 0;
    while (sent < data.size()) {
      const ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }

  void Serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buf[2048];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd c{client, POLLIN, 0};
        if (::poll(&c, 1, 1000) <= 0) break;
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      // "GET /path HTTP/1.1"
      const std::size_t from = request.find(' ');
      const std::size_t to = from == std::string::npos ? from : request.find(' ', from + 1);
      const std::string path = to == std::string::npos ? std::string() : request.substr(from + 1, to - from - 1);
      HttpResponse response;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[path];
        auto it = routes_.find(path);
        response = it == routes_.end() ? fallback_ : it->second;
      }
      ++requests_;
      std::string all = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nContent-Length: " +
                        std::to_string(response.body.size()) + "\r\n" +
                        (response.contentType.empty() ? std::string() : "Content-Type: " + response.contentType + "\r\n") +
                        "Connection: close\r\n\r\n";
      const std::size_t head = all.size();
      all += response.body;
      if (response.stall) {
        SendAll(client, all.substr(0, response.stallAfter));
        while (!stop_) ::usleep(20000);
      } else {
        SendAll(client, response.cutAfter ? all.substr(0, head + response.cutAfter) : all);
      }
      ::close(client);
    }
  }

  HttpResponse fallback_;
  std::map<std::string, HttpResponse> routes_;
  std::map<std::string, int> counts_;
  mutable std::mutex mutex_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace plat_test
