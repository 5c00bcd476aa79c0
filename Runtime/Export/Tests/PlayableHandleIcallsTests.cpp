// The playable handles' validity through their managed members: a handle is valid while its node
// lives at the handle's version (bit 0 of the handle's version aside); a null handle, another version
// or a released node makes it invalid, and the test never raises.
#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModulePlayableHandles.h"
#include "Runtime/Director/PlayableHandles.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
class PlayableHandleIcalls : public DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // Class records and internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

struct VersionCase
{
    const char* label;
    bool nullNode;
    int versionOffset; // added to the node's version to make the handle's
    bool releaseFirst;
    bool valid;
};

const VersionCase kCases[] = {
    {"the node's version", false, 0, false, true}, {"bit 0 set", false, 1, false, true},
    {"an older version", false, -2, false, false}, {"a newer version", false, 2, false, false},
    {"a released node", false, 0, true, false},    {"no node", true, 0, false, false},
};

// A kind's node pool: its Acquire…Node and Release…Node.
struct NodePool
{
    HandleNode* (*acquire)();
    void (*release)(HandleNode*);
};

template <class ManagedHandle>
void CheckValidity(NodePool pool)
{
    HandleNodePoolsStart();
    for (const VersionCase& c : kCases)
    {
        SCOPED_TRACE(c.label);
        HandleNode* node = pool.acquire();
        ASSERT_NE(node, nullptr);
        const uint32_t version = node->version + static_cast<uint32_t>(c.versionOffset);
        if (c.releaseFirst)
            pool.release(node);
        ManagedHandle handle{c.nullNode ? nullptr : node, c.nullNode ? kNullHandleVersion : version};
        bool valid = !c.valid;
        EXPECT_EQ(CatchManaged([&] { valid = handle.IsValid(); }), nullptr);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(ManagedHandle::IsValid_Injected(&handle), c.valid);
        if (!c.releaseFirst)
            pool.release(node);
    }
    HandleNodePoolsShutdown();
}

TEST_F(PlayableHandleIcalls, APlayableHandleIsValidWhileItsNodeKeepsTheVersion)
{
    CheckValidity<RazezAraruz::PlayableHandle>({&AcquirePlayableNode, &ReleasePlayableNode});
}

TEST_F(PlayableHandleIcalls, AnOutputHandleIsValidWhileItsNodeKeepsTheVersion)
{
    CheckValidity<RazezAraruz::PlayableOutputHandle>({&AcquireOutputNode, &ReleaseOutputNode});
}
} // namespace
} // namespace enginetests
