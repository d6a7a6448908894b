#include "navigation_stream_reactor.hpp"

#include <utility>
#include <variant>

#include "raw_call.hpp"

namespace orvex_router {

// gRPC may run reactions inline from StartWrite and Finish: neither is called
// with mutex_ held, and neither is followed by any use of members, since the
// reactor may be deleted as soon as Finish has been called.

NavigationStreamReactor::NavigationStreamReactor(std::shared_ptr<NavigationUpdateSource> source)
    : source_(std::move(source)) {
  request_next();
}

void NavigationStreamReactor::OnWriteDone(bool ok) {
  if (!ok) {
    cancel_source();
    finish(grpc::Status::CANCELLED);
    return;
  }
  if (cancelled()) {
    finish(grpc::Status::CANCELLED);
    return;
  }
  request_next();
}

void NavigationStreamReactor::OnCancel() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  // A pending request is answered by the source, and the stream then ends.
  cancel_source();
}

void NavigationStreamReactor::OnDone() { delete this; }

void NavigationStreamReactor::request_next() {
  // The local copy keeps the source alive through a delivery that ends the
  // stream before `next` returns.
  const std::shared_ptr<NavigationUpdateSource> source = source_;
  source->next([this](NavigationUpdateSource::Item item) { on_item(std::move(item)); });
}

void NavigationStreamReactor::on_item(NavigationUpdateSource::Item item) {
  if (auto* status = std::get_if<grpc::Status>(&item)) {
    finish(std::move(*status));
    return;
  }
  if (cancelled()) {
    finish(grpc::Status::CANCELLED);
    return;
  }
  in_flight_ = encode_message(std::get<NavigationUpdate>(item));
  StartWrite(&in_flight_);
}

void NavigationStreamReactor::cancel_source() {
  {
    const std::lock_guard lock(mutex_);
    if (source_cancelled_) {
      return;
    }
    source_cancelled_ = true;
  }
  const std::shared_ptr<NavigationUpdateSource> source = source_;
  source->cancel();
}

void NavigationStreamReactor::finish(grpc::Status status) {
  {
    const std::lock_guard lock(mutex_);
    if (finished_) {
      return;
    }
    finished_ = true;
  }
  Finish(std::move(status));
}

bool NavigationStreamReactor::cancelled() {
  const std::lock_guard lock(mutex_);
  return cancelled_;
}

}  // namespace orvex_router
