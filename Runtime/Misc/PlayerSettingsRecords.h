#pragma once
// The two records the player settings carry inline in their stored form: the splash-screen settings
// (background colour and images, logos with their display times, animation and drawing choices) and
// the VR settings (per-device options). Neither has a node of its own for the splash record; the VR
// record is the "vrSettings" node. The player settings run their transfers at fixed points of their
// own form and set their defaults in their reset.
//
// Textures and sprites live in modules above this one: they are referenced by class name (PPtrByName).
//
// Threads: main thread, as the player settings.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrByName.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/DynamicArray.h"

class PlayerSettings;

using Texture2DReference = PPtrByName<"Texture2D">;
using SpriteReference = PPtrByName<"Sprite">;

// How the splash screen animates (stored as an int).
enum class SplashScreenAnimation : int32_t
{
    kStatic = 0,
    kDolly = 1,
    kCustom = 2,
};

// The engine logo's colouring (stored as an int).
enum class SplashScreenLogoStyle : int32_t
{
    kDarkOnLight = 0,
    kLightOnDark = 1,
};

struct SplashScreenLogo
{
    SpriteReference logo;
    float duration = 0.0f; // seconds

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The current default background colour and the one data from class version 12 and before carries
// when nobody chose a colour; the checked read of such data replaces the old default exactly.
extern const ColorRGBAf kSplashScreenBackgroundColorDefault;
extern const ColorRGBAf kSplashScreenBackgroundColorOldDefault;

class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings* owner, MemLabelId label);

    // Every member to its default.
    void Reset();

    // The splash fields in their stored order, inside the owner's transfer (no node of their own).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Accessors of the splash-screen drawing code.
    bool GetShowSplashScreen() const { return m_ShowDurezSplashScreen; }
    float GetBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    float GetOverlayOpacity() const { return m_SplashScreenOverlayOpacity; }
    const Rectf& GetBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    Texture2DReference GetBackgroundLandscape() const { return m_SplashScreenBackgroundLandscape; }
    Texture2DReference GetBackgroundPortrait() const { return m_SplashScreenBackgroundPortrait; }

    PlayerSettings* GetOwner() const { return m_Owner; }

    // Members in declaration order (read directly by the modules that use them).
    bool m_ShowDurezSplashScreen = true;
    bool m_ShowDurezSplashLogo = true;
    SplashScreenLogoStyle m_SplashScreenLogoStyle = SplashScreenLogoStyle::kLightOnDark;
    SplashScreenAnimation m_SplashScreenAnimation = SplashScreenAnimation::kDolly;
    // How the listed logos are drawn: applied when the player data is built, only carried here.
    int32_t m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    float m_SplashScreenOverlayOpacity = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    Texture2DReference m_SplashScreenBackgroundLandscape;
    Texture2DReference m_SplashScreenBackgroundPortrait;
    ColorRGBAf m_SplashScreenBackgroundColor;
    Texture2DReference m_VirtualRealitySplashScreen;

private:
    // The old default colour of version 12 and before becomes the current default (checked reads).
    void ConvertOldBackgroundColor();

    PlayerSettings* m_Owner;
};

// The per-device VR options, stored as the "vrSettings" node.
struct VRSettings
{
    struct DeviceNone
    {
        static const char* GetTypeString() { return "DeviceNone"; }
        template <class TransferFunction>
        void Transfer(TransferFunction&)
        {
        }
    };
    struct Cardboard
    {
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
        static const char* GetTypeString() { return "Google"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Daydream
    {
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        bool enableVideoLayer = false;
        bool useProtectedVideoMemory = false;
        int32_t minimumSupportedHeadTracking = 0;
        int32_t maximumSupportedHeadTracking = 1;
        static const char* GetTypeString() { return "Google"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct HoloLens
    {
        int32_t depthFormat = 1;
        bool depthBufferSharingEnabled = false;
        static const char* GetTypeString() { return "HoloLens"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Oculus
    {
        bool sharedDepthBuffer = false;
        bool dashSupport = false;
        static const char* GetTypeString() { return "Oculus"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;
    bool enable360StereoCapture = false;
    Oculus oculus;

    // Every member to its default.
    void Reset() { *this = VRSettings(); }

    static const char* GetTypeString() { return "VRSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
