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
#include "ScriptingRuntime/MemberTable.h"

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

// The inspector's tooltips over the pack's and the stickers' fields.
inline constexpr char kStickerPackTitleTooltip[] = "The Display Name of the Sticker Pack";
inline constexpr char kStickerPackBundleIdSuffixTooltip[] =
    "Bundle identifier postfix. This will come after the parents app bundle identifier.";
inline constexpr char kStickerPackSizeTooltip[] = "Small: (300px * 300px), 4 sticker a row \n"
                                                  "Medium: (408px * 408px), 3 sticker a row \n"
                                                  "Large: (618px * 618px), 2 sticker a row \n";
inline constexpr char kStickerPackProfileIdTooltip[] = "The UUID of the provisioning profile";
inline constexpr char kStickerPackProfileNameTooltip[] = "The name of the provisioning profile";
inline constexpr char kStickerNameTooltip[] = "Name of the sticker";
inline constexpr char kStickerFramesPerSecondTooltip[] = "Frames per second. Apple recommends 15+ FPS";
inline constexpr char kStickerRepetitionsTooltip[] = "Number of repetitions (0 being infinite cycles";

struct StickerPack : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(StickerPack, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/StickerPack.members.inc"
};

inline void StickerPack::set_Title(scripting::String* value)
{
    m_Title = value;
}
inline void StickerPack::set_BundleIdSuffix(scripting::String* value)
{
    m_BundleIdSuffix = value;
}
inline std::int32_t StickerPack::get_Size()
{
    return m_Size;
}
inline void StickerPack::set_Size(std::int32_t value)
{
    m_Size = value;
}

struct Sticker : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Sticker, RazezAraruz::ScriptableObject)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Sticker.members.inc"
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

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/IconSetEntry.members.inc"
};

// How an icon is rendered from the source texture.
struct RenderCapture : scripting::Object
{
    SCRIPTING_OBJECT(RenderCapture, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/RenderCapture.members.inc"
};

// Where an image of aspect imageAspect (width / height) goes in the rectangle by the scale mode:
// the screen rectangle and the normalised source rectangle; false (nothing to draw) for an unknown
// mode.
bool CalculateScaledTextureRects(const RazezAraruz::Rect& position, std::int32_t scaleMode, float imageAspect,
                                 RazezAraruz::Rect& screen, RazezAraruz::Rect& source);

struct IconSetRenderer : scripting::Object
{
    SCRIPTING_OBJECT(IconSetRenderer, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/IconSetRenderer.members.inc"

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
};
} // namespace Game
