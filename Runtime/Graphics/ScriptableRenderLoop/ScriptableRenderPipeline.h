#pragma once
// The native side of a scriptable render pipeline: whether one is active (the graphics settings
// name a pipeline asset that resolves, and scripting runs), the default materials such an asset may
// supply, and the render call that hands the cameras to managed pipeline code inside a
// ScriptableRenderContext and tears the context down afterwards, whatever the managed code did.
//
// The context is built on the caller's stack for one render call. It owns the command buffers and
// cull results that the managed code hands it (one reference on each buffer, each cull result
// deleted through its own deleter) and shares one blit material with every other context, made
// once from "Hidden/BlitCopyWithDepth".
//
// The managed render entry is the core module's RenderPipelineManager.DoRenderLoop_Internal (asset,
// camera array, context pointer); tests may name another static method with the same parameters.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
class Object;
class RenderingCommandBuffer;

// The default-material methods a pipeline asset may answer, by kind.
enum class BuiltinDefaultMaterialKind : int32_t
{
    kDefault = 0,
    kParticle = 1,
    kLine = 2,
    kTerrain = 3,
    kUI = 4,
    kUIOverdraw = 5,
    kUIETC1Supported = 6,
    k2D = 7,
    kCount = 8,
};

// Whether scripting runs and the graphics settings' pipeline asset resolves.
bool IsScriptableRenderPipelineActive();
// The asset's managed object, or null.
ScriptingObjectPtr GetScriptableRenderPipelineAsset();
// The managed method name of a kind ("GetDefaultMaterial" ...); null for a kind past the last.
const char* GetBuiltinDefaultMaterialMethodName(BuiltinDefaultMaterialKind kind);
// The asset's material of the kind; null for an unknown kind, without an asset, when the asset's
// class has no such method or the method answers no material (its exception is logged).
Material* GetBuiltinDefaultMaterial(BuiltinDefaultMaterialKind kind);

using ScriptableRenderCallback = void (*)(void* userData);

struct ScriptableRenderContext
{
    // Command records (12 bytes each), reserved 128 at once.
    struct Command
    {
        int32_t kind;
        int32_t first;
        int32_t count;
    };
    struct CullResults
    {
        void* record;
        void (*destroy)(void* record);
    };

    ScriptableRenderContext();
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    // Takes one reference on the buffer, dropped when the context goes.
    void HoldCommandBuffer(RenderingCommandBuffer* buffer);
    // The record is deleted with its deleter when the context goes.
    void HoldCullResults(void* record, void (*destroy)(void* record));

    dynamic_array<Command> commands;
    dynamic_array<RenderingCommandBuffer*> commandBuffers;
    dynamic_array<CullResults> cullResults;
    ScriptableRenderCallback callback = nullptr;
    void* userData = nullptr;
    // The blit material shared by every context (null while its shader is missing).
    Material* blitMaterial = nullptr;
};

// Builds a context, hands the cameras to the managed render entry (when scripting runs), empties the
// cameras' script-queued renderers and destroys the context. A managed exception is logged; the
// context is destroyed all the same.
void RenderWithScriptableRenderPipeline(Object* const* cameras, size_t count,
                                        ScriptableRenderCallback callback, void* userData);

// The managed entry the render call invokes (null: the core module's). Tests only.
void SetScriptableRenderEntryForTests(ScriptingMethodPtr method);
// Contexts built and destroyed since start-up (tests).
uint64_t GetScriptableRenderContextsBuilt();
uint64_t GetScriptableRenderContextsDestroyed();
