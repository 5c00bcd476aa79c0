// The playable handles' validity through their managed members: a handle is valid while its node
// lives at the handle's version (bit 0 of the handle's version aside); a null handle, another version
// or a disposed node makes it invalid, and the test never raises.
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
    uint32_t handleVersion;
    bool disposeFirst;
    bool valid;
};

const VersionCase kCases[] = {
    {"the node's version", false, 4, false, true},     {"bit 0 set", false, 5, false, true},
    {"an older version", false, 2, false, false},      {"a newer version", false, 6, false, false},
    {"a disposed node", false, 4, true, false},        {"no node", true, 0, false, false},
    {"no node with a version", true, 4, false, false},
};

template <class ManagedHandle, class Node>
void CheckValidity()
{
    for (const VersionCase& c : kCases)
    {
        SCOPED_TRACE(c.label);
        Node node;
        node.version = 4;
        if (c.disposeFirst)
            PlayableNodeDispose(node);
        ManagedHandle handle{c.nullNode ? nullptr : &node, c.handleVersion};
        bool valid = !c.valid;
        EXPECT_EQ(CatchManaged([&] { valid = handle.IsValid(); }), nullptr);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(ManagedHandle::IsValid_Injected(&handle), c.valid);
    }
}

TEST_F(PlayableHandleIcalls, APlayableHandleIsValidWhileItsNodeKeepsTheVersion)
{
    CheckValidity<RazezAraruz::PlayableHandle, PlayableNode>();
}

TEST_F(PlayableHandleIcalls, AnOutputHandleIsValidWhileItsNodeKeepsTheVersion)
{
    CheckValidity<RazezAraruz::PlayableOutputHandle, PlayableOutputNode>();
}
} // namespace
} // namespace enginetests
