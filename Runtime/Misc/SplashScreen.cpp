/*
 * Plays the splash as a clock-driven state machine and draws it as textured quads. One shared
 * record holds the state, its start time and length, and the logo on show; BeginSplashScreen fills
 * it and UpdateSplashScreen moves it from logo to logo, then to the fade and to the end.
 * ComposeSplashScreenFrame turns the record and the current time into quads without touching the
 * device, and DrawSplashScreen sends them out through one material. Engine objects are kept as
 * instance IDs and resolved at each use, so an object that has gone away makes a part of the
 * picture missing rather than leaving a dangling pointer. ReleaseSplashScreen has to come before
 * ResetSplashScreen, which forgets the logo's ID.
 */
#include "Runtime/Misc/SplashScreen.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// The material's hide flags: kept out of scenes and never saved.
constexpr uint32_t kSplashMaterialHideFlags = 61;
// The immediate quad's channels: position, colour, texture coordinates 0.
constexpr uint32_t kQuadChannels = (1u << 0) | (1u << 3) | (1u << 4);
// The engine logo's height in the logo area, as a fraction of the screen's shorter side.
constexpr float kEngineLogoHeight = 0.21f;
// Must stay half of kEngineLogoHeight: it is subtracted from a centre line to find the lower edge
// of the logo's strip.
constexpr float kEngineLogoHalfHeight = 0.105f;
// A listed logo fills this much of its box; the engine logo alone all of it.
constexpr float kLogoSizeFactor = 0.8f;

const ColorRGBAf kWhite = kSplashOpaqueWhite;
const ColorRGBAf kBlack = kSplashOpaqueBlack;

// Registered at program load, the colour layout first; their declarations are made when the device
// starts.
StaticVertexLayout s_ColorVertexLayout{kSplashColorVertexChannels};
StaticVertexLayout s_LitVertexLayout{kSplashLitVertexChannels};
// The initialiser exists for its side effect, the registration. The operands run from left to
// right, which fixes the order, and a failure of the first one leaves the second layout
// unregistered.
const bool s_LayoutsRegistered =
    RegisterStaticVertexLayout(&s_ColorVertexLayout) && RegisterStaticVertexLayout(&s_LitVertexLayout);

// The whole state of the splash. Times are in seconds on the clock of Now, and objects are
// instance IDs, where kInstanceIDNone means there is none.
struct SplashRecord
{
    SplashState state = SplashState::kNotStarted;
    // Start of the current step, which is one logo or the fade. It is set again for each logo
    // although the state stays the same.
    double stateStart = 0.0;
    // Start of the whole splash. The background zoom and the engine logo below the others are
    // timed from here, not from the current logo.
    double splashStart = 0.0;
    // Length of the current step, not of the whole splash.
    double duration = 0.0;
    bool paused = false;
    double pausedAt = 0.0;
    int logoIndex = 0;
    int32_t engineSprite = kInstanceIDNone;
    // Width divided by height, stored once at the beginning so that both places which show the
    // engine logo agree.
    float engineAspect = 1.0f;
    int32_t material = kInstanceIDNone;
    float backgroundZoom = 0.0f;
    float logoZoom = 0.0f;
    // Sum of the logo times without the final fade, each raised to the minimum.
    double totalLogoTime = 0.0;
    // True while the engine logo has a strip of its own under the listed logos. False when it is
    // one of them, is shown alone or is not wanted.
    bool engineLogoBelow = false;
    // The logo showing now.
    int32_t currentTexture = kInstanceIDNone;
    float currentAspect = 1.0f;
    Rectf currentUV;
    ColorRGBAf currentColor;
};

SplashRecord& Record()
{
    static SplashRecord record;
    return record;
}

Sprite* BuiltinEngineLogo()
{
    return GetBuiltinResource<Sprite>(core::string(kSplashEngineLogoName));
}

Shader* RegisteredGUITextureShader()
{
    return ScriptMapperFindShader(GetScriptMapper(), core::string(kSplashGUITextureShaderName));
}

// The default table, used until SetSplashScreenSources gives another complete one.
const SplashScreenSources kDefaultSources{&BuiltinEngineLogo, &RegisteredGUITextureShader};
const SplashScreenSources* g_Sources = &kDefaultSources;

// The colour's r, g and b from gamma to linear (alpha unchanged).
void ToLinear(ColorRGBAf& color)
{
    color.r = ShaderGammaToLinear(color.r);
    color.g = ShaderGammaToLinear(color.g);
    color.b = ShaderGammaToLinear(color.b);
}

double Now()
{
    return GetSecondsSinceFirstCall();
}

const SplashScreenSettings* Settings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? &settings->GetSplashScreenSettings() : nullptr;
}

// The callbacks run only on a real change and after the record holds the new state, so a callback
// that asks for the state gets the one it was told about.
void SetState(SplashState state)
{
    SplashRecord& record = Record();
    if (record.state == state)
        return;
    record.state = state;
    GlobalCallbacksGet()[kGlobalCallbackSplashState].InvokeAllWith<int32_t>(static_cast<int32_t>(state));
}

// The cast checks the class, so an ID that belongs to an object of another type gives null, as an
// unresolved one does.
template <class T>
T* Resolve(int32_t instanceID)
{
    return instanceID != kInstanceIDNone ? dynamic_cast<T*>(ObjectFromInstanceID(instanceID)) : nullptr;
}

Sprite* EngineSprite()
{
    return Resolve<Sprite>(Record().engineSprite);
}

// The sprite's texture rectangle in texture coordinates; false when the sprite or its texture does
// not resolve or the texture has no size.
bool SpriteUV(const Sprite& sprite, Texture2D*& texture, Rectf& uv)
{
    texture = sprite.GetTexture();
    // A size of zero would make the divisions below meaningless, so such a texture counts as
    // missing.
    if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        return false;
    const SpriteRect& rect = sprite.GetTextureRect();
    const float width = float(texture->GetDataWidth());
    const float height = float(texture->GetDataHeight());
    // Divides pixels by the texture's size. A rectangle at x 64, 128 wide, in a texture 256 wide
    // gives u 0.25 and a width of 0.5.
    uv = Rectf(rect.x / width, rect.y / height, rect.width / width, rect.height / height);
    return true;
}

// The splash's own images come with the player settings, which load with the global managers before
// the graphics device exists (the engine logo too when it is listed), so their upload found no
// device: each goes to the device when the splash starts or shows it.
void EnsureOnDevice(Texture2D* texture)
{
    // Without a device nothing is done and the texture stays marked as not uploaded, so a later
    // call can still upload it.
    if (texture != nullptr && !texture->IsUploaded() && IsGfxDeviceCreated())
        texture->UploadToGfxDevice();
}

// Uses the sprite's full rectangle, not its texture rectangle. A height of zero gives 1, a square,
// instead of a division by zero.
float SpriteAspect(const Sprite& sprite)
{
    const SpriteRect& rect = sprite.GetRect();
    return rect.height > 0.0f ? rect.width / rect.height : 1.0f;
}

// Makes the engine logo the current one, either for its entry in the list or, with a null entry,
// alone for the minimum time.
void ShowEngineLogo(const SplashScreenLogo* entry)
{
    SplashRecord& record = Record();
    record.duration = std::max(entry != nullptr ? double(entry->duration) : 0.0, kSplashMinimumLogoSeconds);
    record.currentAspect = record.engineAspect;
    // Cleared first and set only when the sprite resolves. If it does not, the step keeps its time
    // but shows no logo.
    record.currentTexture = kInstanceIDNone;
    const SplashScreenSettings* settings = Settings();
    const bool dark =
        settings != nullptr && settings->m_SplashScreenLogoStyle == SplashScreenLogoStyle::kDarkOnLight;
    // The tint is multiplied into the image, so a light logo becomes black for the dark-on-light
    // style and keeps its colours under white.
    record.currentColor = dark ? kBlack : kWhite;
    Texture2D* texture = nullptr;
    if (Sprite* sprite = EngineSprite(); sprite != nullptr && SpriteUV(*sprite, texture, record.currentUV))
        record.currentTexture = texture->GetInstanceID();
}

// Shows logo i of the list; false (no current texture) past its end.
bool ShowLogo(int index)
{
    SplashRecord& record = Record();
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr || index < 0 || size_t(index) >= settings->m_SplashScreenLogos.size())
    {
        record.currentTexture = kInstanceIDNone;
        return false;
    }
    const SplashScreenLogo& entry = settings->m_SplashScreenLogos[size_t(index)];
    // The engine logo can be listed like any other, but is then shown with its own tint. The test
    // for none keeps an empty entry from matching an engine sprite that is not there.
    if (entry.logo.GetInstanceID() != kInstanceIDNone && entry.logo.GetInstanceID() == record.engineSprite)
    {
        ShowEngineLogo(&entry);
        return true;
    }
    record.currentTexture = kInstanceIDNone;
    Texture2D* texture = nullptr;
    if (Sprite* sprite = Resolve<Sprite>(entry.logo.GetInstanceID());
        sprite != nullptr && SpriteUV(*sprite, texture, record.currentUV))
    {
        record.currentAspect = SpriteAspect(*sprite);
        EnsureOnDevice(texture);
        record.currentTexture = texture->GetInstanceID();
        record.currentColor = kWhite;
    }
    // Set even when the sprite did not resolve, so the entry still takes its time and the sum made
    // in BeginSplashScreen stays right.
    record.duration = std::max(double(entry.duration), kSplashMinimumLogoSeconds);
    return true;
}

// The GUI-texture material, made once; null when its shader is missing.
Material* SplashMaterial()
{
    SplashRecord& record = Record();
    // Made again if the earlier material has been destroyed, since its ID then no longer resolves.
    if (Material* material = Resolve<Material>(record.material))
        return material;
    Shader* shader = g_Sources->guiTextureShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = MaterialCreateWithShader(shader, kSplashMaterialHideFlags);
    record.material = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    return material;
}

// ---- Composition ----

Rectf ScaleAboutCentre(const Rectf& r, float sx, float sy)
{
    // Half of the lost size goes to each side. A rectangle at x 0, 100 wide, scaled by 0.8 becomes
    // 80 wide at x 10.
    const float w = r.width * sx;
    const float h = r.height * sy;
    return Rectf(r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h);
}

// Everything ComposeLogo needs for one logo, so the current logo and the engine logo below it
// share the same fade and fitting code.
struct LogoDraw
{
    Rectf area;
    int32_t texture = kInstanceIDNone;
    Rectf uv;
    ColorRGBAf color;
    float aspect = 1.0f;
    float sizeFactor = 1.0f;
    double start = 0.0;
    double end = 0.0;
    bool zoom = false;
    bool bottomAnchor = false;
};

// One logo's quad, fading in and out over 0.8 s; false when nothing shows.
bool ComposeLogo(const LogoDraw& logo, double now, bool linear, SplashQuad& out)
{
    Texture* texture = Resolve<Texture>(logo.texture);
    if (texture == nullptr)
        return false;
    // The smaller of the time since the start and the time to the end drives both fades. In a logo
    // of 2 s, at 0.4 s the value is 0.4 / 0.8 = 0.5, and at 1.6 s it is 0.5 again.
    const float alpha =
        std::clamp(float(std::min(now - logo.start, logo.end - now)) / kSplashLogoFadeSeconds, 0.0f, 1.0f);
    if (alpha <= 0.0f)
        return false;
    float scale = logo.sizeFactor;
    // The divisor shrinks to 1 as the end comes near, so the logo grows slowly to its full size.
    // With a zoom of 0.6 and 2 s left the factor is 1 / 1.06, about 0.94.
    if (logo.zoom)
        scale *= 1.0f / (1.0f + Record().logoZoom * 0.05f * float(logo.end - now));
    Rectf box(0.0f, 0.0f, logo.area.width * scale, logo.area.height * scale);
    box.x = logo.area.x + (logo.area.width - box.width) * 0.5f;
    // The scaled box is centred in its area, or rests on the area's lower edge, so that a zooming
    // logo keeps its distance from the one below.
    box.y = logo.bottomAnchor ? logo.area.y : logo.area.y + (logo.area.height - box.height) * 0.5f;
    // Fit the texture's aspect into the box (shrink the wider side) and centre it.
    float w = box.width;
    float h = box.height;
    if (logo.aspect > 0.0f)
    {
        // In a box of 200 by 100, an aspect of 1 narrows the width to 100, while an aspect of 4
        // keeps the width and lowers the height to 50.
        if (w > h * logo.aspect)
            w = h * logo.aspect;
        else
            h = w / logo.aspect;
    }
    out.rect = Rectf(box.x + (box.width - w) * 0.5f, box.y + (box.height - h) * 0.5f, w, h);
    out.uv = logo.uv;
    out.texture = texture;
    out.color = logo.color;
    if (linear)
        ToLinear(out.color);
    // Written last, so the fade replaces whatever alpha the logo's colour had.
    out.color.a = alpha;
    return true;
}

// The background image's UV rectangle cropped to the screen's shape and zoomed.
Rectf BackgroundUV(const SplashScreenSettings& settings, bool portrait, float width, float height, double now)
{
    // Works on texture coordinates while the quad stays the size of the screen, so a smaller
    // rectangle shows less of the image, magnified.
    const SplashRecord& record = Record();
    Rectf uv = portrait ? settings.GetBackgroundPortraitUvs() : settings.GetBackgroundLandscapeUvs();
    const float aspect =
        portrait ? settings.GetBackgroundPortraitAspect() : settings.GetBackgroundLandscapeAspect();
    // A screen wider than the image loses image height. At 1920 by 1080 with an aspect of 4:3,
    // 1440 / 1920 keeps the middle 0.75 of the height. A narrower screen loses width instead, and
    // an aspect of zero leaves the rectangle uncropped.
    if (width > aspect * height)
        uv = ScaleAboutCentre(uv, 1.0f, aspect * height / width);
    else if (aspect * height > 0.0f)
        uv = ScaleAboutCentre(uv, width / (aspect * height), 1.0f);
    const float z = record.backgroundZoom * 0.05f;
    const float remaining = float(record.totalLogoTime - (now - record.splashStart));
    // Scaled so that the first frame is exactly 1 and the image then moves closer. With a
    // background zoom of 0.2 and 4 s of logos, z is 0.01 and s goes from 1 to 1 / 1.04, about
    // 0.96, at the end of the logo time.
    const float s = (1.0f + z * remaining) / (1.0f + z * float(record.totalLogoTime));
    return ScaleAboutCentre(uv, s, s);
}

void ComposeBackground(const SplashScreenSettings& settings, float width, float height, bool linear,
                       double now, std::vector<SplashQuad>& out)
{
    const SplashRecord& record = Record();
    const bool portrait = height > width;
    // The portrait image needs both a screen taller than wide and an image that is set; otherwise
    // the landscape one is used. The choice is made again below so that the cropping uses the same
    // image's values.
    Texture2D* image = Resolve<Texture2D>(portrait && settings.GetBackgroundPortrait().GetInstanceID() != 0
                                              ? settings.GetBackgroundPortrait().GetInstanceID()
                                              : settings.GetBackgroundLandscape().GetInstanceID());
    SplashQuad quad;
    quad.rect = Rectf(0.0f, 0.0f, width, height);
    quad.color = SplashBackgroundColor(settings, image != nullptr, linear);
    if (record.state == SplashState::kFadingOut && !record.paused)
    {
        const float t =
            std::clamp(float(std::min(now - record.stateStart, kSplashFadeSeconds) * 2.0), 0.0f, 1.0f);
        // A smooth step, slow at both ends: t of 0.5 gives 0.75 - 0.25 = 0.5, half of the alpha.
        // What lies behind the splash shows through as it falls.
        quad.color.a *= 1.0f - (3.0f * t * t - 2.0f * t * t * t);
    }
    // A quad without a texture is drawn with the white one, so the background colour fills the
    // screen.
    if (image == nullptr)
        quad.uv = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    else
    {
        quad.texture = image;
        const bool portraitImage = portrait && settings.GetBackgroundPortrait().GetInstanceID() != 0;
        quad.uv = BackgroundUV(settings, portraitImage, width, height, now);
    }
    out.push_back(quad);
}

// Places the current logo alone in the logo area, or in the upper half of the screen with the
// engine logo in a strip below it.
void ComposeLogos(const SplashScreenSettings& settings, float width, float height, bool linear, double now,
                  std::vector<SplashQuad>& out)
{
    const SplashRecord& record = Record();
    const Rectf area = SplashLogoArea(width, height);
    const float m = std::min(width, height);
    LogoDraw current;
    current.texture = record.currentTexture;
    current.uv = record.currentUV;
    current.color = record.currentColor;
    current.aspect = record.currentAspect;
    current.start = record.stateStart;
    current.end = record.stateStart + record.duration;
    current.zoom = true;
    Texture2D* engineTexture = nullptr;
    Rectf engineUV;
    const Sprite* engine = EngineSprite();
    const bool engineResolves = engine != nullptr && SpriteUV(*engine, engineTexture, engineUV);
    SplashQuad quad;
    if (!record.engineLogoBelow)
    {
        // Recognised by its texture, because the record does not say which kind of logo is
        // current.
        const bool isEngine = engineResolves && record.currentTexture == engineTexture->GetInstanceID();
        // A strip centred in the area. At 1920 by 1080 the shorter side is 1080, so the strip is
        // 226.8 high and starts at 540 - 113.4 = 426.6.
        current.area = isEngine ? Rectf(area.x, area.y + area.height * 0.5f - kEngineLogoHalfHeight * m,
                                        area.width, kEngineLogoHeight * m)
                                : area;
        current.sizeFactor = isEngine ? 1.0f : kLogoSizeFactor;
        if (ComposeLogo(current, now, linear, quad))
            out.push_back(quad);
        return;
    }
    current.area = Rectf(area.x, height * 0.5f, area.width, height * 0.5f);
    current.sizeFactor = kLogoSizeFactor;
    current.bottomAnchor = true;
    if (ComposeLogo(current, now, linear, quad))
        out.push_back(quad);
    if (!engineResolves)
        return;
    const bool dark = settings.m_SplashScreenLogoStyle == SplashScreenLogoStyle::kDarkOnLight;
    LogoDraw below;
    // Centres the strip a little above the bottom of the area. At 1920 by 1080 its middle is at
    // 162 + 135 = 297 and its lower edge at 183.6.
    below.area = Rectf(area.x, area.y + 0.15f * area.height + area.height / 8.0f - kEngineLogoHalfHeight * m,
                       area.width, kEngineLogoHeight * m);
    below.texture = engineTexture->GetInstanceID();
    below.uv = engineUV;
    below.color = dark ? kBlack : kWhite;
    below.aspect = record.engineAspect;
    below.sizeFactor = 1.0f;
    // Timed over all the logos, so it fades in once at the beginning and out once at the end while
    // the logos above it change.
    below.start = record.splashStart;
    below.end = record.splashStart + record.totalLogoTime;
    if (ComposeLogo(below, now, linear, quad))
        out.push_back(quad);
}

// ---- Drawing ----

void DrawQuad(GfxDevice& device, Material& material, const SplashQuad& quad, int32_t mainTex)
{
    Texture* texture = quad.texture != nullptr ? quad.texture : GetWhiteTexture();
    // The material is shared by the quads, so the texture is set before each pass is applied.
    MaterialSetTextureProperty(material, mainTex, texture);
    ShaderKeywordSet keywords{};
    if (!MaterialSetPass(device, material, 0, keywords, 0))
        return;
    const Rectf& r = quad.rect;
    const Rectf& uv = quad.uv;
    // The colour is given once and holds for the four vertices, while each texture coordinate goes
    // before the vertex it belongs to. The corners run from lower left to upper left, upper right
    // and lower right.
    device.ImmediateBegin(GfxPrimitiveType::Quads, kQuadChannels);
    device.ImmediateColor(quad.color.r, quad.color.g, quad.color.b, quad.color.a);
    device.ImmediateTexCoordAll(uv.x, uv.y, 0.0f);
    device.ImmediateVertex(r.x, r.y, 0.0f);
    device.ImmediateTexCoordAll(uv.x, uv.y + uv.height, 0.0f);
    device.ImmediateVertex(r.x, r.y + r.height, 0.0f);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y + uv.height, 0.0f);
    device.ImmediateVertex(r.x + r.width, r.y + r.height, 0.0f);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y, 0.0f);
    device.ImmediateVertex(r.x + r.width, r.y, 0.0f);
    device.ImmediateEnd();
}

void DrawQuads(GfxDevice& device, const std::vector<SplashQuad>& quads, float width, float height)
{
    Material* material = SplashMaterial();
    if (material == nullptr || quads.empty())
        return;
    // Saved because the splash can be drawn inside a frame that others are rendering, which
    // expects its own matrices afterwards.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    Matrix4x4f pixels;
    // One unit is one pixel, with the origin in the corner where the composed rectangles also
    // start.
    Matrix4x4SetOrtho(pixels, 0.0f, width, 0.0f, height, -1.0f, 100.0f);
    // The view-projection product is formed when the view is set, so the projection goes first.
    device.SetProjectionMatrix(pixels);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    const int32_t mainTex = FastPropertyNameFromString("_MainTex");
    // Drawn in list order, so the background has to come first and the logos go over it.
    for (const SplashQuad& quad : quads)
        DrawQuad(device, *material, quad, mainTex);
    // Restored in the same order as above, projection before view, so that the product is formed
    // from the two saved matrices.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void ClearTarget(GfxDevice& device, const SplashScreenSettings& settings)
{
    ColorRGBAf color = settings.m_SplashScreenBackgroundColor;
    if (device.UsesLinearColorSpace())
        ToLinear(color);
    device.Clear(kGfxClearAll, color, 1.0f, 0);
}
} // namespace

// The table is kept by pointer, so it must live as long as it is installed. Null, or a table
// lacking one of the functions, brings back the default.
void SetSplashScreenSources(const SplashScreenSources* sources)
{
    g_Sources = sources != nullptr && sources->engineLogo != nullptr && sources->guiTextureShader != nullptr
                    ? sources
                    : &kDefaultSources;
}

bool IsSplashScreenEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->GetShowSplashScreen();
}

// Fills the record and shows the first logo, or goes straight to the finished state when there is
// nothing to draw with.
void BeginSplashScreen()
{
    SplashRecord& record = Record();
    SetState(SplashState::kShowingLogos);
    record.stateStart = record.splashStart = Now();
    record.paused = false;
    const SplashScreenSettings* settings = Settings();
    // Missing settings count as the static animation, so the custom case, which reads them, is
    // reached only when they exist.
    const SplashScreenAnimation animation =
        settings != nullptr ? settings->m_SplashScreenAnimation : SplashScreenAnimation::kStatic;
    switch (animation)
    {
        case SplashScreenAnimation::kCustom:
            record.backgroundZoom = settings->m_SplashScreenBackgroundAnimationZoom;
            record.logoZoom = settings->m_SplashScreenLogoAnimationZoom;
            break;
        case SplashScreenAnimation::kDolly:
            record.backgroundZoom = 0.2f;
            record.logoZoom = 0.6f;
            break;
        default:
            record.backgroundZoom = record.logoZoom = 0.0f;
            break;
    }
    // Fetched even when the settings do not ask for the engine logo, because its ID is needed to
    // recognise it in the list.
    Sprite* engine = g_Sources->engineLogo();
    record.engineSprite = engine != nullptr ? engine->GetInstanceID() : kInstanceIDNone;
    // Without the engine logo, or without the material to draw anything with, there is no splash to
    // show: it is finished at once and the first scene is not held back.
    if (engine == nullptr || settings == nullptr)
    {
        SetState(SplashState::kDone);
        return;
    }
    if (SplashMaterial() == nullptr)
    {
        WarningStringMsg("The splash screen's shader \"%s\" was not found; the splash screen is skipped",
                         kSplashGUITextureShaderName);
        SetState(SplashState::kDone);
        return;
    }
    record.engineAspect = SpriteAspect(*engine);
    EnsureOnDevice(engine->GetTexture());
    EnsureOnDevice(Resolve<Texture2D>(settings->GetBackgroundLandscape().GetInstanceID()));
    EnsureOnDevice(Resolve<Texture2D>(settings->GetBackgroundPortrait().GetInstanceID()));
    record.totalLogoTime = 0.0;
    bool engineListed = false;
    for (const SplashScreenLogo& logo : settings->m_SplashScreenLogos)
    {
        // The minimum must be applied here as in ShowLogo; otherwise the engine logo below and the
        // background zoom would end at another time than the logos.
        record.totalLogoTime += std::max(double(logo.duration), kSplashMinimumLogoSeconds);
        engineListed = engineListed || logo.logo.GetInstanceID() == record.engineSprite;
    }
    // Covers an empty list, where the engine logo alone is shown for the minimum time.
    record.totalLogoTime = std::max(record.totalLogoTime, kSplashMinimumLogoSeconds);
    const bool engineWanted = settings->m_ShowDurezSplashLogo;
    record.engineLogoBelow = engineWanted && !engineListed;
    record.logoIndex = 0;
    // ShowLogo fails here only for an empty list. The engine logo then takes the centre, so the
    // strip below is turned off to keep it from appearing twice.
    if (!ShowLogo(0) && engineWanted)
    {
        record.engineLogoBelow = false;
        ShowEngineLogo(nullptr);
    }
}

// Moves on by at most one step per call. The first call only begins the splash, and a paused or
// finished one stays as it is.
void UpdateSplashScreen()
{
    SplashRecord& record = Record();
    if (record.paused || record.state == SplashState::kDone)
        return;
    if (record.state == SplashState::kNotStarted)
    {
        BeginSplashScreen();
        return;
    }
    const double now = Now();
    if (float(now - record.stateStart) < float(record.duration))
        return;
    if (record.state == SplashState::kShowingLogos)
    {
        // The index is raised before the logo is asked for; running past the end of the list
        // starts the fade. The engine logo shown alone ends the same way, since index 1 is past an
        // empty list.
        if (!ShowLogo(++record.logoIndex))
        {
            SetState(SplashState::kFadingOut);
            record.duration = kSplashFadeSeconds;
        }
    }
    else if (record.state == SplashState::kFadingOut)
        SetState(SplashState::kDone);
    // The next step starts at the time of this call, not at the planned end of the last one. A
    // step noticed 0.1 s late therefore delays the rest by 0.1 s but is not taken from the next
    // logo.
    record.stateStart = now;
}

// Also advances the splash, so polling it is enough to bring the splash to its end. One that has
// not begun is not started here and counts as finished only when the settings turn it off.
bool IsSplashScreenFinished()
{
    const SplashRecord& record = Record();
    if (record.state == SplashState::kNotStarted)
        return !IsSplashScreenEnabled();
    UpdateSplashScreen();
    return record.state == SplashState::kDone;
}

bool IsSplashScreenFading()
{
    // Depends on the order of the SplashState values: every state after kShowingLogos counts, the
    // finished one included.
    return Record().state > SplashState::kShowingLogos;
}

// Cuts the logos short. The length and start are set together, as UpdateSplashScreen judges the
// fade by both.
void BeginSplashScreenFade()
{
    SplashRecord& record = Record();
    SetState(SplashState::kFadingOut);
    record.duration = kSplashFadeSeconds;
    record.stateStart = Now();
}

// On resuming, the step's start moves forward by the length of the pause. Started at 9, paused at
// 10 and resumed at 13, it counts as started at 12, so 1 s has still passed. A repeated call with
// the same value must not shift it again.
void SetSplashScreenPaused(bool paused)
{
    SplashRecord& record = Record();
    if (paused == record.paused)
        return;
    record.paused = paused;
    if (paused)
        record.pausedAt = Now();
    else
        record.stateStart += Now() - record.pausedAt;
}

bool IsSplashScreenPaused()
{
    return Record().paused;
}

void ComposeSplashScreenFrame(float width, float height, bool linear, std::vector<SplashQuad>& out)
{
    // Emptied before the early return, so a caller that reuses its list does not draw the quads of
    // an earlier frame.
    out.clear();
    const SplashRecord& record = Record();
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr || record.state == SplashState::kDone || record.state == SplashState::kNotStarted)
        return;
    const double now = Now();
    ComposeBackground(*settings, width, height, linear, now, out);
    if (record.state == SplashState::kShowingLogos)
        ComposeLogos(*settings, width, height, linear, now, out);
}

void DrawSplashScreen(bool clear)
{
    // No XR device shows a splash of its own in this player.
    UpdateSplashScreen();
    GfxDevice* device = GetGfxDevicePtr();
    const SplashScreenSettings* settings = Settings();
    if (device == nullptr || settings == nullptr)
        return;
    if (!device->IsValidState())
    {
        device->HandleInvalidState();
        return;
    }
    // The frame is ended here only if it was begun here; inside another's frame, ending it would
    // cut off the rest of that frame.
    const bool began = !device->IsInsideFrame();
    if (began)
        device->BeginFrame();
    if (clear)
        ClearTarget(*device, *settings);
    const float width = float(device->GetCurrentTargetWidth());
    const float height = float(device->GetCurrentTargetHeight());
    std::vector<SplashQuad> quads;
    // A target without a size would lead to divisions by zero in the projection and the cropping.
    if (width > 0.0f && height > 0.0f)
    {
        device->SetViewport(RectInt{0, 0, int32_t(width), int32_t(height)});
        ComposeSplashScreenFrame(width, height, device->UsesLinearColorSpace(), quads);
        DrawQuads(*device, quads, width, height);
    }
    if (began)
        device->EndFrame();
}

void SplashScreenEndOfFrameOverlay()
{
    // Only a splash the platform layer began is drawn over frames; rendering alone never starts one.
    if (Record().state == SplashState::kNotStarted)
        return;
    // This call also advances the time. Once the splash is over, the engine logo is unloaded and
    // nothing more is drawn.
    if (IsSplashScreenFinished())
    {
        ReleaseSplashScreen();
        return;
    }
    // The target is cleared only while logos are showing. During the fade the rendered frame must
    // remain, so that it appears through the thinning background.
    DrawSplashScreen(Record().state < SplashState::kFadingOut);
}

void ReleaseSplashScreen()
{
    SplashRecord& record = Record();
    // Makes repeated calls harmless, which matters as the overlay comes here on each frame after
    // the end.
    if (record.engineSprite == kInstanceIDNone)
        return;
    // Looks only among loaded objects, so a logo that is already gone is not loaded just to be
    // unloaded.
    if (InstanceIDMapFind(record.engineSprite) != nullptr)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        resources.UnloadBuiltinResource(Sprite::GetClassRuntimeType(), kSplashEngineLogoName);
        // The sprite and its texture are separate resources under one name, told apart by their
        // class, so each is unloaded by itself.
        resources.UnloadBuiltinResource(Texture2D::GetClassRuntimeType(), kSplashEngineLogoName);
    }
    record.engineSprite = kInstanceIDNone;
    record.currentTexture = kInstanceIDNone;
}

// Deletes the material, which nothing else would free, and returns the record to the state before
// the first begin. The engine logo is not unloaded here.
void ResetSplashScreen()
{
    SplashRecord& record = Record();
    if (record.material != kInstanceIDNone)
    {
        if (Object* material = InstanceIDMapFind(record.material))
            DeleteObjectInternal(material);
    }
    record = SplashRecord();
}

SplashState GetSplashScreenState()
{
    return Record().state;
}

double GetSplashScreenDuration()
{
    return Record().duration;
}

int GetSplashScreenLogoIndex()
{
    return Record().logoIndex;
}

float GetSplashScreenBackgroundZoom()
{
    return Record().backgroundZoom;
}

float GetSplashScreenLogoZoom()
{
    return Record().logoZoom;
}

double GetSplashScreenTotalLogoTime()
{
    return Record().totalLogoTime;
}

bool IsSplashEngineLogoBelow()
{
    return Record().engineLogoBelow;
}

bool IsSplashEngineLogoLoaded()
{
    return Record().engineSprite != kInstanceIDNone;
}

Rectf SplashLogoArea(float width, float height)
{
    const float m = std::min(width, height);
    // At 1920 by 1080 the area is 1500 by 1080 at (210, 0), and at 1080 by 1920 it is 1080 by 1500
    // at (0, 210). On a square screen it is the whole screen.
    return Rectf((width - m) / 4.0f, (height - m) / 4.0f, (width + m) / 2.0f, (height + m) / 2.0f);
}

ColorRGBAf SplashBackgroundColor(const SplashScreenSettings& settings, bool image, bool linear)
{
    // White leaves the image's own colours unchanged, so neither the background colour nor the
    // overlay affects it.
    if (image)
        return kWhite;
    ColorRGBAf color = settings.m_SplashScreenBackgroundColor;
    color.a = 1.0f;
    // The overlay darkens a light background under light logos and lightens a dark one under dark
    // logos, by the opacity scaled to how far the colour is from the middle.
    float g = settings.GetOverlayOpacity();
    if (g > 0.0f)
    {
        if (settings.m_SplashScreenLogoStyle == SplashScreenLogoStyle::kLightOnDark)
        {
            const float c = std::max({color.r, color.g, color.b});
            if (c > 0.5f)
            {
                // The strength is zero at a brightness of 0.5, so the colour does not jump there.
                // White with an opacity of 0.5 gives 0.5 * 0.5 = 0.25 and is darkened to 0.75.
                g *= 1.0f - 0.5f / c;
                color.r *= 1.0f - g;
                color.g *= 1.0f - g;
                color.b *= 1.0f - g;
            }
        }
        else
        {
            const float c = std::min({color.r, color.g, color.b});
            if (c < 0.5f)
            {
                // The mirror image of the case above: black with an opacity of 0.5 also gives 0.25
                // and is lifted to 0.25 in each channel.
                g *= 1.0f - 0.5f / (1.0f - c);
                color.r = g + color.r * (1.0f - g);
                color.g = g + color.g * (1.0f - g);
                color.b = g + color.b * (1.0f - g);
            }
        }
    }
    // Converted last, because the overlay and its middle of 0.5 are reckoned in gamma values.
    if (linear)
        ToLinear(color);
    return color;
}

// Tells the layouts apart by the size of a vertex alone, so the two sizes must differ; another
// size has no layout here and gives null.
const StaticVertexLayout* SplashStaticVertexLayoutForVertexSize(uint32_t vertexSize)
{
    (void)s_LayoutsRegistered;
    if (vertexSize == kSplashColorVertexSize)
        return &s_ColorVertexLayout;
    if (vertexSize == kSplashLitVertexSize)
        return &s_LitVertexLayout;
    return nullptr;
}
