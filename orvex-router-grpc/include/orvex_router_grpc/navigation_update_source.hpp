#pragma once

#include <functional>
#include <variant>

#include <grpcpp/support/status.h>

#include "orvex_router.pb.h"

namespace orvex_router {

// The producing side of one StartNavigation stream, as the stream sees it.
//
// The stream asks for one item at a time and asks again only once the
// previous update has been written to the client, so a slow client slows the
// producer down and nothing is dropped. Both calls come from gRPC's threads
// and must not block.
class NavigationUpdateSource {
 public:
  // The next update, or the status that ends the stream (OK for a session
  // that ended normally, such as a stopped one).
  using Item = std::variant<NavigationUpdate, grpc::Status>;

  virtual ~NavigationUpdateSource() = default;

  // Asks for the next item. The source calls `deliver` exactly once, either
  // before `next` returns or later from any thread. After delivering a status
  // it is not asked again.
  virtual void next(std::function<void(Item)> deliver) = 0;

  // The client has gone: the source stops producing, a `next` still waiting
  // is answered promptly, and so is every `next` asked after the cancel
  // (with any status). The stream may look at its own cancellation and then
  // ask once more while the cancel is under way, so a later `next` must not
  // wait for anything. Called at most once, possibly after the source has
  // ended the stream, when it does nothing.
  virtual void cancel() = 0;
};

}  // namespace orvex_router
