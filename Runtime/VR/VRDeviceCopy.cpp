// The copy of the engine's intermediate eye pair into the device's own pair before present, when the
// device cannot take the layout the engine draws in.
//
// Threads: the main thread (the frame's after-render point).

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"

namespace
{
// Where an eye sits in a pair of the kind: its texture, its slice (-1 for a 2D texture) and its
// part (x, y, width, height as fractions).
void EyePlace(int32_t kind, int32_t eye, int32_t& texture, int32_t& slice, float (&rect)[4])
{
    texture = 0;
    slice = -1;
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = 1.0f;
    rect[3] = 1.0f;
    if (kind == kVRLayoutDoubleWide)
    {
        // Each eye its half of the one texture.
        rect[0] = eye == 1 ? 0.5f : 0.0f;
        rect[2] = 0.5f;
    }
    else if (kind == kVRLayoutArray)
        slice = eye;
    else
        texture = eye == 1 ? 1 : 0;
}

RectInt PixelPart(const RenderTexture& texture, const float (&rect)[4])
{
    const float w = float(texture.GetDescriptor().width);
    const float h = float(texture.GetDescriptor().height);
    RectInt r;
    r.x = int32_t(std::floor(rect[0] * w + 0.5f));
    r.y = int32_t(std::floor(rect[1] * h + 0.5f));
    r.width = int32_t(std::floor((rect[0] + rect[2]) * w + 0.5f)) - r.x;
    r.height = int32_t(std::floor((rect[1] + rect[3]) * h + 0.5f)) - r.y;
    return r;
}
// A single-sample depth texture of `source`'s size and depth format, to resolve its multisampled
// depth into; null when it cannot be made.
RenderTexture* MakeDepthResolveTarget(const RenderTexture& source)
{
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    auto* texture = static_cast<RenderTexture*>(object);
    RenderTextureDescriptor d;
    d.width = source.GetDescriptor().width;
    d.height = source.GetDescriptor().height;
    d.colorFormat = kRTFormatDepth;
    d.depthFormat = source.GetDescriptor().depthFormat;
    d.antiAliasing = 1;
    d.flags = kRTFlagDefault;
    texture->Reset();
    texture->SetHideFlags(61);
    texture->SetDescriptor(d);
    texture->SetName("RTDurezEyeDepthResolve");
    texture->AwakeFromLoad(kAwakeAfterAddOrClone);
    if (!texture->Create())
    {
        DeleteObjectInternal(texture);
        return nullptr;
    }
    return texture;
}
// One eye's colour from its part or slice of `from` into its part or slice of `to`.
bool CopyEyeColour(RenderTexture& from, RenderTexture& to, const VREyeCopyPlan& plan)
{
    if (plan.sourceSlice < 0 && plan.deviceSlice < 0)
        return GraphicsBlitPartIntoRect(from, plan.sourceRect, &to, PixelPart(to, plan.deviceRect));
    // A slice of an array: the slice copy reads the source's slice ("_ArraySliceIndex"), the
    // plain copy writes into the destination's slice.
    Material* material =
        GetBlitMaterial(plan.sourceSlice >= 0 ? BlitMaterialKind::kTexArraySlice : BlitMaterialKind::kCopy);
    if (material == nullptr)
        return false;
    if (plan.sourceSlice >= 0)
        MaterialSetFloatProperty(*material, FastPropertyNameFromString("_ArraySliceIndex"), float(plan.sourceSlice));
    return BlitQuad(&from, plan.sourceRect, &to, plan.deviceSlice >= 0 ? plan.deviceSlice : 0, *material);
}

void DestroyDepthResolveTarget(RenderTexture* resolveTarget)
{
    if (resolveTarget == nullptr)
        return;
    if (GetActiveRenderTexture() == resolveTarget)
        RenderTextureSetActive(nullptr);
    DeleteObjectInternal(resolveTarget);
}
} // namespace

bool VRCopyEyeDepth(RenderTexture& from, RenderTexture& to, const VREyeCopyPlan& plan, RenderTexture*& resolveTarget)
{
    RenderSurfaceBase* const fromDepth = from.GetDepthSurface();
    if (fromDepth == nullptr || to.GetDepthSurface() == nullptr || to.GetDepthTextureID() == kNoTextureID ||
        from.GetDescriptor().depthFormat == kDepthFormatNone || to.GetDescriptor().depthFormat == kDepthFormatNone ||
        !IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    TextureID source = from.GetDepthTextureID();
    int32_t sourceElement = plan.sourceSlice >= 0 ? plan.sourceSlice : 0;
    if (fromDepth->samples > 1)
    {
        // A multisampled depth is resolved whole first (a resolve copies a region onto the same
        // region only), then copied from the single-sample texture.
        if (resolveTarget == nullptr)
            resolveTarget = MakeDepthResolveTarget(from);
        if (resolveTarget == nullptr || resolveTarget->GetDepthSurface() == nullptr)
            return false;
        RenderTextureSetActive(&from);
        device.ResolveDepthIntoTexture(nullptr, resolveTarget->GetDepthSurface());
        source = resolveTarget->GetTextureID();
        sourceElement = 0;
    }
    if (source == kNoTextureID)
        return false;
    const RectInt part = PixelPart(from, plan.sourceRect);
    const RectInt into = PixelPart(to, plan.deviceRect);
    const int32_t width = std::min(part.width, into.width);
    const int32_t height = std::min(part.height, into.height);
    if (width <= 0 || height <= 0)
        return false;
    device.CopyTextureRegion(source, sourceElement, 0, part.x, part.y, width, height, to.GetDepthTextureID(),
                             plan.deviceSlice >= 0 ? plan.deviceSlice : 0, 0, into.x, into.y);
    return true;
}

void VRPlanEyeCopies(int32_t sourceKind, int32_t deviceKind, VREyeCopyPlan (&plans)[2])
{
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        VREyeCopyPlan& plan = plans[eye];
        EyePlace(sourceKind, eye, plan.sourceTexture, plan.sourceSlice, plan.sourceRect);
        EyePlace(deviceKind, eye, plan.deviceTexture, plan.deviceSlice, plan.deviceRect);
    }
}

bool VRSendTextureEvent(RenderTexture* texture, int32_t kind, bool rightEyeOnly)
{
    if (!QueryPlugins(kVRTextureEvent, PluginQueryMode::AnyAnswersTrue))
        return false;
    VRTextureEventRecord record;
    if (texture != nullptr && IsGfxDeviceCreated())
        record.nativeTexture = GetGfxDevice().GetNativeTexturePointer(texture->GetTextureID());
    record.kind = kind;
    record.rightEyeOnly = rightEyeOnly ? 1 : 0;
    SendPluginEvent(kVRTextureEvent, &record);
    return true;
}

bool VRDevice::CopyToDeviceTextures(bool withDepth)
{
    if (!m_Active || m_EyeTextures == nullptr || !m_EyeTextures->intermediateInUse || !IsGfxDeviceCreated())
        return false;
    const VREyeTargetPair& source = m_EyeTextures->intermediate;
    const VREyeTargetPair* device = m_EyeTextures->CurrentDevicePair();
    if (device == nullptr)
        return false;
    VREyeCopyPlan plans[2];
    VRPlanEyeCopies(source.kind, device->kind, plans);
    RenderTexture* const active = GetActiveRenderTexture();
    bool copied = true;
    for (const VREyeCopyPlan& plan : plans)
    {
        RenderTexture* from = source.textures[plan.sourceTexture];
        RenderTexture* to = device->textures[plan.deviceTexture];
        if (from == nullptr || to == nullptr || from == to)
        {
            copied = false;
            continue;
        }
        VRSendTextureEvent(to, device->kind, false);
        copied = CopyEyeColour(*from, *to, plan) && copied;
    }
    // The depth the same way, for a device that takes it, where the graphics device copies images
    // (OpenGL ES 2 cannot: said once, and the device's depth stays as cleared).
    if (withDepth && GetGraphicsCaps().copyTextureSupport == 0)
    {
        if (!m_DepthCopyRefusalLogged)
            WarningString("VR device: this graphics device cannot copy the eyes' depth into the device's textures; "
                          "their depth stays clear.");
        m_DepthCopyRefusalLogged = true;
    }
    else if (withDepth)
    {
        RenderTexture* resolveTarget = nullptr;
        for (const VREyeCopyPlan& plan : plans)
        {
            RenderTexture* from = source.textures[plan.sourceTexture];
            RenderTexture* to = device->textures[plan.deviceTexture];
            if (from == nullptr || to == nullptr || from == to || !VRCopyEyeDepth(*from, *to, plan, resolveTarget))
                copied = false;
        }
        DestroyDepthResolveTarget(resolveTarget);
    }
    RenderTextureSetActive(active);
    return copied;
}

int32_t VRDevice::ResolveStackEyesInto(RenderTexture* const (&eyes)[2])
{
    if (!m_Active || m_EyeTextures == nullptr || !IsGfxDeviceCreated() || eyes[0] == nullptr)
        return 0;
    const int32_t kind = m_EyeTextures->CurrentTargetKind();
    VREyeCopyPlan plans[2];
    VRPlanEyeCopies(kind, kind, plans);
    RenderTexture* const active = GetActiveRenderTexture();
    int32_t done = 0;
    // Colour: multisampled eyes are resolved; eyes the graphics device could not multisample (the
    // stack's textures were then made with one sample) are copied, or the eyes would stay as cleared.
    RenderSurfaceBase* const targets[2] = {eyes[0]->GetColorSurface(),
                                           eyes[1] != nullptr ? eyes[1]->GetColorSurface() : nullptr};
    if (targets[0] != nullptr && targets[0]->samples > 1)
    {
        ConfigureEyeTargets(targets, true);
        done |= kVRStackEyesResolved;
    }
    else
    {
        for (const VREyeCopyPlan& plan : plans)
        {
            RenderTexture* from = eyes[plan.sourceTexture] != nullptr ? eyes[plan.sourceTexture] : eyes[0];
            RenderTexture* to = m_EyeTextures->GetCurrentTargetTexture(plan.deviceTexture);
            if (to != nullptr && to != from && CopyEyeColour(*from, *to, plan))
                done |= kVRStackEyesCopied;
        }
    }
    // Depth, for a device taking it, where the graphics device copies images.
    if (UsesDeviceDepth() && GetGraphicsCaps().copyTextureSupport != 0)
    {
        RenderTexture* resolveTarget = nullptr;
        for (const VREyeCopyPlan& plan : plans)
        {
            RenderTexture* from = eyes[plan.sourceTexture] != nullptr ? eyes[plan.sourceTexture] : eyes[0];
            RenderTexture* to = m_EyeTextures->GetCurrentTargetTexture(plan.deviceTexture);
            if (to != nullptr && to != from && VRCopyEyeDepth(*from, *to, plan, resolveTarget))
                done |= kVRStackEyesDepthCopied;
        }
        DestroyDepthResolveTarget(resolveTarget);
    }
    RenderTextureSetActive(active);
    return done;
}
