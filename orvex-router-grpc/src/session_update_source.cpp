/*
 * Hands a session's navigation updates to the stream in wire form and ends the stream when the
 * receiver yields no more updates.
 */
#include "session_update_source.hpp"

#include <optional>
#include <utility>

#include "orvex_router_grpc/ev_routing_wire.hpp"

namespace orvex_router {

void SessionUpdateSource::next(std::function<void(Item)> deliver) {
  receiver_.next(
      [deliver = std::move(deliver), cancelled = cancelled_](std::optional<nav::NavigationUpdate> update) {
        if (update) {
          deliver(navigation_update_to_wire(*update));
          return;
        }
        // An empty optional ends the stream. The shared flag, not the source object, says whether
        // cancel() caused the end.
        deliver(*cancelled ? grpc::Status::CANCELLED : grpc::Status::OK);
      });
}

void SessionUpdateSource::cancel() {
  *cancelled_ = true;
  receiver_.cancel();
}

}  // namespace orvex_router
