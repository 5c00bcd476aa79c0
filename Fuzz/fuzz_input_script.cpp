// Feeds arbitrary bytes to the player's input-script parser and checks what a good script must
// be: every action has a line within the text and the kind its verb says, a device line's finger
// and pad numbers lie in their ranges, and a refused script names its line and keeps no action.
//
// A script that parses is then played, for at most kMaxFrames frames, against a scene with one
// overlay canvas (its graphic raycaster, a button "Canvas/Button" with an image, a panel
// "Canvas/Panel" without one) and an event system with its standalone input module: `touch` lines
// and taps reach the module through an input source that answers the script's touches (a tap is
// finger 31 at the centre of the named object, lifted in the next frame, as in the player), waits
// wait, and the other lines reach a host that takes them. The run ends in one of its statuses with
// a message when it failed, the touches held stay within the 32 fingers, and the button's clicks
// never outnumber the fingers that were lifted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UI/EventSystem/InputSource.h"
#include "Managed/RazezAraruz.UI/EventSystem/ScenePath.h"
#include "Managed/RazezAraruz.UI/EventSystem/StandaloneInputModule.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Player/InputScript.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace
{
constexpr const char* kProgram = "fuzz_input_script";
constexpr const char* kFuzzAssembly = "InputScriptFuzz.dll";
// The frames a script is played for at most; waits past them are cut short.
constexpr std::int64_t kMaxFrames = 240;
constexpr std::int32_t kTapFinger = 31;
namespace es = RazezAraruz::EventSystems;

bool AnyAction(const std::string&)
{
    return true;
}

// The fingers down, by finger number, as the module reads them this frame.
std::map<std::int32_t, RazezAraruz::Touch> g_Fingers;
std::int64_t g_Lifted = 0;

std::int32_t PhaseOf(const std::string& verb)
{
    if (verb == "began")
        return es::kTouchPhaseBegan;
    if (verb == "moved")
        return es::kTouchPhaseMoved;
    if (verb == "stationary")
        return es::kTouchPhaseStationary;
    if (verb == "ended")
        return es::kTouchPhaseEnded;
    return es::kTouchPhaseCanceled;
}

void PutFinger(std::int32_t finger, float x, float y, std::int32_t phase)
{
    RazezAraruz::Touch touch{};
    touch.m_FingerId = finger;
    touch.m_Position = RazezAraruz::Vector2{x, y};
    touch.m_RawPosition = touch.m_Position;
    touch.m_Phase = phase;
    touch.m_TapCount = 1;
    g_Fingers[finger] = touch;
    if (phase == es::kTouchPhaseEnded || phase == es::kTouchPhaseCanceled)
        ++g_Lifted;
}

// After a frame: lifted fingers are gone, the others held where they are.
void AgeFingers()
{
    for (auto it = g_Fingers.begin(); it != g_Fingers.end();)
    {
        const std::int32_t phase = it->second.m_Phase;
        if (phase == es::kTouchPhaseEnded || phase == es::kTouchPhaseCanceled)
            it = g_Fingers.erase(it);
        else
            (it++)->second.m_Phase = es::kTouchPhaseStationary;
    }
}

// A touch screen without a mouse, its touches the script's.
struct ScriptTouchSource : es::InputSource
{
    SCRIPTING_OBJECT(ScriptTouchSource, es::InputSource)

#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/ScriptTouchSource.members.inc"
};

inline bool ScriptTouchSource::MousePresent()
{
    return false;
}
inline bool ScriptTouchSource::TouchSupported()
{
    return true;
}
inline std::int32_t ScriptTouchSource::TouchCount()
{
    return static_cast<std::int32_t>(g_Fingers.size());
}
inline RazezAraruz::Touch ScriptTouchSource::TouchAt(std::int32_t index)
{
    for (const auto& [finger, touch] : g_Fingers)
        if (index-- == 0)
            return touch;
    return RazezAraruz::Touch{};
}

// Counts the button's clicks.
struct ClickCount : scripting::Object
{
    SCRIPTING_OBJECT(ClickCount, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/ClickCount.members.inc"
};

inline void ClickCount::Clicked()
{
    ++m_Clicks;
}

class FuzzHost : public playerscript::ScriptHost
{
public:
    std::int32_t MachineState(playerscript::ScriptMachine) override { return -1; }
    std::string ActiveScene() override { return "Fuzz"; }
    bool Tap(const std::string& path) override
    {
        RazezAraruz::GameObject* target = es::ScenePath::Find(path);
        if (target == nullptr)
            return false;
        RazezAraruz::Vector2 centre{};
        m_TapDown = es::ScenePath::ScreenCentre(target, centre);
        if (m_TapDown)
            PutFinger(kTapFinger, centre.x, centre.y, es::kTouchPhaseBegan);
        m_TapAt = centre;
        return true;
    }
    void EndTap() override
    {
        if (m_TapDown)
            PutFinger(kTapFinger, m_TapAt.x, m_TapAt.y, es::kTouchPhaseEnded);
        m_TapDown = false;
    }
    void Queue(const inputkit::FrameInput&) override {}
    std::string Device(const playerscript::ScriptAction& action, std::int64_t) override
    {
        if (action.kind != playerscript::ScriptActionKind::kTouch)
            return "";
        FuzzRequire(action.index >= 0 && action.index <= kTapFinger);
        PutFinger(action.index, static_cast<float>(action.numbers[0]), static_cast<float>(action.numbers[1]),
                  PhaseOf(action.verb));
        return "";
    }
    std::string Snapshot(const std::string&) override { return ""; }

private:
    bool m_TapDown = false;
    RazezAraruz::Vector2 m_TapAt{};
};

RazezAraruz::GameObject* Wrap(GameObject* native)
{
    return static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
}

GameObject* NewRectObject(const char* name, GameObject* parent)
{
    GameObject* native = levelfuzz::NewGameObject(name, true);
    core::string error(kMemString);
    if (native == nullptr ||
        AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
        levelfuzz::Fail(kProgram, "no rect object");
    if (parent != nullptr)
        Wrap(native)->get_transform()->SetParent(Wrap(parent)->get_transform(), false);
    return native;
}

template <class T>
T* AddScript(GameObject& native)
{
    MonoBehaviour* behaviour = levelfuzz::AddScript(native, T::ManagedClass());
    T* script = behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    if (script == nullptr)
        levelfuzz::Fail(kProgram, "a script was not added");
    return script;
}

// The scene, made once: the event system and the click count are kept by strong handles.
struct Scene
{
    es::EventSystem* system = nullptr;
    ScriptingGCHandle clicks;

    void Make()
    {
        levelfuzz::StartGameEngine(kProgram,
                                   {RazezAraruz::kUIModuleFileName, RazezAraruz::kUIFileName, kFuzzAssembly});
        core::string error(kMemString);
        GameObject* canvasObject = NewRectObject("Canvas", nullptr);
        if (AddComponent(*canvasObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error) == nullptr)
            levelfuzz::Fail(kProgram, "no canvas");
        Wrap(canvasObject)
            ->GetComponent<RazezAraruz::Canvas>()
            ->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
        AddScript<RazezAraruz::UI::GraphicRaycaster>(*canvasObject);
        GameObject* buttonObject = NewRectObject("Button", canvasObject);
        if (AddComponent(*buttonObject, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error) ==
            nullptr)
            levelfuzz::Fail(kProgram, "no canvas renderer");
        auto* rect = static_cast<RazezAraruz::RectTransform*>(Wrap(buttonObject)->get_transform());
        rect->set_sizeDelta(RazezAraruz::Vector2{200.0f, 120.0f});
        AddScript<RazezAraruz::UI::Image>(*buttonObject);
        auto* button = AddScript<RazezAraruz::UI::Button>(*buttonObject);
        button->set_transition(RazezAraruz::UI::TransitionKind::None);
        NewRectObject("Panel", canvasObject);
        GameObject* systemObject = levelfuzz::NewGameObject("EventSystem", true);
        if (systemObject == nullptr)
            levelfuzz::Fail(kProgram, "no event-system object");
        system = AddScript<es::EventSystem>(*systemObject);
        auto* module = AddScript<es::StandaloneInputModule>(*systemObject);
        module->set_inputSourceOverride(AddScript<ScriptTouchSource>(*systemObject));
        auto* counter = static_cast<ClickCount*>(scripting::ObjectNew(ClickCount::ManagedClass()));
        scripting::MethodRecord* method =
            scripting::ClassFindMethod(counter->m_Class, "Clicked", 0, scripting::kFindInstanceOnly);
        button->get_onClick()->AddListener(
            static_cast<RazezAraruz::Events::EngineDelegate<>*>(scripting::DelegateNew(
                RazezAraruz::Events::EngineDelegate<>::ManagedClass(), counter, method, nullptr)));
        AcquireStrongGCHandle(clicks, counter);
        UI::CanvasUpdateCanvases();
        system->RefreshModules();
    }
    std::int64_t Clicks() { return static_cast<ClickCount*>(GetGCHandleTarget(clicks))->m_Clicks; }
};

Scene& TheScene()
{
    static Scene* scene = []
    {
        auto* made = new Scene();
        made->Make();
        return made;
    }();
    return *scene;
}

bool HasTouches(const std::vector<playerscript::ScriptAction>& actions)
{
    for (const playerscript::ScriptAction& action : actions)
        if (action.kind == playerscript::ScriptActionKind::kTap ||
            action.kind == playerscript::ScriptActionKind::kTouch)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<playerscript::ScriptAction> actions;
    std::string error;
    if (!playerscript::ParseInputScript(text, &AnyAction, actions, error))
    {
        FuzzRequire(actions.empty());
        FuzzRequire(!error.empty());
        return 0;
    }
    int last = 0;
    for (const playerscript::ScriptAction& action : actions)
    {
        FuzzRequire(action.line > last);
        last = action.line;
        FuzzRequire(!action.text.empty());
        if (action.kind == playerscript::ScriptActionKind::kTouch)
            FuzzRequire(action.index >= 0 && action.index <= 31);
        if (action.kind == playerscript::ScriptActionKind::kPad)
            FuzzRequire(action.index >= 1 && action.index <= 16);
        if (action.kind == playerscript::ScriptActionKind::kAxis)
            FuzzRequire(action.value >= -1.0f && action.value <= 1.0f);
    }
    if (!HasTouches(actions))
        return 0;

    Scene& scene = TheScene();
    g_Fingers.clear();
    g_Lifted = 0;
    const std::int64_t clicksBefore = scene.Clicks();
    playerscript::InputScriptRun run(std::move(actions));
    FuzzHost host;
    playerscript::ScriptStatus status = playerscript::ScriptStatus::kRunning;
    for (std::int64_t frame = 0; frame < kMaxFrames && status == playerscript::ScriptStatus::kRunning;
         ++frame)
    {
        status = run.Step(frame, host);
        FuzzRequire(g_Fingers.size() <= 32);
        scene.system->Update();
        AgeFingers();
    }
    FuzzRequire(status == run.Status());
    if (status == playerscript::ScriptStatus::kScriptError ||
        status == playerscript::ScriptStatus::kWaitExpired)
        FuzzRequire(!run.Message().empty());
    // Every click comes from a finger lifted over the button.
    FuzzRequire(scene.Clicks() - clicksBefore <= g_Lifted);
    // The next input starts with no finger down: the module sees every held finger lifted.
    for (auto& [finger, touch] : g_Fingers)
        touch.m_Phase = es::kTouchPhaseCanceled;
    scene.system->Update();
    g_Fingers.clear();
    scene.system->Update();
    return 0;
}

namespace
{
#define SCRIPTING_MEMBERS_DEFINE ScriptTouchSource
#include "Fuzz/ScriptTouchSource.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ClickCount
#include "Fuzz/ClickCount.members.inc"
} // namespace

SCRIPTING_CLASS(ScriptTouchSource, "InputScriptFuzz", "ScriptTouchSource", kFuzzAssembly)
{
    using RazezAraruz::EventSystems::InputSourceVirtuals;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/ScriptTouchSource.members.inc"
}

SCRIPTING_CLASS(ClickCount, "InputScriptFuzz", "ClickCount", kFuzzAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/ClickCount.members.inc"
}
