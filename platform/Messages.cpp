/*
 * Keeps one process-wide queue of window messages behind free functions: posting appends at the
 * back, processing takes from the front and calls the target. Nothing here locks the queue, so
 * calls from different threads must not overlap.
 */
#include "platform/Messages.h"

#include <deque>

namespace plat {

namespace {
struct Posted {
  WindowHandle window;
  WindowMessage message;
};
struct Queue {
  std::deque<Posted> items;
  std::function<void()> waker;
};
Queue& TheQueue() {
  static Queue queue;
  return queue;
}
}  // namespace

void PostMessage(const WindowHandle& window, unsigned msg, std::intptr_t wparam,
                 std::intptr_t lparam) {
  if (!window.IsValid()) return;
  Queue& q = TheQueue();
  // Read before the push: three posts in a row to an empty queue call the waker once.
  bool wasEmpty = q.items.empty();
  q.items.push_back({window, {msg, wparam, lparam}});
  if (wasEmpty && q.waker) q.waker();
}

std::intptr_t SendMessage(const WindowHandle& window, unsigned msg, std::intptr_t wparam,
                          std::intptr_t lparam) {
  auto target = window.Lock();
  if (!target) return 0;
  return target->HandleMessage({msg, wparam, lparam});
}

void ProcessPendingMessages() {
  Queue& q = TheQueue();
  while (!q.items.empty()) {
    // Copied and popped before the handler runs, because the handler may itself post or drain the
    // queue.
    Posted item = q.items.front();
    q.items.pop_front();
    if (auto target = item.window.Lock()) target->HandleMessage(item.message);
  }
}

std::size_t PendingMessageCount() { return TheQueue().items.size(); }

void SetMessageWaker(std::function<void()> waker) { TheQueue().waker = std::move(waker); }

}  // namespace plat
