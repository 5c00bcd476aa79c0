/*
 * Carries surface, framebuffer and blit requests from outside the engine to the running OpenGL ES
 * device. Every entry point looks the device up again, and without one it does nothing or answers
 * false or null. A native texture or renderbuffer is first wrapped as a render surface, then
 * registered with its framebuffer, and can then be made the back buffer. A blit takes two calls:
 * one puts the source's GL texture under the blit texture's ID, the other draws that ID with a
 * helper program. That program is the only state kept here, and it is tied to the device it was
 * built on.
 */
#include "PlatformDependent/iPhonePlayer/SurfacesGLES/SurfaceEntryPointsGLES.h"

#include "PlatformDependent/iPhonePlayer/Displays/RenderingSurfaces.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/SurfaceStorageGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kTexture2D = 2;

GfxDeviceGLES* DeviceGLES()
{
    GfxDevice* device = RealGfxDevicePtr();
    if (device == nullptr)
        return nullptr;
    // The renderer is checked before the lookup, so a device of another graphics API counts as no
    // device at all.
    const GfxDeviceRenderer renderer = device->GetRenderer();
    if (renderer != GfxDeviceRenderer::OpenGLES20 && renderer != GfxDeviceRenderer::OpenGLES3)
        return nullptr;
    return GfxDeviceGLES::Find(device);
}
} // namespace

bool DurezHasGLExtension(const char* name)
{
    GfxDeviceGLES* device = DeviceGLES();
    // The order matters: the device is dereferenced only after both null tests have passed.
    return name != nullptr && device != nullptr && HasGLExtension(device->Api().Entry(), name);
}

void DurezBindFramebuffer(int32_t target, uint32_t framebuffer)
{
    // Only these two values pass, so the cast below always gives a named enumerator. The test
    // comes before the device lookup, so a bad target is logged even without a device.
    if (target != static_cast<int32_t>(GLFramebufferTarget::Draw) &&
        target != static_cast<int32_t>(GLFramebufferTarget::Read))
    {
        ErrorStringMsg("DurezBindFramebuffer: unknown framebuffer target %d", static_cast<int>(target));
        return;
    }
    if (GfxDeviceGLES* device = DeviceGLES())
        device->Api().BindFramebuffer(static_cast<GLFramebufferTarget>(target), framebuffer);
}

void DurezForgetGLTexture(uint32_t texture)
{
    if (GfxDeviceGLES* device = DeviceGLES())
        device->Api().UnbindTextureEverywhere(texture);
}

RenderSurfaceBase* DurezCreateGLESSurface(RenderSurfaceBase* surface,
                                          const DurezSurfaceDescription& description, bool isColor,
                                          uint32_t texture, uint32_t renderbuffer, int32_t samples,
                                          uint32_t internalFormat)
{
    GfxDeviceGLES* device = DeviceGLES();
    if (device == nullptr)
    {
        ErrorString("DurezCreateGLESSurface: there is no OpenGL ES device");
        return nullptr;
    }
    // The two zero tests are equal when both names are given or neither is. Texture 7 with
    // renderbuffer 0 passes; 7 with 9, or 0 with 0, is refused. A width or height of 0 is
    // accepted.
    if ((texture == 0) == (renderbuffer == 0) || description.width < 0 || description.height < 0)
    {
        ErrorString(
            "DurezCreateGLESSurface: a surface wraps one texture or one renderbuffer of a non-negative size");
        return nullptr;
    }
    NativeSurfaceDescGLES desc;
    desc.color = isColor;
    desc.width = description.width;
    desc.height = description.height;
    desc.samples = samples;
    desc.renderbuffer = renderbuffer;
    desc.texture2D = texture;
    desc.internalFormat = internalFormat;
    // A reused surface keeps its texture ID, so whoever holds that ID reaches the new texture. A
    // new ID is allocated only when there is none to keep, and a renderbuffer gets none.
    if (texture != 0)
        desc.texture =
            surface != nullptr && surface->textureID != kNoTextureID ? surface->textureID : AllocTextureID();
    // A surface that changes from a texture to a renderbuffer no longer needs its old texture ID,
    // so the device drops that texture here, while the surface still holds the ID.
    if (surface != nullptr && surface->textureID != kNoTextureID && texture == 0)
        device->DeleteTexture(surface->textureID);
    // The surface object lives on, but what it wraps is about to change, so the contexts are told
    // that the old one is gone before the new one is wrapped.
    if (surface != nullptr)
        device->ContextRegistry().OnSurfaceDestroyed(surface);
    return device->WrapNativeRenderTexture(surface, desc);
}

void DurezRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = DeviceGLES();
    FramebufferStateGLES* state = device != nullptr ? device->GetCurrentFramebufferState() : nullptr;
    if (state == nullptr)
        return;
    if (color == nullptr)
    {
        ErrorString("DurezRegisterFramebuffer: a framebuffer needs its colour surface");
        return;
    }
    // The setup describes one colour surface plus a depth surface that may be null; the
    // framebuffer is adopted for exactly this pair.
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    state->AdoptFramebuffer(setup, framebuffer);
}

void DurezSetCurrentContextForCache(uint32_t contextSerial)
{
    // This value means that no context is current; the device then keeps the active context it
    // had.
    if (contextSerial == kDurezNoCurrentContext)
        return;
    if (GfxDeviceGLES* device = DeviceGLES())
        device->SetActiveContext(contextSerial);
}

bool DurezGLESSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = DeviceGLES();
    FramebufferStateGLES* state = device != nullptr ? device->GetCurrentFramebufferState() : nullptr;
    if (state == nullptr)
        return false;
    // A null colour surface selects the framebuffer state's own back surfaces, and the depth
    // argument is then ignored.
    if (color == nullptr)
        device->SetBackBufferColorDepthSurface(state->BackColor(), state->BackDepth());
    else
        device->SetBackBufferColorDepthSurface(color, depth);
    return true;
}

bool DurezGLESFinish()
{
    GfxDeviceGLES* device = DeviceGLES();
    if (device == nullptr)
        return false;
    device->FinishCommands();
    return true;
}

bool DurezGLESBindBlitTexture(TextureID blitTexture, const RenderSurfaceBase* source)
{
    GfxDeviceGLES* device = DeviceGLES();
    if (device == nullptr)
        return false;
    // The source's GL texture, by its texture ID; a surface over a renderbuffer has none.
    void* const name = source != nullptr && source->textureID != kNoTextureID
                           ? device->GetNativeTexturePointer(source->textureID)
                           : nullptr;
    // A null source, a source without a texture ID and an ID without a native texture all end
    // here, before the blit texture's record is touched.
    if (name == nullptr)
    {
        ErrorString("DurezBlitToBackbuffer: the source surface has no texture to draw");
        return false;
    }
    // The blit texture's record (made on the first blit, under the device's label) names the GL
    // texture without owning it: the source keeps it, and the blit texture's cleanup drops only the
    // record.
    device->RegisterNativeTexture(blitTexture, name, kTexture2D);
    // Registering gives no result that is checked, so the name is read back to prove that the blit
    // texture now leads to the source's texture.
    if (device->GetNativeTexturePointer(blitTexture) != name)
    {
        ErrorString(
            "DurezBlitToBackbuffer: the lower-resolution blit texture cannot name the source's texture");
        return false;
    }
    return true;
}

namespace
{
struct BlitHelper
{
    BlitProgramGLES record;
    GfxDeviceGLES* device = nullptr; // the device the record's objects were made on
    uint64_t deviceSerial = 0;       // and its serial: a new device can take a destroyed one's address
    // The output variant the program was built for; a different need forces a rebuild.
    bool toSRGB = false;
};
BlitHelper g_BlitHelper;
} // namespace

BlitProgramGLES* DurezGetGLESBlitHelper()
{
    GfxDeviceGLES* device = DeviceGLES();
    if (device == nullptr)
        return nullptr;
    const bool toSRGB = device->UsesLinearColorSpace() && GetGraphicsCaps().hasSRGBReadWrite;
    // A program is dropped when the device, its serial or the sRGB choice differs. If the same
    // device starts to need sRGB conversion, toSRGB goes from false to true and the program is
    // rebuilt. With program 0 there is nothing to release.
    if (g_BlitHelper.record.program != 0 &&
        (g_BlitHelper.device != device || g_BlitHelper.deviceSerial != device->GetDeviceSerial() ||
         g_BlitHelper.toSRGB != toSRGB))
        DurezReleaseGLESBlitHelper();
    // These are set after the release above, which resets the whole helper, and before the program
    // is created.
    g_BlitHelper.device = device;
    g_BlitHelper.deviceSerial = device->GetDeviceSerial();
    g_BlitHelper.toSRGB = toSRGB;
    if (!CreateBlitProgram(g_BlitHelper.record, *device, false, toSRGB))
        return nullptr;
    return &g_BlitHelper.record;
}

void DurezReleaseGLESBlitHelper()
{
    // Objects of a device that is gone went with its context; only the record is zeroed then.
    if (g_BlitHelper.record.program != 0 && g_BlitHelper.device != nullptr &&
        g_BlitHelper.device == DeviceGLES() && g_BlitHelper.deviceSerial == DeviceGLES()->GetDeviceSerial())
        DestroyBlitProgram(g_BlitHelper.record, *g_BlitHelper.device);
    // Clearing the device and serial as well makes a second release harmless: it finds program 0
    // and destroys nothing.
    g_BlitHelper = BlitHelper();
}

bool DurezGLESDrawBlitTexture(TextureID blitTexture)
{
    GfxDeviceGLES* device = DeviceGLES();
    if (device == nullptr)
        return false;
    BlitProgramGLES* helper = DurezGetGLESBlitHelper();
    if (helper == nullptr)
        return false;
    // Draws whatever texture the ID names at this moment, so DurezGLESBindBlitTexture has to
    // succeed first.
    Blit(*helper, *device, blitTexture);
    return true;
}

bool DurezGLESAdoptBackBuffer(uint32_t framebuffer, int32_t width, int32_t height)
{
    GfxDeviceGLES* device = DeviceGLES();
    FramebufferStateGLES* state = device != nullptr ? device->GetCurrentFramebufferState() : nullptr;
    if (state == nullptr)
        return false;
    // A non-zero framebuffer is adopted as the back buffer at the given size; 0 has the state
    // initialise its own.
    const bool adopted = framebuffer != 0 ? state->AdoptBackBuffer(framebuffer, width, height)
                                          : state->InitBackBuffer(width, height);
    // The back surfaces are read only after the step above, so the device gets the ones it left in
    // place.
    device->SetBackBufferColorDepthSurface(state->BackColor(), state->BackDepth());
    return adopted;
}

bool DurezHasGLESDevice()
{
    return DeviceGLES() != nullptr;
}
