/*
 * Checks render-target and render-pass requests before a device sees them, and supplies the base
 * device's emulation of passes through plain target changes. A pass enters through
 * GfxBeginRenderPass, is copied into the device and started there; the base version works out load
 * and store actions for each sub-pass, then binds the first one. GfxNextSubPass moves the index
 * and binds the next, and GfxEndRenderPass performs the requested resolves and closes the pass.
 * The rest creates, aliases and destroys surface records, keeping the dynamic-resolution manager's
 * registrations in step with their lifetime.
 */
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicResolutionScaleManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Whether the scale manager should know this surface. Creation, aliasing and destruction all ask
// this, so the masked flags must not change during a surface's life, or the manager could keep a
// pointer to a freed record.
bool RegistersScaled(const RenderSurfaceBase& surface)
{
    // The comparison wants the dynamic-scale flag set and the other masked bits clear. For depth
    // surfaces the mask has one more bit, 0x1000, which rules a surface out as well.
    const uint32_t mask = surface.isColor ? 0x140u : 0x1140u;
    return (surface.flags & mask) == kSurfaceCreateDynamicScale;
}

// Fills the part common to colour and depth surfaces. The platform object, the scale registration
// and the load action are left to the two callers, which also pass a null result on.
RenderSurfaceBase* CreateSurface(GfxDevice& device, bool color, TextureID textureID, int width, int height,
                                 int samples, int depth, int dimension, uint32_t flags)
{
    RenderSurfaceBase* surface = device.AllocRenderSurface(color);
    if (surface == nullptr)
        return nullptr;
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->depth = depth;
    surface->samples = samples;
    surface->flags = flags;
    surface->dimension = dimension;
    surface->isBackBuffer = 0;
    // Contents of a memoryless surface need no storing, but only where the device really has such
    // textures; elsewhere the record's default store action stays.
    if ((flags & kSurfaceCreateMemoryless) != 0 && GetGraphicsCaps().hasMemorylessRenderTextures)
        surface->storeAction = kStoreActionDontCare;
    return surface;
}

// Where one attachment is used across the pass, as sub-pass indices. EmulateBegin gathers this
// first, since a sub-pass's store action depends on later ones.
struct AttachmentUse
{
    // Starts above any real sub-pass index so that std::min takes the first use found.
    int firstUse = 0x7FFFFFF;
    int lastUse = 0;
    bool usedAsInput = false;
};

// A clear or don't-care request holds only until the attachment's first use; after that the
// earlier contents must be loaded. With a clear requested and colour uses in sub-passes 1 and 2,
// sub-pass 1 clears (1 >= 1) and sub-pass 2 loads (1 < 2).
uint8_t DeriveLoad(int requested, const AttachmentUse& use, int subPass)
{
    if ((requested == kLoadActionClear || requested == kLoadActionDontCare) && use.firstUse >= subPass)
        return uint8_t(requested);
    return kLoadActionLoad;
}

uint8_t DeriveStore(int requested, const AttachmentUse& use, int subPass)
{
    // The resolve itself happens in EmulateEnd, after the last sub-pass, so the multisampled
    // contents have to be stored until then.
    if (requested == kStoreActionResolve || requested == kStoreActionStoreAndResolve)
        return kStoreActionStore;
    // Contents may be dropped only after the last use, and not at all if some sub-pass reads them
    // as input. With the last use in sub-pass 2 and no input use, sub-pass 1 stores and sub-pass 2
    // doesn't.
    if (requested == kStoreActionDontCare)
        return use.lastUse > subPass || use.usedAsInput ? kStoreActionStore : kStoreActionDontCare;
    return kStoreActionStore;
}
} // namespace

// Static functions working on the state inside GfxDevice. The first four methods with public
// wrappers below validate and then call the device; the Emulate ones are what the base device's
// own pass methods run.
class GfxDeviceValidated
{
public:
    static void SetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup)
    {
        // The clamp bounds this check only; the device receives the setup with its count
        // unchanged. Null colour entries are accepted.
        const int count = std::clamp(setup.colorCount, 0, kMaxSupportedRenderTargets);
        for (int i = 0; i < count; ++i)
        {
            if (setup.color[i] != nullptr && !setup.color[i]->isColor)
            {
                ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
                return;
            }
        }
        if (setup.depth != nullptr && setup.depth->isColor)
        {
            ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
            return;
        }
        // Recorded before the device call, so the device's state already holds the new mip, face
        // and slice when its SetRenderTargets runs. A refused setup changes neither.
        device.StoreRenderTargetPlacement(setup.mipLevel, setup.cubemapFace, setup.depthSlice);
        device.SetRenderTargets(setup);
    }

    // All checks come before the first write to the device, so a false answer leaves its stored
    // pass and sub-pass index as they were. The emulation relies on these checks and indexes
    // attachments without testing again.
    static bool BeginRenderPass(GfxDevice& device, const RenderPassSetup& setup)
    {
        if (setup.attachments.empty())
        {
            ErrorString("BeginRenderPass: No attachments specified");
            return false;
        }
        if (setup.subPasses.empty())
        {
            ErrorString("BeginRenderPass: No subpasses specified");
            return false;
        }
        int refWidth = 0, refHeight = 0, refSamples = 0;
        for (size_t i = 0; i < setup.attachments.size(); ++i)
        {
            const RenderSurfaceBase* surface = setup.attachments[i].surface;
            if (surface == nullptr)
            {
                ErrorString("BeginRenderPass: Attachment surface == NULL");
                return false;
            }
            // The first attachment with a real size sets the reference. For sizes 0x0, 1280x720
            // and 1280x720 the second one becomes the reference and the third is compared with it;
            // a later 0x0 attachment is skipped, its sample count included.
            if (refWidth == 0 || refHeight == 0)
            {
                refWidth = surface->width;
                refHeight = surface->height;
                refSamples = surface->samples;
                continue;
            }
            if (surface->width != 0 && surface->height != 0)
            {
                if (surface->width != refWidth || surface->height != refHeight)
                {
                    ErrorStringMsg(
                        "BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in "
                        "attachment %d",
                        refWidth, refHeight, surface->width, surface->height, int(i));
                    return false;
                }
                if (surface->samples != refSamples)
                {
                    ErrorString("BeginRenderPass: Attachment AA sample counts must match");
                    return false;
                }
            }
        }
        const int attachmentCount = int(setup.attachments.size());
        // An index of -1 means a pass without depth. The range test has to precede the surface
        // lookup that follows it.
        if (setup.depthAttachmentIndex != -1)
        {
            if (setup.depthAttachmentIndex < 0 || setup.depthAttachmentIndex >= attachmentCount)
            {
                ErrorStringMsg("BeginRenderPass: Depth attachment index %d is out of range",
                               setup.depthAttachmentIndex);
                return false;
            }
            if (setup.attachments[setup.depthAttachmentIndex].surface->isColor)
            {
                ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
                return false;
            }
        }
        for (const SubPass& subPass : setup.subPasses)
        {
            // The emulation walks a sub-pass's colours and writes one slot per colour without a
            // bound of its own, so the limit is enforced here.
            if (subPass.colors.size() > size_t(kMaxSupportedRenderTargets))
            {
                ErrorStringMsg("BeginRenderPass: A subpass has more than %d color attachments",
                               kMaxSupportedRenderTargets);
                return false;
            }
            // One loop checks both index lists; the pointer tells which list's size applies. If
            // both pointers are null, both lists are empty and either size is 0.
            for (const int32_t* list : {subPass.colors.data(), subPass.inputs.data()})
            {
                const size_t n =
                    list == subPass.colors.data() ? subPass.colors.size() : subPass.inputs.size();
                for (size_t k = 0; k < n; ++k)
                    if (list[k] < 0 || list[k] >= attachmentCount)
                    {
                        ErrorStringMsg("BeginRenderPass: Attachment index %d is out of range", list[k]);
                        return false;
                    }
            }
            // Runs after the range check because it indexes with these values. Inputs are not
            // tested for kind, so a depth surface may be read as input.
            for (int32_t index : subPass.colors)
                if (!setup.attachments[index].surface->isColor)
                {
                    ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                    return false;
                }
        }
        // Later sub-passes read the device's copy, so the caller's setup need not outlive this
        // call. A caller may also pass the device's own record, which then needs no copying.
        if (&setup != &device.m_RenderPass)
        {
            device.m_RenderPass.subPasses = setup.subPasses;
            device.m_RenderPass.attachments = setup.attachments;
            device.m_RenderPass.depthAttachmentIndex = setup.depthAttachmentIndex;
        }
        // Set before the device call: the base BeginRenderPass binds its first sub-pass through
        // this index.
        device.m_CurrentSubPass = 0;
        device.BeginRenderPass(device.m_RenderPass);
        return true;
    }

    static void NextSubPass(GfxDevice& device)
    {
        // The index is -1 outside a pass; EndRenderPass puts it back to that.
        if (device.m_CurrentSubPass == -1)
        {
            ErrorString("NextSubPass: Not inside a renderpass");
            return;
        }
        if (device.m_CurrentSubPass + 1 >= int(device.m_RenderPass.subPasses.size()))
        {
            ErrorString("NextSubPass: Already at the last subpass");
            return;
        }
        // The index moves first because the device's NextSubPass binds whatever sub-pass it names.
        ++device.m_CurrentSubPass;
        device.NextSubPass();
    }

    static void EndRenderPass(GfxDevice& device)
    {
        if (device.m_CurrentSubPass == -1)
        {
            ErrorString("EndRenderPass: Not inside a renderpass");
            return;
        }
        // The index is reset only afterwards, so the pass still counts as open while the device
        // ends it.
        device.EndRenderPass();
        device.m_CurrentSubPass = -1;
    }

    // Plans the whole pass in two walks: the first collects the uses of each attachment, the
    // second turns the requested actions into actions per sub-pass. It ends by binding sub-pass 0.
    static void EmulateBegin(GfxDevice& device)
    {
        const RenderPassSetup& pass = device.m_RenderPass;
        const int subPassCount = int(pass.subPasses.size());
        dynamic_array<AttachmentUse> uses(pass.attachments.size(), kMemTempAlloc);
        // Depth is bound in every sub-pass, so its use spans them all. In a pass of three
        // sub-passes a requested clear happens in sub-pass 0 and depth is loaded in 1 and 2.
        if (pass.depthAttachmentIndex >= 0)
        {
            uses[pass.depthAttachmentIndex].firstUse = 0;
            uses[pass.depthAttachmentIndex].lastUse = subPassCount - 1;
        }
        for (int i = 0; i < subPassCount; ++i)
        {
            // Only the fact of being read is kept, not where, so such an attachment is stored by
            // each sub-pass that draws to it.
            for (int32_t input : pass.subPasses[i].inputs)
                uses[input].usedAsInput = true;
            for (int32_t color : pass.subPasses[i].colors)
            {
                uses[color].firstUse = std::min(uses[color].firstUse, i);
                uses[color].lastUse = std::max(uses[color].lastUse, i);
            }
        }
        device.m_SubPassActions.clear();
        // The slots filled below are those EmulateApply reads: one for each colour in the
        // sub-pass's list, and depth only when the pass has a depth attachment.
        device.m_SubPassActions.resize(size_t(subPassCount));
        for (int i = 0; i < subPassCount; ++i)
        {
            GfxDevice::SubPassActions& actions = device.m_SubPassActions[i];
            const SubPass& subPass = pass.subPasses[i];
            for (size_t k = 0; k < subPass.colors.size(); ++k)
            {
                const RenderPassAttachment& a = pass.attachments[subPass.colors[k]];
                actions.colorLoad[k] = DeriveLoad(a.loadAction, uses[subPass.colors[k]], i);
                actions.colorStore[k] = DeriveStore(a.storeAction, uses[subPass.colors[k]], i);
            }
            if (pass.depthAttachmentIndex >= 0)
            {
                const RenderPassAttachment& d = pass.attachments[pass.depthAttachmentIndex];
                actions.depthLoad = DeriveLoad(d.loadAction, uses[pass.depthAttachmentIndex], i);
                actions.depthStore = DeriveStore(d.storeAction, uses[pass.depthAttachmentIndex], i);
            }
        }
        // The index is already 0, so this applies the first sub-pass rather than moving on.
        device.NextSubPass();
    }

    // Turns the current sub-pass into an ordinary target setup with the planned actions, clears if
    // asked, then publishes its inputs as textures.
    static void EmulateApply(GfxDevice& device)
    {
        const RenderPassSetup& pass = device.m_RenderPass;
        const int index = device.m_CurrentSubPass;
        // Nothing is bound when no pass is open or no actions were planned for this index.
        if (index < 0 || index >= int(pass.subPasses.size()) || index >= int(device.m_SubPassActions.size()))
            return;
        const SubPass& subPass = pass.subPasses[index];
        const GfxDevice::SubPassActions& actions = device.m_SubPassActions[index];
        RenderTargetSetup setup;
        setup.colorCount = int(subPass.colors.size());
        bool clearColor = false;
        ColorRGBAf clearValue;
        for (size_t k = 0; k < subPass.colors.size(); ++k)
        {
            const RenderPassAttachment& a = pass.attachments[subPass.colors[k]];
            setup.color[k] = a.surface;
            setup.colorLoadAction[k] = actions.colorLoad[k];
            setup.colorStoreAction[k] = actions.colorStore[k];
            if (actions.colorLoad[k] == kLoadActionClear)
            {
                clearColor = true;
                clearValue = ColorRGBAf(a.clearValue.color[0], a.clearValue.color[1], a.clearValue.color[2],
                                        a.clearValue.color[3]);
            }
        }
        // The setup has one mip, face and slice, taken from the first colour's target. A sub-pass
        // with depth alone keeps the setup's defaults.
        if (!subPass.colors.empty())
        {
            const uint32_t target = pass.attachments[subPass.colors[0]].target;
            setup.mipLevel = RenderPassTargetMip(target);
            setup.cubemapFace = RenderPassTargetFace(target);
            setup.depthSlice = RenderPassTargetSlice(target);
        }
        setup.flags =
            kRenderTargetFlagFromRenderPass | (subPass.readOnlyDepth ? uint32_t(kRenderTargetFlagReadOnlyDepth) : 0u);
        bool clearDepth = false;
        // Passed on when only colour is cleared; the depth bits are then absent from the clear
        // flags.
        float depth = 1.0f;
        int stencil = 0;
        if (pass.depthAttachmentIndex >= 0)
        {
            const RenderPassAttachment& d = pass.attachments[pass.depthAttachmentIndex];
            setup.depth = d.surface;
            setup.depthLoadAction = actions.depthLoad;
            setup.depthStoreAction = actions.depthStore;
            clearDepth = actions.depthLoad == kLoadActionClear;
            depth = d.clearValue.depthStencil.depth;
            stencil = d.clearValue.depthStencil.stencil;
        }
        // The targets must be active before the clear below, which acts on what is bound.
        SetRenderTargets(device, setup);
        // Colour contributes 1 and depth 6, so clearing both passes 7. A sub-pass that only loads
        // makes no clear call.
        if (clearColor || clearDepth)
            device.Clear((clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u), clearValue, depth, stencil);
        // The input's position in the list picks its global texture name, so reordering the list
        // changes what shaders read. Names exist here for the first eight.
        for (size_t k = 0; k < subPass.inputs.size() && k < 8; ++k)
        {
            const RenderSurfaceBase* surface = pass.attachments[subPass.inputs[k]].surface;
            SetGlobalShaderTexture(device.m_FBInputNames[k], surface->textureID, surface->dimension);
        }
    }

    // Resolves every attachment that asked for it, once the pass is over. An attachment that can't
    // be resolved is logged and skipped, so the others still get theirs.
    static void EmulateEnd(GfxDevice& device)
    {
        for (const RenderPassAttachment& a : device.m_RenderPass.attachments)
        {
            if (a.storeAction != kStoreActionResolve && a.storeAction != kStoreActionStoreAndResolve)
                continue;
            if (a.surface == nullptr || a.surface->resolveSurface == nullptr)
            {
                ErrorString("Error: Attempting to resolve render surface with no resolve target specified.");
                continue;
            }
            if (a.surface->samples <= 1)
            {
                ErrorString("Error: Attempting to resolve a render surface that isn't antialiased.");
                continue;
            }
            // Colour and depth take different device calls; both write into the surface's
            // resolveSurface.
            if (a.surface->isColor)
                device.ResolveColorSurface(a.surface, a.surface->resolveSurface);
            else
                device.ResolveDepthIntoTexture(a.surface, a.surface->resolveSurface);
        }
    }
};

void GfxSetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup)
{
    GfxDeviceValidated::SetRenderTargets(device, setup);
}

bool GfxBeginRenderPass(GfxDevice& device, const RenderPassSetup& setup)
{
    return GfxDeviceValidated::BeginRenderPass(device, setup);
}

void GfxNextSubPass(GfxDevice& device)
{
    GfxDeviceValidated::NextSubPass(device);
}

void GfxEndRenderPass(GfxDevice& device)
{
    GfxDeviceValidated::EndRenderPass(device);
}

// The base version ignores its argument: the validated entry has already stored the pass in
// m_RenderPass, which the emulation reads.
void GfxDevice::BeginRenderPass(const RenderPassSetup&)
{
    GfxDeviceValidated::EmulateBegin(*this);
}

void GfxDevice::NextSubPass()
{
    GfxDeviceValidated::EmulateApply(*this);
}

void GfxDevice::EndRenderPass()
{
    GfxDeviceValidated::EmulateEnd(*this);
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height,
                                                       int samples, int depth, int dimension, int format,
                                                       uint32_t flags)
{
    RenderSurfaceBase* surface =
        CreateSurface(*this, true, textureID, width, height, samples, depth, dimension, flags);
    if (surface == nullptr)
        return nullptr;
    // A platform failure doesn't make the result null. The record is returned with the failure
    // flag, so a caller that needs a native surface must look at the flags.
    if (!CreateColorRenderSurfacePlatform(surface, format))
        surface->flags |= kSurfaceCreateNativeFailed;
    // Registration comes after the failure flag is set, so the test sees the final flags.
    if (RegistersScaled(*surface))
        RegisterScaledSurface(*this, surface);
    surface->loadAction = kLoadActionDontCare;
    return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height,
                                                       int samples, int dimension, int depthFormat,
                                                       uint32_t flags, int layers)
{
    // Depth surfaces keep their layer count in the depth field; 0 or a negative count becomes 1.
    RenderSurfaceBase* surface =
        CreateSurface(*this, false, textureID, width, height, samples, std::max(layers, 1), dimension, flags);
    if (surface == nullptr)
        return nullptr;
    if (!CreateDepthRenderSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceCreateNativeFailed;
    if (RegistersScaled(*surface))
        RegisterScaledSurface(*this, surface);
    surface->loadAction = kLoadActionDontCare;
    return surface;
}

// Null and back-buffer surfaces are left alone, and the caller's pointer with them. Otherwise the
// pointer is null afterwards.
void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr || surface->isBackBuffer)
        return;
    // Pending geometry jobs are finished on the global device, if there is one, before anything is
    // torn down.
    if (IsGfxDeviceCreated())
        GetGfxDevice().WaitOnPendingJobFences();
    // The manager has to forget the surface, and the platform part has to go, while the record is
    // still readable; its memory is freed last.
    if (RegistersScaled(*surface))
        UnregisterScaledSurface(surface, false);
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    // The device names the size of its own, possibly larger, record; never less than the base
    // record is allocated.
    const int size = std::max(GetRenderSurfaceRecordSize(color), int(sizeof(RenderSurfaceBase)));
    void* memory = MALLOC_ALIGNED(m_MemLabel, size_t(size), 16);
    // The constructor below covers only the base part, so this is what zeroes the platform's part
    // behind it.
    std::memset(memory, 0, size_t(size));
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase();
    surface->plainTexture = 1;
    surface->isColor = color ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        FreeWithLabel(surface, m_MemLabel);
}

// Copies the whole record, platform part included. The destination must have been allocated for
// the same kind as the source, since the size follows the source; null or identical arguments do
// nothing.
void GfxDevice::AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    const int size =
        std::max(GetRenderSurfaceRecordSize(source->isColor != 0), int(sizeof(RenderSurfaceBase)));
    std::memcpy(static_cast<void*>(destination), source, size_t(size));
}

// The colours array needs room for kMaxSupportedRenderTargets entries, and entries may be null.
// The depth pointer is optional.
int GfxDevice::GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depth)
{
    const int count = std::clamp(GetActiveRenderTargetCount(), 0, kMaxSupportedRenderTargets);
    for (int i = 0; i < count; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    if (depth != nullptr)
        *depth = GetActiveRenderDepthSurface();
    return count;
}

// Goes by colour target 0 alone, so the answer is 0 when that slot is empty even if a depth
// surface is bound.
int GfxDevice::GetCurrentTargetWidth()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetCurrentTargetHeight()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsCurrentTargetBackBuffer()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->isBackBuffer;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height)
{
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureID()
{
    return AllocTextureID();
}

void GfxDevice::FreeTextureID(TextureID texture)
{
    ReleaseTextureID(texture);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* native, int)
{
    GetGlobalTextureMap().UpdateResource(texture, native);
}

// Only the native pointer is cleared; giving the ID back is FreeTextureID's job.
void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    GetGlobalTextureMap().UpdateResource(texture, nullptr);
}

RenderSurfaceBase* CreateRenderSurfaceAlias(GfxDevice& device, TextureID newID,
                                            const RenderSurfaceBase* source)
{
    if (source == nullptr)
        return nullptr;
    // Allocated by the source's kind, so the byte copy that follows fits the record.
    RenderSurfaceBase* surface = device.AllocRenderSurface(source->isColor != 0);
    device.AliasRenderSurfacePlatform(surface, source);
    // The copy brought the source's ID along; it is kept for the version call before the new ID
    // replaces it.
    const TextureID oldID = surface->textureID;
    surface->textureID = newID;
    device.IncrementRenderSurfaceVersion(surface, oldID);
    // The alias is a surface of its own to the manager, and destroying it will unregister it by
    // the same test.
    if (RegistersScaled(*surface))
        RegisterScaledSurface(device, surface);
    return surface;
}

// Tries the formats of the kind's row in order and takes the first renderable one. Row 1 tries 90,
// 92 and 94, and answers 94 even if none is renderable; row 0 always gives 0. Kinds outside the
// table are clamped to its nearest row.
int GetSupportedDepthFormat(DepthBufferKind kind)
{
    static const int kCandidates[3][3] = {{0, 0, 0}, {90, 92, 94}, {92, 94, 94}};
    const int row = std::clamp(int(kind), 0, 2);
    for (int format : kCandidates[row])
        if (GetGraphicsCaps().IsFormatRenderable(format))
            return format;
    return kCandidates[row][2];
}

void RegisterScaledSurface(GfxDevice& device, RenderSurfaceBase* surface)
{
    // Without a manager the surface is simply not registered.
    if (DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManager())
        manager->RegisterScaledSurface(device, surface);
}

void UnregisterScaledSurface(RenderSurfaceBase* surface, bool resetScale)
{
    // A manager that was never made holds no surface.
    if (DynamicResolutionScaleManager* manager = GetDynamicResolutionScaleManagerIfCreated())
        manager->UnregisterScaledSurface(surface, resetScale);
}

// Marks the state dirty even when the placement is unchanged.
void GfxDevice::StoreRenderTargetPlacement(int mipLevel, int cubemapFace, int depthSlice)
{
    m_State.mipLevel = mipLevel;
    m_State.cubemapFace = cubemapFace;
    m_State.depthSlice = depthSlice;
    m_State.stateDirty = true;
}
