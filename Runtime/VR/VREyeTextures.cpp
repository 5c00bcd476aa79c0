/*
 * Settles how an eye pair is laid out in render textures, then makes, clears, selects and frees
 * those textures and traces a submitted surface back to its eye. CreateEyeTexturesForDevice drives
 * creation: it copies the plug-in's description into the set, and CreateEyeTextures then makes the
 * device pairs and, where layout, flags or scale do not fit, one intermediate pair to draw into.
 * SelectFrame picks the pair a frame uses, and the getters read through that choice. Textures of
 * an earlier creation have to be released first, because creation overwrites their pointers.
 */
#include "Runtime/VR/VREyeTextures.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VR/VRDevice.h"

const char* VRStereoModeName(int32_t mode)
{
    switch (mode)
    {
        case 0:
            return "multi-pass";
        case 1:
            return "single-pass";
        case 2:
            return "single-pass instancing";
        case 3:
            return "multiview";
        default:
            return "unknown";
    }
}

// Compares the whole value, although layouts are tested as bits elsewhere, so a mask holding
// several layouts reads as unknown.
const char* VRLayoutName(int32_t layout)
{
    switch (layout)
    {
        case kVRLayoutFrameBuffer:
            return "frame buffer";
        case kVRLayoutSeparate:
            return "separate";
        case kVRLayoutDoubleWide:
            return "double wide";
        case kVRLayoutArray:
            return "texture array";
        default:
            return "unknown";
    }
}

// Picks the stereo mode first and derives the layout from it, so the two stay in step. Path 1
// takes caps.singlePassStereo as the mode itself: 1 gives a double-wide texture, 3 gives
// multiview, 0 ends in multi-pass with separate textures. Path 2 without the layer choice also
// ends in mode 0.
VRStereoChoice ChooseVRStereoMode(int32_t renderingPath, const GraphicsCaps& caps, const RenderTextureCaps& rtCaps,
                                  int32_t descriptionFlags)
{
    VRStereoChoice choice;
    if (renderingPath == 2)
    {
        // Instanced stereo draws both eyes in one instanced call, each instance choosing its slice
        // of the eye texture array from the vertex stage: instancing alone is not enough. Without
        // the layer choice (OpenGL ES on Mesa) every instance would land in the first slice and the
        // right eye would never be drawn, so such a device draws the eyes one by one.
        choice.mode = caps.hasInstancing && caps.hasRenderTargetArrayIndexFromAnyShader ? 2 : 0;
    }
    else if (renderingPath == 1)
        choice.mode = caps.singlePassStereo;
    else
        choice.mode = 0;
    switch (choice.mode)
    {
        case 0:
            choice.layout = kVRLayoutSeparate;
            break;
        case 1:
            choice.layout = kVRLayoutDoubleWide;
            break;
        case 2:
            choice.layout = kVRLayoutArray;
            break;
        case 3:
            // Multiview gets an array only when flag 4 of the description is set; without it the
            // mode stays 3 while each eye has its own texture.
            choice.layout = (descriptionFlags & 4) != 0 ? kVRLayoutArray : kVRLayoutSeparate;
            break;
        default:
            choice.layout = kVRLayoutFrameBuffer;
            break;
    }
    // When this comes out false, EyeTextureSamples falls back to one sample whatever the quality
    // level asks for.
    choice.multisampleAllowed =
        choice.mode == 3 && choice.layout == kVRLayoutArray ? rtCaps.hasMSAA2DArray : rtCaps.hasMSAA;
    return choice;
}

// Translates the plug-in's depth number: 0 and 1 both mean 24 bit, 2 means 16 bit and 3 means no
// depth. Anything else gives -1, so callers have to test for a negative result before using it;
// those here fall back to 24 bit.
int32_t VRDepthFormatFromDevice(int32_t value)
{
    static const int32_t kMap[4] = {kDepthFormat24, kDepthFormat24, kDepthFormat16, kDepthFormatNone};
    return value >= 0 && value <= 3 ? kMap[value] : -1;
}

// Keeps the requested layout if the plug-in supports it, otherwise prefers separate textures,
// otherwise returns the supported mask as it is. With an array requested and only double wide
// supported, the result is double wide, and the mismatch makes CreateEyeTextures add an
// intermediate pair. A mask with several bits can come back; CreateTargetPair settles it by the
// order of its tests.
int32_t VRChooseLayout(int32_t requested, int32_t supported)
{
    const int32_t chosen = requested & supported;
    if (chosen != 0)
        return chosen;
    return (supported & kVRLayoutSeparate) != 0 ? kVRLayoutSeparate : supported;
}

// --- the set -------------------------------------------------------------------------------------------

VREyeTextureSet::~VREyeTextureSet()
{
    // Release frees the eye textures but leaves the mirror's material and meshes alone, so those
    // need the second call.
    Release();
    DestroyMirrorResources();
}

// Null means that no frame has been selected since the last Release, or that the index is past the
// entries. The pointer refers into the set itself, so it must not be kept across a creation that
// resizes the entries.
const VREyeTargetPair* VREyeTextureSet::CurrentTarget() const
{
    if (currentTarget == kIntermediate)
        return &intermediate;
    if (currentTarget >= 0 && static_cast<size_t>(currentTarget) < entries.size())
        return &entries[static_cast<size_t>(currentTarget)];
    return nullptr;
}

// Non-null only while an intermediate pair is drawn into: it is then the device pair that belongs
// to the same frame. When the eyes are drawn straight into the device's textures, SelectFrame
// leaves currentDevice at -1 and CurrentTarget is the device pair.
const VREyeTargetPair* VREyeTextureSet::CurrentDevicePair() const
{
    if (currentDevice >= 0 && static_cast<size_t>(currentDevice) < entries.size())
        return &entries[static_cast<size_t>(currentDevice)];
    return nullptr;
}

int32_t VREyeTextureSet::CurrentTargetKind() const
{
    const VREyeTargetPair* pair = CurrentTarget();
    return pair != nullptr ? pair->kind : 0;
}

RenderTexture* VREyeTextureSet::GetCurrentTargetTexture(int32_t eye) const
{
    const VREyeTargetPair* pair = CurrentTarget();
    if (pair == nullptr)
        return nullptr;
    // Double-wide and array pairs hold both eyes in slot 0 and leave slot 1 empty, so eye 1 must
    // be sent to slot 0 as well. With separate textures an eye number other than 1 reads as the
    // left eye.
    if (pair->kind == kVRLayoutDoubleWide || pair->kind == kVRLayoutArray || eye != 1)
        return pair->textures[0];
    return pair->textures[1];
}

std::vector<RenderTexture*> VREyeTextureSet::AllTextures() const
{
    std::vector<RenderTexture*> out;
    for (const VREyeTargetPair& pair : entries)
        for (RenderTexture* texture : pair.textures)
            if (texture != nullptr)
                out.push_back(texture);
    for (RenderTexture* texture : intermediate.textures)
        if (texture != nullptr)
            out.push_back(texture);
    return out;
}

namespace
{
bool DestroyPair(VREyeTargetPair& pair)
{
    bool destroyed = false;
    for (RenderTexture*& texture : pair.textures)
    {
        if (texture == nullptr)
            continue;
        // The texture is unbound before it is deleted, so that the active render texture does not
        // point at a destroyed object.
        if (GetActiveRenderTexture() == texture)
            RenderTextureSetActive(nullptr);
        DeleteObjectInternal(texture);
        texture = nullptr;
        destroyed = true;
    }
    // Resetting the whole pair also forgets the submitted surfaces; SubmitStoredSurface would
    // otherwise compare against pointers from deleted textures.
    pair = VREyeTargetPair{};
    return destroyed;
}
} // namespace

// Returns whether at least one texture was destroyed, so a second call in a row returns false. The
// entries are emptied but the vector keeps its length, and the description and mirror resources
// stay for a later creation.
bool VREyeTextureSet::Release()
{
    bool destroyed = false;
    // CreateEyeTextures sets this flag before it makes the intermediate pair. Clearing the flag
    // before this point would lose those textures, since the pair is overwritten below without
    // being destroyed.
    if (intermediateInUse)
        destroyed |= DestroyPair(intermediate);
    for (VREyeTargetPair& pair : entries)
        destroyed |= DestroyPair(pair);
    intermediate = VREyeTargetPair{};
    currentTarget = -1;
    currentDevice = -1;
    return destroyed;
}

void VREyeTextureSet::SelectFrame(uint32_t frameIndex)
{
    if (description.textureCount <= 0 || entries.empty())
        return;
    // Frames go round the device pairs in turn: with 3 entries, frame 7 uses entry 1. The
    // remainder is taken unsigned, so a large frame index cannot turn into a negative entry.
    const int32_t index = static_cast<int32_t>(frameIndex % static_cast<uint32_t>(entries.size()));
    if (intermediateInUse)
    {
        // Drawing goes to the one intermediate pair in each frame; only the device pair it is
        // matched with moves on.
        currentTarget = kIntermediate;
        currentDevice = index;
    }
    else
    {
        currentTarget = index;
        currentDevice = -1;
    }
}

// --- the device's eye textures -------------------------------------------------------------------------

namespace
{
// An override replaces the device's capabilities as a whole, so the multisample choice, the size
// limit and the memory figure are all judged by the same set.
RenderTextureCaps CurrentRenderTextureCaps()
{
    if (const RenderTextureCaps* override = RenderTexture::GetCapsOverride())
        return *override;
    return GetRenderTextureCaps(GetGraphicsCaps());
}

// A missing setting or a level of 0 becomes 1, the value that stands for no multisampling. The
// set's multisampleCount is held to the same minimum, so CheckAntiAliasingChange can compare the
// two directly.
int32_t QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* current = quality != nullptr ? quality->GetCurrent() : nullptr;
    const int32_t samples = current != nullptr ? current->antiAliasing : 1;
    return samples < 1 ? 1 : samples;
}

// Tiers count from 0 while the settings' names count from 1, so tier 0 reads Tier1, and a tier
// above 1 reads Tier3. Missing settings give path 0, which does not rule out multisampling.
int32_t TierRenderingPath()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return 0;
    switch (GetGraphicsCaps().activeTier)
    {
        case 0:
            return settings->m_TierSettings_Tier1.renderingPath;
        case 1:
            return settings->m_TierSettings_Tier2.renderingPath;
        default:
            return settings->m_TierSettings_Tier3.renderingPath;
    }
}

// Rounds to the nearest pixel, halves upward: 1001 at scale 0.5 is 500.5 and becomes 501. A result
// above 65536, below zero or NaN becomes 0, which CreateEyeRenderTexture refuses. The negated
// comparison is what catches NaN before the cast, where it would be undefined.
int32_t ScaledSize(int32_t size, float scale)
{
    const double scaled = std::floor(static_cast<double>(size) * scale + 0.5);
    return scaled > 65536.0 || !(scaled >= 0.0) ? 0 : static_cast<int32_t>(scaled);
}

// The eye texture's descriptor as a render texture of the set would get it.
RenderTextureDescriptor PairDescriptor(const VREyeTextureSet& set, int32_t layout, int32_t width, int32_t height,
                                       int32_t depthFormat, int32_t samples, bool sRGB)
{
    RenderTextureDescriptor d;
    // The width passed in is for one eye, so 1000 gives a double-wide texture of 2000, and the
    // size limit is later checked against the 2000.
    d.width = layout == kVRLayoutDoubleWide ? width * 2 : width;
    d.height = height;
    d.colorFormat = set.description.colorFormat;
    d.depthFormat = depthFormat;
    d.antiAliasing = samples;
    d.vrUsage = layout == kVRLayoutSeparate ? 1 : 2;
    d.flags = kRTFlagEyeTexture;
    // The sense is inverted: flag 2 of the description withholds the default flag.
    // GetEyeTextureDescriptor repeats these usage, dimension and flag rules, so a change here has
    // to be made there too.
    if ((set.description.flags & 2) == 0)
        d.flags |= kRTFlagDefault;
    if (sRGB)
        d.flags |= kRTFlagSRGB;
    if (layout == kVRLayoutArray)
    {
        d.dimension = kTexDim2DArray;
        d.volumeDepth = 2;
    }
    return d;
}
} // namespace

void VRDevice::ChooseStereoMode(int32_t& layout, int32_t& mode, bool& multisampleAllowed)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const VRStereoChoice choice = ChooseVRStereoMode(settings != nullptr ? settings->m_StereoRenderingPath : 0,
                                                     GetGraphicsCaps(), CurrentRenderTextureCaps(),
                                                     m_Block.eyeTextures.flags);
    layout = choice.layout;
    mode = choice.mode;
    multisampleAllowed = choice.multisampleAllowed;
    // Logged only when the choice differs from the last one, so rebuilding the textures for a new
    // sample count does not repeat the message.
    if (layout != m_LastLayout || mode != m_LastStereoMode)
    {
        LogStringWithMode(kLogModeLog | kLogModeDontExtractStackTrace, __LINE__, 0,
                          "Created eye textures with a \"%s\" layout.  The \"%s\" stereo mode will be used.\n",
                          VRLayoutName(layout), VRStereoModeName(mode));
        m_LastLayout = layout;
        m_LastStereoMode = mode;
    }
}

// Returns the bytes that one texture of the set would take at this scale, or 0 when there is
// nothing to judge. With separate textures that is one eye, not the pair.
uint64_t VRDevice::EyeTextureMemoryCheck(float scale) const
{
    if (m_EyeTextures == nullptr)
        return 0;
    const VREyeTextureSet& set = *m_EyeTextures;
    // The sizes stay doubles until they have passed the range test below: a NaN scale fails it,
    // and the upper bound leaves room for doubling the width without overflow.
    const double w = std::trunc(static_cast<double>(set.description.eyeWidth) * scale);
    const double h = std::trunc(static_cast<double>(set.description.eyeHeight) * scale);
    const RenderTextureCaps caps = CurrentRenderTextureCaps();
    // Sizes past the maximum texture size are the creation's retry to settle, not a memory question.
    if (!(w >= 1.0) || !(h >= 1.0) || w > 1048576.0 || h > 1048576.0)
        return 0;
    const int32_t depth = VRDepthFormatFromDevice(set.description.depthFormat);
    // Described with one sample because the sample count is multiplied in afterwards, so 4 samples
    // make the figure four times as large.
    const RenderTextureDescriptor d =
        PairDescriptor(set, VRChooseLayout(set.requestedLayout, set.description.layouts), static_cast<int32_t>(w),
                       static_cast<int32_t>(h), depth < 0 ? kDepthFormat24 : depth, 1, set.sRGB);
    // The graphics device offers no query of its free memory: the size alone decides.
    return RenderTextureDescMemorySize(d, caps) * static_cast<uint64_t>(set.multisampleCount);
}

// Makes one texture object and returns null if it is refused. The set must already exist. The
// caller stores the result in a pair, and DestroyPair is what deletes it.
RenderTexture* VRDevice::CreateEyeRenderTexture(int32_t layout, bool deviceAllocated, int32_t samples, int32_t width,
                                                int32_t height, bool sRGB, bool takeDepth, const char* name,
                                                int32_t eye)
{
    VREyeTextureSet& set = *m_EyeTextures;
    int32_t depthFormat = VRDepthFormatFromDevice(set.description.depthFormat);
    if (depthFormat < 0)
        depthFormat = kDepthFormat24; // reported once per creation by CreateEyeTexturesForDevice
    // With an intermediate pair the eyes are drawn there, with that pair's own depth, so the
    // device's texture carries depth only if the device itself uses it.
    if (deviceAllocated && set.intermediateInUse && !UsesDeviceDepth())
        depthFormat = kDepthFormatNone;
    const RenderTextureDescriptor d = PairDescriptor(set, layout, width, height, depthFormat, samples, sRGB);
    const RenderTextureCaps caps = CurrentRenderTextureCaps();
    // Checked before an object is produced, so a refusal leaves nothing to clean up. A double-wide
    // pair of 9000 per eye is 18000 here and fails a limit of 16384, which lets
    // CreateEyeTexturesForDevice retry at a lower scale.
    if (d.width > caps.maxRenderTextureSize || d.height > caps.maxRenderTextureSize || d.width <= 0 || d.height <= 0 ||
        RenderTextureDescMemorySize(d, caps) == 0)
        return nullptr;
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    auto* texture = static_cast<RenderTexture*>(object);
    texture->Reset();
    // The same value as the hide flags of the mirror's objects: the texture is not unloaded on its
    // own and lives until it is deleted explicitly.
    texture->SetHideFlags(61);
    texture->SetDescriptor(d);
    texture->SetEyeTexture(true);
    texture->SetVRUsage(d.vrUsage);
    texture->SetAllocateWithVRDevice(deviceAllocated, deviceAllocated && UsesDeviceDepth());
    texture->SetAutoGenerateMips(false);
    texture->SetName(name);
    texture->AwakeFromLoad(kAwakeAfterAddOrClone);
    if (!IsGfxDeviceCreated() || !texture->Create())
    {
        // Only a failure with a graphics device present counts as one; the half-made object is
        // deleted so that the pair does not hold a texture without surfaces.
        if (IsGfxDeviceCreated())
        {
            DeleteObjectInternal(texture);
            return nullptr;
        }
        return texture; // headless: the object stands for the texture the device would make
    }
    if (deviceAllocated && samples >= 2)
    {
        // The layout's own multisample ability can be missing although samples were allowed:
        // instanced stereo is allowed by hasMSAA, yet its array needs hasMSAA2DArray. In that case
        // the texture's single-sample surfaces are noted in the set.
        const bool msaa = layout == kVRLayoutArray ? caps.hasMSAA2DArray : caps.hasMSAA;
        if (!msaa)
        {
            // The first texture made for an eye keeps the slot; later entries do not replace it.
            // Shared layouts pass eye 0, so they fill slot 0 only.
            if (set.nativeColor[eye] == nullptr)
                set.nativeColor[eye] = texture->GetResolvedColorSurface();
            if (takeDepth && set.nativeDepth[eye] == nullptr)
                set.nativeDepth[eye] = texture->GetDepthSurface();
        }
    }
    return texture;
}

// Fills one pair for the layout and names its textures by owner, eye and index. On false the pair
// may be half filled, for example with a left eye only; what was made stays there until Release.
bool VRDevice::CreateTargetPair(int32_t layout, bool deviceAllocated, int32_t samples, int32_t index,
                                VREyeTargetPair& pair, float scale, bool takeDepth)
{
    VREyeTextureSet& set = *m_EyeTextures;
    // Flag 16 fixes the device's textures at their described size. For an eye width of 1000 at
    // scale 0.5 the device texture stays 1000 wide, and the intermediate one is made 500 wide.
    const bool native = deviceAllocated && (set.description.flags & 16) != 0;
    const int32_t width = native ? set.description.eyeWidth : ScaledSize(set.description.eyeWidth, scale);
    const int32_t height = native ? set.description.eyeHeight : ScaledSize(set.description.eyeHeight, scale);
    const char* owner = deviceAllocated ? "Device" : "Durez";
    // Flag 8 takes sRGB away from the device's textures only; an intermediate pair still follows
    // the project's colour space.
    const bool sRGB = deviceAllocated ? set.sRGB && (set.description.flags & 8) == 0 : set.sRGB;
    char name[96];
    // The order of these tests decides when the layout is a mask of several bits: separate wins
    // over double wide, and double wide over an array.
    if ((layout & kVRLayoutSeparate) != 0)
    {
        pair.kind = kVRLayoutSeparate;
        static const char* kEyes[2] = {"Left", "Right"};
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            std::snprintf(name, sizeof(name), "RT%sEyeTexture%s%d", owner, kEyes[eye], index);
            pair.textures[eye] =
                CreateEyeRenderTexture(kVRLayoutSeparate, deviceAllocated, samples, width, height, sRGB, takeDepth, name, eye);
            if (pair.textures[eye] == nullptr)
                return false;
        }
        return true;
    }
    if ((layout & kVRLayoutDoubleWide) != 0)
    {
        pair.kind = kVRLayoutDoubleWide;
        std::snprintf(name, sizeof(name), "RT%sEyeTextureDoubleWide%d", owner, index);
        pair.textures[0] =
            CreateEyeRenderTexture(kVRLayoutDoubleWide, deviceAllocated, samples, width, height, sRGB, takeDepth, name, 0);
        return pair.textures[0] != nullptr;
    }
    if ((layout & kVRLayoutArray) != 0)
    {
        pair.kind = kVRLayoutArray;
        std::snprintf(name, sizeof(name), "RT%sEyeTextureArray%d", owner, index);
        pair.textures[0] =
            CreateEyeRenderTexture(kVRLayoutArray, deviceAllocated, samples, width, height, sRGB, takeDepth, name, 0);
        return pair.textures[0] != nullptr;
    }
    // No known layout bit means there is no texture to make, which counts as success.
    pair.kind = kVRLayoutFrameBuffer;
    return true;
}

// Makes a pair for each entry, plus the intermediate one if needed, and leaves the set selected
// for the current frame. It stops at the first failure and keeps the pairs already made, so a
// caller that tries again has to call Release first.
bool VRDevice::CreateEyeTextures(float scale, bool deviceDepth, bool takeDepth)
{
    (void)deviceDepth; // UsesDeviceDepth is asked per texture
    VREyeTextureSet& set = *m_EyeTextures;
    if (!(scale >= kVRMinRenderScale))
        scale = kVRMinRenderScale; // NaN included
    if (scale > kVRMaxRenderScale)
        scale = kVRMaxRenderScale;
    set.scaleInUse = scale;
    // These belong to textures of an earlier creation. CreateEyeRenderTexture fills only empty
    // slots, so old pointers would otherwise stay.
    set.nativeColor[0] = set.nativeColor[1] = nullptr;
    set.nativeDepth[0] = set.nativeDepth[1] = nullptr;
    const int32_t chosen = VRChooseLayout(set.requestedLayout, set.description.layouts);
    const bool scaleFits = (set.description.flags & 16) == 0 || std::fabs(scale - 1.0f) <= 1e-6f;
    // Drawing straight into the device's textures needs all three: the layout wanted, flag 1
    // clear, and a scale the device's size allows. With flag 16 set, a scale of 0.8 is enough to
    // call for the intermediate pair.
    const bool direct = chosen == set.requestedLayout && (set.description.flags & 1) == 0 && scaleFits;
    // Has to be set before the pairs are made: CreateEyeRenderTexture reads it to decide on depth,
    // and Release reads it to free the intermediate pair after a failure.
    set.intermediateInUse = !direct;
    // With an intermediate pair the multisampling happens there, so the device's textures need
    // only one sample.
    const int32_t deviceSamples = direct ? set.multisampleCount : 1;
    set.entries.resize(static_cast<size_t>(set.description.textureCount));
    bool ok = true;
    for (size_t i = 0; i < set.entries.size() && ok; ++i)
        ok = CreateTargetPair(chosen, true, deviceSamples, static_cast<int32_t>(i), set.entries[i], scale, takeDepth);
    if (ok && !direct)
        ok = CreateTargetPair(set.requestedLayout, false, set.multisampleCount, 0, set.intermediate, scale, takeDepth);
    ClearEyeTextures();
    set.SelectFrame(m_Block.frameIndex);
    return ok;
}

void VRDevice::ClearEyeTextures()
{
    if (m_EyeTextures == nullptr || !IsGfxDeviceCreated())
        return;
    // Clearing binds each texture in turn, so the active one is remembered and put back at the
    // end.
    RenderTexture* previous = GetActiveRenderTexture();
    for (RenderTexture* texture : m_EyeTextures->AllTextures())
    {
        if (!texture->IsCreated())
            continue;
        // An array is bound with slice -1 so that one clear reaches the slices of both eyes.
        RenderTextureSetActive(texture, 0, -1, texture->GetDimension() == kTexDim2DArray ? -1 : 0);
        GetGfxDevice().Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
    RenderTextureSetActive(previous);
}

// The path here is the graphics tier's rendering path, not the stereo path that ChooseVRStereoMode
// takes. Paths 2 and 3 give one sample even at a quality level of 4.
int32_t VRDevice::EyeTextureSamples(bool multisampleAllowed)
{
    const int32_t path = TierRenderingPath();
    return path == 2 || path == 3 || !multisampleAllowed ? 1 : QualityAntiAliasing();
}

// Repeats the choice of ChooseStereoMode without logging or storing it. Both must use the same
// inputs; if they differed, CheckAntiAliasingChange would keep asking for rebuilds that change
// nothing.
int32_t VRDevice::WantedEyeTextureSamples() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const VRStereoChoice choice = ChooseVRStereoMode(settings != nullptr ? settings->m_StereoRenderingPath : 0,
                                                     GetGraphicsCaps(), CurrentRenderTextureCaps(),
                                                     m_Block.eyeTextures.flags);
    return EyeTextureSamples(choice.multisampleAllowed);
}

bool VRDevice::CheckAntiAliasingChange(const Camera& camera)
{
    if (!m_Active || m_EyeTextures == nullptr || !camera.IsRenderingStereo())
        return false;
    // Compared with what a rebuild would make, not with the quality level alone: where the eye
    // textures cannot be multisampled a level asking for samples would otherwise rebuild them every
    // frame without changing anything.
    if (m_EyeTextures->multisampleCount == WantedEyeTextureSamples())
        return false;
    RequestTextureRebuild();
    return true;
}

// Brings the set in line with the plug-in's description and makes its textures, lowering the
// render scale if they are too large. True can also mean that the device wants none. After false,
// the set keeps whatever was made until it is released.
bool VRDevice::CreateEyeTexturesForDevice()
{
    int32_t layout = 0;
    int32_t mode = 0;
    bool multisampleAllowed = false;
    ChooseStereoMode(layout, mode, multisampleAllowed);
    const int32_t samples = EyeTextureSamples(multisampleAllowed);
    if (m_Block.eyeTextures.textureCount <= 0)
        return true; // the device needs no eye textures
    if (m_Block.eyeTextures.eyeWidth == 0 || m_Block.eyeTextures.eyeHeight == 0)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        // One zero is enough to replace both sizes. Each eye gets half the screen's width: 1920 x
        // 1080 gives 960 x 1080. They are written to the block before the set copies it, so both
        // hold the same sizes.
        m_Block.eyeTextures.eyeWidth = screen != nullptr ? screen->GetWidth() / 2 : 0;
        m_Block.eyeTextures.eyeHeight = screen != nullptr ? screen->GetHeight() : 0;
    }
    if (m_EyeTextures == nullptr)
        m_EyeTextures = std::make_unique<VREyeTextureSet>();
    VREyeTextureSet& set = *m_EyeTextures;
    set.requestedLayout = layout;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    set.sRGB = settings != nullptr && settings->GetColorSpace() == 1;
    set.multisampleCount = samples < 1 ? 1 : samples;
    // A copy: the limit applied below lowers the set's count, while the block keeps what the
    // plug-in asked for.
    set.description = m_Block.eyeTextures;
    // A plug-in's texture count beyond any swap chain is no request for thousands of textures.
    if (set.description.textureCount > kVRMaxEyeTextureSets)
    {
        ErrorStringMsg("VR device asks for %d eye texture sets; at most %d are made.", set.description.textureCount,
                       kVRMaxEyeTextureSets);
        set.description.textureCount = kVRMaxEyeTextureSets;
    }

    if (VRDepthFormatFromDevice(set.description.depthFormat) < 0)
        ErrorString("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer.");
    bool ok = CreateEyeTextures(m_RenderScale, UsesDeviceDepth(), (set.description.flags & 64) != 0);
    if (!ok)
    {
        const int32_t maxSize = CurrentRenderTextureCaps().maxRenderTextureSize;
        // Measures both eyes side by side whatever the layout is, hence the factor of 2 on the
        // width alone.
        auto sizes = [&](int32_t& w, int32_t& h) {
            w = static_cast<int32_t>(2.0 * set.description.eyeWidth * m_RenderScale);
            h = static_cast<int32_t>(static_cast<double>(set.description.eyeHeight) * m_RenderScale);
        };
        int32_t w = 0;
        int32_t h = 0;
        sizes(w, h);
        // If the size is within the limit the failure has another cause, which a smaller scale is
        // not expected to cure, so there is no retry.
        if (w <= maxSize && h <= maxSize)
            ErrorStringMsg("Failure creating VR textures of size (%d, %d) for requested render scale %0.2f.", w, h,
                           m_RenderScale);
        else
        {
            for (;;)
            {
                // Halving stops once the scale is 1 or less. Eyes of 3000 in a double-wide texture
                // at scale 2 need 12000; with a limit of 8192 the retry at scale 1 needs 6000 and
                // fits. Starting from 1.5, the only retry is at 0.75.
                if (!(m_RenderScale > 1.0f))
                {
                    ErrorStringMsg("Failure creating VR textures of size (%d, %d) for requested render scale %0.2f.",
                                   w, h, m_RenderScale);
                    break;
                }
                ErrorStringMsg("Requested VR texture of dimensions (%d,%d) at render scale %0.2f exceeds max texture "
                               "size %d on one or both dimensions. Reducing render scale to %0.2f and retrying...",
                               w, h, m_RenderScale, maxSize, m_RenderScale * 0.5f);
                // The lowered scale stays in the device, so GetEyeTextureDescriptor reports the
                // size that was really made.
                m_RenderScale *= 0.5f;
                // The failed attempt may have made some pairs already; without this the retry
                // would overwrite their pointers and leave the textures alive.
                set.Release();
                sizes(w, h);
                ok = CreateEyeTextures(m_RenderScale, UsesDeviceDepth(), (set.description.flags & 64) != 0);
                if (ok)
                    break;
            }
        }
    }
    RefreshPresentationHandle();
    return ok;
}

// Frees the textures but keeps the set with its mirror resources, unlike DeleteEyeTextures, which
// removes the set too.
bool VRDevice::ReleaseEyeTextures()
{
    return m_EyeTextures != nullptr && m_EyeTextures->Release();
}

void VRDevice::DeleteEyeTextures()
{
    DestroyMirrorCapture(); // the mirror's resources go with the set
    if (m_EyeTextures == nullptr)
        return;
    // The set's destructor calls Release again, which finds the pairs already empty and goes on to
    // the mirror's resources.
    m_EyeTextures->Release();
    m_EyeTextures.reset();
}

int32_t VRDevice::GetDepthFormat() const
{
    if (!m_Active || m_EyeTextures == nullptr)
        return kDepthFormat24;
    const int32_t mapped = VRDepthFormatFromDevice(m_EyeTextures->description.depthFormat);
    if (mapped < 0)
    {
        ErrorString("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer.");
        return kDepthFormat24;
    }
    return mapped;
}

// Describes the texture the eyes are drawn into, so it follows the requested layout even where the
// device's own textures use another. Without a set only the width and height are filled in. The
// result is true either way.
bool VRDevice::GetEyeTextureDescriptor(RenderTextureDescriptor& out) const
{
    RenderTextureDescriptor d;
    if (m_EyeTextures == nullptr)
    {
        d.width = GetEyeTextureWidth();
        d.height = GetEyeTextureHeight();
        out = d;
        return true;
    }
    const VREyeTextureSet& set = *m_EyeTextures;
    d.width = ScaledSize(set.description.eyeWidth, m_RenderScale);
    d.height = ScaledSize(set.description.eyeHeight, m_RenderScale);
    d.colorFormat = set.description.colorFormat;
    d.depthFormat = GetDepthFormat();
    const int32_t layout = set.requestedLayout;
    if ((layout & kVRLayoutArray) != 0)
    {
        d.vrUsage = 2;
        d.volumeDepth = 2;
        d.dimension = kTexDim2DArray;
    }
    else if ((layout & kVRLayoutDoubleWide) != 0)
    {
        d.width *= 2;
        d.vrUsage = 2;
    }
    else if ((layout & kVRLayoutSeparate) != 0)
        d.vrUsage = 1;
    d.flags = kRTFlagEyeTexture;
    if ((set.description.flags & 2) == 0)
        d.flags |= kRTFlagDefault;
    if (set.sRGB)
        d.flags |= kRTFlagSRGB;
    out = d;
    return true;
}

RenderTexture* VRDevice::GetEyeTexture(int32_t eye) const
{
    return m_EyeTextures != nullptr ? m_EyeTextures->GetCurrentTargetTexture(eye) : nullptr;
}

bool VRDevice::UsesSharedEyeTexture() const
{
    const int32_t kind = GetCurrentTargetKind();
    return m_EyeTextures != nullptr && (kind == kVRLayoutDoubleWide || kind == kVRLayoutArray);
}

// Goes by the requested layout rather than the selected pair, so the answer does not depend on
// SelectFrame having run.
int32_t VRDevice::GetTextureDimension() const
{
    return m_EyeTextures != nullptr && (m_EyeTextures->requestedLayout & kVRLayoutArray) != 0 ? kTexDim2DArray
                                                                                              : kTexDim2D;
}

const VREyeTextureSet* VRDevice::GetEyeTextureSet() const
{
    return m_EyeTextures.get();
}

// Finds the device texture that owns the surface, remembers the surface for SubmitStoredSurface
// and hands a record of it to the plug-in. The intermediate pair is not searched. For shared
// layouts the match comes in slot 0, so the plug-in is told eye 0. The result is 0 when nothing
// matches or there is no callback; otherwise it is the plug-in's answer.
int32_t VRDevice::SubmitEyeTexture(int32_t argument, RenderSurfaceBase* surface, int32_t* outFlag, int32_t* extra)
{
    if (m_EyeTextures == nullptr || surface == nullptr)
        return 0;
    VREyeTextureSet& set = *m_EyeTextures;
    for (size_t index = 0; index < set.entries.size(); ++index)
    {
        VREyeTargetPair& pair = set.entries[index];
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            const RenderTexture* texture = pair.textures[eye];
            if (texture == nullptr)
                continue;
            const bool color = surface == texture->GetColorSurface() || surface == texture->GetResolvedColorSurface();
            const bool depth = !color && surface == texture->GetDepthSurface();
            if (!color && !depth)
                continue;
            (color ? pair.submittedColor : pair.submittedDepth)[eye] = surface;
            // Written only after a match, so the caller's value is left alone when the surface is
            // not found.
            if (outFlag != nullptr)
                *outFlag = (set.description.flags & 1) != 0 ? 0 : 1;
            if (m_Block.submitEyeTexture == nullptr)
                return 0;
            VRSubmittedSurface record;
            record.description = *surface;
            // The dimension is tested first, so a depth surface of an array is reported as an
            // array and not as depth.
            record.kind = surface->dimension == kTexDim2DArray ? kVRSubmittedArray
                          : surface->isColor == 0          ? kVRSubmittedDepth
                                                           : kVRSubmittedColor;
            return m_Block.submitEyeTexture(eye, static_cast<int32_t>(index), argument, pair.kind, &record, extra);
        }
    }
    return 0;
}

// Matches only surfaces that SubmitEyeTexture has recorded since the pair was last reset; the
// textures themselves are not consulted. The first match decides, and a missing callback gives
// false just as an unknown surface does.
bool VRDevice::SubmitStoredSurface(int32_t /*argument*/, const RenderSurfaceBase* surface)
{
    if (m_EyeTextures == nullptr || surface == nullptr)
        return false;
    const VREyeTextureSet& set = *m_EyeTextures;
    for (size_t index = 0; index < set.entries.size(); ++index)
    {
        const VREyeTargetPair& pair = set.entries[index];
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            if (pair.submittedColor[eye] != surface && pair.submittedDepth[eye] != surface)
                continue;
            return m_Block.submitStoredSurface != nullptr &&
                   m_Block.submitStoredSurface(eye, static_cast<int32_t>(index), surface->isColor) != 0;
        }
    }
    return false;
}
