// The texture setters of a property sheet that read Texture and RenderTexture objects: the slot, the
// texel-size and the HDR companions from the texture itself. The sheet and its ID-based setters are
// the device's (Runtime/GfxDevice/ShaderPropertySheet.h); these sit with the textures they read.
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecodeValues.h"

namespace
{
// The linear flag is true just when the active color space is 1 and the texture's stored color
// space is non-zero; failing either test passes false. The four decode values then go out in x, y,
// z, w order, which SetHDRCompanion takes as it is.
void HDRValues(const Texture& texture, float out[4])
{
    const bool linear = GetShaderActiveColorSpace() == 1 && texture.GetStoredColorSpace() != 0;
    const TextureDecodeValues d = GetTextureDecodeValues(texture.GetUsageMode(), linear);
    out[0] = d.x;
    out[1] = d.y;
    out[2] = d.z;
    out[3] = d.w;
}
} // namespace

void ShaderPropertySheet::SetTextureFromTexture(int recordOffset, const TexturePropertyName& key,
                                                const Texture* texture, TextureMode mode,
                                                int32_t textureIdOverride)
{
    // The null test stands first because the second test and the rest of the method dereference
    // texture. A memoryless texture is treated like a missing one, and the return skips the slot
    // and companion writes below.
    if (texture == nullptr || texture->IsMemoryless())
    {
        SetNoTexture(recordOffset, key);
        return;
    }
    int32_t id = texture->GetUnscaledTextureID();
    if (mode == TextureMode::Material)
        id = textureIdOverride != 0 ? textureIdOverride : texture->GetTextureID();
    StoreTextureSlot(recordOffset, key.name, id, texture->GetDimension(), texture->GetVRUsage(),
                     texture->IsBoundAsMultisampled() ? 1 : 0);
    float texel[4];
    texture->GetTexelSize(texel[0], texel[1]);
    // The first two entries come from GetTexelSize in both modes, but the size that follows
    // depends on the mode: the GL width and height for Material, the data width and height for
    // Device.
    texel[2] = float(mode == TextureMode::Material ? texture->GetGLWidth() : texture->GetDataWidth());
    texel[3] = float(mode == TextureMode::Material ? texture->GetGLHeight() : texture->GetDataHeight());
    SetTexelSizeCompanion(recordOffset, key, texel);
    float hdr[4];
    HDRValues(*texture, hdr);
    SetHDRCompanion(recordOffset, key, hdr);
}

void ShaderPropertySheet::SetTexture(const TexturePropertyName& key, const Texture* texture)
{
    const int offset = GetOrAddTexture(key);
    if (offset >= 0)
        SetTextureFromTexture(offset, key, texture, TextureMode::Material, 0);
}

void ShaderPropertySheet::SetTextureObject(int32_t nameId, const Texture* texture)
{
    // Works from a bare name ID, so a missing record is added with defaults first. The other three
    // fields of the key passed on are -1, as the caller has no more than the name to give.
    int offset = FindTextureOffset(nameId);
    if (offset < 0)
        offset = AddTextureDefaults(nameId);
    if (offset >= 0)
        SetTextureFromTexture(offset, TexturePropertyName{nameId, -1, -1, -1}, texture, TextureMode::Material,
                              0);
}

void ShaderPropertySheet::SetTextureWithID(const TexturePropertyName& key, const Texture* texture,
                                           int32_t textureId)
{
    const int offset = GetOrAddTexture(key);
    if (offset >= 0)
        SetTextureFromTexture(offset, key, texture, TextureMode::Device, textureId);
}

void ShaderPropertySheet::SetDepthTexture(const TexturePropertyName& key, const RenderTexture* renderTexture)
{
    const int offset = GetOrAddTexture(key);
    if (offset < 0)
        return;
    // Three cases end as no texture: no render texture, no depth texture ID, or a depth surface
    // that is not bound as a texture. The null test must stay first, since the other two call
    // through the pointer.
    if (renderTexture == nullptr || renderTexture->GetDepthTextureID() == kNoTextureID ||
        !renderTexture->IsDepthBoundAsTexture())
    {
        SetNoTexture(offset, key);
        return;
    }
    // The slot takes the depth texture's ID and its own multisample answer, while dimension and VR
    // usage come from the render texture as a whole.
    StoreTextureSlot(offset, key.name, renderTexture->GetDepthTextureID(), renderTexture->GetDimension(),
                     renderTexture->GetVRUsage(), renderTexture->IsMultisampledDepthTexture() ? 1 : 0);
    float texel[4];
    renderTexture->GetTexelSize(texel[0], texel[1]);
    texel[2] = float(renderTexture->GetDataWidth());
    texel[3] = float(renderTexture->GetDataHeight());
    SetTexelSizeCompanion(offset, key, texel);
    float hdr[4];
    HDRValues(*renderTexture, hdr);
    SetHDRCompanion(offset, key, hdr);
}

void ShaderPropertySheet::SetTextureAndScaleOffset(const TexturePropertyName& key, const Texture* texture,
                                                   const float scale[2], const float offset[2],
                                                   bool deviceMode)
{
    const int recordOffset = GetOrAddTexture(key);
    if (recordOffset < 0)
        return;
    SetTextureFromTexture(recordOffset, key, texture,
                          deviceMode ? TextureMode::Device : TextureMode::Material, 0);
    // Set through key once the record exists. If no record could be had, the return above leaves
    // scale and offset unwritten too.
    SetTextureScaleOffset(key, scale, offset);
}
