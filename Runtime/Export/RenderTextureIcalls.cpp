// Internal calls of RazezAraruz.RenderTexture: construction, creation and release, the setters (each
// refused by the texture once it is created) and the stored size, format, volume depth, dimension and
// random-write flag, the descriptor both ways, the temporary pool, the active target and the render
// buffers (a RenderBuffer crosses as the owning texture's instance ID and the surface). The descriptor
// crosses as the engine's eleven 32-bit fields; receivers are checked first (engine-object form), and an
// argument that is not a render texture is refused like a missing one.

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/ImmediateGraphics.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
RenderTexture& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<RenderTexture>(self);
}

RenderTexture* RenderTextureCreateBound(ScriptingObjectPtr wrapper)
{
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    texture->SetDescriptor(texture->GetDescriptor()); // marks it created from script
    texture->Reset();
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, texture);
    texture->AwakeFromLoad(kAwakeFromCode);
    return texture;
}
void RenderTexture_Internal_Create(ScriptingObjectPtr wrapper)
{
    RenderTextureCreateBound(wrapper);
}
bool RenderTexture_Create(ScriptingObjectPtr self)
{
    return Self(self).Create();
}
bool RenderTexture_IsCreated(ScriptingObjectPtr self)
{
    return Self(self).IsCreated();
}
void RenderTexture_Release(ScriptingObjectPtr self)
{
    Self(self).Release();
}
void RenderTexture_DiscardContents(ScriptingObjectPtr self, bool color, bool depth)
{
    Self(self).DiscardContents(color, depth);
}
int32_t RenderTexture_get_width(ScriptingObjectPtr self)
{
    return Self(self).GetDataWidth();
}
int32_t RenderTexture_get_height(ScriptingObjectPtr self)
{
    return Self(self).GetDataHeight();
}
int32_t RenderTexture_get_format(ScriptingObjectPtr self)
{
    return Self(self).GetDescriptor().colorFormat;
}
void RenderTexture_set_width(ScriptingObjectPtr self, int32_t width)
{
    Self(self).SetWidth(width);
}
void RenderTexture_set_height(ScriptingObjectPtr self, int32_t height)
{
    Self(self).SetHeight(height);
}
void RenderTexture_set_dimension(ScriptingObjectPtr self, int32_t dimension)
{
    Self(self).SetDimension(dimension);
}
int32_t RenderTexture_get_volumeDepth(ScriptingObjectPtr self)
{
    return Self(self).GetDescriptor().volumeDepth;
}
int32_t RenderTexture_get_dimension(ScriptingObjectPtr self)
{
    return Self(self).GetDimension();
}
bool RenderTexture_get_enableRandomWrite(ScriptingObjectPtr self)
{
    return Self(self).IsRandomWrite();
}
void RenderTexture_set_volumeDepth(ScriptingObjectPtr self, int32_t depth)
{
    Self(self).SetVolumeDepth(depth);
}
void RenderTextureSetUseMipMap(RenderTexture& texture, bool mipMap)
{
    texture.SetMipMap(mipMap);
}
void RenderTexture_set_useMipMap(ScriptingObjectPtr self, bool mipMap)
{
    RenderTextureSetUseMipMap(Self(self), mipMap);
}
void RenderTexture_set_autoGenerateMips(ScriptingObjectPtr self, bool value)
{
    Self(self).SetAutoGenerateMips(value);
}
void RenderTexture_SetSRGBReadWrite(ScriptingObjectPtr self, bool value)
{
    Self(self).SetSRGBReadWrite(value);
}
void RenderTextureSetRandomWrite(RenderTexture& texture, bool value)
{
    texture.SetEnableRandomWrite(value);
}
void RenderTexture_set_enableRandomWrite(ScriptingObjectPtr self, bool value)
{
    RenderTextureSetRandomWrite(Self(self), value);
}
void RenderTexture_set_format(ScriptingObjectPtr self, int32_t format)
{
    Self(self).SetColorFormat(format);
}
void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t bits)
{
    Self(self).SetDepth(bits);
}
void RenderTexture_SetRenderTextureDescriptor(ScriptingObjectPtr self, const RenderTextureDescriptor* desc)
{
    RenderTexture& texture = Self(self);
    if (desc == nullptr)
        ThrowArgumentNullException("desc");
    texture.SetDescriptor(*desc);
}
void RenderTexture_GetDescriptor(ScriptingObjectPtr self, RenderTextureDescriptor* out)
{
    const RenderTextureDescriptor& desc = Self(self).GetDescriptor();
    if (out != nullptr)
        *out = desc;
}
ScriptingObjectPtr RenderTexture_GetTemporary_Internal(const RenderTextureDescriptor* desc)
{
    if (desc == nullptr)
        ThrowArgumentNullException("desc");
    RenderTexture* texture = GetRenderBufferManager().GetTemporary(*desc);
    return texture != nullptr ? ManagedObjectForNative(texture) : nullptr;
}
void RenderTexture_ReleaseTemporary(ScriptingObjectPtr temp)
{
    if (temp == nullptr)
        return;
    Object* native = NativePtrFromManagedObject(temp);
    RenderTexture* texture =
        native != nullptr && native->Is<RenderTexture>() ? static_cast<RenderTexture*>(native) : nullptr;
    // A destroyed object or one of another class is refused with the pool's message.
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTemporary(texture);
    else
        ErrorString("Attempting to release a non-temporary RenderTexture as a temporary texture.");
}
void RenderTexture_SetActive(ScriptingObjectPtr texture)
{
    RenderTextureSetActive(ObjectArgumentOfClass<RenderTexture>(texture));
}
// The render texture bound as the active colour target, or null for the back buffer.
ScriptingObjectPtr RenderTexture_GetActive()
{
    RenderTexture* active = GetActiveRenderTexture();
    return active != nullptr ? ManagedObjectForNative(active) : nullptr;
}

// The surfaces are made when the texture has none yet; a texture that cannot be created answers
// its ID with no surface, which render-target setting refuses.
template <RenderSurfaceBase* (RenderTexture::*Surface)() const>
void RenderBufferOf(ScriptingObjectPtr self, ScriptingRenderBuffer* out)
{
    RenderTexture& texture = EngineObjectReceiverOfClassOrThrow<RenderTexture>(self);
    if (out == nullptr)
        return;
    if (!texture.IsCreated())
        texture.Create();
    out->renderTextureInstanceID = texture.GetInstanceID();
    out->surface = (texture.*Surface)();
}
void RenderTexture_GetColorBuffer_Injected(ScriptingObjectPtr self, ScriptingRenderBuffer* out)
{
    RenderBufferOf<&RenderTexture::GetColorSurface>(self, out);
}
void RenderTexture_GetDepthBuffer_Injected(ScriptingObjectPtr self, ScriptingRenderBuffer* out)
{
    RenderBufferOf<&RenderTexture::GetDepthSurface>(self, out);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleRenderTexture
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderTexture.members.inc"
