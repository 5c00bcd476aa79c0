#pragma once
// The motion-vector pass of a camera that asks for depth and motion vectors: the camera's own
// motion from the depth buffer and the previous and current view-projections (one full-screen
// pass of the built-in motion-vector material), then every opaque object that moves by itself, or
// asks for it, drawn with a motion-vector pass that reads its previous and current object matrices.
//
// The loop decides and records; what belongs to the camera (its target texture, the full-screen
// draw with its matrices, the global texture and the stored previous view-projections) goes
// through MotionVectorHost, which the camera code fills and tests record.
//
// The per-object items are prepared on the main thread; a worker job sorts them (MotionVectorLess)
// and the device runs one chunk job per range of items, each with its own copy of the pass state
// and batch renderer, reading only its scratch, the items and the context. The loop object and the
// context are shared by atomic reference counts.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class GfxDevice;
class Shader;
struct RenderNode;
struct SharedMaterialData;
namespace ShaderScript
{
struct Pass;
}

// The camera's depth-texture mode bits the pass needs, both of them.
inline constexpr uint32_t kMotionVectorDepthBit = 1;
inline constexpr uint32_t kMotionVectorMotionBit = 4;
// The built-in material's passes: 1 the camera motion over the camera's depth, 2 the same into
// the texture's own depth; the shader needs at least three.
inline constexpr int32_t kMotionVectorCameraPass = 1;
inline constexpr int32_t kMotionVectorCameraPassOwnDepth = 2;
inline constexpr int32_t kMotionVectorMinimumPasses = 3;
// The texture's formats: colour format 13 (two half floats), depth format 2 only with own depth;
// the graphics format (46) that must be renderable, and the render usage.
inline constexpr int32_t kMotionVectorColorFormat = 13;
inline constexpr int32_t kMotionVectorDepthFormat = 2;
inline constexpr int32_t kMotionVectorGraphicsFormat = 46;
inline constexpr int32_t kMotionVectorRenderUsage = 3;
// The camera's built-in temporary texture kind that holds the motion vectors.
inline constexpr int32_t kMotionVectorTextureType = 15;
// Chunks hold at least this many items.
inline constexpr size_t kMotionVectorChunkItems = 128;
// The highest render queue the per-object draws cover.
inline constexpr int32_t kMotionVectorLastQueue = 2501;
// Object matrices within this of each other count as unmoved.
inline constexpr float kMotionVectorMatrixTolerance = 1e-5f;
inline constexpr float kMotionVectorDynamicBatchingDepthBias = -0.001f;

// The renderer's motion-vector generation mode (node flag bits 10-11).
enum class MotionVectorMode : uint32_t
{
    kCameraOnly = 0,
    kPerObject = 1,
    kForceNoMotion = 2,
};

// One object draw with the matrices it needs, so that a chunk looks up only its entry and node.
struct MotionVectorItem
{
    SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    ShaderScript::Pass* pass = nullptr;
    int32_t passIndex = 0;
    uint32_t entryIndex = 0;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousLocalToWorld;
    Matrix4x4f nonJitteredViewProjection;
    Matrix4x4f stereoPreviousViewProjection[2];
    Matrix4x4f stereoNonJitteredViewProjection[2];
};

// What the pass reads of the camera and the device for one render.
struct MotionVectorFrame
{
    uint32_t depthTextureMode = 0;
    bool singlePassStereo = false;
    // Index 0 the mono values (or the current eye of a multi-pass stereo camera); both eyes with
    // single-pass stereo.
    Matrix4x4f previousViewProjection[2];
    Matrix4x4f nonJitteredViewProjection[2];
    // The camera's current target: none, or its anti-aliasing sample count.
    bool hasTargetTexture = false;
    int32_t targetAntiAliasing = 1;
    bool enableDynamicBatching = false;
    // Chunk jobs: the job queue's worker count (at least one chunk).
    int32_t workerCount = 1;
};

class MotionVectorHost
{
public:
    virtual ~MotionVectorHost() = default;
    // Creates the camera's motion-vector texture (kind 15, colour format 13, a depth buffer only
    // with ownDepth) and binds it with the right depth surface; false when it cannot be made.
    virtual bool BindMotionVectorTarget(bool ownDepth) = 0;
    // The camera's motion: a full-screen quad at the near plane under an orthographic projection
    // (device matrices saved and restored), drawn with the material's pass passIndex.
    virtual void DrawCameraMotion(SharedMaterialData& material, int32_t passIndex,
                                  GlobalShaderPassState& passState) = 0;
    // Makes the camera's own target active again.
    virtual void RestoreCameraTarget() = 0;
    // "_CameraMotionVectorsTexture" becomes the motion-vector texture.
    virtual void PublishMotionVectorTexture(GlobalShaderPassState& passState) = 0;
    // The current non-jittered view-projections become next frame's previous ones.
    virtual void StorePreviousViewProjections(const Matrix4x4f nonJittered[2], bool bothEyes) = 0;
};

class MotionVectorRenderLoop final
    : public ThreadSharedObject<MotionVectorRenderLoop, SharedObjectDeleteReleaseOp<MotionVectorRenderLoop>>
{
public:
    // Takes a reference to the material (null allowed); the context is not counted by the loop.
    MotionVectorRenderLoop(MemLabelId label, RenderLoopContext& context, SharedMaterialData* material);
    ~MotionVectorRenderLoop();
    // Releases the material, then frees the items and the entries.
    void OnRelease();

    RenderLoopContext* context = nullptr;
    dynamic_array<RenderQueueEntry> entries;
    dynamic_array<MotionVectorItem> items;
    SharedMaterialData* motionVectorMaterial = nullptr;
    JobFence sortFence;
    bool singlePassStereo = false;
    bool enableDynamicBatching = false;
};

// The graphics settings' motion-vector shader is not off (mode 0), loads and is supported, and the
// device renders into graphics format 46.
bool SupportsMotionVectors();

// Item a before item b, through their queue entries: sortingValue ascending, renderQueue ascending,
// the top 8 bits of sortDistance's bits ascending, instancingKey descending, sortDistance
// descending, the nodes' batch order descending (0 for every node here), entry index ascending.
struct MotionVectorLess
{
    const RenderQueueEntry* entries = nullptr;
    bool operator()(const MotionVectorItem& a, const MotionVectorItem& b) const;
};

// The first pass of type 12 in the shader's active sub-shader, with its index; null without one.
ShaderScript::Pass* FindMotionVectorPass(const Shader* shader, int32_t& passIndex);
// Pass passIndex of the active sub-shader of the material's shader; null when there is none there.
ShaderScript::Pass* MotionVectorMaterialPass(const SharedMaterialData& material, int32_t passIndex);

// The chunks of n items for a number of workers: max(1, workers) chunks of max(128, n / chunks + 1)
// items, the last taking the rest; chunks left empty are not made.
struct MotionVectorChunk
{
    size_t first = 0;
    size_t count = 0;
};
void LayoutMotionVectorChunks(size_t itemCount, int32_t workerCount, dynamic_array<MotionVectorChunk>& out);

// Step 6 for one loop: its entries copied from the context's opaque queue and an item for each one
// whose object needs its own motion (see the .cpp), with the template's matrices.
void CollectMotionVectorItems(MotionVectorRenderLoop& loop, const RenderNodeQueue& nodes,
                              const MotionVectorItem& itemTemplate, const Shader* builtinShader,
                              ShaderScript::Pass* builtinPass, int32_t builtinPassIndex);

// One chunk: items [first, first + count) of the sorted loop, each drawn alone.
void MotionVectorJob(GfxDevice& device, ShaderKeywordSet& keywords, const MotionVectorRenderLoop& loop,
                     size_t first, size_t count);

// The whole pass for a context (see the header comment). material is the built-in motion-vector
// material's record (the caller's; the loop takes its own reference), built from the setting's
// shader; null, or a shader with fewer than three passes, renders nothing. Answers whether the
// pass ran (the previous view-projections were stored).
bool RenderMotionVectors(RenderLoopContext& context, const MotionVectorFrame& frame,
                         SharedMaterialData* material, GlobalShaderPassState& passState,
                         MotionVectorHost& host, GfxDevice& device);

// The graphics settings' motion-vector material's record: made once from the setting's shader and
// kept (by instance ID; made again when it was destroyed); null when the setting is off or its
// shader is missing.
SharedMaterialData* GetBuiltinMotionVectorMaterial();

// The shader property IDs of the pass, looked up once.
struct MotionVectorPropertyIDs
{
    int32_t previousVP = 0;
    int32_t nonJitteredVP = 0;
    int32_t stereoPreviousVP = 0;
    int32_t stereoNonJitteredVP = 0;
    int32_t previousM = 0;
    int32_t hasLastPositionData = 0;
    int32_t forceNoMotion = 0;
    int32_t motionVectorDepthBias = 0;
    int32_t cameraMotionVectorsTexture = 0;
};
// Looked up on each call: the name registry can be made anew (player restarts, tests), and an
// identifier kept from before would name another property or none.
MotionVectorPropertyIDs GetMotionVectorPropertyIDs();
