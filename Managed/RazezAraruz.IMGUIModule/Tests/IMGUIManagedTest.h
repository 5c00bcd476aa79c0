#pragma once
// The managed GUI's test fixture: the scripted engine with the GUI module started and the input queue
// empty at both ends, and mouse clicks queued and sent through the GUI's event dispatch.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Modules/IMGUI/GUIEvent.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "PlatformDependent/Linux/HostScreen.h"
#include "Runtime/Export/IMGUI/GUIBindingSupport.h"
#include "Runtime/Input/InputEventQueue.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
// A behaviour whose OnGUI runs the test's body (nothing while it is empty). The body lives in the
// test's frame, so the managed objects it reaches stay on a scanned stack.
struct ScriptedPanel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(ScriptedPanel, RazezAraruz::MonoBehaviour)
    static std::function<void()>* body;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/Tests/ScriptedPanel.members.inc"
};

inline void ScriptedPanel::OnGUI()
{
    if (body != nullptr && *body)
        (*body)();
}

// The native values behind a style (for the sizes the managed side only reads).
inline GUIStyleValues& ValuesOf(RazezAraruz::GUIStyle* style)
{
    return static_cast<GUIStyleRecord*>(style->nativeStyle)->values;
}

// Runs code as inside a GUI pass (depth 1) with a current event of the type, placed where a test
// puts the mouse.
class PassScope
{
public:
    explicit PassScope(RazezAraruz::EventType type)
        : m_State(GetCurrentGUIContextState()), m_Previous(RazezAraruz::Event::get_current()),
          m_Event(RazezAraruz::Event::New(0))
    {
        m_Depth = m_State->m_OnGUIDepth;
        m_State->m_OnGUIDepth = 1;
        SetType(type);
        RazezAraruz::Event::set_current(m_Event);
    }
    ~PassScope()
    {
        RazezAraruz::Event::set_current(m_Previous);
        m_Event->Finalize();
        m_State->m_OnGUIDepth = m_Depth;
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
    void SetType(RazezAraruz::EventType type) { m_Event->set_type(type); }
    void SetMouse(float x, float y) { Record().mousePosition = Vector2f{x, y}; }
    void SetDelta(float x, float y) { Record().delta = Vector2f{x, y}; }
    // The type, then the mouse.
    void Set(RazezAraruz::EventType type, float x, float y)
    {
        SetType(type);
        SetMouse(x, y);
    }
    RazezAraruz::Event* GetEvent() const { return m_Event; }

private:
    GUIEvent& Record() { return *static_cast<GUIEvent*>(m_Event->m_Ptr); }
    GUIState* m_State;
    RazezAraruz::Event* m_Previous;
    RazezAraruz::Event* m_Event;
    std::int32_t m_Depth = 0;
};

class IMGUIManagedTest : public ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        // Class records, statics and internal-call registrations made on first use stay, and so do
        // the names of the styles the statics hold (the skin made without a built-in one, the error
        // style).
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemEditorGui);
        ExemptMemoryLabelFromThisTest(kMemString);
        ASSERT_TRUE(StartIMGUIModule());
        if (GUIEventManager* queue = GetInputEventQueue())
            queue->Clear();
    }
    void TearDown() override
    {
        if (GUIEventManager* queue = GetInputEventQueue())
            queue->Clear();
        ScriptedEngineTest::TearDown();
        StopIMGUIModule();
    }
    static void QueueMouse(InputEventType type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePositionX = x;
        event.mousePositionY = y;
        GetInputEventQueue()->QueueEvent(event);
    }
    // One event through the GUI's dispatch (the Layout pass first), as input or as a repaint.
    static void Send(RazezAraruz::EventType type, float x, float y, float deltaX = 0.0f, float deltaY = 0.0f)
    {
        GUIEvent event;
        event.type = std::int32_t(type);
        event.mousePosition = Vector2f{x, y};
        event.delta = Vector2f{deltaX, deltaY};
        GetGUIManager()->DoGUIEvent(event, type != RazezAraruz::EventType::Repaint);
    }
    static void Click(float x, float y)
    {
        QueueMouse(InputEventType::kMouseDown, x, y);
        QueueMouse(InputEventType::kMouseUp, x, y);
        IMGUISendQueuedEvents();
    }
};

// The same with a screen for the layout to fill (800 x 600 when none is there) and the GUI at one
// pixel per point again afterwards.
class IMGUIScreenTest : public IMGUIManagedTest
{
protected:
    void SetUp() override
    {
        IMGUIManagedTest::SetUp();
        if (HasFatalFailure())
            return;
        if (GetHostScreenPtr() == nullptr)
            m_OwnsScreen = CreateHostScreen(800, 600);
        ASSERT_NE(GetCurrentGUIContextState(), nullptr);
    }
    void TearDown() override
    {
        if (GUIState* state = GetCurrentGUIContextState())
            state->m_PixelsPerPoint = 1.0f;
        if (m_OwnsScreen)
            DestroyHostScreen();
        IMGUIManagedTest::TearDown();
    }
    bool m_OwnsScreen = false;
};
} // namespace enginetests
