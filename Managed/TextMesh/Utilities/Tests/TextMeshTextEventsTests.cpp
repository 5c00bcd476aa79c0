// The text event channels: the text-changed channel's listeners in order, a listener added while
// it is raised, and each raise reaching its own channel only.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/TextMesh/Utilities/TextMeshTextEvents.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
namespace Events = TextMesh::TMP_TextEvents;

// Which callback ran, with which object (main thread only).
std::vector<int> g_Calls;
std::vector<RazezAraruz::Object*> g_Texts;

void First(RazezAraruz::Object* text)
{
    g_Calls.push_back(1);
    g_Texts.push_back(text);
}
void Second(RazezAraruz::Object* text)
{
    g_Calls.push_back(2);
    g_Texts.push_back(text);
}
void Late(RazezAraruz::Object*)
{
    g_Calls.push_back(3);
}
void AddsLate(RazezAraruz::Object*)
{
    g_Calls.push_back(4);
    Events::TextChanged().Add(&Late);
}

class TextMeshTextEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_Texts.clear();
    }
    void TearDown() override
    {
        for (auto callback : {&First, &Second, &Late, &AddsLate})
            Events::TextChanged().Remove(callback);
        // Their storage goes with the test.
        std::vector<int>().swap(g_Calls);
        std::vector<RazezAraruz::Object*>().swap(g_Texts);
    }
};

// Two objects only compared by address, never dereferenced.
RazezAraruz::Object* FakeText(int which)
{
    static char storage[2];
    return reinterpret_cast<RazezAraruz::Object*>(&storage[which]);
}

TEST_F(TextMeshTextEventsTest, TextChangedRunsItsListenersInTheOrderAdded)
{
    Events::RaiseTextChanged(FakeText(0));
    EXPECT_TRUE(g_Calls.empty()) << "no listeners, nothing runs";

    Events::TextChanged().Add(&Second);
    Events::TextChanged().Add(&First);
    Events::RaiseTextChanged(FakeText(0));
    Events::RaiseTextChanged(FakeText(1));
    EXPECT_EQ(g_Calls, (std::vector<int>{2, 1, 2, 1}));
    EXPECT_EQ(g_Texts,
              (std::vector<RazezAraruz::Object*>{FakeText(0), FakeText(0), FakeText(1), FakeText(1)}));

    Events::TextChanged().Remove(&Second);
    g_Calls.clear();
    Events::RaiseTextChanged(FakeText(0));
    EXPECT_EQ(g_Calls, (std::vector<int>{1}));
}

TEST_F(TextMeshTextEventsTest, AListenerAddedDuringARaiseRunsInThatRaise)
{
    Events::TextChanged().Add(&AddsLate);
    Events::RaiseTextChanged(FakeText(0));
    EXPECT_EQ(g_Calls, (std::vector<int>{4, 3}));
    EXPECT_EQ(Events::TextChanged().Count(), 2);
}

// One counter per channel, by creation order.
int g_Raised[13];
template <int N, class... Args>
void Count(Args...)
{
    ++g_Raised[N];
}

TEST_F(TextMeshTextEventsTest, EachRaiseReachesItsOwnChannel)
{
    Events::PairChannel().Add(&Count<0, scripting::Object*, scripting::Object*>);
    Events::FlagPairChannel1().Add(&Count<1, bool, RazezAraruz::Object*>);
    Events::FlagPairChannel2().Add(&Count<2, bool, RazezAraruz::Object*>);
    Events::FlagPairChannel3().Add(&Count<3, bool, RazezAraruz::Object*>);
    Events::FlagPairChannel4().Add(&Count<4, bool, RazezAraruz::Object*>);
    Events::TripleChannel().Add(&Count<5, RazezAraruz::Object*, RazezAraruz::Object*, RazezAraruz::Object*>);
    Events::FlagChannel().Add(&Count<6, bool>);
    Events::ObjectChannel().Add(&Count<7, RazezAraruz::Object*>);
    Events::PlainChannel1().Add(&Count<8>);
    Events::PlainChannel2().Add(&Count<9>);
    Events::FlagPairChannel5().Add(&Count<10, bool, RazezAraruz::Object*>);
    Events::PlainChannel3().Add(&Count<11>);
    Events::TextChanged().Add(&Count<12, RazezAraruz::Object*>);

    void (*const raises[13])() = {
        [] { Events::RaisePairChannel(nullptr, nullptr); },
        [] { Events::RaiseFlagPairChannel1(true, nullptr); },
        [] { Events::RaiseFlagPairChannel2(true, nullptr); },
        [] { Events::RaiseFlagPairChannel3(true, nullptr); },
        [] { Events::RaiseFlagPairChannel4(true, nullptr); },
        [] { Events::RaiseTripleChannel(nullptr, nullptr, nullptr); },
        [] { Events::RaiseFlagChannel(false); },
        [] { Events::RaiseObjectChannel(nullptr); },
        [] { Events::RaisePlainChannel1(); },
        [] { Events::RaisePlainChannel2(); },
        [] { Events::RaiseFlagPairChannel5(false, nullptr); },
        [] { Events::RaisePlainChannel3(); },
        [] { Events::RaiseTextChanged(nullptr); },
    };
    for (int channel = 0; channel < 13; ++channel)
    {
        SCOPED_TRACE(channel);
        for (int& raised : g_Raised)
            raised = 0;
        raises[channel]();
        for (int other = 0; other < 13; ++other)
            EXPECT_EQ(g_Raised[other], other == channel ? 1 : 0) << other;
    }

    Events::PairChannel().Remove(&Count<0, scripting::Object*, scripting::Object*>);
    Events::FlagPairChannel1().Remove(&Count<1, bool, RazezAraruz::Object*>);
    Events::FlagPairChannel2().Remove(&Count<2, bool, RazezAraruz::Object*>);
    Events::FlagPairChannel3().Remove(&Count<3, bool, RazezAraruz::Object*>);
    Events::FlagPairChannel4().Remove(&Count<4, bool, RazezAraruz::Object*>);
    Events::TripleChannel().Remove(
        &Count<5, RazezAraruz::Object*, RazezAraruz::Object*, RazezAraruz::Object*>);
    Events::FlagChannel().Remove(&Count<6, bool>);
    Events::ObjectChannel().Remove(&Count<7, RazezAraruz::Object*>);
    Events::PlainChannel1().Remove(&Count<8>);
    Events::PlainChannel2().Remove(&Count<9>);
    Events::FlagPairChannel5().Remove(&Count<10, bool, RazezAraruz::Object*>);
    Events::PlainChannel3().Remove(&Count<11>);
    Events::TextChanged().Remove(&Count<12, RazezAraruz::Object*>);
}

// The channels and their lookup tables are made once and kept for the run: made here, before the
// first test, with room for the callbacks the tests add.
void WarmUpTextEvents()
{
    for (auto callback : {&First, &Second, &Late, &AddsLate, &Count<7, RazezAraruz::Object*>})
    {
        Events::TextChanged().Add(callback);
        Events::ObjectChannel().Add(callback);
    }
    for (auto callback : {&First, &Second, &Late, &AddsLate, &Count<7, RazezAraruz::Object*>})
    {
        Events::TextChanged().Remove(callback);
        Events::ObjectChannel().Remove(callback);
    }
    Events::PairChannel().Add(&Count<0, scripting::Object*, scripting::Object*>);
    Events::PairChannel().Remove(&Count<0, scripting::Object*, scripting::Object*>);
    for (auto* channel :
         {&Events::FlagPairChannel1(), &Events::FlagPairChannel2(), &Events::FlagPairChannel3(),
          &Events::FlagPairChannel4(), &Events::FlagPairChannel5()})
    {
        channel->Add(&Count<1, bool, RazezAraruz::Object*>);
        channel->Remove(&Count<1, bool, RazezAraruz::Object*>);
    }
    Events::TripleChannel().Add(&Count<5, RazezAraruz::Object*, RazezAraruz::Object*, RazezAraruz::Object*>);
    Events::TripleChannel().Remove(
        &Count<5, RazezAraruz::Object*, RazezAraruz::Object*, RazezAraruz::Object*>);
    Events::FlagChannel().Add(&Count<6, bool>);
    Events::FlagChannel().Remove(&Count<6, bool>);
    for (auto* channel : {&Events::PlainChannel1(), &Events::PlainChannel2(), &Events::PlainChannel3()})
    {
        channel->Add(&Count<8>);
        channel->Remove(&Count<8>);
    }
}
const bool g_TextEventsWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpTextEvents);
} // namespace
