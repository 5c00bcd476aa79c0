#pragma once
// PlayerSettings: the global game manager (context slot 0) with the project-wide player options
// chosen when the game was built: names, bundle version, default screen size and orientation with
// the allowed auto-rotations, rendering options, background and audio behaviour, the default
// cursor, the splash-screen and VR records (PlayerSettingsRecords.h), the assets to preload, and
// many platform options this player only stores and hands back. Other modules read the members
// directly through GetPlayerSettings().
//
// Stored form: class version 15; every transfer kind visits the fields in one order (Transfer).
// `mobileMTRenderingBaked` lives in the byte after `m_MTRendering` in the streamed forms (the group
// is four bytes either way, so data without it reads as false); it is not part of the type tree, and
// the checked read takes it by name when the stored tree has it. Older data is read through seven
// renamed fields and the splash-colour conversion of version 12 and before.
//
// Main thread only.

#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/PlayerSettingsRecords.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GUID.h"

class TypeTreeReader;

inline constexpr int32_t kPlayerSettingsClassID = 129;
inline constexpr int16_t kPlayerSettingsVersion = 15;
// One stack-trace kind per log type 0-5.
inline constexpr size_t kPlayerSettingsStackTraceTypeCount = 6;
inline constexpr char kOrientationOutOfRange[] = "orientation out of range";

// The five stored aspect-ratio flags.
struct AspectRatios
{
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    bool others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
    }
};

// The serialized members with their reset values, in stored order (the splash and VR records apart).
// Enumeration-valued ints keep the meaning the modules that read them give them.
struct PlayerSettingsFields
{
    GUID productGUID;
    bool AndroidProfiler = false;
    bool AndroidFilterTouchesWhenObscured = false;
    bool AndroidEnableSustainedPerformanceMode = false;
    int32_t defaultScreenOrientation = 4;
    int32_t targetDevice = 2;
    bool useOnDemandResources = false;
    int32_t accelerometerFrequency = 60;
    core::string companyName;
    core::string productName;
    Texture2DReference defaultCursor;
    Vector2f cursorHotspot;
    Texture2DReference m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    int32_t m_StereoRenderingPath = 0;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t iosAppInBackgroundBehavior = 0;
    int32_t displayResolutionDialog = 1;
    bool iosAllowHTTPDownload = true;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool preserveFramebufferAlpha = false;
    bool disableDepthAndStencilBuffers = false;
    int32_t androidBlitType = 0;
    bool defaultIsNativeResolution = true;
    bool macRetinaSupport = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool muteOtherAudioSources = false;
    bool prepareIOSForRecording = false;        // "Prepare IOS For Recording"
    bool forceIOSSpeakersWhenRecording = false; // "Force IOS Speakers When Recording"
    int32_t deferSystemGesturesMode = 0;
    bool hideHomeButton = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool useMacAppStoreValidation = false;
    core::string macAppStoreCategory{"public.app-category.games"};
    bool gpuSkinning = false;
    bool graphicsJobs = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = true;
    bool allowFullscreenSwitch = true;
    int32_t graphicsJobMode = 0;
    int32_t fullscreenMode = 1;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool xboxEnablePIXSampling = false;
    bool metalFramebufferOnly = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = true;
    bool n3dsEnableVSync = false;
    int32_t xboxOneResolution = 0;
    int32_t xboxOneSResolution = 0;
    int32_t xboxOneXResolution = 3;
    int32_t xboxOneMonoLoggingLevel = 0;
    int32_t xboxOneLoggingLevel = 1;
    bool xboxOneDisableEsram = false;
    uint32_t xboxOnePresentImmediateThreshold = 0;
    int32_t switchQueueCommandMemory = 0;
    int32_t videoMemoryForVertexBuffers = 0;
    int32_t psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    bool vulkanEnableSetSRGBWrite = false;
    bool vulkanUseSWCommandBuffers = false;
    AspectRatios m_SupportedAspectRatios;
    core::string bundleVersion{"1.0"};
    dynamic_array<PPtr<Object>> preloadedAssets;
    int32_t metroInputSource = 0;
    bool wsaTransparentSwapchain = false;
    bool m_HolographicPauseOnTrackingLoss = true;
    bool xboxOneDisableKinectGpuReservation = false;
    bool xboxOneEnable7thCore = true;
    bool isWsaHolographicRemotingEnabled = false;
    VRSettings vrSettings;
    bool protectGraphicsMemory = false;
    bool useHDRDisplay = false;
    dynamic_array<int32_t> m_ColorGamuts{0};
    int32_t targetPixelDensity = 0;
    int32_t resolutionScalingMode = 0;
    int32_t androidSupportedAspectRatio = 1;
    float androidMaxAspectRatio = 2.1f;
    core::string cloudProjectId;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled = false;
    bool enableNativePlatformBackendsForNewInputSystem = false;
    bool disableOldInputManagerSupport = false;
};

class PlayerSettings : public GlobalGameManager, public PlayerSettingsFields
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(PlayerSettings)
public:
    PlayerSettings(MemLabelId label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Registers the class with its renamed fields (class initialisation) and the default-cursor
    // hand-over (post-initialisation).
    static bool RegisterPlayerSettingsClass(const char* moduleName = "Core");

    // Clamps the colour space to 0..1 and the pixel density to 30..1000, gives the stack-trace list
    // exactly six entries (new ones 1) and limits the present threshold to 100. Silent.
    void CheckConsistency() override;
    // Every default of the stored form; existing stack-trace entries are kept (see the source).
    void Reset() override;
    // Loaded data (awake-mode bits 1 or 2) gets the consistency check, and with a graphics device
    // the default cursor goes to the input layer. Then each log type's default stack-trace kind is
    // set from the list, and the command line's "stackTraceLogType" (when given) over them.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Orientation index 0-3: portrait, upside down, landscape right, landscape left. Outside that,
    // logs kOrientationOutOfRange and answers false.
    bool GetAutorotationAllowed(int32_t orientation) const;
    int32_t GetColorSpace() const { return m_ActiveColorSpace; }

    SplashScreenSettings& GetSplashScreenSettings() { return m_SplashScreen; }
    const SplashScreenSettings& GetSplashScreenSettings() const { return m_SplashScreen; }

    // Not part of the type tree: see the header comment.
    bool mobileMTRenderingBaked = false;

private:
    template <class TransferFunction>
    void TransferMTRendering(TransferFunction& transfer);
    // Hands the default cursor (when loaded) and its hotspot to the input layer.
    void ApplyDefaultCursor() const;
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass() {}

    SplashScreenSettings m_SplashScreen;
};

// The manager in context slot 0, or null when the slot is empty or holds another class.
PlayerSettings* GetPlayerSettingsPtr();
// The same pointer; the name the rest of the engine reads the settings through.
PlayerSettings* GetPlayerSettings();
// Puts the manager into slot 0 (null empties it).
void SetPlayerSettings(PlayerSettings* settings);

// `m_ActiveColorSpace` of the manager; -1 when there is none.
int32_t PlayerSettingsGetColorSpace();

// A member of the manager, or `invalid` when context slot 0 holds no PlayerSettings: for code that
// may run before the global managers are loaded or after they are unloaded.
template <class Value, class Owner>
Value GetPlayerSettingValueOrInvalid(Value Owner::*member, Value invalid)
{
    static_assert(std::is_base_of_v<Owner, PlayerSettings>, "a member of PlayerSettings");
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->*member : invalid;
}
// The colour space (`m_ActiveColorSpace`), or -1 without the manager.
int32_t GetPlayerSettingValueOrInvalid();

// The checked read of a two-float vector ("x", then "y"); fields not stored keep their values.
void TransferVector2fSafeRead(TypeTreeReader& reader, Vector2f& value, const char* name);
