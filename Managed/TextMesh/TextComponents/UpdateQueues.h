#pragma once
// The text package's late rebuild queues: a changed text asks to be rebuilt once, just before
// anything is drawn, instead of at once.
//
// - TMP_UpdateManager queues text components (the world-space text). Its queues run when a camera
//   is about to cull (Camera.onPreCull) or when the render pipeline begins a frame.
// - TMP_UpdateRegistry queues canvas elements (the UI sub-meshes remove themselves when disabled).
//   Its queues run when the canvases are about to render (Canvas.willRenderCanvases).
//
// Each keeps a layout queue and a graphic queue: a list in arrival order plus the engine instance
// ids already queued, so an element waits at most once per queue. Processing rebuilds every layout
// entry for the pre-layout stage, then every graphic entry for the pre-render stage; the length of
// a queue is read again before every entry, so what is queued during processing is served in the
// same call. Both are made on first use and live for the rest of the program; their handlers are
// never removed. A null element, and for the registry anything that is not an engine object
// implementing the canvas-element interface, is refused (false) without touching the queues.
//
// Threads: main thread only (the handlers run inside the engine's render callbacks).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
struct TMP_TextBase;

using TMP_InstanceIdMap = scripting::Dictionary<std::int32_t, std::int32_t>;

struct TMP_UpdateManager : scripting::Object
{
    SCRIPTING_OBJECT(TMP_UpdateManager, scripting::Object)

    void Construct();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_UpdateManager.members.inc"
};

struct TMP_UpdateManagerStatics
{
    TMP_UpdateManager* s_Singleton;
};

struct TMP_UpdateRegistry : scripting::Object
{
    SCRIPTING_OBJECT(TMP_UpdateRegistry, scripting::Object)

    void Construct();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_UpdateRegistry.members.inc"
};

struct TMP_UpdateRegistryStatics
{
    TMP_UpdateRegistry* s_Singleton;
};
} // namespace TextMesh
