#pragma once
// How sprite render nodes draw. A sprite node's custom data (SpriteRenderNodeData) holds one
// reference each to the render data's device buffers and its shared mesh, the tint, the flips and
// the mask interaction. The node is drawn by copying its mesh into the device's dynamic vertex buffer
// (positions mirrored by the flips, the tint as every vertex's colour), alone or batched with the
// sprite nodes after it: a batch bakes every sprite into world space and draws them at once.
//
// A sprite may start a batch with at most 300 vertices, at most 900 vertex attributes (vertices x
// bound channels) and fewer than 32,000 indices; sprites join while the mask interaction and the
// bound channels agree, the batch stays under 65,536 vertices and at most 32,000 indices, so every
// batch is addressed with 16-bit indices in one chunk. The rest is drawn one node at a time.
//
// Vertices are written as position (3 floats), colour (4 bytes), first texture coordinate (2 floats):
// the default stream-0 layout of those channels.
//
// Threads: the render thread (the main thread here); the stencil table is set on the main thread
// while nothing draws.

#include <cstddef>
#include <cstdint>

struct DeviceStencilState;
struct GfxBuffer;
class GfxDevice;
struct GfxStencilState;
struct RenderNode;
struct RenderNodeRunItem;
struct RenderNodeRunOptions;
struct SharedMeshData;
struct SharedMeshRenderingData;

struct SpriteRenderNodeData
{
    SharedMeshRenderingData* gpu = nullptr; // one reference
    SharedMeshData* mesh = nullptr;         // one reference
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t flipX = 0;
    uint8_t flipY = 0;
    int32_t maskInteraction = 0;
    GfxBuffer* deformableBuffer = nullptr;
};

// Batch limits.
inline constexpr uint32_t kSpriteBatchMaxSpriteVertices = 300;
inline constexpr uint32_t kSpriteBatchMaxSpriteAttributes = 900;
inline constexpr uint32_t kSpriteBatchSpriteIndexLimit = 32000; // a sprite's indices stay below it
inline constexpr uint32_t kSpriteBatchVertexLimit = 65536;      // a batch's vertices stay below it
inline constexpr uint32_t kSpriteBatchMaxIndices = 32000;       // a batch's indices reach at most it

// The channels a sprite draw writes (position, colour, first texture coordinate) and their stride.
uint32_t SpriteDrawChannelMask();
inline constexpr uint32_t kSpriteDrawVertexStride = 24;

// The vertex colour of a tint: in linear colour space r, g, b go through the sRGB-to-linear curve;
// then each channel is clamped to [0, 1], scaled by 255 and truncated. Bytes r, g, b, a in memory.
uint32_t SpriteVertexColor(const float color[4], bool linear);
float SpriteGammaToLinear(float value);

// The description of a mask interaction's stencil state: 0 no stencil test; 1 test less-equal, 2
// greater, read mask 0xFF, write mask 0, every operation "keep", on both faces. Interactions outside
// 0..2 answer the description of 0.
void SpriteMaskStencilDescription(int32_t interaction, GfxStencilState& out);
// The three interactions' device states, in order, made with the current graphics device (which
// keeps them). False, states unchanged, when no device exists.
bool CreateMaskStencilStates(DeviceStencilState* states[3]);
// The device states of the three interactions, made by the sprite renderer module when the device
// starts (null entries: the stencil state is left as the pass set it). Applied with reference 1.
void SetSpriteMaskStencilStates(DeviceStencilState* const states[3]);
DeviceStencilState* GetSpriteMaskStencilState(int32_t interaction);

// Whether a node may start a batch and whether a following node may join one.
bool SpriteNodeCanStartBatch(const SpriteRenderNodeData& data, uint32_t boundChannelCount);
bool SpriteNodeCanJoinBatch(const SpriteRenderNodeData& first, const SpriteRenderNodeData& next,
                            uint32_t batchVertices, uint32_t batchIndices);

// The node callbacks: one node through the dynamic buffer, the externally deformed one from its
// buffer, a run (consecutive sprite nodes batched), and the release of the node's references.
void SpriteRenderNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
void SpriteRenderNodeDrawDeformed(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
void SpriteRenderNodeDrawBatched(GfxDevice& device, const RenderNode* nodes, const RenderNodeRunItem* run,
                                 size_t count, uint32_t channelMask, const RenderNodeRunOptions& options);
void SpriteRenderNodeCleanup(RenderNode* nodes, int32_t index);

// Draw statistics of the batched callback since the last reset (tests and benchmarks).
struct SpriteBatchStats
{
    uint32_t batches = 0;      // batched dynamic draws
    uint32_t batchedNodes = 0; // nodes drawn in batches
    uint32_t singleNodes = 0;  // nodes drawn alone
};
SpriteBatchStats& GetSpriteBatchStats();
