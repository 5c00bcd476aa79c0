/*
 * Runs up to two passes over one queue, depth first and depth-normals second. In each, the host
 * binds the target, the queue is drawn and the camera's set-up is restored. The two parts are
 * decided separately, so a skipped depth part still lets the depth-normals part run.
 */
#include "Runtime/Camera/RenderLoops/RenderQueueIntoDepthTextures.h"

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/ShaderTags.h"

void RenderQueueIntoDepthTextures(RenderLoopContext& context, const DepthTexturesTargets& targets,
                                  const dynamic_array<RenderQueueEntry>& queue,
                                  const GlobalShaderPassState& passState, DepthTexturesHost& host,
                                  const DepthPassFrame& frame)
{
    // The depth texture is required even when the mode asks for depth-normals alone: without it
    // neither part runs.
    if (targets.depth == nullptr || queue.empty())
        return;
    const uint32_t setup = targets.isLeftovers ? kDepthTexturesLeftoversSetup : kDepthTexturesQueueSetup;
    const uint32_t mode = host.GetDepthTextureMode();
    if (!targets.skipDepth && host.SupportsDepthStencilTextures() && (mode & kDepthTexturesModeDepth) != 0)
    {
        host.SetDepthTarget(targets.depth, targets.depthHasOwnBuffer);
        // No shader and no tag: each material draws its own depth pass.
        const ReplacementShader noReplacement;
        RenderDepthPassForQueue(queue, context.scene, noReplacement, false, passState, frame);
        host.SetupCameraRender(setup);
    }
    if (targets.depthNormals == nullptr || (mode & kDepthTexturesModeDepthNormals) == 0)
        return;
    const Shader* shader = host.GetDepthNormalsShader();
    // Tested before the target is bound, so a null shader leaves the target and render state as
    // the depth part left them.
    if (shader == nullptr)
        return;
    host.SetDepthNormalsTarget(targets.depthNormals);
    ReplacementShader replacement;
    replacement.shader = shader;
    replacement.tagKey = ShaderTagFromString("RenderType");
    RenderReplacementPassForQueue(queue, context.scene, replacement, passState, frame);
    host.SetupCameraRender(setup);
}
