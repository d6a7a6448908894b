#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

namespace compute_node_sim {

// The open streams of one kind (GPS or vehicle telemetry) and the latest
// update. Every stream has a writer reactor of its own that sends one
// message at a time; a new stream starts with the latest update.
template <typename Message>
class UpdateHub {
 public:
  // At most this many updates wait for a slow client; older ones go first.
  static constexpr std::size_t kMaxQueued = 64;

  UpdateHub() = default;
  UpdateHub(const UpdateHub&) = delete;
  UpdateHub& operator=(const UpdateHub&) = delete;

  // The reactor of a new stream (gRPC deletes it through OnDone).
  grpc::ServerWriteReactor<Message>* open() {
    const std::lock_guard lock(mutex_);
    auto* writer = new Writer(*this);
    writers_.insert(writer);
    if (latest_) {
      writer->enqueue(*latest_);
    }
    return writer;
  }

  // Sends `message` to every open stream; how many there were.
  std::size_t publish(const Message& message) {
    const std::lock_guard lock(mutex_);
    latest_ = message;
    for (Writer* writer : writers_) {
      writer->enqueue(message);
    }
    return writers_.size();
  }

  // Ends every open stream with `status`; how many there were.
  std::size_t drop(const grpc::Status& status) {
    const std::lock_guard lock(mutex_);
    const std::size_t count = writers_.size();
    for (Writer* writer : writers_) {
      writer->end(status);
    }
    writers_.clear();
    return count;
  }

  std::size_t open_streams() const {
    const std::lock_guard lock(mutex_);
    return writers_.size();
  }

 private:
  class Writer final : public grpc::ServerWriteReactor<Message> {
   public:
    explicit Writer(UpdateHub& hub) : hub_(hub) {
      // Headers at once, so that a client knows the stream is open before
      // the first update.
      this->StartSendInitialMetadata();
    }

    void enqueue(const Message& message) {
      {
        const std::lock_guard lock(mutex_);
        if (queue_.size() == kMaxQueued) {
          queue_.pop_front();
        }
        queue_.push_back(message);
      }
      pump();
    }

    void end(const grpc::Status& status) {
      {
        const std::lock_guard lock(mutex_);
        ending_ = status;
      }
      pump();
    }

    void OnSendInitialMetadataDone(bool /*ok*/) override { operation_done(); }
    void OnWriteDone(bool ok) override {
      if (!ok) {
        end(grpc::Status::CANCELLED);
      }
      operation_done();
    }
    void OnCancel() override { end(grpc::Status::CANCELLED); }
    void OnDone() override {
      hub_.forget(this);
      delete this;
    }

   private:
    void operation_done() {
      {
        const std::lock_guard lock(mutex_);
        busy_ = false;
      }
      pump();
    }

    // Starts the next write, or the end once nothing is being written. The
    // pending updates are dropped when the stream ends.
    void pump() {
      std::optional<grpc::Status> finish_with;
      {
        const std::lock_guard lock(mutex_);
        if (busy_ || finished_) {
          return;
        }
        if (ending_) {
          finished_ = true;
          finish_with = ending_;
        } else if (!queue_.empty()) {
          in_flight_ = std::move(queue_.front());
          queue_.pop_front();
          busy_ = true;
        } else {
          return;
        }
      }
      if (finish_with) {
        this->Finish(*finish_with);
      } else {
        this->StartWrite(&in_flight_);
      }
    }

    UpdateHub& hub_;
    std::mutex mutex_;
    std::deque<Message> queue_;
    Message in_flight_;
    std::optional<grpc::Status> ending_;
    bool busy_ = true;  // the headers go out first
    bool finished_ = false;
  };

  void forget(Writer* writer) {
    const std::lock_guard lock(mutex_);
    writers_.erase(writer);
  }

  mutable std::mutex mutex_;
  std::set<Writer*> writers_;
  std::optional<Message> latest_;
};

}  // namespace compute_node_sim
