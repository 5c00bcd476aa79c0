#include "Runtime/ParticleSystem/modules/UVModule.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/modules/UVFrameKernels.h"

namespace
{
// The texture's dimension as the property sheet records it.
constexpr int32_t kMainTextureDimension = 2;

UVFrameGroup FrameGroup(const UVModule& module)
{
    if (module.mode == kUVModeSpriteList)
        return UVFrameGroup::SpriteList;
    if (module.animationType == kAnimationTypeOneRow)
        return UVFrameGroup::OneRow;
    return UVFrameGroup::WholeSheet;
}

// 1 / size, or 0 for a texture without pixels (its rectangle then maps to 0 instead of infinity).
float InverseSize(int size)
{
    return size > 0 ? 1.0f / float(size) : 0.0f;
}

// The record of one sprite on its texture. A first sprite of no width gives every sprite the size of
// the first one, (1, 1), rather than infinite or undefined sizes.
SpriteFrame MakeSpriteFrame(const Texture2D& texture, const SpriteRect& rect, const Vector2f& pivot,
                            float firstWidth)
{
    const float invWidth = InverseSize(texture.GetDataWidth());
    const float invHeight = InverseSize(texture.GetDataHeight());
    SpriteFrame frame;
    frame.uvRect = Vector4f(rect.x * invWidth, rect.y * invHeight, (rect.x + rect.width) * invWidth,
                            (rect.y + rect.height) * invHeight);
    frame.pivotOffset = Vector2f(0.5f - pivot.x, 0.5f - pivot.y);
    if (firstWidth > 0.0f)
        frame.relativeSize = Vector2f(rect.width / firstWidth, rect.height / firstWidth);
    else
        frame.relativeSize = Vector2f(1.0f, 1.0f);
    return frame;
}
} // namespace

void UVModule::Update(const ParticleStorage& particles, float* frames) const
{
    if (frames == nullptr)
        return;
    const UVFrameRow row{randomRow, tilesX, tilesY, rowIndex};
    UVFrameRun(FrameGroup(*this), cycles, frameOverTime, startFrame, particles, frames, row);
}

void UVModule::ReleaseMainTexture(Renderer& renderer)
{
    if (!mainTextureSet)
        return;
    renderer.SetCustomProperties(nullptr);
    mainTextureSet = false;
}

void UVModule::UpdateSpriteFrames(Renderer& renderer)
{
    if (!enabled || mode != kUVModeSpriteList)
    {
        ReleaseMainTexture(renderer);
        return;
    }
    if (!spriteFrames.resize(sprites.size()))
    {
        ErrorString("The texture sheet's sprite frames could not be rebuilt: out of memory");
        return;
    }

    size_t written = 0;
    bool haveFirstWidth = false;
    float firstWidth = 0.0f;
    const Texture2D* firstTexture = nullptr;
    const Sprite* firstSprite = nullptr;
    bool sameTexture = true;
    for (const UVModuleSprite& entry : sprites)
    {
        // Loaded when needed; null, gone or of another class leaves the entry out.
        const Sprite* sprite = PPtr<Sprite>::FromInstanceID(entry.sprite.GetInstanceID()).Get();
        if (sprite == nullptr)
            continue;
        const SpriteRenderData& renderData = sprite->GetRenderData();
        if (firstSprite == nullptr)
            firstSprite = sprite;
        const Texture2D* texture = renderData.texture.Get();
        if (texture == nullptr)
        {
            sameTexture = false;
            continue;
        }
        if (!haveFirstWidth)
        {
            haveFirstWidth = true;
            firstWidth = renderData.textureRect.width;
            firstTexture = texture;
        }
        else if (texture != firstTexture)
            sameTexture = false;
        spriteFrames[written++] =
            MakeSpriteFrame(*texture, renderData.textureRect, sprite->GetPivot(), firstWidth);
    }

    if (written > 0)
    {
        spriteFrames.resize(written);
        // One draw samples one texture: frames on other textures would show the wrong pixels, so
        // every frame shows the first usable sprite.
        if (written >= 2 && !sameTexture)
            for (size_t j = 1; j < written; ++j)
                spriteFrames[j] = spriteFrames[0];
    }
    else
    {
        spriteFrames.resize(1);
        spriteFrames[0] = SpriteFrame{};
    }

    if (firstSprite == nullptr)
    {
        ReleaseMainTexture(renderer);
        return;
    }
    // Looked up on each write: the name registry may have been made again since the last one.
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    ShaderPropertySheet* sheet = renderer.GetCustomPropertiesForWriting();
    if (mainTex < 0 || sheet == nullptr)
    {
        ErrorString("The texture sheet could not set the sprites' texture on the renderer");
        return;
    }
    const Texture2D* texture = firstSprite->GetRenderData().texture.Get();
    sheet->SetTexture(mainTex, texture != nullptr ? texture->GetTextureID() : kNoTextureID,
                      kMainTextureDimension);
    sheet->UpdateHash();
    mainTextureSet = true;
}
