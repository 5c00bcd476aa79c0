#pragma once
// The render-loop driver's step that adds a queue's late objects (the transparent queue, the forward
// leftovers of the deferred paths) to the camera's depth and depth-normals textures: the depth pass
// over the queue into the depth texture, then the built-in depth-normals replacement ("RenderType")
// into the depth-normals texture, each followed by the camera's render state set up again. What it
// needs of the camera (its depth texture mode, the targets, the set-up, the depth-normals shader and
// the device's support) comes through a host the camera code supplies.
//
// Nothing happens, silently, without a depth texture or with an empty queue; the depth part is left
// out when skipped, unsupported or not asked for by the mode; the depth-normals part without its
// texture, its mode bit or a loadable shader.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DepthPass.h"

class RenderLoopContext;
class RenderTexture;

class DepthTexturesHost
{
public:
    virtual ~DepthTexturesHost() = default;
    // The camera's depth texture mode (kDepthTexturesModeDepth, kDepthTexturesModeDepthNormals).
    virtual uint32_t GetDepthTextureMode() const = 0;
    // The device makes depth textures that carry a stencil buffer.
    virtual bool SupportsDepthStencilTextures() const = 0;
    // The depth texture as the target: alone when it has its own depth buffer, else its colour
    // surface with the depth surface of the camera's current target.
    virtual void SetDepthTarget(RenderTexture* depth, bool depthHasOwnBuffer) = 0;
    // The depth-normals texture with the depth surface of the camera's current target.
    virtual void SetDepthNormalsTarget(RenderTexture* depthNormals) = 0;
    // The camera's render state set up again (set-up flags).
    virtual void SetupCameraRender(uint32_t flags) = 0;
    // The graphics settings' depth-normals shader, null while the setting is off or it cannot load.
    virtual const Shader* GetDepthNormalsShader() const = 0;
};

inline constexpr uint32_t kDepthTexturesModeDepth = 1;
inline constexpr uint32_t kDepthTexturesModeDepthNormals = 2;
// The set-up flags after each pass: 4 for the leftovers, 36 for the transparent queue.
inline constexpr uint32_t kDepthTexturesLeftoversSetup = 4;
inline constexpr uint32_t kDepthTexturesQueueSetup = 36;

struct DepthTexturesTargets
{
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthHasOwnBuffer = false;
    bool skipDepth = false;
    bool isLeftovers = false;
};

void RenderQueueIntoDepthTextures(RenderLoopContext& context, const DepthTexturesTargets& targets,
                                  const dynamic_array<RenderQueueEntry>& queue,
                                  const GlobalShaderPassState& passState, DepthTexturesHost& host,
                                  const DepthPassFrame& frame);
