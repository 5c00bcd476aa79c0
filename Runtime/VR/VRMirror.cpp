// The mirror: the eye textures drawn onto the main screen (or a mirror target) after the cameras
// have drawn the eyes, in the device's mirror mode; and the resolve of multisampled eye targets
// into the textures the mirror and the device read.
//
// Threads: the main thread (the frame's after-render point).

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"

namespace
{
// Rounds both edges rather than the origin and the size, so two rectangles that meet at a fraction
// share one pixel edge. Two halves of a 1001 pixel width meet at 500.5: the left becomes x 0,
// width 501 and the right x 501, width 500, with no gap or overlap.
RectInt PixelRect(float x, float y, float width, float height)
{
    RectInt rect;
    rect.x = int32_t(std::floor(x + 0.5f));
    rect.y = int32_t(std::floor(y + 0.5f));
    rect.width = int32_t(std::floor(x + width + 0.5f)) - rect.x;
    rect.height = int32_t(std::floor(y + height + 0.5f)) - rect.y;
    return rect;
}
} // namespace

// Fills rects by eye, not by order of drawing: mode 2 leaves rects[0] empty and fills rects[1].
// The return value is the number of filled rectangles, and 0 tells RenderMirrorInto to leave its
// target untouched. Mode 5 is handled by the caller before it gets here.
int32_t VRMirrorDestinationRects(int32_t mode, int32_t width, int32_t height, const float (&sourceSizes)[2][2],
                                 RectInt (&rects)[2])
{
    rects[0] = RectInt{0, 0, 0, 0};
    rects[1] = RectInt{0, 0, 0, 0};
    if (width <= 0 || height <= 0 || mode == 0)
        return 0;
    if (mode == 3 || mode == 4)
    {
        // Both eyes side by side: the left eye into the left half, the right into the right.
        const float half = float(width) * 0.5f;
        rects[0] = PixelRect(0.0f, 0.0f, half, float(height));
        rects[1] = PixelRect(half, 0.0f, half, float(height));
        return 2;
    }
    if (mode == 1 || mode == 2)
    {
        // One eye (1 the left, 2 the right) fitted into the destination, keeping its aspect, centred.
        const int eye = mode == 2 ? 1 : 0;
        const float w = sourceSizes[eye][0];
        const float h = sourceSizes[eye][1];
        // Written as negated comparisons so that a NaN size is refused along with zero and
        // negative ones, before the divisions below.
        if (!(w > 0.0f) || !(h > 0.0f))
            return 0;
        // The smaller ratio lets the whole eye fit. A 1000 x 1000 eye in 1920 x 1080 gets
        // min(1.92, 1.08) = 1.08, so it is drawn 1080 x 1080 at x 420, with bars left and right.
        const float scale = std::min(float(width) / w, float(height) / h);
        const float fitW = w * scale;
        const float fitH = h * scale;
        rects[eye] = PixelRect((float(width) - fitW) * 0.5f, (float(height) - fitH) * 0.5f, fitW, fitH);
        // Rounding can collapse a very thin eye to nothing: 10000 x 1 fitted into 100 x 100 is
        // 0.01 pixels high and both its edges round to 50. The rectangle is then cleared so that
        // the caller sees no half-valid size.
        if (rects[eye].width <= 0 || rects[eye].height <= 0)
        {
            rects[eye] = RectInt{0, 0, 0, 0};
            return 0;
        }
        return 1;
    }
    // Any other mode: the left eye over the whole destination.
    rects[0] = RectInt{0, 0, width, height};
    return 1;
}

// Gives each eye's part of its texture as x, y, width and height in fractions of that texture. The
// device's own mirror rectangles are used when it gave them, except in mode 4, which takes the
// full eye viewport; that is what sets mode 4 apart from mode 3, as their destinations are the
// same.
void VRDevice::GetMirrorSourceRects(int32_t mode, float (&rects)[2][4]) const
{
    const int32_t kind = GetCurrentTargetKind();
    if (mode != 4 && m_Block.mirrorRectsGiven != 0)
    {
        float eye[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (m_Block.eyeRect)
            m_Block.eyeRect(eye);
        else
        {
            // Without an eyeRect entry the eye is taken to start at the origin and to cover the
            // effective viewport scale in both directions.
            const float s = GetEffectiveViewportScale();
            eye[2] = s;
            eye[3] = s;
        }
        for (int i = 0; i < 2; ++i)
        {
            const float* r = m_Block.mirrorRects[i];
            // The device's rectangle is relative to the eye's rectangle, so it is scaled and
            // shifted into it. With a viewport scale of 0.8, an x of 0.1 and a width of 0.5 become
            // 0.08 and 0.4; in a double-wide texture the right eye then ends at x 0.54, width 0.2.
            rects[i][0] = eye[0] + eye[2] * r[0];
            rects[i][1] = eye[1] + eye[3] * r[1];
            rects[i][2] = eye[2] * r[2];
            rects[i][3] = eye[3] * r[3];
            if (kind == kVRLayoutDoubleWide)
            {
                rects[i][0] = rects[i][0] * 0.5f + (i == 1 ? 0.5f : 0.0f);
                rects[i][2] *= 0.5f;
            }
        }
        return;
    }
    for (int i = 0; i < 2; ++i)
    {
        const Rectf r = BuildEyeViewport(Rectf(0.0f, 0.0f, 1.0f, 1.0f), i, false, kind);
        rects[i][0] = r.x;
        rects[i][1] = r.y;
        rects[i][2] = r.width;
        rects[i][3] = r.height;
    }
}

// Resolves each multisampled target into its eye texture. The resolved array remembers what eye 0
// wrote, so that a surface shared by both eyes is not resolved a second time.
void VRDevice::ConfigureEyeTargets(RenderSurfaceBase* const (&targets)[2], bool resolve)
{
    if (!resolve || m_EyeTextures == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* resolved[2] = {nullptr, nullptr};
    for (int eye = 0; eye < 2; ++eye)
    {
        RenderSurfaceBase* source = targets[eye];
        // Eye 1 of a texture holding both eyes resolves into that one texture.
        RenderTexture* texture = GetEyeTexture(UsesSharedEyeTexture() ? 0 : eye);
        if (source == nullptr || source->samples <= 1 || texture == nullptr)
            continue;
        // A texture's separate resolved surface is preferred. Without one the colour surface is
        // the destination, and if that is also the source there is nothing to resolve and the eye
        // is skipped below.
        RenderSurfaceBase* destination = texture->GetResolvedColorSurface() != nullptr
                                             ? texture->GetResolvedColorSurface()
                                             : texture->GetColorSurface();
        // One surface holding both eyes is resolved once.
        if (destination == nullptr || destination == source || (eye == 1 && resolved[0] == destination))
            continue;
        device.ResolveColorSurface(source, destination);
        resolved[eye] = destination;
    }
}

// Uses the eye textures' own colour surfaces as sources, so only a texture with a separate
// resolved surface leads to any work here.
void VRDevice::ResolveEyeTextures()
{
    RenderTexture* const eyes[2] = {GetEyeTexture(0), GetEyeTexture(1)};
    RenderSurfaceBase* const targets[2] = {eyes[0] != nullptr ? eyes[0]->GetColorSurface() : nullptr,
                                           eyes[1] != nullptr ? eyes[1]->GetColorSurface() : nullptr};
    ConfigureEyeTargets(targets, true);
}

// An explicit target wins over the one set through SetMirrorTarget; when neither exists, the null
// target means the main screen.
bool VRDevice::RenderMirror(RenderTexture* target)
{
    if (target == nullptr)
        target = GetMirrorTarget();
    // With a mirror target the left eye is fitted into it; otherwise the device's own mode.
    return RenderMirrorInto(target, target != nullptr ? 1 : m_Block.mirrorMode);
}

void VRDevice::SetMirrorTarget(RenderTexture* target)
{
    // Only the instance ID is kept, so a mirror texture destroyed later is found missing by
    // GetMirrorTarget instead of leaving a dangling pointer.
    m_MirrorTargetID = target != nullptr ? target->GetInstanceID() : 0;
}

RenderTexture* VRDevice::GetMirrorTarget() const
{
    if (m_MirrorTargetID == 0)
        return nullptr;
    Object* object = ObjectFromInstanceID(m_MirrorTargetID);
    return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

void VRDevice::DestroyMirrorCapture()
{
    if (m_MirrorCapture == nullptr)
        return;
    // The capture must stop being the active target before it is deleted, or the active target
    // would refer to a destroyed texture.
    if (GetActiveRenderTexture() == m_MirrorCapture)
        RenderTextureSetActive(nullptr);
    DeleteObjectInternal(m_MirrorCapture);
    m_MirrorCapture = nullptr;
}

// Makes the texture that CaptureMirrorImage later draws into and reads. The previous capture is
// dropped first, so after a false return there is none. A width or height of zero or less selects
// the default: both scaled eyes side by side, so a 1000 x 1200 eye at render scale 1.5 gives 3000
// x 1800.
bool VRDevice::PrepareMirrorCapture(int32_t width, int32_t height, int32_t mode)
{
    DestroyMirrorCapture();
    RenderTextureDescriptor eye;
    if (m_EyeTextures == nullptr || !GetEyeTextureDescriptor(eye))
        return false;
    const VREyeTextureDescription& description = m_EyeTextures->description;
    // The sizes stay in double until they have passed the limit check, so a huge request or scale
    // cannot overflow an integer first.
    const double scale = m_RenderScale;
    const double eyeWidth = std::floor(double(description.eyeWidth) * scale + 0.5);
    const double eyeHeight = std::floor(double(description.eyeHeight) * scale + 0.5);
    const double w = width > 0 ? double(width) : 2.0 * eyeWidth;
    const double h = height > 0 ? double(height) : eyeHeight;
    const RenderTextureCaps* override = RenderTexture::GetCapsOverride();
    const int32_t largest =
        (override != nullptr ? *override : GetRenderTextureCaps(GetGraphicsCaps())).maxRenderTextureSize;
    // The negated tests also catch NaN, which would make the conversion to int32_t below
    // undefined.
    if (!(w >= 1.0) || !(h >= 1.0) || w > double(largest) || h > double(largest))
    {
        ErrorStringMsg("VR mirror capture of %.0f x %.0f cannot be made (at most %d on a side).", w, h, largest);
        return false;
    }
    RenderTextureDescriptor d;
    d.width = int32_t(w);
    d.height = int32_t(h);
    d.colorFormat = eye.colorFormat;
    d.depthFormat = kDepthFormatNone;
    d.antiAliasing = 1;
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemRenderer,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return false;
    auto* texture = static_cast<RenderTexture*>(object);
    texture->Reset();
    texture->SetHideFlags(61);
    texture->SetDescriptor(d);
    texture->SetName("RTMirrorCapture");
    // The descriptor is set before the texture awakes and before Create, which makes the surfaces
    // from it.
    texture->AwakeFromLoad(kAwakeAfterAddOrClone);
    // Without a graphics device the texture is kept uncreated and the call still succeeds;
    // CaptureMirrorImage then yields null.
    if (IsGfxDeviceCreated() && !texture->Create())
    {
        DeleteObjectInternal(texture);
        return false;
    }
    m_MirrorCapture = texture;
    m_MirrorCaptureMode = mode;
    return true;
}

// Uses up the prepared capture: whether drawing and reading succeed or not, it is destroyed at the
// end, so each image needs its own PrepareMirrorCapture. Null means no capture was prepared or a
// step failed.
std::unique_ptr<VRMirrorImage> VRDevice::CaptureMirrorImage()
{
    if (m_MirrorCapture == nullptr)
        return nullptr;
    std::unique_ptr<VRMirrorImage> image;
    if (IsGfxDeviceCreated() && RenderMirrorInto(m_MirrorCapture, m_MirrorCaptureMode))
    {
        auto read = std::make_unique<VRMirrorImage>();
        read->width = m_MirrorCapture->GetDescriptor().width;
        read->height = m_MirrorCapture->GetDescriptor().height;
        // Four bytes per pixel, multiplied in size_t so the product is not limited to 32 bits.
        read->pixels.resize(size_t(read->width) * size_t(read->height) * 4u);
        // The screenshot is read from the active target, so the capture is made active for the
        // read and the earlier target is put back whatever the result.
        RenderTexture* const active = GetActiveRenderTexture();
        RenderTextureSetActive(m_MirrorCapture);
        const bool ok = GetGfxDevice().CaptureScreenshot(0, 0, read->width, read->height, read->pixels.data());
        RenderTextureSetActive(active);
        if (ok)
            image = std::move(read);
    }
    DestroyMirrorCapture();
    return image;
}

// Draws the eyes into target, or onto the screen when it is null, and returns true if at least one
// draw succeeded. The active render texture is restored on each path that changes it.
bool VRDevice::RenderMirrorInto(RenderTexture* target, int32_t mode)
{
    if (!m_Active || !m_ShowDeviceView || m_EyeTextures == nullptr || !IsGfxDeviceCreated())
        return false;
    if (mode == 0)
        return false;
    // The distortion shader reads 2D textures: eyes in the slices of an array are drawn side by side.
    if (mode == 5 && GetCurrentTargetKind() == kVRLayoutArray)
        mode = 3;
    RenderTexture* eyes[2] = {GetEyeTexture(0), GetEyeTexture(1)};
    // Both eye textures are required even for the modes that show one eye.
    if (eyes[0] == nullptr || eyes[1] == nullptr)
        return false;
    float sources[2][4];
    GetMirrorSourceRects(mode, sources);

    // With neither a target nor a screen manager the size stays 0 x 0, and both drawing paths
    // below then return false.
    int32_t width = 0;
    int32_t height = 0;
    if (target != nullptr)
    {
        width = target->GetDescriptor().width;
        height = target->GetDescriptor().height;
    }
    else if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    // A plug-in that takes the texture event hears of the source before the mirror draws it.
    VRSendTextureEvent(mode == 2 ? eyes[1] : eyes[0], GetCurrentTargetKind(), mode == 2);
    if (mode == 5)
    {
        if (width <= 0 || height <= 0)
            return false;
        GfxDevice& device = GetGfxDevice();
        RenderTexture* const active = GetActiveRenderTexture();
        RenderTextureSetActive(target);
        device.SetViewport(RectInt{0, 0, width, height});
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        const bool drawn = DrawDistortionMirror(eyes, width, height);
        RenderTextureSetActive(active);
        return drawn;
    }
    float sizes[2][2];
    for (int eye = 0; eye < 2; ++eye)
    {
        // The size in texels of the part that is shown, not of the whole texture, because the fit
        // must keep the eye's aspect. Half the width of a 4000 x 2000 double-wide texture counts
        // as 2000 x 2000.
        sizes[eye][0] = float(eyes[eye]->GetDescriptor().width) * sources[eye][2];
        sizes[eye][1] = float(eyes[eye]->GetDescriptor().height) * sources[eye][3];
    }
    RectInt destinations[2];
    // Leaves before the active target is changed, so there is nothing to restore and the target
    // keeps its contents.
    if (VRMirrorDestinationRects(mode, width, height, sizes, destinations) == 0)
        return false;

    GfxDevice& device = GetGfxDevice();
    RenderTexture* const active = GetActiveRenderTexture();
    RenderTextureSetActive(target);
    // What the eyes leave uncovered (a fitted eye's bars) is opaque black on every run.
    device.SetViewport(RectInt{0, 0, width, height});
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    bool drawn = false;
    for (int eye = 0; eye < 2; ++eye)
    {
        // An eye the mode does not show has an empty rectangle. The blit stands before the || so
        // that the second eye is still drawn after the first has succeeded.
        if (destinations[eye].width > 0 && destinations[eye].height > 0)
            // An array holds the eyes as its slices.
            drawn = GraphicsBlitPartIntoRect(*eyes[eye], sources[eye], target, destinations[eye],
                                             eyes[eye]->GetDimension() == kTexDim2DArray ? eye : -1) ||
                    drawn;
    }
    RenderTextureSetActive(active);
    return drawn;
}
