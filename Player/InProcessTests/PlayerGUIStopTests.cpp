// The managed immediate-mode GUI when the in-process player stops: the console scene (its window is
// drawn and typed into with OnGUI, so the skin, its styles, the layout, the text editor's key map and
// the master event are all made) is run to its end, and then no static of any managed class reaches
// a GUI style or event any more, and a collection with its finalisers brings the GUI's label back to
// where it was before the run (the style and event records are freed).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Player/InProcessTests/InProcessPlayerRun.h"
#include "Player/Tests/PlayerTestData.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/Liveness.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/BuildPaths.h"

namespace
{
using namespace playerframes;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CountReported(scripting::Object**, std::size_t count, void* user)
{
    *static_cast<std::size_t*>(user) += count;
}
void NoWorldCall(void*) {}

// The objects of the class (or derived from it) that some class's static fields still reach.
std::size_t ReachableFromStatics(scripting::ClassRecord* klass)
{
    std::size_t count = 0;
    scripting::LivenessState* walk =
        scripting::LivenessBegin(klass, 256, &CountReported, &count, &NoWorldCall, &NoWorldCall);
    if (walk == nullptr)
        return SIZE_MAX;
    scripting::LivenessFromStatics(walk);
    scripting::LivenessEnd(walk);
    return count;
}

int64_t LiveGUIBlocks()
{
    return GetMemoryManager().GetLiveAllocationCount(kMemEditorGui);
}

TEST(PlayerGUIStop, TheGUIsStaticsHoldNoStyleOrEventAndItsLabelIsBackAfterTheRun)
{
    TemporaryDirectory built("player-gui-stop");
    built.Write("ConsoleStrings.csv", ReadFile(EngineBuildPath("CONSOLE_SCENE_STRINGS")));
    const std::string description = ReadFile(EngineBuildPath("CONSOLE_SCENE_DESCRIPTION"));
    ASSERT_FALSE(description.empty());
    ASSERT_EQ(BuildPlayerTestData(built, "none", false, {}, description), "");
    const int64_t before = LiveGUIBlocks();
    int64_t mostDuringTheRun = before;
    const PlayerRun run = RunPlayerWithListener(
        {"--data-dir", PlayerTestDataFolder(built), "--virtual-clock", "--input-script",
         EngineBuildPath("CONSOLE_SCENE_INPUT")},
        [](const FrameSink&, void* user)
        {
            int64_t& most = *static_cast<int64_t*>(user);
            most = std::max(most, LiveGUIBlocks());
        },
        &mostDuringTheRun);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_GT(mostDuringTheRun, before) << "the scene's GUI made no style or event";

    EXPECT_EQ(ReachableFromStatics(RazezAraruz::GUIStyle::ManagedClass()), 0u);
    EXPECT_EQ(ReachableFromStatics(RazezAraruz::GUISkin::ManagedClass()), 0u);
    EXPECT_EQ(ReachableFromStatics(RazezAraruz::Event::ManagedClass()), 0u);
    scripting::CollectGarbage();
    scripting::FinalizersRun();
    EXPECT_EQ(LiveGUIBlocks(), before);
}
} // namespace
