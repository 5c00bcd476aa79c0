/*
 * Opens, ends and commits the command buffers and encoders held in MetalCommandState.
 * MetalEnsureCommandBuffer takes the frame's buffer from the queue the application layer names,
 * the encoder functions record on it, and MetalCommit submits it and empties both buffer fields,
 * so that the next ensure starts a new one. An encoder has to be ended before its buffer is
 * committed or another encoder is opened on it.
 */
#include "Runtime/GfxDevice/metal/MetalCommandBuffers.h"

#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"

mtl::CommandQueue& MetalCurrentCommandQueue()
{
    static mtl::CommandQueue queue;
    return queue;
}

void MetalEnsureCommandBuffer(MetalCommandState& state)
{
    // The queue is asked for on each call because the layer may name another one. Work already
    // recorded belongs to the old queue, so it is committed there before a buffer is taken from
    // the new one, and the device forgets its cached bindings, which do not carry over to new
    // encoders.
    mtl::CommandQueue chosen = GetMetalCommandQueue(0);
    mtl::CommandQueue& current = MetalCurrentCommandQueue();
    if (current && state.commandBuffer && chosen != current)
    {
        if (state.hooks.invalidateState)
            state.hooks.invalidateState(state.hooks.device);
        MetalCommit(state, MetalCommitWait::None);
    }
    current = chosen;
    // After a queue switch the commit has emptied the field, so this also makes the new queue's
    // first buffer. A nil result is not counted, and the next call tries again.
    if (!state.commandBuffer)
    {
        state.commandBuffer = current.commandBuffer();
        if (state.commandBuffer)
            ++state.commandBuffersMade;
    }
}

namespace
{
void Wait(const mtl::CommandBuffer& buffer, MetalCommitWait wait)
{
    if (wait == MetalCommitWait::UntilScheduled)
        buffer.waitUntilScheduled();
    else if (wait == MetalCommitWait::UntilCompleted)
        buffer.waitUntilCompleted();
}
} // namespace

void MetalCommit(MetalCommandState& state, MetalCommitWait wait)
{
    if (!state.commandBuffer)
        return;
    // Metal does not accept a commit while an encoder is open, and this encoder may sit on either
    // buffer. The hook runs after it, while both buffers can still take commands.
    MetalEndComputeEncoder(state);
    if (state.hooks.beforeCommit)
        state.hooks.beforeCommit(state.hooks.device);
    // The secondary buffer goes first because its compute work has to run ahead of the frame's
    // rendering.
    if (state.secondaryCommandBuffer)
    {
        state.secondaryCommandBuffer.commit();
        Wait(state.secondaryCommandBuffer, wait);
    }
    state.commandBuffer.enqueue();
    state.commandBuffer.commit();
    Wait(state.commandBuffer, wait);
    state.commandBuffer = mtl::CommandBuffer();
    state.secondaryCommandBuffer = mtl::CommandBuffer();
}

void MetalBeginRenderEncoder(MetalCommandState& state, const mtl::RenderPassDescriptor& descriptor)
{
    state.passDescriptor = descriptor;
    const mtl::Texture attachment0 = descriptor.colorAttachment(0).texture();
    // Without a drawable both textures can be nil and would compare equal; the first test keeps
    // such a pass from counting as a back-buffer pass.
    state.passTargetsBackBuffer = attachment0 && attachment0 == state.drawableTexture;
    MetalEnsureCommandBuffer(state);
    state.renderEncoder = state.commandBuffer.renderCommandEncoder(descriptor);
    state.passOpen = true;
}

mtl::StoreAction MetalStoreActionFor(int storeAction, uint32_t metalFlags, bool hasResolve,
                                     bool storeAndResolve)
{
    int index = storeAction;
    // Fits the request to the resolve texture. With one, 3 (don't care) becomes 1, so the resolve
    // still happens, and 0 (store) becomes 2, store and resolve. Without one, 1 and 2 fall back to
    // 0, a plain store.
    if (hasResolve)
        index = storeAction == 3 ? 1 : storeAction == 0 ? 2 : storeAction;
    else if (storeAction == 1 || storeAction == 2)
        index = 0;
    if ((metalFlags & kMetalSurfaceResolveOnly) && !storeAndResolve)
        return mtl::StoreActionStore;
    // Where the device can't do both, the resolve wins over keeping the samples: action 0 with a
    // resolve texture becomes 2 and ends as MultisampleResolve.
    if (index == 2)
        return storeAndResolve ? mtl::StoreActionStoreAndMultisampleResolve
                               : mtl::StoreActionMultisampleResolve;
    if (index > 3)
        return mtl::StoreActionDontCare;
    switch (index)
    {
        case 0:
            return mtl::StoreActionStore;
        case 1:
            return mtl::StoreActionMultisampleResolve;
        default:
            return mtl::StoreActionDontCare;
    }
}

void MetalEndRenderEncoder(MetalCommandState& state, const MetalDeferredStores* stores)
{
    // Metal wants a real store action for each attachment left as Unknown before the encoder ends.
    // Attachments whose action was settled on the descriptor are passed over.
    if (stores && state.passDescriptor && state.renderEncoder)
    {
        for (int i = 0; i < stores->colorCount && i < 8; ++i)
        {
            mtl::RenderPassAttachmentDescriptor a = state.passDescriptor.colorAttachment(i);
            if (a && a.texture() && a.storeAction() == mtl::StoreActionUnknown)
                state.renderEncoder.setColorStoreAction(
                    MetalStoreActionFor(stores->colorStore[i], stores->colorMetalFlags[i],
                                        bool(a.resolveTexture()), stores->storeAndResolve),
                    uint32_t(i));
        }
        // A depth resolve texture decides alone; without one, 3 discards and anything else stores.
        // Stencil below follows the same depthStore value but has no resolve case.
        mtl::RenderPassAttachmentDescriptor depth = state.passDescriptor.depthAttachment();
        if (depth && depth.texture() && depth.storeAction() == mtl::StoreActionUnknown)
            state.renderEncoder.setDepthStoreAction(depth.resolveTexture()
                                                        ? mtl::StoreActionMultisampleResolve
                                                    : stores->depthStore == 3 ? mtl::StoreActionDontCare
                                                                              : mtl::StoreActionStore);
        mtl::RenderPassAttachmentDescriptor stencil = state.passDescriptor.stencilAttachment();
        if (stencil && stencil.texture() && stencil.storeAction() == mtl::StoreActionUnknown)
            state.renderEncoder.setStencilStoreAction(stores->depthStore == 3 ? mtl::StoreActionDontCare
                                                                              : mtl::StoreActionStore);
    }
    state.passDescriptor = mtl::RenderPassDescriptor();
    state.renderEncoder.endEncoding();
    state.renderEncoder = mtl::RenderCommandEncoder();
    state.passOpen = false;
    // Runs last, with the encoder field empty and the pass marked closed, so the callback may open
    // encoders of its own on the state's buffers.
    if (state.endOfPassCallback)
        state.endOfPassCallback(state.endOfPassData, state);
}

void MetalEndComputeEncoder(MetalCommandState& state)
{
    if (!state.computeEncoder)
        return;
    state.computeEncoder.endEncoding();
    state.computeEncoder = mtl::ComputeCommandEncoder();
}

// Only one compute encoder is open at a time. An open one is returned whatever buffer is passed,
// so a caller who needs it on this buffer has to end the other first.
mtl::ComputeCommandEncoder MetalComputeEncoderOn(MetalCommandState& state, mtl::CommandBuffer& commandBuffer)
{
    if (!state.computeEncoder)
        state.computeEncoder = commandBuffer.computeCommandEncoder();
    return state.computeEncoder;
}

// Does not make a command buffer; call MetalEnsureCommandBuffer first.
mtl::ComputeCommandEncoder MetalCurrentComputeEncoder(MetalCommandState& state)
{
    return MetalComputeEncoderOn(state, state.commandBuffer);
}

mtl::ComputeCommandEncoder MetalEarlyComputeEncoder(MetalCommandState& state)
{
    if (state.computeEncoder)
        return state.computeEncoder;
    if (!state.secondaryCommandBuffer)
    {
        state.secondaryCommandBuffer = MetalCurrentCommandQueue().commandBuffer();
        // Enqueuing at once reserves a place in the queue ahead of the main buffer, which is
        // enqueued only in MetalCommit.
        state.secondaryCommandBuffer.enqueue();
    }
    state.computeEncoder = state.secondaryCommandBuffer.computeCommandEncoder();
    return state.computeEncoder;
}

// A command buffer takes one open encoder at a time, so the caller ends the render and compute
// encoders first, as CopyComputeBufferCount does.
mtl::BlitCommandEncoder MetalBlitEncoder(MetalCommandState& state)
{
    MetalEnsureCommandBuffer(state);
    return state.commandBuffer.blitCommandEncoder();
}

void MetalSetEndOfPassCallback(MetalCommandState& state, MetalEndOfPassCallback callback, void* data)
{
    state.endOfPassCallback = callback;
    state.endOfPassData = data;
}
