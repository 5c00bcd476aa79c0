#pragma once
// The input modules' test scene: an input source that answers from a scripted frame (touches,
// mouse, named buttons and axes), a raycaster that hits one object inside one screen rectangle, and
// receivers that record the events they get as "<object> <event>". The fixture builds an event
// system with a module whose source override is the scripted one, and runs frames of scripted input.
//
// The scripted frame and the recorded steps are plain process state (no managed references); the
// fixture empties them after each test.
//
// Threads: main thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/PointerModuleBase.h"
#include "Managed/RazezAraruz.UI/EventSystem/RaycasterBase.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/MemberTable.h"

namespace uitests
{
// One frame of scripted input. Buttons and mouse presses are "this frame" values: the fixture clears
// them after each frame; held state, positions, touches and axes stay until changed.
struct ScriptedFrame
{
    bool mousePresent = true;
    bool touchSupported = true;
    RazezAraruz::Vector2 mousePosition{0.0f, 0.0f};
    RazezAraruz::Vector2 scrollDelta{0.0f, 0.0f};
    bool mouseDown[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
    bool mouseHeld[3] = {false, false, false};
    std::vector<RazezAraruz::Touch> touches;
    std::map<std::string, float> axes;
    std::set<std::string> buttonsDown;
};
extern ScriptedFrame g_ScriptedInput;
extern std::vector<std::string> g_EventSteps;

// A touch record of the engine's layout.
RazezAraruz::Touch MakeTouch(std::int32_t fingerId, float x, float y, std::int32_t phase,
                             std::int32_t type = 0);

// Answers every query from g_ScriptedInput.
struct ScriptedInputSource : RazezAraruz::EventSystems::InputSource
{
    SCRIPTING_OBJECT(ScriptedInputSource, RazezAraruz::EventSystems::InputSource)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/ScriptedInputSource.members.inc"
};

inline bool ScriptedInputSource::MousePresent()
{
    return g_ScriptedInput.mousePresent;
}
inline bool ScriptedInputSource::MouseDown(std::int32_t button)
{
    return button >= 0 && button < 3 && g_ScriptedInput.mouseDown[button];
}
inline bool ScriptedInputSource::MouseUp(std::int32_t button)
{
    return button >= 0 && button < 3 && g_ScriptedInput.mouseUp[button];
}
inline bool ScriptedInputSource::MouseHeld(std::int32_t button)
{
    return button >= 0 && button < 3 && g_ScriptedInput.mouseHeld[button];
}
inline RazezAraruz::Vector2 ScriptedInputSource::MousePosition()
{
    return g_ScriptedInput.mousePosition;
}
inline RazezAraruz::Vector2 ScriptedInputSource::ScrollDelta()
{
    return g_ScriptedInput.scrollDelta;
}
inline bool ScriptedInputSource::TouchSupported()
{
    return g_ScriptedInput.touchSupported;
}
inline std::int32_t ScriptedInputSource::TouchCount()
{
    return static_cast<std::int32_t>(g_ScriptedInput.touches.size());
}

// Hits its target while the pointer is inside [x, x + width) by [y, y + height), at its depth.
struct RectRaycaster : RazezAraruz::EventSystems::RaycasterBase
{
    SCRIPTING_OBJECT(RectRaycaster, RazezAraruz::EventSystems::RaycasterBase)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/RectRaycaster.members.inc"
};

// Records each event it gets as "<object> <event>"; which events it takes is its class's choice.
struct EventProbe : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(EventProbe, RazezAraruz::EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/EventProbe.members.inc"

    void Record(const char* what);
};

inline void EventProbe::HandlePointerEnter(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("enter");
}
inline void EventProbe::HandlePointerExit(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("exit");
}
inline void EventProbe::HandlePointerDown(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("down");
}
inline void EventProbe::HandlePointerUp(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("up");
}
inline void EventProbe::HandleDragStart(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("begin-drag");
}
inline void EventProbe::HandleDrag(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("drag");
}
inline void EventProbe::HandleDragEnd(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("end-drag");
}
inline void EventProbe::HandleDrop(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("drop");
}
inline void EventProbe::HandleScroll(RazezAraruz::EventSystems::PointerEventRecord*)
{
    Record("scroll");
}
inline void EventProbe::HandleSelectionUpdate(RazezAraruz::EventSystems::UIEventRecord*)
{
    Record("update");
}
inline void EventProbe::HandleSelect(RazezAraruz::EventSystems::UIEventRecord*)
{
    Record("select");
}
inline void EventProbe::HandleDeselect(RazezAraruz::EventSystems::UIEventRecord*)
{
    Record("deselect");
}
inline void EventProbe::HandleSubmit(RazezAraruz::EventSystems::UIEventRecord*)
{
    Record("submit");
}
inline void EventProbe::HandleCancel(RazezAraruz::EventSystems::UIEventRecord*)
{
    Record("cancel");
}
// Enter and exit only.
struct HoverProbe : EventProbe
{
    SCRIPTING_OBJECT(HoverProbe, EventProbe)
};
// Enter, exit, down, up, click, select and deselect: what a button takes.
struct ButtonProbe : EventProbe
{
    SCRIPTING_OBJECT(ButtonProbe, EventProbe)
};
// Drag candidate, begin drag, drag, end drag, drop and scroll: what a scroll view takes.
struct DragProbe : EventProbe
{
    SCRIPTING_OBJECT(DragProbe, EventProbe)
};
// A button that is dragged itself: the button's events and the drag events.
struct DraggableButtonProbe : EventProbe
{
    SCRIPTING_OBJECT(DraggableButtonProbe, EventProbe)
};
// Select, deselect, selection update, move, submit and cancel: a navigable selection.
struct NavigationProbe : EventProbe
{
    SCRIPTING_OBJECT(NavigationProbe, EventProbe)
};

// The click count of the last click, and the unscaled times of the moves.
extern std::int32_t g_LastClickCount;
extern std::vector<float> g_MoveTimes;

class InputModuleTest : public UITest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An event system with a module of the class (made active by one frame without input) whose
    // source override is a scripted source on the same object.
    template <class Module>
    Module* NewModule()
    {
        RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
        if (system == nullptr)
            return nullptr;
        auto* module = AddScriptTo<Module>(system->get_gameObject());
        auto* source = AddScriptTo<ScriptedInputSource>(system->get_gameObject());
        if (module == nullptr || source == nullptr)
            return nullptr;
        module->set_inputSourceOverride(source);
        Frame();
        EXPECT_EQ(system->get_activeModule(), module) << "the only supported module becomes active";
        return module;
    }
    // A new object with a receiver of the class and a raycaster hitting it in the rectangle.
    template <class Probe>
    RazezAraruz::GameObject* NewTarget(const char* name, RazezAraruz::GameObject* parent, float x, float y,
                                       float width, float height, std::int32_t depth)
    {
        RazezAraruz::GameObject* target = NewObject(name, parent);
        if (target == nullptr)
            return nullptr;
        AddScriptTo<Probe>(target);
        AddRaycaster(target, x, y, width, height, depth);
        return target;
    }
    void AddRaycaster(RazezAraruz::GameObject* target, float x, float y, float width, float height,
                      std::int32_t depth);
    // One frame of `seconds` on the scripted input; this frame's presses and buttons are cleared after it.
    // Answers the steps recorded during the frame.
    std::vector<std::string> Frame(double seconds = kFrameStep);
    // Mouse helpers: move (held state kept), press and release the left button at a position.
    std::vector<std::string> MouseTo(float x, float y);
    std::vector<std::string> MousePress(float x, float y);
    std::vector<std::string> MouseRelease(float x, float y);
    // The host screen's cursor lock (a screen is made for the test when there is none).
    void LockCursor(bool locked);

private:
    bool m_MadeScreen = false;
};
} // namespace uitests
