#pragma once
// A named pipe that a test makes in its own folder, and a watchdog for code that must not
// wait on it: should a reader or a writer block in open() on the pipe (the fault a test
// looks for), the watchdog frees it after a while by opening the other end, so that the
// test fails on its result instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace plat_test {

// Makes the pipe; false when it cannot be made.
inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

class FifoWatchdog {
 public:
  // From `afterMs` on, every 50 ms until it is destroyed, the pipe is opened for writing
  // and for reading without waiting, and closed again.
  FifoWatchdog(std::string path, int afterMs) : path_(std::move(path)) {
    thread_ = std::thread([this, afterMs] {
      const auto start = std::chrono::steady_clock::now();
      while (!stop_) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(afterMs)) {
          // Opening for writing succeeds only while a reader has the pipe open.
          const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (writer >= 0) {
            fired_ = true;
            ::close(writer);
          }
          // A writer waiting in open() goes on and writes.
          const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          if (reader >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            char byte = 0;
            if (::read(reader, &byte, 1) > 0) fired_ = true;
            ::close(reader);
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~FifoWatchdog() {
    stop_ = true;
    thread_.join();
  }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

  // Whether a reader or a writer was at the pipe when the watchdog woke.
  bool Fired() const { return fired_; }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace plat_test
