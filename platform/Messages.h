#pragma once
// Window messages between the model and the control: posted messages wait in one queue
// and run in order when the event loop (or ProcessPendingMessages) gets to them; sent
// messages run at once. A handle whose window is gone drops its messages.
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

struct WindowMessage {
  unsigned Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
};

// A window that receives messages.
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual std::intptr_t HandleMessage(const WindowMessage& message) = 0;
};

// A non-owning handle to a window; empty or expired handles drop what they are sent.
class WindowHandle {
 public:
  WindowHandle() = default;
  explicit WindowHandle(std::weak_ptr<MessageTarget> target) : target_(std::move(target)) {}
  bool IsValid() const { return !target_.expired(); }
  std::shared_ptr<MessageTarget> Lock() const { return target_.lock(); }
  bool operator==(const WindowHandle& o) const {
    return !target_.owner_before(o.target_) && !o.target_.owner_before(target_);
  }

 private:
  std::weak_ptr<MessageTarget> target_;
};

void PostMessage(const WindowHandle& window, unsigned msg, std::intptr_t wparam = 0,
                 std::intptr_t lparam = 0);
// Runs the message at once; 0 when the window is gone.
std::intptr_t SendMessage(const WindowHandle& window, unsigned msg, std::intptr_t wparam = 0,
                          std::intptr_t lparam = 0);
// Runs the messages posted so far (and those they post), in order. Re-entrant calls
// from a handler run the remaining queue too.
void ProcessPendingMessages();
std::size_t PendingMessageCount();
// Called whenever a message is posted to an empty queue, so that an event loop can
// schedule ProcessPendingMessages. Without a waker, messages wait for an explicit call.
void SetMessageWaker(std::function<void()> waker);

}  // namespace plat
