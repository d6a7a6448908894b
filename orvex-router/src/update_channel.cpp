/*
 * Connects one producer of navigation updates to one consumer through a bounded queue in a shared
 * UpdateChannelState, which make_update_channel gives to both an UpdateSender and an
 * UpdateReceiver. The sender offers updates without blocking. Its change hook tells it when room
 * has been freed or when the receiver has gone. The receiver either pulls with try_next or
 * registers a callback with next, which is completed from the queue, by a later send or by the end
 * of the channel. Closing the sender lets queued items drain before the end is reported;
 * cancelling the receiver drops them.
 */
#include "orvex_router/update_channel.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace orvex_router::nav {

// The queue between the two ends. Callbacks (a waiting request, the
// sender's change hook) are always called after the lock is released.
class UpdateChannelState {
 public:
  // A capacity of 0 is raised to 1, so make_update_channel(0) still holds one pending update.
  explicit UpdateChannelState(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

  // The update is moved from only when the result is sent; on full or closed the caller still
  // holds it and may offer it again.
  UpdateSender::Offer try_send(NavigationUpdate& update) {
    UpdateReceiver::Deliver waiting;
    {
      const std::lock_guard lock(mutex_);
      if (receiver_gone_) {
        return UpdateSender::Offer::closed;
      }
      if (!waiting_) {
        if (items_.size() >= capacity_) {
          return UpdateSender::Offer::full;
        }
        items_.push_back(std::move(update));
        return UpdateSender::Offer::sent;
      }
      // A waiting request means the queue is empty, so handing the update straight to it keeps the
      // order; the hook is not called because no room was freed.
      waiting = std::exchange(waiting_, nullptr);
    }
    // Called outside the lock because the callback may re-enter the channel, for example by
    // calling next again, and std::mutex is not recursive.
    waiting(std::move(update));
    return UpdateSender::Offer::sent;
  }

  bool receiver_gone() const {
    const std::lock_guard lock(mutex_);
    return receiver_gone_;
  }

  void set_on_change(std::function<void()> on_change) {
    const std::lock_guard lock(mutex_);
    on_change_ = std::move(on_change);
  }

  void close_sender() {
    UpdateReceiver::Deliver waiting;
    {
      const std::lock_guard lock(mutex_);
      sender_closed_ = true;
      // Dropping the hook here means no later receive or cancel calls back into a sender that has
      // closed.
      on_change_ = nullptr;
      waiting = std::exchange(waiting_, nullptr);
    }
    if (waiting) {
      waiting(std::nullopt);
    }
  }

  void next(UpdateReceiver::Deliver deliver) {
    std::optional<NavigationUpdate> item;
    std::function<void()> on_change;
    {
      const std::lock_guard lock(mutex_);
      if (!items_.empty()) {
        item = std::move(items_.front());
        items_.pop_front();
        // Copied under the lock and called after it: taking an item frees room, and the sender's
        // hook is told of it.
        on_change = on_change_;
      } else if (!receiver_gone_ && !sender_closed_) {
        waiting_ = std::move(deliver);
        return;
      }
    }
    if (on_change) {
      on_change();
    }
    deliver(std::move(item));
  }

  std::optional<NavigationUpdate> try_next() {
    std::optional<NavigationUpdate> item;
    std::function<void()> on_change;
    {
      const std::lock_guard lock(mutex_);
      if (items_.empty()) {
        return std::nullopt;
      }
      item = std::move(items_.front());
      items_.pop_front();
      on_change = on_change_;
    }
    if (on_change) {
      on_change();
    }
    return item;
  }

  bool ended() const {
    const std::lock_guard lock(mutex_);
    return receiver_gone_ || (sender_closed_ && items_.empty());
  }

  void cancel() {
    UpdateReceiver::Deliver waiting;
    std::function<void()> on_change;
    {
      const std::lock_guard lock(mutex_);
      if (receiver_gone_) {
        return;
      }
      receiver_gone_ = true;
      // Queued updates are discarded, not delivered, so ended() is true from here on.
      items_.clear();
      waiting = std::exchange(waiting_, nullptr);
      on_change = on_change_;
    }
    if (waiting) {
      waiting(std::nullopt);
    }
    if (on_change) {
      // Lets the sender learn that receiver_gone() is now true, even while it waits for room.
      on_change();
    }
  }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<NavigationUpdate> items_;
  // A request of the receiver that found the queue empty; the queue is
  // always empty while one is set.
  UpdateReceiver::Deliver waiting_;
  std::function<void()> on_change_;
  bool sender_closed_ = false;
  bool receiver_gone_ = false;
};

// The current channel is closed first, so its receiver sees the end rather than waiting for
// updates that will never come.
UpdateSender& UpdateSender::operator=(UpdateSender&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

UpdateSender::~UpdateSender() { close(); }

void UpdateSender::close() {
  if (state_) {
    // state_ is cleared before the call, so a second close does nothing; try_send, receiver_gone
    // and on_change dereference state_ and need an open sender.
    std::exchange(state_, nullptr)->close_sender();
  }
}

UpdateSender::Offer UpdateSender::try_send(NavigationUpdate& update) { return state_->try_send(update); }

bool UpdateSender::receiver_gone() const { return state_->receiver_gone(); }

void UpdateSender::on_change(std::function<void()> on_change) { state_->set_on_change(std::move(on_change)); }

UpdateReceiver& UpdateReceiver::operator=(UpdateReceiver&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

UpdateReceiver::~UpdateReceiver() { cancel(); }

void UpdateReceiver::next(Deliver deliver) { state_->next(std::move(deliver)); }

std::optional<NavigationUpdate> UpdateReceiver::try_next() { return state_->try_next(); }

bool UpdateReceiver::ended() const { return state_->ended(); }

void UpdateReceiver::cancel() {
  if (state_) {
    state_->cancel();
  }
}

UpdateChannel make_update_channel(std::size_t capacity) {
  auto state = std::make_shared<UpdateChannelState>(capacity);
  return UpdateChannel{UpdateSender(state), UpdateReceiver(state)};
}

}  // namespace orvex_router::nav
