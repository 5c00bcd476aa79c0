// Script behaviours with OnGUI on the engine: once the IMGUI module runs, a behaviour joins the
// dispatch when it is enabled (not reported as stripped), its OnGUI runs for the layout and the event
// pass of each event and reads the event through the display's GUI state, a used mouse-down leaves
// the input queue, and a destroyed behaviour is called no more.

#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputEventQueue.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
// The fixture script: records the event types its OnGUI saw and uses mouse-downs.
struct GuiRecorder : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GuiRecorder, RazezAraruz::MonoBehaviour)
    static std::vector<int32_t> s_Types;

#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/IMGUI/Tests/GuiRecorder.members.inc"
};

inline void GuiRecorder::OnGUI()
{
    GUIState* state = GetCurrentGUIContextState();
    if (state == nullptr)
        return;
    s_Types.push_back(state->GetEvent().type);
    if (state->GetEvent().type == kGUIEventMouseDown)
        state->GetEvent().Use();
}
std::vector<int32_t> GuiRecorder::s_Types;
} // namespace enginetests

namespace enginetests
{
#define SCRIPTING_MEMBERS_DEFINE GuiRecorder
#include "Modules/IMGUI/Tests/GuiRecorder.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::GuiRecorder, "ExportFixture", "GuiRecorder", enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/IMGUI/Tests/GuiRecorder.members.inc"
}

namespace enginetests
{
namespace
{
class OnGUIDispatchTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        // Class records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ASSERT_TRUE(StartIMGUIModule());
        GuiRecorder::s_Types.clear();
        if (GUIEventManager* queue = GetInputEventQueue())
            queue->Clear();
    }
    void TearDown() override
    {
        if (GUIEventManager* queue = GetInputEventQueue())
            queue->Clear();
        ScriptedEngineTest::TearDown();
        StopIMGUIModule();
        std::vector<int32_t>().swap(GuiRecorder::s_Types);
    }
};

TEST_F(OnGUIDispatchTest, ABehavioursOnGUIRunsForLayoutAndEventAndUsesTheMouseDown)
{
    LogCapture capture;
    GameObject* gameObject = NewGameObject("Panel");
    MonoBehaviour* behaviour = AddScript(*gameObject, GuiRecorder::ManagedClass());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(capture.Count("IMGUI module is stripped"), 0u);
    EXPECT_TRUE(behaviour->GetGUINode().IsLinked());
    EXPECT_EQ(behaviour->GetGUITargetMask(), 1);

    GUIEventManager* queue = GetInputEventQueue();
    ASSERT_NE(queue, nullptr);
    InputEvent down;
    down.type = InputEventType::kMouseDown;
    down.mousePositionX = 10.0f;
    down.mousePositionY = 20.0f;
    InputEvent up = down;
    up.type = InputEventType::kMouseUp;
    queue->QueueEvent(down);
    queue->QueueEvent(up);
    IMGUISendQueuedEvents();
    const std::vector<int32_t> input{kGUIEventLayout, kGUIEventMouseDown, kGUIEventLayout, kGUIEventMouseUp};
    EXPECT_EQ(GuiRecorder::s_Types, input);
    ASSERT_EQ(queue->GetEventCount(), 1u);
    EXPECT_EQ(queue->GetEvent(0)->type, InputEventType::kMouseUp);

    GuiRecorder::s_Types.clear();
    IMGUIRepaintDisplay(0);
    EXPECT_EQ(GuiRecorder::s_Types, (std::vector<int32_t>{kGUIEventLayout, kGUIEventRepaint}));
    EXPECT_NE(behaviour->GetGUIStateIfCreated(), nullptr);

    DestroyObjectImmediately(behaviour, true);
    GuiRecorder::s_Types.clear();
    IMGUIRepaintDisplay(0);
    EXPECT_TRUE(GuiRecorder::s_Types.empty());
    EXPECT_FALSE(GetGUIManager()->HasBehaviours());
    EXPECT_EQ(capture.Count("Exception"), 0u);
}
} // namespace
} // namespace enginetests
