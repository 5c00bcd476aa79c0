#pragma once
// The fixture of the interface framework's tests and of the game's screen tests: the running engine
// with the UI module and the framework loaded, the input kit installed with its built-in map, and
// helpers that build a scene in code, make objects raycast targets of a canvas's graphic raycaster
// and feed pointer frames to the kit before running a frame.
//
// Header-only, so that the screen tests (another program) share it. Including it adds the two
// assemblies to the program's test assemblies.
//
// Collector rules: the fixture keeps no managed reference in its members; helpers return managed
// results on the stack, and tests keep them in locals.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <string>

#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UI/EventSystem/GraphicRaycaster.h"
#include "Managed/RazezAraruz.UI/EventSystem/ScenePath.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace uitests
{
inline const bool g_UIAssembliesAdded = enginetests::AddTestAssembly(RazezAraruz::kUIModuleFileName) &&
                                        enginetests::AddTestAssembly(RazezAraruz::kUIFileName);
// The fixture classes of the tests live in the engine tests' fixture assembly.
inline const bool g_FixtureMetadataWarmedUp =
    enginetests::AddMetadataWarmUp(enginetests::kExportTestAssembly);

inline constexpr double kFrameStep = 1.0 / 60.0;

using enginetests::WarmUpRun;

class UITest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        inputkit::GetKit().Install("");
    }
    void TearDown() override
    {
        inputkit::GetKit().Uninstall();
        // The graphics' shared mesh belongs to no test.
        RazezAraruz::UI::Graphic::DestroyWorkerMesh();
        ScriptedEngineTest::TearDown();
    }

    // A new active game object, under `parent` when given (local position kept), as its wrapper.
    RazezAraruz::GameObject* NewObject(const char* name, RazezAraruz::GameObject* parent = nullptr)
    {
        GameObject* native = NewGameObject(name);
        if (native == nullptr)
        {
            ADD_FAILURE() << "NewObject: no game object";
            return nullptr;
        }
        auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
        if (parent != nullptr)
            wrapper->get_transform()->SetParent(parent->get_transform(), false);
        return wrapper;
    }
    // A script of the class on the game object, made as adding a script component makes it.
    template <class T>
    T* AddScriptTo(RazezAraruz::GameObject* gameObject)
    {
        auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(gameObject));
        MonoBehaviour* behaviour = native != nullptr ? AddScript(*native, T::ManagedClass()) : nullptr;
        if (behaviour == nullptr)
        {
            ADD_FAILURE() << "AddScriptTo: the script was not added";
            return nullptr;
        }
        return static_cast<T*>(behaviour->GetInstance());
    }
    // A rect transform in place of the game object's transform.
    static RazezAraruz::RectTransform* AddRectTransformTo(RazezAraruz::GameObject* gameObject)
    {
        auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(gameObject));
        core::string error(kMemString);
        EXPECT_NE(AddComponent(*native, UI::RectTransform::GetClassRuntimeType(), nullptr, &error), nullptr)
            << error.c_str();
        return static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
    }
    // The engine's canvas group on the game object.
    static RazezAraruz::CanvasGroup* AddGroupTo(RazezAraruz::GameObject* gameObject)
    {
        auto* group = gameObject->AddComponent<RazezAraruz::CanvasGroup>();
        EXPECT_NE(group, nullptr) << "no canvas group";
        return group;
    }
    // An event system on a new object "EventSystem".
    RazezAraruz::EventSystems::EventSystem* NewEventSystem()
    {
        return AddScriptTo<RazezAraruz::EventSystems::EventSystem>(NewObject("EventSystem"));
    }

    // One frame of input from the kit (the pointer held or not at x, y; the named buttons down), then
    // one engine frame of `seconds`.
    void InputFrame(bool pointerPressed, float x, float y, std::vector<std::string> buttons = {},
                    double seconds = kFrameStep)
    {
        inputkit::FrameInput frame;
        frame.pointerPressed = pointerPressed;
        frame.pointer = inputkit::PointerPosition{x, y};
        frame.buttonsDown = std::move(buttons);
        inputkit::GetKit().BeginFrame(frame);
        RunFrame(seconds);
    }
    // Frames of kFrameStep until done() holds: the frames run, or -1 after maxFrames.
    template <class Done>
    int FramesUntil(Done done, int maxFrames = 600)
    {
        for (int frame = 1; frame <= maxFrames; ++frame)
        {
            RunFrame(kFrameStep);
            if (done())
                return frame;
        }
        return -1;
    }
    // Down in one frame, up in the next, at the same place.
    void Tap(float x, float y)
    {
        InputFrame(true, x, y);
        InputFrame(false, x, y);
    }

    // Makes `target` what the pointer hits over [x, x + width) by [y, y + height) in screen pixels
    // (by default every point the tests use): its root becomes an overlay canvas with a graphic
    // raycaster (once), and `target` gains a child "RaycastTarget" holding a transparent image that
    // covers the rectangle, its canvas batches built so that it has its draw depth.
    void AimAt(RazezAraruz::GameObject* target, float x = -kAimReach, float y = -kAimReach,
               float width = 2.0f * kAimReach, float height = 2.0f * kAimReach)
    {
        if (target == nullptr)
        {
            ADD_FAILURE() << "AimAt: no target";
            return;
        }
        RazezAraruz::GameObject* root = target->get_transform()->get_root()->get_gameObject();
        if (root->GetComponent<RazezAraruz::Canvas>() == nullptr)
        {
            if (root->get_transform()->m_Class != RazezAraruz::RectTransform::ManagedClass())
                AddRectTransformTo(root);
            auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
            ASSERT_NE(canvas, nullptr) << "AimAt: no canvas";
            canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
            AddScriptTo<RazezAraruz::UI::GraphicRaycaster>(root);
            UI::CanvasUpdateCanvases();
        }
        RazezAraruz::GameObject* area = NewObject("RaycastTarget", target);
        RazezAraruz::RectTransform* rect = AddRectTransformTo(area);
        auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(area));
        core::string error(kMemString);
        ASSERT_NE(AddComponent(*native, UI::CanvasRenderer::GetClassRuntimeType(), nullptr, &error), nullptr)
            << error.c_str();
        rect->set_pivot(RazezAraruz::Vector2{0.0f, 0.0f});
        rect->set_sizeDelta(RazezAraruz::Vector2{width, height});
        rect->set_position(RazezAraruz::Vector3{x, y, 0.0f});
        auto* image = AddScriptTo<RazezAraruz::UI::Image>(area);
        ASSERT_NE(image, nullptr);
        image->set_color(RazezAraruz::Color{1.0f, 1.0f, 1.0f, 0.0f});
        UI::CanvasUpdateCanvases();
        EXPECT_GE(image->get_depth(), 0) << "AimAt: the image has no draw depth";
    }
    static constexpr float kAimReach = 10000.0f;
};

// One run through what the tests use (a button tapped, selected, submitted and made
// non-interactable, a second event system enabled, disabled and destroyed, a canvas group), so the
// engine's and the runtime's first-use state exists before the first test.
class UIWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override;
};

inline void UIWarmUp::Exercise()
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    AddGroupTo(canvas);
    RazezAraruz::GameObject* gameObject = NewObject("Button", canvas);
    auto* button = AddScriptTo<RazezAraruz::UI::Button>(gameObject);
    RazezAraruz::EventSystems::EventSystem* system = NewEventSystem();
    RazezAraruz::EventSystems::EventSystem* other = NewEventSystem();
    if (button == nullptr || system == nullptr || other == nullptr)
        return;
    AimAt(gameObject);
    Tap(1.0f, 1.0f);
    InputFrame(true, 1.0f, 1.0f);
    InputFrame(true, 3.0f, 1.0f);
    InputFrame(false, 3.0f, 1.0f);
    InputFrame(false, 0.0f, 0.0f, {"Confirm"});
    button->set_interactable(false);
    system->SetSelectedGameObject(gameObject);
    system->SetSelectedGameObject(nullptr);
    other->set_enabled(false);
    RazezAraruz::Object::DestroyImmediate(other->get_gameObject());
    RazezAraruz::EventSystems::ScenePath::Find("Canvas/Missing");
    RunFrames(2);
}

inline void RunUIWarmUp()
{
    UIWarmUp warm;
    warm.Run();
}
inline const bool g_UIWarmUpAdded = enginetests::AddTestWarmUp(&RunUIWarmUp);
} // namespace uitests
