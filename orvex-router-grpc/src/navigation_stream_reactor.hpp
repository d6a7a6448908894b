#pragma once

#include <memory>
#include <mutex>

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include "orvex_router_grpc/navigation_update_source.hpp"

namespace orvex_router {

// Writes the updates of a NavigationUpdateSource to a StartNavigation stream.
//
// One item is asked for at a time, and the next only after the previous
// update has been written, so one write is in flight at most. A status from
// the source ends the stream with that status. When the client goes away (a
// cancelled call or a failed write) the source is cancelled and the stream
// ends as CANCELLED once the source has answered any pending request. The
// reactor deletes itself when gRPC is done with the call; it is never
// finished while a request to the source is pending, so the source never
// calls back into a deleted reactor.
class NavigationStreamReactor final : public grpc::ServerWriteReactor<grpc::ByteBuffer> {
 public:
  // Asks the source for the first item at once.
  explicit NavigationStreamReactor(std::shared_ptr<NavigationUpdateSource> source);

  void OnWriteDone(bool ok) override;
  void OnCancel() override;
  void OnDone() override;

 private:
  void request_next();
  void on_item(NavigationUpdateSource::Item item);
  void cancel_source();
  void finish(grpc::Status status);
  bool cancelled();

  const std::shared_ptr<NavigationUpdateSource> source_;
  // The update being written; set only while no write is in flight.
  grpc::ByteBuffer in_flight_;

  std::mutex mutex_;
  bool cancelled_ = false;         // guarded by mutex_
  bool source_cancelled_ = false;  // guarded by mutex_
  bool finished_ = false;          // guarded by mutex_
};

}  // namespace orvex_router
