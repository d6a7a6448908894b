#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "orvex_router/navigation_update.hpp"

namespace orvex_router::nav {

// Room of a session's update queue.
inline constexpr std::size_t kUpdateQueueCapacity = 32;

class UpdateChannelState;

// The session's end of its update queue. Destroying it closes the queue:
// the receiver gets what is queued and then the end of the stream.
class UpdateSender {
 public:
  enum class Offer {
    sent,    // queued, or handed straight to a waiting receiver
    full,    // no room: try again after on_change has been called
    closed,  // the receiver has gone
  };

  explicit UpdateSender(std::shared_ptr<UpdateChannelState> state) : state_(std::move(state)) {}
  UpdateSender(UpdateSender&&) noexcept = default;
  UpdateSender& operator=(UpdateSender&& other) noexcept;
  UpdateSender(const UpdateSender&) = delete;
  UpdateSender& operator=(const UpdateSender&) = delete;
  ~UpdateSender();

  // Never waits. `update` is moved from only when the answer is `sent`.
  Offer try_send(NavigationUpdate& update);
  bool receiver_gone() const;
  // `on_change` is called, from the receiver's thread and without locks
  // held, whenever the receiver takes an update or goes away.
  void on_change(std::function<void()> on_change);

 private:
  void close();
  std::shared_ptr<UpdateChannelState> state_;
};

// The client's end. The client asks for one update at a time.
class UpdateReceiver {
 public:
  // An update, or nothing for the end of the stream (the sender closed and
  // everything queued has been taken, or the receiver was cancelled).
  using Deliver = std::function<void(std::optional<NavigationUpdate>)>;

  explicit UpdateReceiver(std::shared_ptr<UpdateChannelState> state) : state_(std::move(state)) {}
  UpdateReceiver(UpdateReceiver&&) noexcept = default;
  UpdateReceiver& operator=(UpdateReceiver&& other) noexcept;
  UpdateReceiver(const UpdateReceiver&) = delete;
  UpdateReceiver& operator=(const UpdateReceiver&) = delete;
  // Cancels.
  ~UpdateReceiver();

  // Calls `deliver` exactly once: before returning when an update is queued
  // or the stream has ended, otherwise later from the sender's thread. At
  // most one request may be pending.
  void next(Deliver deliver);
  // Never waits: a queued update, or nothing.
  std::optional<NavigationUpdate> try_next();
  // True once the stream has ended for this receiver: after cancel, or when
  // the sender has closed and nothing is queued.
  bool ended() const;
  // The client has gone: a pending request is answered at once with the end
  // of the stream, so is every later one, queued updates are dropped, and
  // the sender learns that the receiver is gone. Later calls do nothing.
  void cancel();

 private:
  std::shared_ptr<UpdateChannelState> state_;
};

struct UpdateChannel {
  UpdateSender sender;
  UpdateReceiver receiver;
};

// A queue with room for `capacity` updates (at least one).
UpdateChannel make_update_channel(std::size_t capacity = kUpdateQueueCapacity);

}  // namespace orvex_router::nav
