#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "orvex_router/update_channel.hpp"
#include "orvex_router_grpc/navigation_update_source.hpp"

namespace orvex_router {

// A navigation session's update queue as its StartNavigation stream sees it:
// each request is answered from the queue, or by the session's next send,
// in wire form. The end of the session ends the stream with OK; after a
// cancel every request is answered at once with CANCELLED, and the session
// learns that its client has gone.
class SessionUpdateSource final : public NavigationUpdateSource {
 public:
  explicit SessionUpdateSource(nav::UpdateReceiver receiver) : receiver_(std::move(receiver)) {}

  void next(std::function<void(Item)> deliver) override;
  void cancel() override;

 private:
  nav::UpdateReceiver receiver_;
  // Shared with answers still to come: the source may be gone by then.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace orvex_router
