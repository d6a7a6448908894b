/*
 * Tests a bounded channel of navigation updates. The sender offers updates with try_send and
 * learns through an on_change callback when the receiver takes one or goes away. The receiver
 * pulls updates with try_next, or registers a callback through next that is answered once. The
 * tests drive both ends by hand and close an end by destroying it in an inner scope. They check
 * ordering, capacity, closing and cancellation.
 */
#include "orvex_router/update_channel.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace orvex_router::nav {
namespace {

// Marks an update by its remaining distance, so tests can tell updates apart and check their order
// through equality.
NavigationUpdate numbered(int n) {
  NavigationUpdate update;
  update.remaining_distance_m = n;
  return update;
}

// What a request of the receiver got, and whether it was answered at all.
struct Answer {
  bool answered = false;
  std::optional<NavigationUpdate> update;
};

// Builds a delivery callback that records into answer. The Answer is captured by reference, so it
// must outlive the request. A second delivery to the same Answer fails the test.
UpdateReceiver::Deliver into(Answer& answer) {
  return [&answer](std::optional<NavigationUpdate> update) {
    EXPECT_FALSE(answer.answered) << "answered twice";
    answer.answered = true;
    answer.update = std::move(update);
  };
}

TEST(UpdateChannelTest, AFullQueueRefusesWithoutDroppingAndTakingMakesRoomInOrder) {
  UpdateChannel channel = make_update_channel();
  int changes = 0;
  channel.sender.on_change([&changes] { ++changes; });
  // The default channel takes exactly 32 updates before it refuses one.
  for (int n = 0; n < 32; ++n) {
    NavigationUpdate update = numbered(n);
    ASSERT_EQ(channel.sender.try_send(update), UpdateSender::Offer::sent) << n;
  }
  NavigationUpdate extra = numbered(32);
  // try_send takes the update by reference. When the queue is full it must leave the update
  // intact, so the sender can offer it again once room is made.
  EXPECT_EQ(channel.sender.try_send(extra), UpdateSender::Offer::full);
  EXPECT_EQ(extra.remaining_distance_m, 32.0) << "a refused update is left to the sender";
  EXPECT_EQ(changes, 0);

  Answer first;
  channel.receiver.next(into(first));
  ASSERT_TRUE(first.answered);
  EXPECT_EQ(first.update, numbered(0));
  EXPECT_EQ(changes, 1) << "taking an update tells the sender there is room";
  EXPECT_EQ(channel.sender.try_send(extra), UpdateSender::Offer::sent);

  // Drains the 31 remaining original updates and then extra, numbered 32, showing the refused
  // update was queued behind them in order.
  for (int n = 1; n <= 32; ++n) {
    const std::optional<NavigationUpdate> update = channel.receiver.try_next();
    ASSERT_TRUE(update) << n;
    EXPECT_EQ(update->remaining_distance_m, n);
  }
  EXPECT_FALSE(channel.receiver.try_next());
  // Empty but not ended, since the sender is still alive.
  EXPECT_FALSE(channel.receiver.ended());
}

TEST(UpdateChannelTest, AWaitingRequestIsAnsweredByTheNextSend) {
  // Capacity of 2, so the two sends after the direct handover fill the queue exactly.
  UpdateChannel channel = make_update_channel(2);
  Answer answer;
  channel.receiver.next(into(answer));
  EXPECT_FALSE(answer.answered);
  NavigationUpdate update = numbered(7);
  EXPECT_EQ(channel.sender.try_send(update), UpdateSender::Offer::sent);
  ASSERT_TRUE(answer.answered);
  EXPECT_EQ(answer.update, numbered(7));
  // Handed over directly: the queue's room is untouched.
  for (int n = 0; n < 2; ++n) {
    NavigationUpdate more = numbered(n);
    EXPECT_EQ(channel.sender.try_send(more), UpdateSender::Offer::sent);
  }
}

TEST(UpdateChannelTest, ClosingTheSenderEndsTheStreamAfterWhatIsQueued) {
  std::optional<UpdateChannel> channel = make_update_channel();
  NavigationUpdate update = numbered(1);
  ASSERT_EQ(channel->sender.try_send(update), UpdateSender::Offer::sent);
  UpdateReceiver receiver = std::move(channel->receiver);
  { UpdateSender closing = std::move(channel->sender); }
  // Not ended yet, because one queued update is still to be taken.
  EXPECT_FALSE(receiver.ended());
  Answer queued;
  receiver.next(into(queued));
  EXPECT_EQ(queued.update, numbered(1));
  EXPECT_TRUE(receiver.ended());
  Answer end;
  // Once the stream has ended, a request is answered at once with no update rather than left
  // waiting.
  receiver.next(into(end));
  EXPECT_TRUE(end.answered);
  EXPECT_FALSE(end.update);

  // A request already waiting when the sender closes is answered then.
  UpdateChannel other = make_update_channel();
  Answer waiting;
  other.receiver.next(into(waiting));
  { UpdateSender closing = std::move(other.sender); }
  EXPECT_TRUE(waiting.answered);
  EXPECT_FALSE(waiting.update);
}

TEST(UpdateChannelTest, AfterCancelEveryRequestIsAnsweredAtOnce) {
  UpdateChannel channel = make_update_channel();
  int changes = 0;
  channel.sender.on_change([&changes] { ++changes; });
  Answer pending;
  channel.receiver.next(into(pending));
  // Cancel answers the waiting request with nullopt and notifies the sender once.
  channel.receiver.cancel();
  EXPECT_TRUE(pending.answered);
  EXPECT_FALSE(pending.update);
  EXPECT_EQ(changes, 1) << "the sender is told that the receiver has gone";
  EXPECT_TRUE(channel.sender.receiver_gone());

  // A request that arrives after the cancel (the stream asked just after
  // its own look at the cancellation) does not wait either.
  Answer later;
  channel.receiver.next(into(later));
  EXPECT_TRUE(later.answered);
  EXPECT_FALSE(later.update);
  EXPECT_TRUE(channel.receiver.ended());

  NavigationUpdate update = numbered(1);
  // After a cancel, sends are refused as closed, not as full.
  EXPECT_EQ(channel.sender.try_send(update), UpdateSender::Offer::closed);
  channel.receiver.cancel();
  EXPECT_EQ(changes, 1) << "a second cancel does nothing";
}

TEST(UpdateChannelTest, CancelDropsQueuedUpdatesAndADroppedReceiverCancels) {
  UpdateChannel channel = make_update_channel();
  NavigationUpdate update = numbered(1);
  ASSERT_EQ(channel.sender.try_send(update), UpdateSender::Offer::sent);
  // Cancel discards the update already queued, so the next request gets nothing.
  channel.receiver.cancel();
  Answer answer;
  channel.receiver.next(into(answer));
  EXPECT_FALSE(answer.update);

  UpdateChannel other = make_update_channel();
  { UpdateReceiver dropped = std::move(other.receiver); }
  EXPECT_TRUE(other.sender.receiver_gone());
  NavigationUpdate late = numbered(2);
  EXPECT_EQ(other.sender.try_send(late), UpdateSender::Offer::closed);
}

}  // namespace
}  // namespace orvex_router::nav
