#pragma once
// The managed GUI's test fixture: the scripted engine with the GUI module started and the input queue
// empty at both ends, and mouse clicks queued and sent through the GUI's event dispatch.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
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
    static void Click(float x, float y)
    {
        QueueMouse(InputEventType::kMouseDown, x, y);
        QueueMouse(InputEventType::kMouseUp, x, y);
        IMGUISendQueuedEvents();
    }
};
} // namespace enginetests
