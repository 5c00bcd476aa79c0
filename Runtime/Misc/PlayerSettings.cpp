#include "Runtime/Misc/PlayerSettings.h"

#include <utility>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/CommandLine.h"

IMPLEMENT_OBJECT_CLASS(PlayerSettings, kPlayerSettingsClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PlayerSettings)

namespace
{
constexpr int32_t kMinTargetPixelDensity = 30;
constexpr int32_t kMaxTargetPixelDensity = 1000;
constexpr uint32_t kMaxPresentImmediateThreshold = 100;
constexpr int32_t kStackTraceTypeForNewEntries = 1;
// The awake-mode bits of data read from a file (directly and on the loading thread).
constexpr int32_t kAwakeModeLoadedBits = 1 | 2;

const char* const kGUIDWordNames[kGUIDWordCount] = {"data[0]", "data[1]", "data[2]", "data[3]"};

struct GUIDField
{
    GUID& guid;
    static const char* GetTypeString() { return CommonString::kGUID; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (size_t i = 0; i < kGUIDWordCount; ++i)
            transfer.Transfer(guid.data[i], kGUIDWordNames[i]);
    }
};

struct RenamedPlayerSettingsField
{
    const char* formerName;
    const char* currentName;
};

const RenamedPlayerSettingsField kRenamedFields[] = {
    {"defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"iPhoneBundleVersion", "bundleVersion"},
    {"enableHWStatistics", "submitAnalytics"},
    {"preloadShaders", "keepLoadedShadersAlive"},
    {"Override IPod Music", "muteOtherAudioSources"},
    {"singlePassStereoRendering", "m_StereoRenderingPath"},
};

// The list holds exactly six entries afterwards; entries that were there keep their values.
void ResizeStackTraceTypes(dynamic_array<int32_t>& types)
{
    const size_t kept =
        types.size() < kPlayerSettingsStackTraceTypeCount ? types.size() : kPlayerSettingsStackTraceTypeCount;
    types.resize(kPlayerSettingsStackTraceTypeCount);
    for (size_t i = kept; i < kPlayerSettingsStackTraceTypeCount; ++i)
        types[i] = kStackTraceTypeForNewEntries;
}
} // namespace

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_SplashScreen(this, label)
{
}

PlayerSettings::~PlayerSettings() = default;

bool PlayerSettings::RegisterPlayerSettingsClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &PlayerSettings::InitializeClass;
    extras.postInitialize = &PlayerSettings::PostInitializeClass;
    extras.cleanup = &PlayerSettings::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void PlayerSettings::InitializeClass()
{
    for (const RenamedPlayerSettingsField& field : kRenamedFields)
        RegisterRenamedField(kClassName, field.formerName, field.currentName);
}

void PlayerSettings::PostInitializeClass()
{
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

void PlayerSettings::ApplyDefaultCursor() const
{
    const Object* texture = defaultCursor.GetIfLoaded();
    SetDefaultCursor(texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone, cursorHotspot.x,
                     cursorHotspot.y);
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    if (targetPixelDensity < kMinTargetPixelDensity)
        targetPixelDensity = kMinTargetPixelDensity;
    else if (targetPixelDensity > kMaxTargetPixelDensity)
        targetPixelDensity = kMaxTargetPixelDensity;
    if (m_StackTraceTypes.size() != kPlayerSettingsStackTraceTypeCount)
        ResizeStackTraceTypes(m_StackTraceTypes);
    if (xboxOnePresentImmediateThreshold > kMaxPresentImmediateThreshold)
        xboxOnePresentImmediateThreshold = kMaxPresentImmediateThreshold;
}

void PlayerSettings::Reset()
{
    Super::Reset();
    // The stack-trace list is resized rather than replaced: entries already there stay.
    dynamic_array<int32_t> stackTraceTypes(std::move(m_StackTraceTypes));
    static_cast<PlayerSettingsFields&>(*this) = PlayerSettingsFields();
    m_StackTraceTypes = std::move(stackTraceTypes);
    ResizeStackTraceTypes(m_StackTraceTypes);
    m_SplashScreen.Reset();
    vrSettings.Reset();
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded data arrives checked: the loading path runs CheckConsistency before this awake.
    const bool loaded = (static_cast<int32_t>(mode) & kAwakeModeLoadedBits) != 0;
    if (loaded && IsGfxDeviceCreated())
        ApplyDefaultCursor();
    const size_t count = m_StackTraceTypes.size() < kPlayerSettingsStackTraceTypeCount
                             ? m_StackTraceTypes.size()
                             : kPlayerSettingsStackTraceTypeCount;
    for (size_t i = 0; i < count; ++i)
        SetDefaultStackTraceLogType(static_cast<LogType>(i),
                                    static_cast<StackTraceLogType>(m_StackTraceTypes[i]));
    // The command line's "stackTraceLogType" wins over the stored kinds.
    ApplyCommandLineStackTraceLogType();
}

bool PlayerSettings::GetAutorotationAllowed(int32_t orientation) const
{
    switch (orientation)
    {
        case 0:
            return allowedAutorotateToPortrait;
        case 1:
            return allowedAutorotateToPortraitUpsideDown;
        case 2:
            return allowedAutorotateToLandscapeRight;
        case 3:
            return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString(kOrientationOutOfRange);
            return false;
    }
}

// The streamed forms carry mobileMTRenderingBaked in the byte after m_MTRendering (the padding of
// the group otherwise); the type tree keeps that byte as padding, and the checked read finds the
// flag by name when the stored tree has it.
template <class TransferFunction>
void PlayerSettings::TransferMTRendering(TransferFunction& transfer)
{
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    if constexpr (!TransferFunction::IsBuildingTypeTree())
        transfer.Transfer(mobileMTRenderingBaked, "mobileMTRenderingBaked");
    transfer.Align();
}

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kPlayerSettingsVersion);

    GUIDField guid{productGUID};
    transfer.Transfer(guid, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Transfer(AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Transfer(AndroidEnableSustainedPerformanceMode, "AndroidEnableSustainedPerformanceMode");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    if constexpr (TransferFunction::IsTypeCheckedRead())
        TransferVector2fSafeRead(transfer, cursorHotspot, "cursorHotspot");
    else
        transfer.Transfer(cursorHotspot, "cursorHotspot");
    m_SplashScreen.Transfer(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    TransferMTRendering(transfer);
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(preserveFramebufferAlpha, "preserveFramebufferAlpha");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(androidBlitType, "androidBlitType");
    transfer.Align();
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(macRetinaSupport, "macRetinaSupport");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(forceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Align();
    transfer.Transfer(deferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(hideHomeButton, "hideHomeButton");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Align();
    transfer.Transfer(macAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(graphicsJobMode, "graphicsJobMode");
    transfer.Transfer(fullscreenMode, "fullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(metalFramebufferOnly, "metalFramebufferOnly");
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneSResolution, "xboxOneSResolution");
    transfer.Transfer(xboxOneXResolution, "xboxOneXResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(xboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(xboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    transfer.Transfer(switchQueueCommandMemory, "switchQueueCommandMemory");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(vulkanEnableSetSRGBWrite, "vulkanEnableSetSRGBWrite");
    transfer.Transfer(vulkanUseSWCommandBuffers, "vulkanUseSWCommandBuffers");
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Align();
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Align();
    transfer.Transfer(metroInputSource, "metroInputSource");
    transfer.Transfer(wsaTransparentSwapchain, "wsaTransparentSwapchain");
    transfer.Align();
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(isWsaHolographicRemotingEnabled, "isWsaHolographicRemotingEnabled");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(m_ColorGamuts, "m_ColorGamuts");
    transfer.Align();
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(androidSupportedAspectRatio, "androidSupportedAspectRatio");
    transfer.Transfer(androidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem,
                      "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
}

PlayerSettings* GetPlayerSettingsPtr()
{
    Object* manager = GetManagerFromContext(kManagerPlayerSettings);
    return manager != nullptr && manager->Is<PlayerSettings>() ? static_cast<PlayerSettings*>(manager)
                                                               : nullptr;
}

PlayerSettings* GetPlayerSettings()
{
    return GetPlayerSettingsPtr();
}

void SetPlayerSettings(PlayerSettings* settings)
{
    SetManagerInContext(kManagerPlayerSettings, settings);
}

int32_t GetPlayerSettingValueOrInvalid()
{
    return GetPlayerSettingValueOrInvalid(&PlayerSettings::m_ActiveColorSpace, int32_t(-1));
}

int32_t PlayerSettingsGetColorSpace()
{
    return GetPlayerSettingValueOrInvalid();
}

void TransferVector2fSafeRead(TypeTreeReader& reader, Vector2f& value, const char* name)
{
    reader.Transfer(value, name);
}
