#pragma once
// The splash screen of a player data build: the description's "splash" (the player settings' splash
// record) and what every data folder's default resources carry for it, the engine logo
// "DurezSplash-cube.png" (a texture and a sprite over it, drawn here: a small cube of three shaded
// faces on a transparent ground) and the GUI-texture shader the splash draws with, listed in the
// shader registry so the engine finds it by name.
//
//     "splash": { "show": true, "showLogo": true, "backgroundColor": [r, g, b, a],
//                 "overlayOpacity": 1.0, "animation": "static" | "dolly" | "custom",
//                 "logoStyle": "darkOnLight" | "lightOnDark", "backgroundZoom": 1.0,
//                 "logoZoom": 1.0, "drawMode": "logoBelow" | "allSequential",
//                 "logos": [ { "sprite": "sprites/studio", "duration": 3.0 }, ... ],
//                 "backgroundLandscape": "textures/wide", "backgroundLandscapeUvs": [x, y, w, h],
//                 "backgroundPortrait": "textures/tall", "backgroundPortraitUvs": [x, y, w, h] }
//
// Every key is optional; a given "splash" shows the splash unless "show" is false. Without "splash"
// the splash is off, so a data folder that does not ask for one starts its first scene at once.
//
// The listed logos show in turn, each for its "duration" in seconds (the splash shows each at least
// two seconds). Each names a described sprite. The draw mode decides where the engine logo goes: with
// "logoBelow" (the default) it is drawn below each listed logo (alone when none is listed); with
// "allSequential" it is listed first, for two seconds, and the listed logos follow it. The
// background images name described 2D textures; their UV rectangles (default the whole image) pick
// the part shown, whose aspect the builder stores from the texture's size, so the splash crops it
// to the screen's shape. The portrait image shows on screens taller than wide when it is given.
//
// Main thread, with the engine brought up (the classes registered).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataSprites.h"

class Object;
class PlayerSettings;
class ScriptMapper;
class Sprite;
class Texture2D;
struct RuntimeTypeRecord;

struct DescribedSplashLogo
{
    std::string sprite; // a described sprite's path
    float duration = 2.0f;
};
inline constexpr size_t kDescriptionMaxSplashLogos = 64;
// A listed logo's duration, seconds.
inline constexpr float kDescriptionMaxSplashLogoSeconds = 600.0f;

// How the engine logo is drawn with the listed logos (the stored "m_SplashScreenDrawMode").
enum class DescribedSplashDrawMode : int32_t
{
    kLogoBelow = 0,
    kAllSequential = 1,
};

struct DescribedSplash
{
    bool given = false;
    bool show = true;
    bool showLogo = true;
    std::array<float, 4> backgroundColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};
    float overlayOpacity = 1.0f;
    int32_t animation = 1; // 0 static, 1 dolly, 2 custom
    int32_t logoStyle = 1; // 0 dark logo on a light ground, 1 light on dark
    float backgroundZoom = 1.0f;
    float logoZoom = 1.0f;
    DescribedSplashDrawMode drawMode = DescribedSplashDrawMode::kLogoBelow;
    std::vector<DescribedSplashLogo> logos;
    std::string backgroundLandscape; // a described texture's path; empty: none
    std::string backgroundPortrait;
    std::array<float, 4> backgroundLandscapeUvs{0.0f, 0.0f, 1.0f, 1.0f};
    std::array<float, 4> backgroundPortraitUvs{0.0f, 0.0f, 1.0f, 1.0f};
};

// The engine logo's texture and sprite and the GUI-texture shader in the default resources.
inline constexpr int64_t kPlayerDataSplashTexturePathID = 10403;
inline constexpr int64_t kPlayerDataSplashSpritePathID = 10404;
inline constexpr int64_t kPlayerDataGUITextureShaderPathID = 9000;
inline constexpr int kPlayerDataSplashLogoSide = 64;

// Reads "splash" (checked: known keys, kinds and ranges; every logo names one of `sprites` and every
// background one of the 2D `textures`). False with `error` set ("splash.key: what").
bool ReadDescribedSplash(const rapidjson::Value& value, const std::vector<DescribedTexture>& textures,
                         const std::vector<DescribedSprite>& sprites, DescribedSplash& out,
                         std::string& error);

// The splash record of the player settings from the description (the splash off when none is given);
// the logos and background images follow with ApplyDescribedSplashImages once they are made.
void ApplyDescribedSplash(const DescribedSplash& splash, PlayerSettings& settings);

// The objects made for the description's sprite and texture paths (null when there is none).
using FindSplashSprite = std::function<Sprite*(const std::string& path)>;
using FindSplashTexture = std::function<Texture2D*(const std::string& path)>;

// The listed logos (the engine logo, the default resources' sprite, first with "allSequential" while
// the logo shows) and the background images with their stored aspects. False with `error` set when a
// named object was not made or has no size.
bool ApplyDescribedSplashImages(const DescribedSplash& splash, PlayerSettings& settings,
                                const FindSplashSprite& findSprite, const FindSplashTexture& findTexture,
                                int32_t engineLogoInstanceID, std::string& error);

// The RGBA pixels of the engine logo, side x side, rows bottom first.
std::array<uint8_t, kPlayerDataSplashLogoSide * kPlayerDataSplashLogoSide * 4> MakeSplashLogoPixels();

// Makes the logo's texture and sprite in the default resources. False with `error` set.
using MakeSplashObject = std::function<Object*(const RuntimeTypeRecord* type, int64_t pathID)>;
bool MakeSplashLogo(const MakeSplashObject& make, std::string& error);

// When the splash shows, lists the default resources' GUI-texture shader (instance ID) in the shader
// registry by its name (a folder without a splash keeps its global managers free of references
// into the default resources).
void RegisterSplashShader(const DescribedSplash& splash, ScriptMapper& mapper, int32_t shaderInstanceID);
