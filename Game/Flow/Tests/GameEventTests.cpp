// Game events: listeners are kept once each, compared as delegates, and Raise calls a copy of the
// set, so listeners that unsubscribe themselves or subscribe others while it runs change only later
// raises.

#include <gtest/gtest.h>

#include "Game/Flow/Tests/FlowTestSupport.h"

namespace flowtests
{
namespace
{
class GameEventTest : public FlowTest
{
};

TEST_F(GameEventTest, ListenersAreKeptOnceAndCalledInOrder)
{
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* first = NewCounter();
    CallCounter* second = NewCounter();
    event->Subscribe(ListenerOf(first));
    event->Subscribe(ListenerOf(second));
    event->Subscribe(ListenerOf(first)); // a new delegate over the same method: already there
    event->Subscribe(nullptr);
    EXPECT_EQ(event->GetListenerCount(), 2);

    event->Raise();
    EXPECT_EQ(first->m_Calls, 1);
    EXPECT_EQ(second->m_Calls, 1);
    EXPECT_LT(first->m_LastOrder, second->m_LastOrder);

    event->Unsubscribe(ListenerOf(first));
    event->Unsubscribe(ListenerOf(NewCounter())); // not subscribed: ignored
    event->Unsubscribe(nullptr);
    EXPECT_EQ(event->GetListenerCount(), 1);
    EXPECT_FALSE(event->IsSubscribed(ListenerOf(first)));
    event->Raise();
    EXPECT_EQ(first->m_Calls, 1);
    EXPECT_EQ(second->m_Calls, 2);
}

TEST_F(GameEventTest, ARaiseCallsTheListenersSubscribedWhenItBegan)
{
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* leaver = NewCounter();
    CallCounter* stayer = NewCounter();
    CallCounter* newcomer = NewCounter();
    scripting::Delegate* leaverListener = ListenerOf(leaver);
    event->Subscribe(leaverListener);
    event->Subscribe(ListenerOf(stayer));
    // The first listener takes itself out and brings in a third while the raise runs.
    leaver->m_Event = event;
    leaver->m_UnsubscribeMe = leaverListener;
    leaver->m_SubscribeOther = ListenerOf(newcomer);

    event->Raise();
    EXPECT_EQ(leaver->m_Calls, 1);
    EXPECT_EQ(stayer->m_Calls, 1) << "the listener after the one that left is still called";
    EXPECT_EQ(newcomer->m_Calls, 0) << "a listener added during the raise waits for the next one";
    EXPECT_EQ(event->GetListenerCount(), 2);

    event->Raise();
    EXPECT_EQ(leaver->m_Calls, 1);
    EXPECT_EQ(stayer->m_Calls, 2);
    EXPECT_EQ(newcomer->m_Calls, 1);
}

TEST_F(GameEventTest, AListenerThatEmptiesTheSetStillLetsTheRaiseFinish)
{
    Game::GameEvent* event = Game::GameEvent::New();
    CallCounter* counters[3] = {NewCounter(), NewCounter(), NewCounter()};
    for (CallCounter* counter : counters)
        event->Subscribe(ListenerOf(counter));
    // The first listener clears the set by removing itself; the others are removed from outside.
    counters[0]->m_Event = event;
    counters[0]->m_UnsubscribeMe = ListenerOf(counters[0]);
    event->Unsubscribe(ListenerOf(counters[1]));
    event->Subscribe(ListenerOf(counters[1]));
    event->Raise();
    for (CallCounter* counter : counters)
        EXPECT_EQ(counter->m_Calls, 1);
    EXPECT_EQ(event->GetListenerCount(), 2);
}

TEST_F(GameEventTest, MakeListenerRefusesAMissingTargetOrMethod)
{
    EXPECT_EQ(enginetests::ExceptionClassName(
                  enginetests::CatchManaged([] { Game::GameEvent::MakeListener(nullptr, "Call"); })),
              "System.ArgumentNullException");
    CallCounter* counter = NewCounter();
    EXPECT_EQ(enginetests::ExceptionClassName(
                  enginetests::CatchManaged([&] { Game::GameEvent::MakeListener(counter, "Missing"); })),
              "System.MissingMethodException");
    Game::GameEvent* empty = Game::GameEvent::New();
    empty->Raise(); // no listeners: nothing happens
    EXPECT_EQ(empty->GetListenerCount(), 0);
}
} // namespace
} // namespace flowtests
