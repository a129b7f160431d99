/*
 * Checks the order and bookkeeping of event subscriptions, each a pair of an object and a member
 * function. Listeners write their name and the raised value to a journal local to the test, so the
 * order of calls across listeners can be compared directly.
 */
#include "platform/events/Event.h"

#include <gmock/gmock.h>

namespace frogjump::platform {
namespace {

using ::testing::ElementsAre;

struct Listener {
    std::string name;
    std::vector<std::string>* journal;
    Event<int>* event = nullptr;

    void OnValue(int value) { journal->push_back(name + ":" + std::to_string(value)); }
    void OnOther(int value) { journal->push_back(name + " other:" + std::to_string(value)); }
    // Subscribes from inside a raise; the unnamed int is there to fit the event's signature.
    void SubscribeAnother(int) { event->Add(this, &Listener::OnOther); }
};

TEST(Events, HandlersRunInSubscriptionOrderAndRemovalUndoesTheSamePair) {
    std::vector<std::string> journal;
    Event<int> event;
    Listener a{"a", &journal};
    Listener b{"b", &journal};
    event.Add(&a, &Listener::OnValue);
    event.Add(&b, &Listener::OnValue);
    event.Add(&a, &Listener::OnOther);
    event.Raise(1);
    EXPECT_THAT(journal, ElementsAre("a:1", "b:1", "a other:1"));

    journal.clear();
    event.Remove(&a, &Listener::OnValue);
    event.Remove(&b, &Listener::OnOther);  // never added: no change
    event.Raise(2);
    EXPECT_THAT(journal, ElementsAre("b:2", "a other:2"));
}

TEST(Events, HandlerAddedDuringARaisingIsNotCalledForIt) {
    std::vector<std::string> journal;
    Event<int> event;
    Listener a{"a", &journal, &event};
    event.Add(&a, &Listener::SubscribeAnother);
    event.Raise(1);
    EXPECT_TRUE(journal.empty());
    // OnOther, added during the first raise, now runs for 2. This raise subscribes it once more,
    // so a third would call it twice.
    event.Raise(2);
    EXPECT_THAT(journal, ElementsAre("a other:2"));
}

TEST(Events, PairAddedTwiceNeedsTwoRemovals) {
    std::vector<std::string> journal;
    Event<int> event;
    Listener a{"a", &journal};
    event.Add(&a, &Listener::OnValue);
    // Duplicates are kept as separate entries, and each Remove takes out one.
    event.Add(&a, &Listener::OnValue);
    event.Remove(&a, &Listener::OnValue);
    EXPECT_TRUE(event.HasHandlers());
    event.Remove(&a, &Listener::OnValue);
    EXPECT_FALSE(event.HasHandlers());
}

}  // namespace
}  // namespace frogjump::platform
