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
//                 "logoZoom": 1.0 }
//
// Every key is optional; a given "splash" shows the splash unless "show" is false. Without "splash"
// the splash is off, so a data folder that does not ask for one starts its first scene at once.
//
// Main thread, with the engine brought up (the classes registered).

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <rapidjson/document.h>

class Object;
class PlayerSettings;
class ScriptMapper;
struct RuntimeTypeRecord;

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
};

// The engine logo's texture and sprite and the GUI-texture shader in the default resources.
inline constexpr int64_t kPlayerDataSplashTexturePathID = 10403;
inline constexpr int64_t kPlayerDataSplashSpritePathID = 10404;
inline constexpr int64_t kPlayerDataGUITextureShaderPathID = 9000;
inline constexpr int kPlayerDataSplashLogoSide = 64;

// Reads "splash" (checked: known keys, kinds and ranges). False with `error` set ("splash.key: what").
bool ReadDescribedSplash(const rapidjson::Value& value, DescribedSplash& out, std::string& error);

// The splash record of the player settings from the description (the splash off when none is given).
void ApplyDescribedSplash(const DescribedSplash& splash, PlayerSettings& settings);

// The RGBA pixels of the engine logo, side x side, rows bottom first.
std::array<uint8_t, kPlayerDataSplashLogoSide * kPlayerDataSplashLogoSide * 4> MakeSplashLogoPixels();

// Makes the logo's texture and sprite in the default resources. False with `error` set.
using MakeSplashObject = std::function<Object*(const RuntimeTypeRecord* type, int64_t pathID)>;
bool MakeSplashLogo(const MakeSplashObject& make, std::string& error);

// When the splash shows, lists the default resources' GUI-texture shader (instance ID) in the shader
// registry by its name (a folder without a splash keeps its global managers free of references
// into the default resources).
void RegisterSplashShader(const DescribedSplash& splash, ScriptMapper& mapper, int32_t shaderInstanceID);
