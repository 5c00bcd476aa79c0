/*
 * Drives a CustomRenderTextureManager with fake textures that write each call into a shared log,
 * so the tests can compare the exact order of work. Requests, registrations and material changes
 * are collected first, and one Update call with a frame number then carries them out. Within that
 * step the tests pin down material changes, ticks, initialisations and updates, with readers
 * placed after the textures they read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Graphics/CustomRenderTextureManager.h"

namespace
{
// Points at the running fixture's log between SetUp and TearDown. The fakes write through it
// without a null check, so their logging calls must happen inside a fixture test.
std::vector<std::string>* g_Log = nullptr;

// A texture that logs what the manager asks of it.
class FakeTexture : public CustomRenderTextureClient
{
public:
    FakeTexture(int32_t id, const char* name) : m_ID(id), m_Name(name) {}
    int32_t GetInstanceID() const override { return m_ID; }
    int32_t GetUpdateMode() const override { return updateMode; }
    int32_t GetRegistrationMode() const override { return registrationMode; }
    // Ticks are counted and not logged, so they leave the expected logs unchanged. The hook lets a
    // test call back into the manager in the middle of a step.
    void Tick(float) override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
    void HandleMaterialChange() override
    {
        g_Log->push_back(m_Name + " material");
        if (onMaterialChange)
            onMaterialChange();
    }
    void Initialize() override { g_Log->push_back(m_Name + " init"); }
    bool RunUpdate() override
    {
        g_Log->push_back(m_Name + " update");
        return true;
    }
    // A plain lookup that follows no chain, so a test has to list indirect sources as well, as a
    // does with 2 and 3.
    bool DependsOn(int32_t other) const override { return reads.count(other) != 0; }

    int32_t updateMode = 0;
    int32_t registrationMode = 0;
    int ticks = 0;
    std::set<int32_t> reads; // transitive
    std::function<void()> onTick;
    std::function<void()> onMaterialChange;

private:
    int32_t m_ID;
    std::string m_Name;
};

class CustomRenderTextureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Log = &log; }
    void TearDown() override { g_Log = nullptr; }
    std::vector<std::string> log;
    CustomRenderTextureManager manager;
    FakeTexture a{1, "a"}, b{2, "b"}, c{3, "c"};
};

TEST_F(CustomRenderTextureManagerTest, OneStepPerFrameUnlessForced)
{
    manager.Register(&a);
    manager.Register(&a); // once
    manager.RequestUpdates(&a, 1);
    manager.Update(7, 0.1f, false);
    manager.RequestUpdates(&a, 1);
    // Frame 7 has already been stepped, so the request stays pending until the forced call below
    // runs it.
    manager.Update(7, 0.1f, false); // same frame: nothing
    EXPECT_EQ(log, std::vector<std::string>{"a update"});
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(manager.GetPendingUpdateCount(), 1u);
    manager.Update(7, 0.1f, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a update", "a update"}));
    EXPECT_EQ(a.ticks, 2);
    EXPECT_EQ(manager.GetRegisteredCount(), 1u);
}

TEST_F(CustomRenderTextureManagerTest, RequestsFollowTheModes)
{
    a.updateMode = 1;
    b.registrationMode = 1;
    manager.RequestUpdates(&a, 2);     // mode 1: never queued
    manager.RequestUpdates(&b, 3);     // three times, kept
    manager.RequestInitialization(&b); // registration mode 1: not pending
    manager.RequestInitialization(&c);
    manager.RequestInitialization(&c); // once
    // Just the three updates of b are counted; the waiting initialisation of c is not.
    EXPECT_EQ(manager.GetPendingUpdateCount(), 3u);
    manager.Update(1, 0, false);
    // Initialisations run before updates, and a repeated initialisation request collapses into one
    // while repeated update requests add up. None of these textures is registered, so requests do
    // not depend on registration.
    EXPECT_EQ(log, (std::vector<std::string>{"c init", "b update", "b update", "b update"}));
    EXPECT_EQ(manager.GetPendingUpdateCount(), 0u);
}

TEST_F(CustomRenderTextureManagerTest, ReadersUpdateAfterTheirSources)
{
    a.reads = {2, 3}; // a reads b, which reads c
    b.reads = {3};
    manager.RequestUpdates(&a, 2);
    manager.RequestUpdates(&b, 1);
    manager.RequestUpdates(&c, 1);
    FakeTexture d{4, "d"};
    manager.RequestUpdates(&d, 1);
    manager.Update(1, 0, false);
    // The request order was a, b, c, d. Dependencies reverse the first three, a keeps its two
    // updates together, and d, which reads nothing, stays last.
    EXPECT_EQ(log, (std::vector<std::string>{"c update", "b update", "a update", "a update", "d update"}));
}

TEST_F(CustomRenderTextureManagerTest, MaterialChangesFlushUntilNoneAreLeft)
{
    manager.Register(&a);
    // b's change reports a's (as a texture that reads b would); a's is handled in the same step.
    b.onMaterialChange = [this] { manager.NotifyMaterialChanged(&a); };
    manager.NotifyMaterialChanged(&b);
    manager.NotifyMaterialChanged(&b);
    // The request is made during the tick and still served in this step, which shows that ticks
    // come before the updates run.
    a.onTick = [this] { manager.RequestUpdates(&a, 1); };
    manager.Update(1, 0, false);
    // Notifying b twice logs it once. The change that b's handler reports for a is picked up while
    // the manager is already working through the changes.
    EXPECT_EQ(log, (std::vector<std::string>{"b material", "a material", "a update"}));
}

TEST_F(CustomRenderTextureManagerTest, ReinitialiseAllAndUnregister)
{
    manager.Register(&a);
    manager.Register(&b);
    manager.ReinitializeAll();
    manager.RequestUpdates(&c, 1);
    manager.Register(&c);
    manager.Unregister(&c); // gone from every list
    manager.Update(1, 0, false);
    // ReinitializeAll queues both an initialisation and an update for a and b, with the
    // initialisations finished first. Unregistering c took its queued update away too.
    EXPECT_EQ(log, (std::vector<std::string>{"a init", "b init", "a update", "b update"}));
    EXPECT_EQ(c.ticks, 0);
}

TEST(CustomRenderTextureManagerGlobal, MadeAndDestroyed)
{
    EXPECT_EQ(GetCustomRenderTextureManager(), nullptr);
    CreateCustomRenderTextureManager();
    CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
    ASSERT_NE(manager, nullptr);
    // A second creation keeps the existing manager, so pointers obtained earlier stay valid.
    CreateCustomRenderTextureManager();
    EXPECT_EQ(GetCustomRenderTextureManager(), manager);
    DestroyCustomRenderTextureManager();
    EXPECT_EQ(GetCustomRenderTextureManager(), nullptr);
}
} // namespace
