#pragma once

// Sticker pack export data for the messages app: the pack asset (display name, bundle identifier
// suffix, sticker size, provisioning profile), its sticker assets (name, frame rate, repetitions)
// and the pack's icon set, twelve icons at the sizes of the messages app's icon catalogue. An icon is
// a texture the author gives, or is rendered from one source texture: drawn into a render texture,
// scaled by the capture settings and centred on their background colour, and read back into a new
// texture (RenderCapture).
//
// Threads: main thread only (rendering uses the device).

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"

namespace Game
{
// The pack's sticker size: small (300 px, four a row), medium (408 px, three), large (618 px, two).
enum class StickerSize : std::int32_t
{
    Small = 0,
    Medium = 1,
    Large = 2,
};

// Given when a pack names no bundle identifier suffix.
inline constexpr char kStickerDefaultBundleIdSuffix[] = "stickers";

struct StickerPack : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(StickerPack, RazezAraruz::ScriptableObject)

    scripting::String* m_Title;
    scripting::String* m_BundleIdSuffix;
    std::int32_t m_Size;
    scripting::String* m_ProfileId;
    scripting::String* m_ProfileName;

    void Construct();
    // The title; an empty one logs a warning with the pack as context and gives the asset's name.
    scripting::String* get_Title();
    void set_Title(scripting::String* value) { m_Title = value; }
    // The suffix; an empty one logs a warning and gives kStickerDefaultBundleIdSuffix.
    scripting::String* get_BundleIdSuffix();
    void set_BundleIdSuffix(scripting::String* value) { m_BundleIdSuffix = value; }
    std::int32_t get_Size() { return m_Size; }
    void set_Size(std::int32_t value) { m_Size = value; }
};

struct Sticker : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Sticker, RazezAraruz::ScriptableObject)

    scripting::String* m_Name;
    std::int32_t m_FramesPerSecond;
    // 0: cycles without end.
    std::int32_t m_Repetitions;
    std::int32_t m_Sequence;
    RazezAraruz::Object* m_Frames;
    RazezAraruz::Object* m_Metadata;

    void Construct();
    // The other's name (as this asset's object name too), rates and references, and the sequence
    // number given.
    void CopyFrom(Sticker* other, std::int32_t sequence);
};

// An icon's idiom in the catalogue.
enum class IconIdiom : std::int32_t
{
    Iphone = 0,
    Ipad = 1,
    Universal = 2,
    Marketing = 3,
};

// The catalogue's texts: the platform of the marketing and universal icons, the marketing idiom, the
// suffix of an icon's file and the separator of width and height (also the suffix of a scale).
inline constexpr char kIconPlatform[] = "ios";
inline constexpr char kIconMarketingIdiom[] = "ios-marketing";
inline constexpr char kIconFileSuffix[] = ".png";
inline constexpr char kIconSizeSeparator[] = "x";
inline constexpr std::int32_t kIconCount = 12;
// The inspector header of icon field n (1 to kIconCount): its pixel size, "1024 x 768 px".
std::string IconHeader(std::int32_t n);

// One icon of the catalogue.
struct IconSetEntry : scripting::Object
{
    SCRIPTING_OBJECT(IconSetEntry, scripting::Object)

    RazezAraruz::Vector2 m_Size;
    scripting::String* m_FileName;
    std::int32_t m_Idiom;
    std::int32_t m_Scale;
    // Null for none.
    scripting::String* m_Platform;

    // The size in points; the file name is the texture's object name and kIconFileSuffix.
    void Construct(RazezAraruz::Texture* texture, std::int32_t width, std::int32_t height, std::int32_t idiom,
                   std::int32_t scale, scripting::String* platform);
    // kIconMarketingIdiom for the marketing idiom, else the idiom's name in lower case.
    scripting::String* get_IdiomText();
    // The scale and kIconSizeSeparator ("2x").
    scripting::String* get_ScaleText();
};

// How an icon is rendered from the source texture.
struct RenderCapture : scripting::Object
{
    SCRIPTING_OBJECT(RenderCapture, scripting::Object)

    RazezAraruz::Color m_BackgroundColor;
    std::int32_t m_SizePercent;
    // 0 stretch, 1 crop to fill, 2 fit inside.
    std::int32_t m_ScaleMode;
    std::int32_t m_FilterMode;
    RazezAraruz::Texture2D* m_Source;

    void Construct();
    // A new w x h texture (format 5, no mipmaps) with the source drawn into it by the settings; a
    // null source logs a warning and gives the empty texture.
    static RazezAraruz::Texture2D* Capture(RazezAraruz::Texture2D* source, std::int32_t width,
                                           std::int32_t height, RenderCapture* settings);
};

// Where an image of aspect imageAspect (width / height) goes in the rectangle by the scale mode:
// the screen rectangle and the normalised source rectangle; false (nothing to draw) for an unknown
// mode.
bool CalculateScaledTextureRects(const RazezAraruz::Rect& position, std::int32_t scaleMode, float imageAspect,
                                 RazezAraruz::Rect& screen, RazezAraruz::Rect& source);

struct IconSetRenderer : scripting::Object
{
    SCRIPTING_OBJECT(IconSetRenderer, scripting::Object)

    // Icon 1 is the 1024 x 768 marketing icon; the rest follow the catalogue's order.
    RazezAraruz::Texture2D* m_Icon1;
    RenderCapture* m_Capture;
    bool m_UseGivenTextures;
    RazezAraruz::Texture2D* m_Icon2;
    RazezAraruz::Texture2D* m_Icon3;
    RazezAraruz::Texture2D* m_Icon4;
    RazezAraruz::Texture2D* m_Icon5;
    RazezAraruz::Texture2D* m_Icon6;
    RazezAraruz::Texture2D* m_Icon7;
    RazezAraruz::Texture2D* m_Icon8;
    RazezAraruz::Texture2D* m_Icon9;
    RazezAraruz::Texture2D* m_Icon10;
    RazezAraruz::Texture2D* m_Icon11;
    RazezAraruz::Texture2D* m_Icon12;

    void Construct();
    // The given icon field of icon n (1 to 12); null for another n.
    RazezAraruz::Texture2D* GivenIcon(std::int32_t n);
    void SetGivenIcon(std::int32_t n, RazezAraruz::Texture2D* texture);
    // Icon n (1 to 12): the given texture with useGivenTextures, else rendered at its pixel size.
    RazezAraruz::Texture2D* GetTexture(std::int32_t n);
    template <std::int32_t N>
    RazezAraruz::Texture2D* get_Texture()
    {
        return GetTexture(N);
    }
    // IconSetEntry[12] in catalogue order; an icon without a texture gives a null entry.
    scripting::Array* get_Entries();
    // Texture2D[12].
    scripting::Array* get_Textures();
    // Vector2[12]: the pixel sizes.
    scripting::Array* get_Sizes();
    // Null without a source texture; else the capture of the source at w x h, named "w" "x" "h".
    RazezAraruz::Texture2D* Render(std::int32_t width, std::int32_t height);
};
} // namespace Game
