// The splash record of the player settings and the logo and shader of the default resources.
#include "Tools/PlayerDataBuilder/PlayerDataSplash.h"

#include <cstring>
#include <initializer_list>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

namespace
{
// Whether (x, y) lies inside the convex polygon (corners counter-clockwise).
bool Inside(float x, float y, std::initializer_list<std::array<float, 2>> corners)
{
    // Starting from the last corner makes the first edge tested the one that closes the polygon.
    const std::array<float, 2>* previous = corners.end() - 1;
    for (const std::array<float, 2>& corner : corners)
    {
        // The cross product of the edge and the vector to the point is positive when the point
        // lies left of the edge. For the edge (0, 0) to (1, 0) and the point (0, 1) it is 1 * 1 -
        // 0 * 0 = 1.
        const float cross = (corner[0] - (*previous)[0]) * (y - (*previous)[1]) -
                            (corner[1] - (*previous)[1]) * (x - (*previous)[0]);
        // One edge with the point on its right is enough to refuse it. Zero passes, so a point on
        // an edge counts as inside. Corners listed clockwise would turn the test around.
        if (cross < 0.0f)
            return false;
        previous = &corner;
    }
    return true;
}
} // namespace

void ApplyDescribedSplash(const DescribedSplash& splash, PlayerSettings& settings)
{
    SplashScreenSettings& record = settings.GetSplashScreenSettings();
    // Written even when no splash is given, so the splash is then switched off explicitly while
    // the other fields of the record keep their values.
    record.m_ShowDurezSplashScreen = splash.given && splash.show;
    if (!splash.given)
        return;
    record.m_ShowDurezSplashLogo = splash.showLogo;
    record.m_SplashScreenBackgroundColor = ColorRGBAf(splash.backgroundColor[0], splash.backgroundColor[1],
                                                      splash.backgroundColor[2], splash.backgroundColor[3]);
    record.m_SplashScreenOverlayOpacity = splash.overlayOpacity;
    // The animation and the logo style are positions in the name lists of ReadDescribedSplash,
    // cast straight to the engine's enums, so the order of those lists must agree with the enums.
    record.m_SplashScreenAnimation = SplashScreenAnimation(splash.animation);
    record.m_SplashScreenLogoStyle = SplashScreenLogoStyle(splash.logoStyle);
    record.m_SplashScreenBackgroundAnimationZoom = splash.backgroundZoom;
    record.m_SplashScreenLogoAnimationZoom = splash.logoZoom;
    record.m_SplashScreenDrawMode = int32_t(splash.drawMode);
}

namespace
{
// The background image of one orientation: the texture, its UV rectangle and the aspect of the part
// shown (pixels wide over pixels high).
bool ApplyBackground(const std::string& path, const std::array<float, 4>& uvs, const char* key,
                     const FindSplashTexture& findTexture, Texture2DReference& image, Rectf& storedUvs,
                     float& aspect, std::string& error)
{
    // Stored before the path is looked at, so an orientation without an image still gets its
    // rectangle.
    storedUvs = Rectf(uvs[0], uvs[1], uvs[2], uvs[3]);
    if (path.empty())
        return true;
    Texture2D* texture = findTexture(path);
    // Refusing a texture without a size also keeps a zero height out of the division below.
    if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
    {
        error = std::string("splash.") + key + ": the texture '" + path + "' was not made";
        return false;
    }
    image = Texture2DReference::FromInstanceID(texture->GetInstanceID());
    // A 2048 x 1024 texture shown whole gives 2048 * 1 / (1024 * 1) = 2. With the rectangle [0.25,
    // 0, 0.5, 1] only half the width shows, and the result is 1.
    aspect = float(texture->GetDataWidth()) * uvs[2] / (float(texture->GetDataHeight()) * uvs[3]);
    return true;
}
} // namespace

bool ApplyDescribedSplashImages(const DescribedSplash& splash, PlayerSettings& settings,
                                const FindSplashSprite& findSprite, const FindSplashTexture& findTexture,
                                int32_t engineLogoInstanceID, std::string& error)
{
    if (!splash.given)
        return true;
    SplashScreenSettings& record = settings.GetSplashScreenSettings();
    // Emptied first so that a second call replaces the list instead of adding to it.
    record.m_SplashScreenLogos.clear();
    // Pushed before the listed logos because the list order is the show order. Two described logos
    // then make three entries. With "logoBelow" the list holds the described logos alone.
    if (splash.drawMode == DescribedSplashDrawMode::kAllSequential && splash.showLogo)
    {
        SplashScreenLogo engine;
        engine.logo = SpriteReference::FromInstanceID(engineLogoInstanceID);
        engine.duration = float(kSplashMinimumLogoSeconds);
        record.m_SplashScreenLogos.push_back(engine);
    }
    for (size_t i = 0; i < splash.logos.size(); ++i)
    {
        Sprite* sprite = findSprite(splash.logos[i].sprite);
        // The reader only proved that the sprite is described; this catches one whose object does
        // not exist. The index in the message counts the description's list, not the record's,
        // which may be one ahead because of the engine logo.
        if (sprite == nullptr)
        {
            error = "splash.logos[" + std::to_string(i) + "].sprite: the sprite '" + splash.logos[i].sprite +
                    "' was not made";
            return false;
        }
        SplashScreenLogo logo;
        logo.logo = SpriteReference::FromInstanceID(sprite->GetInstanceID());
        logo.duration = splash.logos[i].duration;
        record.m_SplashScreenLogos.push_back(logo);
    }
    // The landscape image goes first, and if it fails the portrait fields are left as they were.
    return ApplyBackground(splash.backgroundLandscape, splash.backgroundLandscapeUvs, "backgroundLandscape",
                           findTexture, record.m_SplashScreenBackgroundLandscape,
                           record.m_SplashScreenBackgroundLandscapeUvs,
                           record.m_SplashScreenBackgroundLandscapeAspect, error) &&
           ApplyBackground(splash.backgroundPortrait, splash.backgroundPortraitUvs, "backgroundPortrait",
                           findTexture, record.m_SplashScreenBackgroundPortrait,
                           record.m_SplashScreenBackgroundPortraitUvs,
                           record.m_SplashScreenBackgroundPortraitAspect, error);
}

// Each pixel is tested against the three faces in turn, and the first that contains it gives its
// grey. Pixels in none of them stay fully transparent.
std::array<uint8_t, kPlayerDataSplashLogoSide * kPlayerDataSplashLogoSide * 4> MakeSplashLogoPixels()
{
    // A cube seen from above a corner: the hexagon around the centre split into its three faces.
    constexpr float kSide = float(kPlayerDataSplashLogoSide);
    const float c = kSide * 0.5f;
    // At side 64 the centre is 32 and the radius 28.16, so the top corner lies at 60.16 and a
    // margin of 3.84 remains above and below.
    const float r = kSide * 0.44f;
    // The factor is the cosine of 30 degrees and the half below is its sine, which places the four
    // side corners of a regular hexagon: 24.39 across and 14.08 up or down.
    const float dx = r * 0.8660254f;
    const float dy = r * 0.5f;
    const std::array<float, 2> centre{c, c}, top{c, c + r}, bottom{c, c - r};
    const std::array<float, 2> upperLeft{c - dx, c + dy}, lowerLeft{c - dx, c - dy};
    const std::array<float, 2> upperRight{c + dx, c + dy}, lowerRight{c + dx, c - dy};
    std::array<uint8_t, kPlayerDataSplashLogoSide * kPlayerDataSplashLogoSide * 4> pixels{};
    for (int y = 0; y < kPlayerDataSplashLogoSide; ++y)
    {
        for (int x = 0; x < kPlayerDataSplashLogoSide; ++x)
        {
            // Samples the middle of the pixel, not its corner, so the shape sits evenly in the
            // square.
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            uint8_t shade = 0;
            // The corners of the three faces run counter-clockwise with y pointing up, as Inside
            // needs. The else-if chain would give a point on a shared edge to the earlier face.
            if (Inside(px, py, {centre, upperRight, top, upperLeft}))
                shade = 255;
            else if (Inside(px, py, {centre, upperLeft, lowerLeft, bottom}))
                shade = 205;
            else if (Inside(px, py, {centre, bottom, lowerRight, upperRight}))
                shade = 160;
            // Four bytes a pixel, row after row: x = 3, y = 2 starts at byte (2 * 64 + 3) * 4 =
            // 524.
            uint8_t* pixel = pixels.data() + (size_t(y) * kPlayerDataSplashLogoSide + size_t(x)) * 4;
            pixel[0] = pixel[1] = pixel[2] = shade;
            // The shade doubles as the "inside a face" flag, so no face may use a shade of 0.
            pixel[3] = shade != 0 ? 255 : 0;
        }
    }
    return pixels;
}

bool MakeSplashLogo(const MakeSplashObject& make, std::string& error)
{
    // The texture is made and filled before the sprite, whose Initialize takes it. The cast is
    // unchecked, so `make` must return an object of the type it was asked for, or null.
    auto* texture =
        static_cast<Texture2D*>(make(Texture2D::GetClassRuntimeType(), kPlayerDataSplashTexturePathID));
    constexpr int kSide = kPlayerDataSplashLogoSide;
    if (texture == nullptr || !texture->InitTexture(kSide, kSide, kTexFormatRGBA32, 0, 1, -1))
    {
        error = std::string(kSplashEngineLogoName) + ": the logo's texture could not be made";
        return false;
    }
    const auto pixels = MakeSplashLogoPixels();
    // Copies 64 * 64 * 4 = 16384 bytes. The length comes from the pixel array, so the side and the
    // four-byte format given to InitTexture must stay in step with MakeSplashLogoPixels.
    std::memcpy(texture->GetSharedData()->imageData.data(), pixels.data(), pixels.size());
    texture->SetName(kSplashEngineLogoName);
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 1;                                  // bilinear
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1; // clamp
    auto* sprite = static_cast<Sprite*>(make(Sprite::GetClassRuntimeType(), kPlayerDataSplashSpritePathID));
    // The sprite covers the whole texture, with its pivot in the middle.
    const SpriteRect rect{0.0f, 0.0f, float(kSide), float(kSide)};
    if (sprite == nullptr ||
        !sprite->Initialize(texture, rect, Vector2f(0.5f, 0.5f), kSpriteDefaultPixelsPerUnit, 0,
                            SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false))
    {
        error = std::string(kSplashEngineLogoName) + ": the logo's sprite could not be made";
        return false;
    }
    sprite->SetName(kSplashEngineLogoName);
    return true;
}

void RegisterSplashShader(const DescribedSplash& splash, ScriptMapper& mapper, int32_t shaderInstanceID)
{
    // The same condition that ApplyDescribedSplash stores as the show flag, so the shader is
    // registered exactly when the splash is on.
    if (!splash.given || !splash.show)
        return;
    NameToObjectMapInsert(mapper.GetShaders(), PPtr<Shader>::FromInstanceID(shaderInstanceID),
                          core::string(kSplashGUITextureShaderName));
    // Comes after the insert so that the rebuild takes in the new entry.
    NameToObjectMapRebuild(mapper.GetShaders());
}
