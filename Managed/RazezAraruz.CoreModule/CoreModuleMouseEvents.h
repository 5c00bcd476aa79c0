#pragma once
// RazezAraruz.SendMouseEvents: the engine-driven dispatcher of mouse messages to scene objects. Once
// per frame the engine calls DoSendMouseEvents; for each of three kinds of hit (0 the interface
// layer, 1 3D, 2 2D) it compares the object under the mouse with the one of the previous frame and
// with the one pressed, and sends the down, click, up, drag, enter, over and exit messages
// (SendEvents). SetMouseMoved (the immediate-mode GUI used the mouse) makes the next frame test no
// hits, so the exit and up messages fall due.
//
// The hit tests ask every camera in turn (its target display, pixel rectangle, event mask and ray
// casts), a later camera overriding an earlier one; the interface-layer hit needs a GUI layer on
// the camera, which this engine does not have, so that kind of hit stays empty.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Camera;

// A hit: the game object under the mouse and the camera that saw it. It counts as true when both are
// live engine objects.
struct HitInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleHitInfo.members.inc"

    // No plain native form: MarshalDirectiveException naming target.
    static void ConvertToNative(const HitInfo& hit, void* native);
};

struct SendMouseEvents : scripting::Object
{
    SCRIPTING_OBJECT(SendMouseEvents, scripting::Object)
    static constexpr std::int32_t kHitKinds = 3;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleSendMouseEvents.members.inc"

    // What the dispatcher remembers, per kind (tests).
    static HitInfo GetLastHit(std::int32_t kind);
    static HitInfo GetMouseDownHit(std::int32_t kind);
    static bool GetMouseUsed();
};

inline constexpr const char* kMouseDownMessage = "OnMouseDown";
inline constexpr const char* kMouseClickMessage = "OnMouseClick";
inline constexpr const char* kMouseUpMessage = "OnMouseUp";
inline constexpr const char* kMouseDragMessage = "OnMouseDrag";
inline constexpr const char* kMouseEnterMessage = "OnMouseEnter";
inline constexpr const char* kMouseOverMessage = "OnMouseOver";
inline constexpr const char* kMouseExitMessage = "OnMouseExit";
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::HitInfo)
