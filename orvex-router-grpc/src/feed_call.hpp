#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include <grpcpp/client_context.h>
#include <grpcpp/support/client_callback.h>
#include <grpcpp/support/status.h>

namespace orvex_router {

// One server-streaming call of the feed, read one message at a time by the
// thread that owns it.
//
// The call holds a reactor hold from its start until `finish` or
// `await_status`, so gRPC never ends it while the owner may still ask for
// the next message. The owner always waits for the call's end (OnDone)
// before the object goes away.
template <typename Request, typename Response>
class FeedCall final : public grpc::ClientReadReactor<Response> {
 public:
  enum class Opening {
    open,     // the server answered with headers: the stream is open
    failed,   // the call ended before the headers (see `await_status`)
    stopped,  // stop was requested first
  };

  // Starts the call: `start_rpc(context, request, reactor)` binds it to a
  // method of a stub, as `stub.async()->StreamGps` does.
  template <typename StartRpc>
  FeedCall(Request request, StartRpc&& start_rpc) : request_(std::move(request)) {
    start_rpc(&context_, &request_, this);
    this->AddHold();
    this->StartRead(&incoming_);
    this->StartCall();
  }

  FeedCall(const FeedCall&) = delete;
  FeedCall& operator=(const FeedCall&) = delete;
  ~FeedCall() override { finish(); }

  // Waits for the server's headers (or the call's early end).
  Opening wait_until_open(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [this] { return headers_.has_value() || message_ready_; });
    if (message_ready_ || headers_ == true) {
      return Opening::open;
    }
    return headers_.has_value() ? Opening::failed : Opening::stopped;
  }

  // The next message; nullopt when the stream ended, a message did not
  // decode, or stop was requested.
  std::optional<Response> next(const std::stop_token& stop) {
    std::optional<Response> message;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, stop, [this] { return message_ready_ || read_failed_; });
      if (!message_ready_) {
        return std::nullopt;
      }
      message = std::move(incoming_);
      incoming_.Clear();
      message_ready_ = false;
    }
    this->StartRead(&incoming_);
    return message;
  }

  // The final status of a call that failed to open.
  grpc::Status await_status() { return end(/*cancel=*/false); }

  // Cancels the call if it is still going and waits for its end.
  grpc::Status finish() { return end(/*cancel=*/true); }

  void OnReadInitialMetadataDone(bool ok) override {
    const std::lock_guard lock(mutex_);
    headers_ = ok;
    changed_.notify_all();
  }

  void OnReadDone(bool ok) override {
    const std::lock_guard lock(mutex_);
    message_ready_ = ok;
    read_failed_ = !ok;
    changed_.notify_all();
  }

  void OnDone(const grpc::Status& status) override {
    // Notified under the lock: the owner cannot see `status_` and destroy
    // this object before the notification is over.
    const std::lock_guard lock(mutex_);
    status_ = status;
    changed_.notify_all();
  }

 private:
  grpc::Status end(bool cancel) {
    if (!hold_released_) {
      if (cancel) {
        context_.TryCancel();
      }
      hold_released_ = true;
      this->RemoveHold();
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return status_.has_value(); });
    return *status_;
  }

  grpc::ClientContext context_;
  const Request request_;
  Response incoming_;  // written by gRPC while a read is pending
  bool hold_released_ = false;

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::optional<bool> headers_;         // guarded by mutex_
  bool message_ready_ = false;          // guarded by mutex_
  bool read_failed_ = false;            // guarded by mutex_
  std::optional<grpc::Status> status_;  // guarded by mutex_
};

}  // namespace orvex_router
