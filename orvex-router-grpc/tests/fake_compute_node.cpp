#include "fake_compute_node.hpp"

#include <deque>
#include <utility>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

namespace orvex_router::testing {

// One open call: messages and the final status go out one at a time, in
// the order the test gave them.
class FakeStreamMethod::Writer final : public grpc::ServerWriteReactor<grpc::ByteBuffer> {
 public:
  // The Writer starts busy with its initial metadata in flight. When that completes, busy_ clears
  // and pump sends whatever the test queued in the meantime.
  explicit Writer(FakeStreamMethod& method) : method_(method) { StartSendInitialMetadata(); }

  void enqueue_message(const std::string& body) {
    grpc::Slice slice(body);
    push(Item{grpc::ByteBuffer(&slice, 1), std::nullopt});
  }
  void enqueue_end(const grpc::Status& status) { push(Item{grpc::ByteBuffer(), status}); }

  void OnSendInitialMetadataDone(bool /*ok*/) override { done_with_operation(); }
  // A failed write finishes the call with CANCELLED. done_with_operation still clears busy_, but
  // finished_ then keeps pump from starting more.
  void OnWriteDone(bool ok) override {
    if (!ok) {
      finish_now(grpc::Status::CANCELLED);
    }
    done_with_operation();
  }
  // finish_now does nothing if a queued end already finished the call, so Finish runs at most
  // once.
  void OnCancel() override {
    {
      const std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    finish_now(grpc::Status::CANCELLED);
  }
  void OnDone() override {
    bool cancelled = false;
    {
      const std::lock_guard lock(mutex_);
      cancelled = cancelled_;
    }
    // forget runs before delete so the method drops its pointer to this writer and counts a
    // cancellation.
    method_.forget(this, cancelled);
    delete this;
  }

 private:
  struct Item {
    grpc::ByteBuffer message;
    std::optional<grpc::Status> end;
  };

  void push(Item item) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(std::move(item));
    }
    pump();
  }

  void done_with_operation() {
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
    }
    pump();
  }

  // Starts the next operation unless one is in flight or the call is over.
  void pump() {
    Item item;
    {
      const std::lock_guard lock(mutex_);
      // busy_ keeps writes one at a time, as a write reactor requires, and finished_ stops
      // anything from following Finish.
      if (busy_ || finished_ || queue_.empty()) {
        return;
      }
      item = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      if (item.end) {
        finished_ = true;
      } else {
        // The message moves into in_flight_ because StartWrite keeps using the pointer until
        // OnWriteDone.
        in_flight_ = std::move(item.message);
      }
    }
    if (item.end) {
      Finish(*item.end);
    } else {
      StartWrite(&in_flight_);
    }
  }

  void finish_now(const grpc::Status& status) {
    {
      const std::lock_guard lock(mutex_);
      if (finished_) {
        return;
      }
      finished_ = true;
    }
    Finish(status);
  }

  FakeStreamMethod& method_;
  std::mutex mutex_;
  std::deque<Item> queue_;
  grpc::ByteBuffer in_flight_;
  bool busy_ = true;  // the initial metadata goes out first
  bool finished_ = false;
  bool cancelled_ = false;
};

namespace {

// A call that ends at once with a status and without headers.
class Refusal final : public grpc::ServerWriteReactor<grpc::ByteBuffer> {
 public:
  explicit Refusal(const grpc::Status& status) { Finish(status); }
  void OnDone() override { delete this; }
};

std::string body_of(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string body;
  if (buffer.Dump(&slices).ok()) {
    for (const grpc::Slice& slice : slices) {
      body.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    }
  }
  return body;
}

}  // namespace

std::optional<std::string> FakeStreamMethod::await_call(std::size_t number, std::chrono::seconds patience) {
  std::unique_lock lock(mutex_);
  // Numbering starts at 1: await_call(1) waits for the first request and returns its body, or
  // nullopt if patience runs out first.
  if (!changed_.wait_for(lock, patience, [&] { return requests_.size() >= number; })) {
    return std::nullopt;
  }
  return requests_[number - 1];
}

bool FakeStreamMethod::await_cancelled(std::size_t count, std::chrono::seconds patience) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, patience, [&] { return cancelled_ >= count; });
}

std::size_t FakeStreamMethod::calls() {
  const std::lock_guard lock(mutex_);
  return requests_.size();
}

// Returns false when no call is open: none has arrived yet, end() has already been given, or the
// call is done.
bool FakeStreamMethod::send(const std::string& body) {
  const std::lock_guard lock(mutex_);
  if (open_ == nullptr) {
    return false;
  }
  open_->enqueue_message(body);
  return true;
}

bool FakeStreamMethod::end(const grpc::Status& status) {
  const std::lock_guard lock(mutex_);
  if (open_ == nullptr) {
    return false;
  }
  open_->enqueue_end(status);
  // open_ clears at once, so a later send or end fails even while the writer is still draining its
  // queue.
  open_ = nullptr;
  return true;
}

void FakeStreamMethod::refuse_calls_with(std::optional<grpc::Status> status) {
  const std::lock_guard lock(mutex_);
  refusal_ = std::move(status);
}

grpc::ServerWriteReactor<grpc::ByteBuffer>* FakeStreamMethod::open(const grpc::ByteBuffer* request) {
  const std::lock_guard lock(mutex_);
  // Refused calls are recorded too, so calls() counts them.
  requests_.push_back(body_of(*request));
  changed_.notify_all();
  if (refusal_) {
    return new Refusal(*refusal_);
  }
  auto* writer = new Writer(*this);
  open_ = writer;
  return writer;
}

void FakeStreamMethod::forget(Writer* writer, bool cancelled) {
  const std::lock_guard lock(mutex_);
  if (open_ == writer) {
    open_ = nullptr;
  }
  // Counts only calls that the client cancelled.
  cancelled_ += cancelled ? 1U : 0U;
  changed_.notify_all();
}

class FakeComputeNode::GpsService final
    : public navigation::GpsService::WithRawCallbackMethod_StreamGps<navigation::GpsService::Service> {
 public:
  explicit GpsService(FakeStreamMethod& method) : method_(method) {}
  grpc::ServerWriteReactor<grpc::ByteBuffer>* StreamGps(grpc::CallbackServerContext* /*context*/,
                                                        const grpc::ByteBuffer* request) override {
    return method_.open(request);
  }

 private:
  FakeStreamMethod& method_;
};

class FakeComputeNode::VehicleService final
    : public navigation::VehicleTelemetryService::WithRawCallbackMethod_StreamVehicleTelemetry<
          navigation::VehicleTelemetryService::Service> {
 public:
  explicit VehicleService(FakeStreamMethod& method) : method_(method) {}
  grpc::ServerWriteReactor<grpc::ByteBuffer>* StreamVehicleTelemetry(
      grpc::CallbackServerContext* /*context*/, const grpc::ByteBuffer* request) override {
    return method_.open(request);
  }

 private:
  FakeStreamMethod& method_;
};

FakeComputeNode::FakeComputeNode(const Options& options)
    : gps_service_(std::make_unique<GpsService>(gps_)),
      vehicle_service_(std::make_unique<VehicleService>(vehicle_)) {
  grpc::ServerBuilder builder;
  // The bound port is written to port_, which gives the chosen port when options.port is 0.
  builder.AddListeningPort("127.0.0.1:" + std::to_string(options.port), grpc::InsecureServerCredentials(),
                           &port_);
  // A service that is not registered is unimplemented for callers.
  if (options.offer_gps) {
    builder.RegisterService(gps_service_.get());
  }
  if (options.offer_vehicle) {
    builder.RegisterService(vehicle_service_.get());
  }
  if (options.tolerate_pings) {
    // With zero as the minimum interval and zero as the strike limit, the server accepts frequent
    // keepalive pings from the client.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
  }
  server_ = builder.BuildAndStart();
}

FakeComputeNode::~FakeComputeNode() {
  if (server_) {
    // A deadline of now cancels calls that are still open instead of waiting for them.
    server_->Shutdown(std::chrono::system_clock::now());
  }
}

}  // namespace orvex_router::testing
