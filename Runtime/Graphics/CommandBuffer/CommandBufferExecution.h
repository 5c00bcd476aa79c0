#pragma once
// Replaying a RenderingCommandBuffer: preparation resolves the objects the buffer names, execution
// walks its stream and applies each command to the current device, the pass context and the
// render-texture pool, teardown gives back what preparation and the stream took. A reference that
// cannot be resolved is reported with the buffer's name and the command that needed it and that
// command is skipped; the rest of the stream still runs. An unknown kind ends the stream.
//
// Replayed so far: compute values and direct dispatches, render targets (single and multiple), random-write
// textures, clears, texture copies, mip generation, shadow sampling, temporaries, global values and arrays,
// keywords, viewport, scissor, view and projection, depth bias, culling winding, blits, the skipped kinds and
// the fence and queue no-ops. Draws, compute textures and buffers, indirect dispatches, random-write buffers,
// plug-in events and readbacks are read past and not yet applied.
//
// Threads: main thread only (the render loop).

#include <cstdint>

#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Utilities/DynamicArray.h"

class Object;
class RenderTexture;
class ShaderPropertySheet;
struct ShaderKeywordSet;

// What a buffer runs in: the keyword set and global sheet its commands change, and a flag raised
// for the buffer's duration.
struct CommandBufferPassContext
{
    ShaderKeywordSet* keywords = nullptr;
    ShaderPropertySheet* properties = nullptr;
    uint8_t executingCommandBuffer = 0;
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
};

// Where the built-in render textures of types 2 to 19 come from (the camera being rendered); the
// render loop installs it. Without one every entry is null.
using CommandBufferBuiltinTextureSource = void (*)(RenderTexture* out[kCommandBufferBuiltinTextureCount]);
void SetCommandBufferBuiltinTextureSource(CommandBufferBuiltinTextureSource source);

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

// Runs the buffers of one event whose mask shares a bit with passMask, in list order.
void ExecuteCommandBufferEvent(const CommandBufferEventList& list, int event, uint32_t passMask,
                               CommandBufferPassContext& context);
