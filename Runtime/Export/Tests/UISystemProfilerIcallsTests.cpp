// UISystemProfilerApi through its managed members: the calls resolve, and samples and markers, with
// or without a name and object (a destroyed one included), raise nothing and log nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using RazezAraruz::UISystemProfilerApi;

class UISystemProfilerIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

TEST_F(UISystemProfilerIcalls, SamplesAndMarkersHaveNoEffect)
{
    GameObject* live = NewGameObject("marked");
    ASSERT_NE(live, nullptr);
    auto* liveWrapper = static_cast<RazezAraruz::Object*>(ManagedObjectForNative(live));
    GameObject* gone = NewGameObject("gone");
    ASSERT_NE(gone, nullptr);
    auto* goneWrapper = static_cast<RazezAraruz::Object*>(ManagedObjectForNative(gone));
    DestroyObjectImmediately(gone, true);

    const std::vector<std::function<void()>> calls = {
        [] { UISystemProfilerApi::BeginSample(0); },
        [] { UISystemProfilerApi::EndSample(0); },
        [] { UISystemProfilerApi::BeginSample(1); },
        [] { UISystemProfilerApi::EndSample(1); },
        [&] { UISystemProfilerApi::AddMarker(scripting::StringNew("Rebuild"), liveWrapper); },
        [&] { UISystemProfilerApi::AddMarker(scripting::StringNew("Rebuild"), goneWrapper); },
        [] { UISystemProfilerApi::AddMarker(nullptr, nullptr); },
    };
    LogCapture capture;
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(CatchManaged(calls[i]), nullptr) << "call " << i;
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_TRUE(live->IsSelfActive());
}
} // namespace
} // namespace enginetests
