#include "Runtime/GI/Enlighten/Textures/GITextureType.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kBakedOptionBits = 0x20;

// Indexed by kind (8 has no row); the irradiance kind's RGBM row follows at the end.
constexpr GITextureTypeRow kRows[] = {
    {" Charting", 4, 0, 1, true, 0},
    {" Albedo", 4, 0, 1, true, 0},
    {" Emissive fp16", 17, 0, 0, true, 0},
    {" Irradiance RGB9e5", 22, 0, 0, false, 0},
    {" Realtime Directionality", 4, 0, 0, false, 0},
    {" Baked", 4, 2, 1, false, kBakedOptionBits},
    {" Baked Dir", 4, 0, 1, false, kBakedOptionBits},
    {" Input Workspace", 4, 0, 1, true, 0},
    {nullptr, 0, 0, 0, false, 0},
    {" Baked Albedo", 5, 0, 1, true, 0},
    {" Baked Emissive fp16", 17, 0, 0, true, 0},
    {" Baked Charting", 4, 0, 1, true, 0},
    {" Baked Texel Validity", 4, 0, 1, true, 0},
    {" Baked UV Overlap", 4, 0, 1, true, 0},
};
constexpr GITextureTypeRow kIrradianceRGBMRow = {" Irradiance RGBM", 4, 9, 0, false, 0};
// What a kind outside the table is made with.
constexpr GITextureTypeRow kUnknownRow = {"", 4, 0, 1, false, 0};

constexpr uint32_t kSystemTextureHideFlags = 61;
// The capability query takes a usage's bit index: sampling is bit 0.
constexpr int kSampleUsageBit = 0;
constexpr int kSystemTextureNativeHint = 2;

// Swaps the texture's texel record for a fresh one of the same shape whose bytes are held under
// `label`; the texture takes its own reference and the creator's is dropped at once. When the bytes
// cannot be had the texture keeps the record initialisation made.
void AttachTexelsUnderLabel(Texture2D& texture, MemLabelId label)
{
    const SharedTextureData* current = texture.GetSharedData();
    if (current == nullptr)
        return;
    SharedTextureData* fresh = CreateSharedTextureData(
        current->width, current->height, TextureFormat(current->format), current->completeImageSize,
        current->imageCount, current->mipCount, false, false);
    if (fresh == nullptr)
        return;
    dynamic_array<uint8_t> texels(label);
    if (texels.resize_uninitialized(current->imageData.size()))
    {
        fresh->imageData = std::move(texels);
        texture.SetSharedTextureData(fresh);
    }
    SharedTextureDataRelease(fresh);
}
} // namespace

const GITextureTypeRow* FindGITextureTypeRow(int32_t kind, bool rgb9e5Supported)
{
    if (kind == GITextureIrradiance && !rgb9e5Supported)
        return &kIrradianceRGBMRow;
    if (kind < 0 || kind > GITextureBakedUVOverlap || kRows[kind].suffix == nullptr)
        return nullptr;
    return &kRows[kind];
}

bool IsRGB9e5SupportedForGI()
{
    return GraphicsCapsIsFormatSupported(GetGraphicsCaps(), kGIGraphicsFormatRGB9e5, kSampleUsageBit, 0);
}

bool IsBakedGITextureType(int32_t kind)
{
    if (kind == 12 || kind == 13)
        return true;
    const uint32_t offset = uint32_t(kind) - 5u;
    return offset < 7 && ((123u >> offset) & 1u) != 0;
}

Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind, const MemLabelId* memoryLabel)
{
    const GITextureTypeRow* found =
        FindGITextureTypeRow(kind, kind == GITextureIrradiance && IsRGB9e5SupportedForGI());
    char name[128];
    std::snprintf(name, sizeof(name), "Durez GI (%dx%d)", width, height);
    if (found == nullptr)
        ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
    const GITextureTypeRow& row = found != nullptr ? *found : kUnknownRow;
    std::strncat(name, row.suffix, sizeof(name) - std::strlen(name) - 1);

    const MemLabelId label = memoryLabel != nullptr ? *memoryLabel : kMemBaseObject;
    Object* object =
        ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    auto* texture = static_cast<Texture2D*>(object);
    texture->AwakeFromLoad(kAwakeAfterAddOrClone);
    texture->SetHideFlags(kSystemTextureHideFlags);
    // The texture class gives 0x10 its native-texture meaning, so a given label selects the
    // object's label (above) and is not passed as an option.
    if (!texture->InitTexture(width, height, TextureFormat(row.textureFormat), row.optionBits, 1, -1, nullptr,
                              kSystemTextureNativeHint))
    {
        DeleteObjectInternal(texture);
        return nullptr;
    }
    texture->SetName(name);
    TextureSetUsageMode(*texture, row.lightmapFormat);
    TextureSetWrapMode(*texture, kTexWrapClamp);
    TextureSetColorSpace(*texture, row.colorSpace);
    if (row.pointSampling)
        TextureSetFilterMode(*texture, kTexFilterPoint);
    if (memoryLabel != nullptr)
        AttachTexelsUnderLabel(*texture, *memoryLabel);
    texture->MakeUnique();
    if (SharedTextureData* data = texture->GetSharedData())
        std::memset(data->imageData.data(), 0, data->imageData.size());
    texture->ApplyWithoutMips();
    return texture;
}
