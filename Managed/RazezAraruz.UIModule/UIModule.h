#pragma once
// The managed UI module, "RazezAraruz.UIModule.dll": CanvasGroup, the scripting face of the engine's
// canvas group (Runtime/UI/CanvasGroup). It keeps no state of its own: every property is one internal
// call (signatures in Runtime/Definitions/CanvasGroupCalls.h); a destroyed group raises
// NullReferenceException from the native side. UISystemProfilerApi's samples and markers are internal
// calls too (Runtime/Definitions/UISystemProfilerCalls.h), which the player answers without effect.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedUIModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kUIModuleFileName = "RazezAraruz.UIModule.dll";

struct CanvasGroup : Behaviour
{
    SCRIPTING_OBJECT(CanvasGroup, Behaviour)

    // Within 0..1: the setter clamps.
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    void set_interactable(bool value);
    bool get_blocksRaycasts();
    void set_blocksRaycasts(bool value);
    bool get_ignoreParentGroups();
};

struct UISystemProfilerApi : scripting::Object
{
    SCRIPTING_OBJECT(UISystemProfilerApi, scripting::Object)

    // type: a UISystemProfilerApi.SampleType (0 layout, 1 render).
    static void BeginSample(std::int32_t type);
    static void EndSample(std::int32_t type);
    static void AddMarker(scripting::String* name, RazezAraruz::Object* obj);
};
} // namespace RazezAraruz
