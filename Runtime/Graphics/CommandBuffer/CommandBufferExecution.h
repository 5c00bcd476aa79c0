#pragma once
// Replaying a RenderingCommandBuffer: preparation resolves the objects the buffer names, execution
// walks its stream and applies each command to the current device, the pass context and the
// render-texture pool, teardown gives back what preparation and the stream took. A reference that
// cannot be resolved is reported with the buffer's name and the command that needed it and that
// command is skipped; the rest of the stream still runs. An unknown kind ends the stream.
//
// Every kind is replayed. Compute and indirect arguments name buffers by their device handle,
// resolved among the live compute buffers (FindComputeBufferByHandle). A readback's callback is
// called once the request is made (with a request that names nothing when none could be made); the
// request completes through the readback service. An instanced draw packs its sheet's instances by
// the instancing layout of the programs its pass chose.
//
// Draws: preparation resolves each draw record once. A renderer draw builds the renderer's render
// node in the state's own node queue (through the resolver the renderer layer installs); a mesh draw
// keeps the mesh, uploaded. Each draw command then applies the passes it names (-1: every pass of
// the shader's active sub-shader) with the material's keywords OR-ed into the context's for the
// command, and draws once per pass.
//
// Threads: main thread only (the render loop).

#include <cstdint>

#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

class BaseRenderer;
class CameraGrabMap;
class GfxDevice;
class Material;
class Mesh;
class Object;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class ShaderPropertySheet;
struct ComputeBuffer;
struct GrabCamera;
struct RenderSurfaceBase;
struct SharedMaterialData;
struct ShaderKeywordSet;

// What a buffer runs in: the keyword set and global sheet its commands change, and a flag raised
// for the buffer's duration. A camera running its buffers also gives its grab record and what a grab
// reads of it: the grab passes its buffers draw then grab through the record (each name copied once
// per camera rendering, into the sheet `properties`); without them a grab pass grabs for the
// current camera as any other pass.
struct CommandBufferPassContext
{
    ShaderKeywordSet* keywords = nullptr;
    ShaderPropertySheet* properties = nullptr;
    uint8_t executingCommandBuffer = 0;
    CameraGrabMap* grabs = nullptr;
    const GrabCamera* grabCamera = nullptr;
};

struct TempRTPair
{
    int32_t nameID = 0;
    RenderTexture* texture = nullptr;
};
using TempRTPairList = dynamic_array<TempRTPair>;

inline constexpr int kCommandBufferBuiltinTextureCount = 20;

struct CommandBufferState
{
    const RenderingCommandBuffer* buffer = nullptr;
    bool setUp = false;
    TempRTPairList* activeTemporaries = nullptr;
    TempRTPairList ownTemporaries{kMemRenderer};
    RenderTexture* builtins[kCommandBufferBuiltinTextureCount] = {};
    dynamic_array<Object*> targets{kMemRenderer};
    dynamic_array<Object*> textures{kMemRenderer};
    // Per material of the buffer: the material, its shader (or the error shader) and its shared data
    // holding one reference; all null for a missing material.
    dynamic_array<Material*> materials{kMemRenderer};
    dynamic_array<Shader*> shaders{kMemRenderer};
    dynamic_array<SharedMaterialData*> materialData{kMemRenderer};
    // Per draw record: the node index in `nodes` of a renderer draw, the draw's own index for a
    // mesh draw, -1 for a draw that draws nothing.
    dynamic_array<int32_t> nodeIndices{kMemRenderer};
    // Per draw record: the mesh of a mesh draw (null otherwise).
    dynamic_array<Mesh*> drawMeshes{kMemRenderer};
    // The renderer draws' nodes; made by preparation when the buffer draws a renderer.
    RenderNodeQueue* nodes = nullptr;
};

// Where the built-in render textures of types 2 to 19 come from (the camera being rendered); the
// render loop installs it. Without one every entry is null.
using CommandBufferBuiltinTextureSource = void (*)(RenderTexture* out[kCommandBufferBuiltinTextureCount]);
void SetCommandBufferBuiltinTextureSource(CommandBufferBuiltinTextureSource source);

// The renderer behind an object (null when the object is no renderer); the renderer layer installs
// it. Without one, renderer draws draw nothing.
using CommandBufferRendererResolver = BaseRenderer* (*)(Object* object);
void SetCommandBufferRendererResolver(CommandBufferRendererResolver resolver);

// Recomputes the device's built-in frustum planes from its current view and projection; the camera
// layer installs it. Run after SetViewAndProjection and after the device matrices are restored.
using CommandBufferFrustumUpdate = void (*)(GfxDevice& device);
void SetCommandBufferFrustumUpdate(CommandBufferFrustumUpdate update);

// The compute buffer whose device buffer is the recorded handle (the native handle scripts pass:
// the buffer's GfxBuffer), among the live buffers; null for 0 or an unknown handle.
ComputeBuffer* FindComputeBufferByHandle(uint64_t handle);

CommandBufferState* PrepareCommandBufferState(const RenderingCommandBuffer& buffer,
                                              TempRTPairList* callerTemporaries,
                                              RenderTexture* cameraTargetOverride);
void ExecuteCommandStream(const RenderingCommandBuffer& buffer, CommandBufferPassContext& context,
                          CommandBufferState& state, bool keepDeviceState, int32_t executionQueue);
void DestroyCommandBufferState(CommandBufferState* state);
// Prepare, execute, tear down.
void ExecuteCommandBuffer(const RenderingCommandBuffer& buffer, CommandBufferPassContext& context,
                          bool keepDeviceState, TempRTPairList* callerTemporaries, int32_t executionQueue,
                          RenderTexture* cameraTargetOverride);

// Resolves an identifier into object (which holds the pre-resolved instance on entry); failures are
// logged naming `what`.
bool GetAndCheckRT(CommandBufferState& state, int32_t type, int32_t nameID, const char* what,
                   Object*& object);
// The first pair of the active temporary list with the name ID, or null.
TempRTPair* FindTempRTPair(CommandBufferState& state, int32_t nameID);
// Gives every texture of the list back to the pool and empties it.
void ReleaseTempRTPairs(TempRTPairList& list);

// What a plug-in's custom blit receives as its data (the command is its event ID): the source's
// device texture (0 none) and the destination's colour surface (null: none).
struct CommandBufferCustomBlitParams
{
    uint32_t sourceTexture = 0;
    RenderSurfaceBase* destination = nullptr;
    uint32_t command = 0;
    uint32_t commandParam = 0;
    uint32_t commandFlags = 0;
};

// Runs the buffers of one event whose mask shares a bit with passMask, in list order.
void ExecuteCommandBufferEvent(const CommandBufferEventList& list, int event, uint32_t passMask,
                               CommandBufferPassContext& context);
