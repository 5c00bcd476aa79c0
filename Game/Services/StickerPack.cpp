/*
 * Supplies the defaults and fallback texts of the sticker assets and turns one fixed icon table
 * into textures, names and catalogue entries. An icon request goes from GetTexture either to a
 * given texture field or through Render to RenderCapture::Capture, which draws the source into a
 * temporary render texture and reads it back. get_Entries joins those textures to the point size,
 * idiom and scale of the same table row, so the row index ties fields, textures, sizes and entries
 * together. A completed capture leaves no render texture active. The blocks at the end expand the
 * member lists for definition and registration.
 */
#include "Game/Services/StickerPack.h"
#include "Game/Core/GameAssembly.h"

#include <algorithm>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
constexpr char kTitleWarning[] = "StickerPack: the title is empty; the asset's name is used instead.";
constexpr char kBundleIdWarning[] =
    "StickerPack: the bundle identifier suffix is empty; \"stickers\" is used.";
constexpr char kNoSourceWarning[] = "RenderCapture: there is no source texture to capture.";
// RGBA with 8 bits a channel, kept as the render target's pixels are read.
constexpr std::int32_t kCaptureTextureFormat = 5;
constexpr std::int32_t kCaptureDepthBits = 32;
// Must stay equal to the fitting case of CalculateScaledTextureRects; DrawIntoRenderTexture also
// compares against it to decide whether the size percentage applies.
constexpr std::int32_t kScaleModeFit = 2;

// The catalogue: pixel size, point size, idiom, scale, whether the platform is named.
struct IconSpec
{
    // In the table, pixels equal points times scale: 74 x 55 points at scale 2 give 148 x 110
    // pixels. Rendering, headers and get_Sizes use the pixels while catalogue entries use the
    // points, so a changed row must keep the two in step.
    std::int32_t pixelWidth, pixelHeight;
    std::int32_t pointWidth, pointHeight;
    IconIdiom idiom;
    std::int32_t scale;
    bool platform;
};
// Row n - 1 describes icon n and goes with the field m_Icon n in GivenIcon. Reordering rows would
// therefore pair textures already given with another size and idiom. Rows 10 and 12 have the same
// pixel size and differ in idiom, so their rendered icons get the same name, "58x58".
constexpr IconSpec kIcons[kIconCount] = {
    {1024, 768, 1024, 768, IconIdiom::Marketing, 1, true}, {148, 110, 74, 55, IconIdiom::Ipad, 2, false},
    {134, 100, 67, 50, IconIdiom::Ipad, 2, false},         {120, 90, 60, 45, IconIdiom::Iphone, 2, false},
    {180, 135, 60, 45, IconIdiom::Iphone, 3, false},       {54, 40, 27, 20, IconIdiom::Universal, 2, true},
    {81, 60, 27, 20, IconIdiom::Universal, 3, true},       {64, 48, 32, 24, IconIdiom::Universal, 2, true},
    {96, 72, 32, 24, IconIdiom::Universal, 3, true},       {58, 58, 29, 29, IconIdiom::Iphone, 2, false},
    {87, 87, 29, 29, IconIdiom::Iphone, 3, false},         {58, 58, 29, 29, IconIdiom::Ipad, 2, false},
};

} // namespace

std::string IconHeader(std::int32_t n)
{
    // An n outside the catalogue is clamped, not refused: 0 gives the first row's "1024 x 768 px"
    // and 13 gives the last row's "58 x 58 px". GetTexture differs here and answers null.
    const IconSpec& spec = kIcons[std::clamp(n, 1, kIconCount) - 1];
    return std::to_string(spec.pixelWidth) + " x " + std::to_string(spec.pixelHeight) + " px";
}

namespace
{
bool IsEmpty(scripting::String* text)
{
    return scripting::StringLength(text) == 0;
}

std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

RazezAraruz::Rect MakeRect(float x, float y, float width, float height)
{
    return RazezAraruz::Rect{x, y, width, height};
}

// Used instead of a plain pointer test wherever a texture may be absent or already destroyed.
// get_Entries relies on a false answer for the null that GetTexture can return.
bool IsAlive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// The source drawn into a new w x h render texture, which is left active.
RazezAraruz::RenderTexture* DrawIntoRenderTexture(RazezAraruz::Texture2D* source, std::int32_t width,
                                                  std::int32_t height, RenderCapture* settings)
{
    // Ownership passes to the caller, which has to release and destroy the target once its pixels
    // are read, as Capture does.
    auto* target = static_cast<RazezAraruz::RenderTexture*>(
        scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
    target->ConstructWithDepth(width, height, kCaptureDepthBits);
    // The filter is a property of the texture, so this setting stays on the source after the
    // capture.
    source->set_filterMode(settings->m_FilterMode);
    // Only a readable texture has pixels of its own to upload.
    if (source->get_isReadable())
        source->ApplyAll();
    // The target has to be active before the matrix, clear and draw below, since they act on the
    // current render target.
    RazezAraruz::RenderTexture::set_active(target);

    // One unit is one pixel with the origin at the top left and y growing downwards, so the
    // rectangles below can be given in target pixels.
    RazezAraruz::GL::LoadPixelMatrix(0.0f, float(width), float(height), 0.0f);
    // The clear covers the whole target; whatever the image leaves uncovered, such as the bands
    // around a fitted source, keeps this colour.
    RazezAraruz::GL::Clear(true, true, settings->m_BackgroundColor);

    // The percentage counts in fit mode alone, held between 0 and 1, so 150 draws no larger than
    // 100. Other modes use the whole target. At 50, a 148 x 110 icon gets a 74 x 55 box at (37,
    // 27.5). The division is done in float because integers would turn 50 / 100 into 0.
    const float fraction = float(settings->m_SizePercent) / 100.0f;
    const float k = settings->m_ScaleMode == kScaleModeFit ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;
    const float w = float(width) * k, h = float(height) * k;
    const RazezAraruz::Rect position = MakeRect((float(width) - w) * 0.5f, (float(height) - h) * 0.5f, w, h);
    // A source of zero height is treated as square, which avoids a division by zero.
    const float sourceHeight = float(source->get_height());
    const float aspect = sourceHeight > 0.0f ? float(source->get_width()) / sourceHeight : 1.0f;
    RazezAraruz::Rect screen{}, sourceRect{};
    if (CalculateScaledTextureRects(position, settings->m_ScaleMode, aspect, screen, sourceRect))
        RazezAraruz::Graphics::DrawTexture(screen, source, sourceRect, 0, 0, 0, 0,
                                           RazezAraruz::Color{1, 1, 1, 1}, nullptr, -1);
    return target;
}
} // namespace

void StickerPack::Construct()
{
    // The base part is constructed first. Text fields start as empty strings instead of null, and
    // the getters below replace an empty title or suffix when it is read.
    ScriptableObject::Construct();
    m_Title = scripting::StringNew("");
    m_BundleIdSuffix = scripting::StringNew("");
    m_Size = std::int32_t(StickerSize::Medium);
    m_ProfileId = scripting::StringNew("");
    m_ProfileName = scripting::StringNew("");
}

scripting::String* StickerPack::get_Title()
{
    // The fallback is returned without being stored, so m_Title stays empty and a later read warns
    // again and follows any change of the asset's name. Passing this as context ties the warning
    // to the pack.
    if (!IsEmpty(m_Title))
        return m_Title;
    RazezAraruz::Debug::LogWarningWithContext(scripting::StringNew(kTitleWarning), this);
    return get_name();
}

scripting::String* StickerPack::get_BundleIdSuffix()
{
    // As with the title, the default is not written back, so the field still shows that no suffix
    // was set.
    if (!IsEmpty(m_BundleIdSuffix))
        return m_BundleIdSuffix;
    RazezAraruz::Debug::LogWarning(scripting::StringNew(kBundleIdWarning));
    return scripting::StringNew(kStickerDefaultBundleIdSuffix);
}

void Sticker::Construct()
{
    ScriptableObject::Construct();
    m_Name = scripting::StringNew("");
    // These defaults describe a sticker of 15 frames per second that repeats without end, 0
    // repetitions meaning an infinite cycle.
    m_FramesPerSecond = 15;
    m_Repetitions = 0;
    m_Sequence = 0;
    m_Frames = nullptr;
    m_Metadata = nullptr;
}

void Sticker::CopyFrom(Sticker* other, std::int32_t sequence)
{
    // Checked before anything is written, so a null argument leaves this sticker unchanged.
    if (other == nullptr)
        scripting::RaiseNullReference();
    // The asset's own name is taken from the other sticker's m_Name field, not from its asset
    // name, so the two names of the copy agree.
    set_name(other->m_Name);
    m_Name = other->m_Name;
    m_FramesPerSecond = other->m_FramesPerSecond;
    m_Repetitions = other->m_Repetitions;
    // Frames and metadata are shared by reference: after the copy both stickers point at the same
    // objects.
    m_Frames = other->m_Frames;
    m_Metadata = other->m_Metadata;
    // The sequence is the one field not taken from the other sticker; the caller supplies the
    // copy's place.
    m_Sequence = sequence;
}

void IconSetEntry::Construct(RazezAraruz::Texture* texture, std::int32_t width, std::int32_t height,
                             std::int32_t idiom, std::int32_t scale, scripting::String* platform)
{
    // Callers pass the size in points, not the texture's pixels. The second icon is 148 x 110
    // pixels but is entered as 74 x 55 with scale 2.
    m_Size = RazezAraruz::Vector2{float(width), float(height)};
    // The file name follows the texture's name, so a rendered icon named "148x110" becomes
    // "148x110.png". Without a texture it is the bare suffix.
    const std::string name = texture != nullptr ? Utf8(texture->get_name()) : std::string();
    m_FileName = scripting::StringNew((name + kIconFileSuffix).c_str());
    m_Idiom = idiom;
    m_Scale = scale;
    // Null stands for an icon whose platform is not named; get_Entries passes it for the iPhone
    // and iPad rows.
    m_Platform = platform;
}

scripting::String* IconSetEntry::get_IdiomText()
{
    switch (IconIdiom(m_Idiom))
    {
        case IconIdiom::Iphone:
            return scripting::StringNew("iphone");
        case IconIdiom::Ipad:
            return scripting::StringNew("ipad");
        case IconIdiom::Universal:
            return scripting::StringNew("universal");
        case IconIdiom::Marketing:
            return scripting::StringNew(kIconMarketingIdiom);
    }
    // A value the enumeration does not name is written as its number, as an enumeration's name is.
    return scripting::StringNew(std::to_string(m_Idiom).c_str());
}

scripting::String* IconSetEntry::get_ScaleText()
{
    // The separator of width and height serves as the suffix here, so scale 2 reads "2x".
    return scripting::StringNew((std::to_string(m_Scale) + kIconSizeSeparator).c_str());
}

void RenderCapture::Construct()
{
    // With these defaults an icon is the whole source fitted at full size on opaque white. Until a
    // source is set, IconSetRenderer::Render answers null.
    m_BackgroundColor = RazezAraruz::Color{1, 1, 1, 1};
    m_SizePercent = 100;
    m_ScaleMode = kScaleModeFit;
    m_FilterMode = 2;
    m_Source = nullptr;
}

RazezAraruz::Texture2D* RenderCapture::Capture(RazezAraruz::Texture2D* source, std::int32_t width,
                                               std::int32_t height, RenderCapture* settings)
{
    auto* texture =
        static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    // Made before the source is checked, so a caller gets a texture of the requested size even
    // when there is nothing to capture. In that case nothing is drawn into it.
    texture->ConstructWithFormat(width, height, kCaptureTextureFormat, false);
    if (!IsAlive(source) || settings == nullptr)
    {
        RazezAraruz::Debug::LogWarning(scripting::StringNew(kNoSourceWarning));
        return texture;
    }
    RazezAraruz::RenderTexture* target = DrawIntoRenderTexture(source, width, height, settings);
    RazezAraruz::RenderTexture::set_active(target);
    // ReadPixels takes its pixels from the active render texture, so it has to come before the
    // target is deactivated and released. ApplyAll then uploads what was read, so that drawing
    // with the texture shows it.
    texture->ReadPixels(MakeRect(0.0f, 0.0f, float(width), float(height)), 0, 0, true);
    texture->ApplyAll();
    // Deactivated first, so that the device is not left pointing at a target that is about to be
    // destroyed.
    RazezAraruz::RenderTexture::set_active(nullptr);
    target->Release();
    // Nothing else holds the render texture: left alive, every capture would keep one object more.
    RazezAraruz::Object::DestroyImmediate(target);
    return texture;
}

bool CalculateScaledTextureRects(const RazezAraruz::Rect& position, std::int32_t scaleMode, float imageAspect,
                                 RazezAraruz::Rect& screen, RazezAraruz::Rect& source)
{
    const float x = position.m_XMin, y = position.m_YMin;
    const float width = position.m_Width, height = position.m_Height;
    // A rectangle of zero height gets aspect 0 instead of a division by zero. With a positive
    // image aspect the first branch of each mode is then taken, which divides by the image aspect
    // and not by r.
    const float r = height != 0.0f ? width / height : 0.0f;
    const float a = imageAspect;
    switch (scaleMode)
    {
        // Stretch: the whole image fills the rectangle and its aspect is ignored.
        case 0:
            screen = position;
            source = MakeRect(0, 0, 1, 1);
            return true;
        // Crop: the rectangle is filled and the image's excess is cut equally from both sides
        // through the source rectangle. For a 100 x 50 rectangle (r = 2), an image of aspect 4
        // shows its middle half in width, x 0.25 to 0.75; one of aspect 1 shows its middle half in
        // height.
        case 1:
            if (a > r)
                source = MakeRect((1.0f - r / a) * 0.5f, 0, r / a, 1);
            else
                source = MakeRect(0, (1.0f - a / r) * 0.5f, 1, a / r);
            screen = position;
            return true;
        // Fit: the whole image is shown and the screen rectangle shrinks around its centre. A 74 x
        // 55 box at (37, 27.5) with aspect 2 has r of about 1.35, so the width stays 74, the
        // height becomes 37 and y moves down by 9 to 36.5.
        case 2:
            if (a > r)
                screen = MakeRect(x, y + (1.0f - r / a) * height * 0.5f, width, height * r / a);
            else
                screen = MakeRect(x + (1.0f - a / r) * width * 0.5f, y, width * a / r, height);
            source = MakeRect(0, 0, 1, 1);
            return true;
        // Both output rectangles are left untouched, so a caller must not draw with them after a
        // false result.
        default:
            return false;
    }
}

void IconSetRenderer::Construct()
{
    for (std::int32_t n = 1; n <= kIconCount; ++n)
        SetGivenIcon(n, nullptr);
    m_Capture = static_cast<RenderCapture*>(scripting::ObjectNew(RenderCapture::ManagedClass()));
    m_Capture->Construct();
    m_UseGivenTextures = false;
}

RazezAraruz::Texture2D* IconSetRenderer::GivenIcon(std::int32_t n)
{
    // The order here must match the address list in SetGivenIcon and the rows of kIcons, or an
    // icon would be stored under one number and read under another.
    RazezAraruz::Texture2D* const icons[kIconCount] = {m_Icon1, m_Icon2,  m_Icon3,  m_Icon4,
                                                       m_Icon5, m_Icon6,  m_Icon7,  m_Icon8,
                                                       m_Icon9, m_Icon10, m_Icon11, m_Icon12};
    return n >= 1 && n <= kIconCount ? icons[n - 1] : nullptr;
}

void IconSetRenderer::SetGivenIcon(std::int32_t n, RazezAraruz::Texture2D* texture)
{
    // Holds the fields' addresses so that the write reaches the member itself. An n outside the
    // range is ignored.
    RazezAraruz::Texture2D** const icons[kIconCount] = {&m_Icon1, &m_Icon2,  &m_Icon3,  &m_Icon4,
                                                        &m_Icon5, &m_Icon6,  &m_Icon7,  &m_Icon8,
                                                        &m_Icon9, &m_Icon10, &m_Icon11, &m_Icon12};
    if (n >= 1 && n <= kIconCount)
        *icons[n - 1] = texture;
}

RazezAraruz::Texture2D* IconSetRenderer::GetTexture(std::int32_t n)
{
    if (n < 1 || n > kIconCount)
        return nullptr;
    // A given texture is returned as it is, without a check of its size, and an unset field gives
    // null with no fallback to rendering. A rendered icon is a new texture on each call.
    if (m_UseGivenTextures)
        return GivenIcon(n);
    return Render(kIcons[n - 1].pixelWidth, kIcons[n - 1].pixelHeight);
}

RazezAraruz::Texture2D* IconSetRenderer::Render(std::int32_t width, std::int32_t height)
{
    // Checked here so that a missing source gives null, not the undrawn texture and warning that
    // Capture would produce.
    if (m_Capture == nullptr || !IsAlive(m_Capture->m_Source))
        return nullptr;
    RazezAraruz::Texture2D* texture = RenderCapture::Capture(m_Capture->m_Source, width, height, m_Capture);
    // IconSetEntry::Construct builds the file name from this name, so a change of format here
    // changes the exported names too.
    texture->set_name(
        scripting::StringNew((std::to_string(width) + kIconSizeSeparator + std::to_string(height)).c_str()));
    return texture;
}

scripting::Array* IconSetRenderer::get_Entries()
{
    scripting::Array* entries = scripting::ArrayNew(IconSetEntry::ManagedClass(), kIconCount, nullptr);
    for (std::int32_t i = 0; i < kIconCount; ++i)
    {
        RazezAraruz::Texture2D* texture = GetTexture(i + 1);
        // A missing icon leaves its slot null instead of closing the gap, so entry i still belongs
        // to row i. Readers of the array have to expect nulls.
        if (!IsAlive(texture))
            continue;
        const IconSpec& spec = kIcons[i];
        auto* entry = static_cast<IconSetEntry*>(scripting::ObjectNew(IconSetEntry::ManagedClass()));
        entry->Construct(texture, spec.pointWidth, spec.pointHeight, std::int32_t(spec.idiom), spec.scale,
                         spec.platform ? scripting::StringNew(kIconPlatform) : nullptr);
        scripting::ArraySetReference(entries, size_t(i), entry);
    }
    return entries;
}

scripting::Array* IconSetRenderer::get_Textures()
{
    scripting::Array* textures =
        scripting::ArrayNew(RazezAraruz::Texture2D::ManagedClass(), kIconCount, nullptr);
    // Slots of icons that are not available hold null. Without given textures, each read of this
    // property renders the set again.
    for (std::int32_t i = 0; i < kIconCount; ++i)
        scripting::ArraySetReference(textures, size_t(i), GetTexture(i + 1));
    return textures;
}

scripting::Array* IconSetRenderer::get_Sizes()
{
    scripting::Array* sizes =
        scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Vector2>::Get(), kIconCount, nullptr);
    // Vector2 is a value type, so the elements are written straight into the array's storage; the
    // arrays of objects above go through ArraySetReference instead.
    RazezAraruz::Vector2* out = scripting::ArrayData<RazezAraruz::Vector2>(sizes);
    for (std::int32_t i = 0; i < kIconCount; ++i)
        out[i] = RazezAraruz::Vector2{float(kIcons[i].pixelWidth), float(kIcons[i].pixelHeight)};
    return sizes;
}
} // namespace Game

namespace Game
{
// The same .members.inc file is included three times: under DECLARE in the header, DEFINE here and
// REGISTER in the class blocks below. A member changed in that list is therefore seen by all
// three.
#define SCRIPTING_MEMBERS_DEFINE StickerPack
#include "Game/Services/StickerPack.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Sticker
#include "Game/Services/Sticker.members.inc"
#define SCRIPTING_MEMBERS_DEFINE IconSetEntry
#include "Game/Services/IconSetEntry.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RenderCapture
#include "Game/Services/RenderCapture.members.inc"
#define SCRIPTING_MEMBERS_DEFINE IconSetRenderer
#include "Game/Services/IconSetRenderer.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::StickerPack, Game::kGameNamespace, "StickerPack", Game::kGameImageName)
{
    using Game::StickerPack;
    builder.Attribute<RazezAraruz::CreateAssetMenuAttribute>("Sticker Pack", "StickerPack");
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/StickerPack.members.inc"
}

SCRIPTING_CLASS(Game::Sticker, Game::kGameNamespace, "Sticker", Game::kGameImageName)
{
    using Game::Sticker;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Sticker.members.inc"
}

SCRIPTING_CLASS(Game::IconSetEntry, Game::kGameNamespace, "IconSetEntry", Game::kGameImageName)
{
    using Game::IconSetEntry;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/IconSetEntry.members.inc"
}

SCRIPTING_CLASS(Game::RenderCapture, Game::kGameNamespace, "RenderCapture", Game::kGameImageName)
{
    using Game::RenderCapture;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/RenderCapture.members.inc"
}

// The header lambda is declared ahead of the include so that the expanded member list can use it
// for the icon fields.
SCRIPTING_CLASS(Game::IconSetRenderer, Game::kGameNamespace, "IconSetRenderer", Game::kGameImageName)
{
    using Game::IconSetRenderer;
    // The icon fields' inspector headers ("1024 x 768 px").
    const auto header = [](int n) { return Game::IconHeader(n); };
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/IconSetRenderer.members.inc"
}
