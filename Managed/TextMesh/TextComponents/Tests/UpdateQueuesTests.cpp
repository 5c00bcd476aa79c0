// The text package's rebuild queues: one rebuild however often queued, pre-layout before
// pre-render, registrations from inside the processing served in the same call, unregistration,
// the camera and frame handlers, and the canvas-element registry's refusals.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderPipeline.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/UpdateQueues.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::CanvasUpdateStage;
using TextMesh::TMP_UpdateManager;
using TextMesh::TMP_UpdateRegistry;

// The rebuilds seen, in order, as (name, stage) pairs in a fixed buffer.
struct Rebuilt
{
    char name;
    std::int32_t stage;
    bool operator==(const Rebuilt&) const = default;
};
// Capacity of the log, not a limit on rebuilds: further ones are still counted, just not stored.
constexpr int kMaxRebuilt = 32;
// One log for all probes, so the order of rebuilds between different texts can be checked. Entries
// are never cleared; the count alone says which of them belong to the current check.
Rebuilt g_Rebuilt[kMaxRebuilt];
// Counts every rebuild, stored or not. A 33rd rebuild leaves the buffer as it is and makes the
// count 33, so a runaway queue shows up as a wrong count rather than as a write past the end.
int g_RebuiltCount = 0;

// A world text that records its rebuilds and may queue another text for layout at pre-layout.
struct RebuildProbe : TextMesh::TMP_WorldText
{
    SCRIPTING_OBJECT(RebuildProbe, TextMesh::TMP_WorldText)

    std::int32_t m_Name;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/Tests/RebuildProbe.members.inc"
};

// Logs the call first and queues the second text afterwards, so the log holds this text ahead of
// whatever it causes to be rebuilt.
inline void RebuildProbe::RebuildProbeStage(CanvasUpdateStage stage)
{
    if (g_RebuiltCount < kMaxRebuilt)
        g_Rebuilt[g_RebuiltCount] = Rebuilt{static_cast<char>(m_Name), static_cast<std::int32_t>(stage)};
    ++g_RebuiltCount;
    // The second text is queued from the layout stage alone; a pre-render rebuild of the same
    // probe queues nothing.
    if (stage == CanvasUpdateStage::BeforeLayout && m_QueueAtLayout != nullptr)
    {
        // The text goes into both the manager's and the registry's queue, whichever of the two is
        // being processed. A test that drains one of them has to take the text out of the other
        // itself.
        TMP_UpdateManager::RegisterForLayoutRebuild(m_QueueAtLayout);
        TMP_UpdateRegistry::RegisterForLayoutRebuild(m_QueueAtLayout);
    }
}

// Fixture whose probes report into the shared log. The queues outlive a test, so each test must
// leave them empty, either by processing them or by unregistering its texts.
class UpdateQueuesTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The queues, their subscriptions and the handlers' method lookups stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The log is global, so without this reset the entries of the previous test would count
        // towards this one.
        g_RebuiltCount = 0;
    }
    // Gives each probe a game object of its own and a one-letter name for the log. The result can
    // be null, which is why the tests assert it before use.
    RebuildProbe* NewProbe(char name)
    {
        RebuildProbe* probe = AddScriptTo<RebuildProbe>(NewObject("Probe"));
        if (probe != nullptr)
            probe->m_Name = name;
        return probe;
    }
    // Checks the length first: the failing ASSERT returns from this helper before the loop could
    // read entries that were never written. It does not end the calling test, which runs on to its
    // next statement.
    static void ExpectRebuilt(std::initializer_list<Rebuilt> expected)
    {
        ASSERT_EQ(g_RebuiltCount, static_cast<int>(expected.size()));
        int i = 0;
        for (const Rebuilt& r : expected)
        {
            EXPECT_EQ(g_Rebuilt[i].name, r.name) << "entry " << i;
            EXPECT_EQ(g_Rebuilt[i].stage, r.stage) << "entry " << i;
            ++i;
        }
    }
};

TEST_F(UpdateQueuesTest, ADoubleRegistrationIsRebuiltOnce)
{
    RebuildProbe* a = NewProbe('a');
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(TMP_UpdateManager::RegisterForLayoutRebuild(a));
    // False means the text is already in that queue. The graphic queue keeps its own record, so
    // the same text is accepted there once more below.
    EXPECT_FALSE(TMP_UpdateManager::RegisterForLayoutRebuild(a));
    EXPECT_TRUE(TMP_UpdateManager::RegisterForGraphicRebuild(a));
    EXPECT_FALSE(TMP_UpdateManager::RegisterForGraphicRebuild(a));
    TMP_UpdateManager::get_instance()->ProcessQueues();
    // Four registrations give two rebuilds, one for each queue: 0 is the stage passed from the
    // layout queue, 3 the one from the graphic queue.
    ExpectRebuilt({{'a', 0}, {'a', 3}});
    EXPECT_TRUE(TMP_UpdateManager::RegisterForLayoutRebuild(a)) << "the queue emptied";
    // Takes back the registration just made, which would otherwise stay in the process-wide queue
    // after the probe's test is over.
    TMP_UpdateManager::UnregisterForRebuild(a);
}

TEST_F(UpdateQueuesTest, EveryLayoutRebuildComesBeforeTheGraphicOnes)
{
    RebuildProbe* a = NewProbe('a');
    RebuildProbe* b = NewProbe('b');
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // The graphic registration is made first on purpose: if the queues ran in order of
    // registration, the log would begin with stage 3.
    TMP_UpdateManager::RegisterForGraphicRebuild(a);
    TMP_UpdateManager::RegisterForLayoutRebuild(a);
    TMP_UpdateManager::RegisterForLayoutRebuild(b);
    TMP_UpdateManager::get_instance()->ProcessQueues();
    // Within the layout queue the texts keep their order of registration, a before b.
    ExpectRebuilt({{'a', 0}, {'b', 0}, {'a', 3}});
}

TEST_F(UpdateQueuesTest, ARegistrationDuringProcessingIsServedInTheSameCall)
{
    RebuildProbe* a = NewProbe('a');
    RebuildProbe* b = NewProbe('b');
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // While a is being rebuilt for layout it adds b to the queue that is being walked, so the walk
    // has to notice a queue that grows under it.
    a->m_QueueAtLayout = b;
    TMP_UpdateManager::RegisterForLayoutRebuild(a);
    TMP_UpdateManager::get_instance()->ProcessQueues();
    TMP_UpdateRegistry::UnregisterForRebuild(b); // queued there too by the probe
    ExpectRebuilt({{'a', 0}, {'b', 0}});
    // Restarts the log so that the second call is judged alone: an empty list proves that b was
    // served and removed in the first call, not left for the next.
    g_RebuiltCount = 0;
    TMP_UpdateManager::get_instance()->ProcessQueues();
    ExpectRebuilt({});
}

TEST_F(UpdateQueuesTest, UnregisteringLeavesBothQueuesAndIgnoresTheUnknown)
{
    RebuildProbe* queued = NewProbe('q');
    RebuildProbe* never = NewProbe('n');
    RebuildProbe* kept = NewProbe('k');
    ASSERT_TRUE(queued != nullptr && never != nullptr && kept != nullptr);
    // Neither a text that was never queued nor null may disturb the queues; the processing below
    // would show any damage.
    TMP_UpdateManager::UnregisterForRebuild(never);
    TMP_UpdateManager::UnregisterForRebuild(nullptr);
    EXPECT_FALSE(TMP_UpdateManager::RegisterForLayoutRebuild(nullptr));
    TMP_UpdateManager::RegisterForLayoutRebuild(queued);
    TMP_UpdateManager::RegisterForGraphicRebuild(queued);
    TMP_UpdateManager::RegisterForGraphicRebuild(kept);
    // One call removes the text from the layout and the graphic queue alike. The other text,
    // queued after it, must still get its rebuild.
    TMP_UpdateManager::UnregisterForRebuild(queued);
    TMP_UpdateManager::get_instance()->ProcessQueues();
    ExpectRebuilt({{'k', 3}});
}

TEST_F(UpdateQueuesTest, TheFirstCameraEmptiesTheQueuesAndTheFrameEventRunsThemToo)
{
    RebuildProbe* a = NewProbe('a');
    ASSERT_NE(a, nullptr);
    TMP_UpdateManager::get_instance(); // subscribes
    TMP_UpdateManager::RegisterForGraphicRebuild(a);
    RazezAraruz::Camera::FireOnPreCull(nullptr);
    RazezAraruz::Camera::FireOnPreCull(nullptr); // a second camera finds nothing
    // Two camera events and a single entry: the first one drained the queue.
    ExpectRebuilt({{'a', 3}});

    // Queued again because the camera events left nothing for the frame event to do.
    TMP_UpdateManager::RegisterForLayoutRebuild(a);
    RazezAraruz::BeginFrameRenderingAction* frame =
        RazezAraruz::RenderPipeline::BeginFrameRenderingForTests();
    ASSERT_NE(frame, nullptr) << "subscribed to the frame event";
    frame->Invoke(nullptr);
    // The log was not reset, so the camera's entry is still in front and the new one from the
    // frame event follows it.
    ExpectRebuilt({{'a', 3}, {'a', 0}});
}

TEST_F(UpdateQueuesTest, TheRegistryQueuesEngineCanvasElementsOnly)
{
    RebuildProbe* a = NewProbe('a');
    RebuildProbe* b = NewProbe('b');
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_FALSE(TMP_UpdateRegistry::RegisterForLayoutRebuild(nullptr));
    EXPECT_FALSE(TMP_UpdateRegistry::RegisterForLayoutRebuild(a->get_gameObject())) << "not an element";
    EXPECT_FALSE(TMP_UpdateRegistry::RegisterForGraphicRebuild(scripting::StringNew("x"))) << "not engine";
    TMP_UpdateRegistry::UnregisterForRebuild(b); // never queued
    // The world text passes as a canvas element here, while the game object and the string above
    // were turned away.
    EXPECT_TRUE(TMP_UpdateRegistry::RegisterForGraphicRebuild(a));
    EXPECT_FALSE(TMP_UpdateRegistry::RegisterForGraphicRebuild(a));
    EXPECT_TRUE(TMP_UpdateRegistry::RegisterForLayoutRebuild(b));
    EXPECT_TRUE(TMP_UpdateRegistry::RegisterForLayoutRebuild(a));
    TMP_UpdateRegistry::ProcessCanvasQueues();
    // The graphic registration came first but is served last, and b precedes a because it was
    // queued for layout before it.
    ExpectRebuilt({{'b', 0}, {'a', 0}, {'a', 3}});

    // The canvas event also serves the interface framework's own queues, where the graphics
    // queued themselves when enabled: drain those first.
    RazezAraruz::Canvas::SendWillRenderCanvases();
    // Drops what the draining event logged, so that the next event is checked against its own
    // rebuilds only.
    g_RebuiltCount = 0;
    TMP_UpdateRegistry::RegisterForLayoutRebuild(a);
    TMP_UpdateRegistry::RegisterForGraphicRebuild(b);
    // Leaves b's graphic registration as the one entry, so the expected log has no layout rebuild.
    TMP_UpdateRegistry::UnregisterForRebuild(a);
    RazezAraruz::Canvas::SendWillRenderCanvases(); // the registry's subscription
    ExpectRebuilt({{'b', 3}});
}
} // namespace
} // namespace uitests

using uitests::RebuildProbe;

namespace uitests
{
namespace
{
// The member list is included three times under different macros: inside the struct to declare the
// members, here to define them, and below to register them. A member added to the list therefore
// reaches all three places.
#define SCRIPTING_MEMBERS_DEFINE RebuildProbe
#include "Managed/TextMesh/TextComponents/Tests/RebuildProbe.members.inc"
} // namespace
} // namespace uitests

// Registers the probe with the scripting runtime under the test assembly, using the same member
// list as the struct.
SCRIPTING_CLASS(RebuildProbe, "TextFixture", "RebuildProbe", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/Tests/RebuildProbe.members.inc"
}
