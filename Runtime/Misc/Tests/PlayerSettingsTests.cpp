#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/WrittenFileReaders.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Every scalar serialized member by kind, so a test can give each a value of its own and compare.
// clang-format off
#define PLAYER_SETTINGS_BOOL_FIELDS(X) \
    X(AndroidProfiler) X(AndroidFilterTouchesWhenObscured) X(AndroidEnableSustainedPerformanceMode) \
    X(useOnDemandResources) X(m_MTRendering) X(iosAllowHTTPDownload) X(allowedAutorotateToPortrait) \
    X(allowedAutorotateToPortraitUpsideDown) X(allowedAutorotateToLandscapeRight) \
    X(allowedAutorotateToLandscapeLeft) X(useOSAutorotation) X(use32BitDisplayBuffer) \
    X(preserveFramebufferAlpha) X(disableDepthAndStencilBuffers) X(defaultIsNativeResolution) \
    X(macRetinaSupport) X(runInBackground) X(captureSingleScreen) X(muteOtherAudioSources) \
    X(prepareIOSForRecording) X(forceIOSSpeakersWhenRecording) X(hideHomeButton) X(submitAnalytics) \
    X(usePlayerLog) X(bakeCollisionMeshes) X(forceSingleInstance) X(resizableWindow) \
    X(useMacAppStoreValidation) X(gpuSkinning) X(graphicsJobs) X(xboxPIXTextureCapture) \
    X(xboxEnableAvatar) X(xboxEnableKinect) X(xboxEnableKinectAutoTracking) X(xboxEnableFitness) \
    X(visibleInBackground) X(allowFullscreenSwitch) X(xboxEnableHeadOrientation) X(xboxEnableGuest) \
    X(xboxEnablePIXSampling) X(metalFramebufferOnly) X(n3dsDisableStereoscopicView) \
    X(n3dsEnableSharedListOpt) X(n3dsEnableVSync) X(xboxOneDisableEsram) X(psp2AcquireBGM) \
    X(vulkanEnableSetSRGBWrite) X(vulkanUseSWCommandBuffers) X(wsaTransparentSwapchain) \
    X(m_HolographicPauseOnTrackingLoss) X(xboxOneDisableKinectGpuReservation) X(xboxOneEnable7thCore) \
    X(isWsaHolographicRemotingEnabled) X(protectGraphicsMemory) X(useHDRDisplay) X(cloudEnabled) \
    X(enableNativePlatformBackendsForNewInputSystem) X(disableOldInputManagerSupport) \
    X(m_SupportedAspectRatios.ratio4x3) X(m_SupportedAspectRatios.ratio5x4) \
    X(m_SupportedAspectRatios.ratio16x10) X(m_SupportedAspectRatios.ratio16x9) \
    X(m_SupportedAspectRatios.others) X(vrSettings.cardboard.enableTransitionView) \
    X(vrSettings.daydream.useSustainedPerformanceMode) X(vrSettings.daydream.enableVideoLayer) \
    X(vrSettings.daydream.useProtectedVideoMemory) X(vrSettings.hololens.depthBufferSharingEnabled) \
    X(vrSettings.enable360StereoCapture) X(vrSettings.oculus.sharedDepthBuffer) \
    X(vrSettings.oculus.dashSupport)

#define PLAYER_SETTINGS_INT_FIELDS(X) \
    X(defaultScreenOrientation) X(targetDevice) X(accelerometerFrequency) X(defaultScreenWidth) \
    X(defaultScreenHeight) X(defaultScreenWidthWeb) X(defaultScreenHeightWeb) X(m_StereoRenderingPath) \
    X(m_ActiveColorSpace) X(iosShowActivityIndicatorOnLoading) X(androidShowActivityIndicatorOnLoading) \
    X(iosAppInBackgroundBehavior) X(displayResolutionDialog) X(androidBlitType) \
    X(deferSystemGesturesMode) X(graphicsJobMode) X(fullscreenMode) X(xboxOneResolution) \
    X(xboxOneSResolution) X(xboxOneXResolution) X(xboxOneMonoLoggingLevel) X(xboxOneLoggingLevel) \
    X(switchQueueCommandMemory) X(videoMemoryForVertexBuffers) X(psp2PowerMode) X(metroInputSource) \
    X(targetPixelDensity) X(resolutionScalingMode) X(androidSupportedAspectRatio) X(xboxSpeechDB) \
    X(xboxOnePresentImmediateThreshold) X(vrSettings.cardboard.depthFormat) \
    X(vrSettings.daydream.depthFormat) X(vrSettings.daydream.minimumSupportedHeadTracking) \
    X(vrSettings.daydream.maximumSupportedHeadTracking) X(vrSettings.hololens.depthFormat)

#define PLAYER_SETTINGS_STRING_FIELDS(X) \
    X(companyName) X(productName) X(macAppStoreCategory) X(bundleVersion) X(cloudProjectId) \
    X(projectName) X(organizationId)
// clang-format on

// Offset of the m_MTRendering group in a stream of a reset object with empty names and no logos:
// GUID 16, three bools and padding 4, two ints 8, a bool and padding 4, an int 4, two empty strings
// 8, a reference 12, the hotspot 8, the splash fields 124, a reference 12, six ints 24.
constexpr size_t kMTRenderingGroupOffset = 224;
// The splash logo count: after the colour, flags, opacity, modes, four floats and two rectangles.
constexpr size_t kSplashLogoCountOffset = 64 + 84;

class PlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(PlayerSettings::RegisterPlayerSettingsClass());
        ASSERT_TRUE(Texture::RegisterClass("Core", {}));
        ASSERT_TRUE(Texture2D::RegisterClass("Core", {}));
        ASSERT_TRUE(Sprite::RegisterClass("Core", {}));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        InitializeManagerExpectedTypes();
        settings = Produce();
        ASSERT_NE(settings, nullptr);
        settings->Reset();
    }
    void TearDown() override
    {
        ClearManagerContext();
        for (Object* o : produced)
            DeleteObjectInternal(o);
        CallRuntimeTypeCleanups();
        DestroyObjectTablesAndTypeRegistry();
        InitializeManagerExpectedTypes();
    }
    template <class T = PlayerSettings>
    T* Produce()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            produced.push_back(object);
        return static_cast<T*>(object);
    }
    PlayerSettings* StreamedCopy(PlayerSettings& source)
    {
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(source, data, 0));
        PlayerSettings* copy = Produce();
        EXPECT_TRUE(ReadObjectFromMemory(*copy, data, 0));
        return copy;
    }
    // Reads data (the streamed form of the tree's layout) through the checked read.
    PlayerSettings* CheckedRead(const TypeTree& tree, const dynamic_array<uint8_t>& data)
    {
        PlayerSettings* target = Produce();
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *target);
        EXPECT_FALSE(reader.IsFailed());
        return target;
    }

    // A value of its own for every member, none of them a default.
    void GiveEveryMemberAValue(PlayerSettings& s)
    {
        int32_t next = 1000;
#define SET_BOOL(field) s.field = !s.field;
#define SET_INT(field) s.field = static_cast<decltype(s.field)>(next++);
#define SET_STRING(field) s.field = core::string(#field "-value");
        PLAYER_SETTINGS_BOOL_FIELDS(SET_BOOL)
        PLAYER_SETTINGS_INT_FIELDS(SET_INT)
        PLAYER_SETTINGS_STRING_FIELDS(SET_STRING)
#undef SET_BOOL
#undef SET_INT
#undef SET_STRING
        s.mobileMTRenderingBaked = true;
        s.productGUID.data[0] = 0x11223344;
        s.productGUID.data[3] = 0xCAFEF00D;
        s.cursorHotspot = Vector2f(3.5f, -7.25f);
        s.androidMaxAspectRatio = 1.875f;
        s.m_StackTraceTypes = {2, 0, 1, 2, 0, 1};
        s.m_ColorGamuts = {3, 1};
        s.preloadedAssets.push_back(PPtr<Object>(Produce<Texture2D>()));
        s.preloadedAssets.push_back(PPtr<Object>(Produce<Sprite>()));
        s.defaultCursor = Texture2DReference::FromInstanceID(Produce<Texture2D>()->GetInstanceID());
        s.m_HolographicTrackingLossScreen =
            Texture2DReference::FromInstanceID(Produce<Texture2D>()->GetInstanceID());

        SplashScreenSettings& splash = s.GetSplashScreenSettings();
        splash.m_ShowDurezSplashScreen = false;
        splash.m_ShowDurezSplashLogo = false;
        splash.m_SplashScreenLogoStyle = SplashScreenLogoStyle::kDarkOnLight;
        splash.m_SplashScreenAnimation = SplashScreenAnimation::kCustom;
        splash.m_SplashScreenDrawMode = 1;
        splash.m_SplashScreenBackgroundAnimationZoom = 1.5f;
        splash.m_SplashScreenLogoAnimationZoom = 2.5f;
        splash.m_SplashScreenBackgroundLandscapeAspect = 1.75f;
        splash.m_SplashScreenBackgroundPortraitAspect = 0.5625f;
        splash.m_SplashScreenOverlayOpacity = 0.25f;
        splash.m_SplashScreenBackgroundLandscapeUvs = Rectf(0.125f, 0.25f, 0.5f, 0.75f);
        splash.m_SplashScreenBackgroundPortraitUvs = Rectf(0.0625f, 0.5f, 0.25f, 0.125f);
        for (float duration : {1.0f, 2.5f, 4.0f})
        {
            SplashScreenLogo logo;
            logo.logo = SpriteReference::FromInstanceID(Produce<Sprite>()->GetInstanceID());
            logo.duration = duration;
            splash.m_SplashScreenLogos.push_back(logo);
        }
        splash.m_SplashScreenBackgroundLandscape =
            Texture2DReference::FromInstanceID(Produce<Texture2D>()->GetInstanceID());
        splash.m_SplashScreenBackgroundPortrait =
            Texture2DReference::FromInstanceID(Produce<Texture2D>()->GetInstanceID());
        splash.m_SplashScreenBackgroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
        splash.m_VirtualRealitySplashScreen =
            Texture2DReference::FromInstanceID(Produce<Texture2D>()->GetInstanceID());
    }

    void ExpectSameMembers(const PlayerSettings& a, const PlayerSettings& b)
    {
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field;
        PLAYER_SETTINGS_BOOL_FIELDS(SAME)
        PLAYER_SETTINGS_INT_FIELDS(SAME)
        PLAYER_SETTINGS_STRING_FIELDS(SAME)
#undef SAME
        EXPECT_EQ(a.productGUID, b.productGUID);
        EXPECT_EQ(a.cursorHotspot.x, b.cursorHotspot.x);
        EXPECT_EQ(a.cursorHotspot.y, b.cursorHotspot.y);
        EXPECT_EQ(a.androidMaxAspectRatio, b.androidMaxAspectRatio);
        EXPECT_EQ(std::vector<int32_t>(a.m_StackTraceTypes.begin(), a.m_StackTraceTypes.end()),
                  std::vector<int32_t>(b.m_StackTraceTypes.begin(), b.m_StackTraceTypes.end()));
        EXPECT_EQ(std::vector<int32_t>(a.m_ColorGamuts.begin(), a.m_ColorGamuts.end()),
                  std::vector<int32_t>(b.m_ColorGamuts.begin(), b.m_ColorGamuts.end()));
        ASSERT_EQ(a.preloadedAssets.size(), b.preloadedAssets.size());
        for (size_t i = 0; i < a.preloadedAssets.size(); ++i)
            EXPECT_EQ(a.preloadedAssets[i], b.preloadedAssets[i]) << i;
        EXPECT_EQ(a.defaultCursor, b.defaultCursor);
        EXPECT_EQ(a.m_HolographicTrackingLossScreen, b.m_HolographicTrackingLossScreen);

        const SplashScreenSettings& x = a.GetSplashScreenSettings();
        const SplashScreenSettings& y = b.GetSplashScreenSettings();
        EXPECT_EQ(x.m_ShowDurezSplashScreen, y.m_ShowDurezSplashScreen);
        EXPECT_EQ(x.m_ShowDurezSplashLogo, y.m_ShowDurezSplashLogo);
        EXPECT_EQ(x.m_SplashScreenLogoStyle, y.m_SplashScreenLogoStyle);
        EXPECT_EQ(x.m_SplashScreenAnimation, y.m_SplashScreenAnimation);
        EXPECT_EQ(x.m_SplashScreenDrawMode, y.m_SplashScreenDrawMode);
        EXPECT_EQ(x.m_SplashScreenBackgroundAnimationZoom, y.m_SplashScreenBackgroundAnimationZoom);
        EXPECT_EQ(x.m_SplashScreenLogoAnimationZoom, y.m_SplashScreenLogoAnimationZoom);
        EXPECT_EQ(x.GetBackgroundLandscapeAspect(), y.GetBackgroundLandscapeAspect());
        EXPECT_EQ(x.GetBackgroundPortraitAspect(), y.GetBackgroundPortraitAspect());
        EXPECT_EQ(x.GetOverlayOpacity(), y.GetOverlayOpacity());
        EXPECT_EQ(x.GetBackgroundLandscapeUvs(), y.GetBackgroundLandscapeUvs());
        EXPECT_EQ(x.GetBackgroundPortraitUvs(), y.GetBackgroundPortraitUvs());
        ASSERT_EQ(x.m_SplashScreenLogos.size(), y.m_SplashScreenLogos.size());
        for (size_t i = 0; i < x.m_SplashScreenLogos.size(); ++i)
        {
            EXPECT_EQ(x.m_SplashScreenLogos[i].logo, y.m_SplashScreenLogos[i].logo) << i;
            EXPECT_EQ(x.m_SplashScreenLogos[i].duration, y.m_SplashScreenLogos[i].duration) << i;
        }
        EXPECT_EQ(x.GetBackgroundLandscape(), y.GetBackgroundLandscape());
        EXPECT_EQ(x.GetBackgroundPortrait(), y.GetBackgroundPortrait());
        EXPECT_EQ(x.m_VirtualRealitySplashScreen, y.m_VirtualRealitySplashScreen);
        EXPECT_EQ(std::memcmp(&x.m_SplashScreenBackgroundColor, &y.m_SplashScreenBackgroundColor,
                              sizeof(ColorRGBAf)),
                  0);
    }

    PlayerSettings* settings = nullptr;
    std::vector<Object*> produced;
};

std::vector<int32_t> Values(const dynamic_array<int32_t>& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

TEST_F(PlayerSettingsTest, ResetGivesEveryDefault)
{
    const PlayerSettings& s = *settings;
    EXPECT_EQ(s.productGUID, GUID());
    EXPECT_EQ(s.defaultScreenOrientation, 4);
    EXPECT_EQ(s.targetDevice, 2);
    EXPECT_EQ(s.accelerometerFrequency, 60);
    EXPECT_TRUE(s.companyName.empty());
    EXPECT_TRUE(s.defaultCursor.IsNull());
    EXPECT_EQ(s.defaultScreenWidth, 1024);
    EXPECT_EQ(s.defaultScreenHeight, 768);
    EXPECT_EQ(s.defaultScreenWidthWeb, 960);
    EXPECT_EQ(s.defaultScreenHeightWeb, 600);
    EXPECT_TRUE(s.m_MTRendering);
    EXPECT_FALSE(s.mobileMTRenderingBaked);
    EXPECT_EQ(Values(s.m_StackTraceTypes), (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(s.iosShowActivityIndicatorOnLoading, -1);
    EXPECT_EQ(s.androidShowActivityIndicatorOnLoading, -1);
    EXPECT_EQ(s.displayResolutionDialog, 1);
    EXPECT_TRUE(s.iosAllowHTTPDownload && s.allowedAutorotateToPortrait &&
                s.allowedAutorotateToLandscapeLeft);
    EXPECT_FALSE(s.preserveFramebufferAlpha || s.runInBackground || s.muteOtherAudioSources);
    EXPECT_TRUE(s.submitAnalytics && s.usePlayerLog && s.visibleInBackground && s.allowFullscreenSwitch);
    EXPECT_EQ(s.macAppStoreCategory, core::string("public.app-category.games"));
    EXPECT_EQ(s.fullscreenMode, 1);
    EXPECT_TRUE(s.n3dsEnableSharedListOpt);
    EXPECT_EQ(s.xboxOneXResolution, 3);
    EXPECT_EQ(s.xboxOneLoggingLevel, 1);
    EXPECT_TRUE(s.psp2AcquireBGM);
    EXPECT_TRUE(s.m_SupportedAspectRatios.ratio4x3 && s.m_SupportedAspectRatios.others);
    EXPECT_EQ(s.bundleVersion, core::string("1.0"));
    EXPECT_TRUE(s.preloadedAssets.empty());
    EXPECT_TRUE(s.m_HolographicPauseOnTrackingLoss && s.xboxOneEnable7thCore);
    EXPECT_EQ(Values(s.m_ColorGamuts), (std::vector<int32_t>{0}));
    EXPECT_EQ(s.androidSupportedAspectRatio, 1);
    EXPECT_EQ(s.androidMaxAspectRatio, 2.1f);
    EXPECT_EQ(s.targetPixelDensity, 0);

    const SplashScreenSettings& splash = s.GetSplashScreenSettings();
    EXPECT_EQ(splash.GetOwner(), settings);
    EXPECT_TRUE(splash.GetShowSplashScreen());
    EXPECT_TRUE(splash.m_ShowDurezSplashLogo);
    EXPECT_EQ(splash.m_SplashScreenLogoStyle, SplashScreenLogoStyle::kLightOnDark);
    EXPECT_EQ(splash.m_SplashScreenAnimation, SplashScreenAnimation::kDolly);
    EXPECT_EQ(splash.m_SplashScreenDrawMode, 0);
    EXPECT_EQ(splash.GetOverlayOpacity(), 1.0f);
    EXPECT_EQ(splash.GetBackgroundLandscapeUvs(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(splash.GetBackgroundPortraitUvs(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.r, 35.0f / 255.0f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.g, 31.0f / 255.0f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.b, 32.0f / 255.0f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.a, 1.0f);

    EXPECT_EQ(s.vrSettings.daydream.minimumSupportedHeadTracking, 0);
    EXPECT_EQ(s.vrSettings.daydream.maximumSupportedHeadTracking, 1);
    EXPECT_EQ(s.vrSettings.hololens.depthFormat, 1);
    EXPECT_EQ(s.vrSettings.cardboard.depthFormat, 0);

    // After a consistency check the pixel density is raised to its minimum.
    settings->CheckConsistency();
    EXPECT_EQ(s.targetPixelDensity, 30);
}

TEST_F(PlayerSettingsTest, ResetKeepsStackTraceEntriesThatAreThere)
{
    settings->m_StackTraceTypes = {2, 0, 2};
    settings->companyName = "changed";
    settings->Reset();
    EXPECT_EQ(Values(settings->m_StackTraceTypes), (std::vector<int32_t>{2, 0, 2, 1, 1, 1}));
    EXPECT_TRUE(settings->companyName.empty());
    settings->m_StackTraceTypes = {0, 0, 0, 0, 0, 0, 2, 2};
    settings->Reset();
    EXPECT_EQ(Values(settings->m_StackTraceTypes), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
}

TEST_F(PlayerSettingsTest, ConsistencyCheckClampsTable)
{
    struct Case
    {
        int32_t colorSpace;
        int32_t pixelDensity;
        uint32_t threshold;
        std::vector<int32_t> stackTraces;
        int32_t expectedColorSpace;
        int32_t expectedPixelDensity;
        uint32_t expectedThreshold;
        std::vector<int32_t> expectedStackTraces;
    };
    const Case cases[] = {
        {7, 0, 100, {2, 2, 2, 2}, 1, 30, 100, {2, 2, 2, 2, 1, 1}},
        {-3, 1001, 101, {0, 1, 2, 0, 1, 2, 0, 1}, 0, 1000, 100, {0, 1, 2, 0, 1, 2}},
        {1, 500, 0xFFFFFFFFu, {}, 1, 500, 100, {1, 1, 1, 1, 1, 1}},
        {0, 30, 7, {2, 2, 2, 2, 2, 2}, 0, 30, 7, {2, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases)
    {
        settings->m_ActiveColorSpace = c.colorSpace;
        settings->targetPixelDensity = c.pixelDensity;
        settings->xboxOnePresentImmediateThreshold = c.threshold;
        settings->m_StackTraceTypes.assign(c.stackTraces.data(), c.stackTraces.data() + c.stackTraces.size());
        LogCapture capture;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_ActiveColorSpace, c.expectedColorSpace) << c.colorSpace;
        EXPECT_EQ(settings->targetPixelDensity, c.expectedPixelDensity) << c.pixelDensity;
        EXPECT_EQ(settings->xboxOnePresentImmediateThreshold, c.expectedThreshold) << c.threshold;
        EXPECT_EQ(Values(settings->m_StackTraceTypes), c.expectedStackTraces);
        EXPECT_EQ(capture.Count(""), 0u); // corrected silently
    }
}

TEST_F(PlayerSettingsTest, StreamedWriteThenReadKeepsEveryMemberAndTheBakedFlag)
{
    GiveEveryMemberAValue(*settings);
    PlayerSettings* copy = StreamedCopy(*settings);
    ExpectSameMembers(*settings, *copy);
    EXPECT_TRUE(copy->mobileMTRenderingBaked);

    // Writing the copy gives the same bytes.
    dynamic_array<uint8_t> first;
    dynamic_array<uint8_t> second;
    ASSERT_TRUE(WriteObjectToMemory(*settings, first, 0));
    ASSERT_TRUE(WriteObjectToMemory(*copy, second, 0));
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.end()),
              std::vector<uint8_t>(second.begin(), second.end()));
}

TEST_F(PlayerSettingsTest, MTRenderingGroupIsFourBytesWithTheBakedFlagInItsSecondByte)
{
    struct Case
    {
        bool mtRendering;
        bool baked;
        uint8_t golden[4];
    };
    const Case cases[] = {
        {true, false, {1, 0, 0, 0}},
        {true, true, {1, 1, 0, 0}},
        {false, true, {0, 1, 0, 0}},
        {false, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        settings->m_MTRendering = c.mtRendering;
        settings->mobileMTRenderingBaked = c.baked;
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
        ASSERT_GT(data.size(), kMTRenderingGroupOffset + 8);
        const uint8_t* group = data.data() + kMTRenderingGroupOffset;
        EXPECT_EQ(std::vector<uint8_t>(group, group + 4), std::vector<uint8_t>(c.golden, c.golden + 4));
        // The stack-trace list follows: a count of 6 and six 1s.
        const uint8_t count[4] = {6, 0, 0, 0};
        EXPECT_EQ(std::memcmp(group + 4, count, 4), 0);

        PlayerSettings* copy = Produce();
        ASSERT_TRUE(ReadObjectFromMemory(*copy, data, 0));
        EXPECT_EQ(copy->m_MTRendering, c.mtRendering);
        EXPECT_EQ(copy->mobileMTRenderingBaked, c.baked);
        EXPECT_EQ(Values(copy->m_StackTraceTypes), (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
    }
}

TEST_F(PlayerSettingsTest, TypeTreeHasVersion15AndNoBakedFlag)
{
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, 0);
    TypeTreeIterator root = TypeTreeRoot(tree);
    ASSERT_FALSE(root.IsNull());
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    EXPECT_EQ(root.GetNode().m_Version, kPlayerSettingsVersion);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    // 107 fields, the splash record contributing 17 where the table has one.
    ASSERT_EQ(fields.size(), 107u - 1u + 17u);
    EXPECT_EQ(fields[0], "productGUID:GUID");
    EXPECT_EQ(fields[10], "defaultCursor:PPtr<Texture2D>");
    EXPECT_EQ(fields[11], "cursorHotspot:Vector2f");
    EXPECT_EQ(fields[12], "m_SplashScreenBackgroundColor:ColorRGBA");
    EXPECT_EQ(fields[25], "m_SplashScreenLogos:vector");
    EXPECT_EQ(fields[28], "m_VirtualRealitySplashScreen:PPtr<Texture2D>");
    EXPECT_EQ(fields[29], "m_HolographicTrackingLossScreen:PPtr<Texture2D>");
    EXPECT_EQ(fields[36], "m_MTRendering:bool");
    EXPECT_EQ(fields[37], "m_StackTraceTypes:vector");
    EXPECT_EQ(fields[57], "Prepare IOS For Recording:bool");
    EXPECT_EQ(fields[100], "m_SupportedAspectRatios:AspectRatios");
    EXPECT_EQ(fields[102], "preloadedAssets:vector");
    EXPECT_EQ(fields[109], "vrSettings:VRSettings");
    EXPECT_EQ(fields.back(), "disableOldInputManagerSupport:bool");
    for (const std::string& field : fields)
        EXPECT_EQ(field.find("mobileMTRenderingBaked"), std::string::npos);
}

TEST_F(PlayerSettingsTest, CheckedReadOfTheCurrentLayoutMatchesTheStreamedRead)
{
    GiveEveryMemberAValue(*settings);
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    PlayerSettings* loaded = CheckedRead(tree, data);
    ExpectSameMembers(*settings, *loaded);
    // The tree keeps the flag's byte as padding, so the checked read leaves the member alone.
    EXPECT_FALSE(loaded->mobileMTRenderingBaked);
}

struct StoredColor
{
    ColorRGBAf& c;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class T>
    void Transfer(T& t)
    {
        t.Transfer(c.r, "r");
        t.Transfer(c.g, "g");
        t.Transfer(c.b, "b");
        t.Transfer(c.a, "a");
    }
};

// An older layout: version 12 or 13, fields under former names, the baked flag stored by name.
struct OldPlayerSettingsLayout
{
    int16_t version = 12;
    ColorRGBAf color = kSplashScreenBackgroundColorOldDefault;
    int32_t webWidth = 800;
    int32_t webHeight = 450;
    core::string bundle{"2.5"};
    bool ipodMusic = true;
    bool mtRendering = false;
    bool baked = true;
    dynamic_array<int32_t> stackTraces{2, 2, 2, 2};
    int32_t stereo = 2;

    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(color.r, "r-unused"); // a field the class does not know
        transfer.Transfer(webWidth, "defaultWebScreenWidth");
        transfer.Transfer(webHeight, "defaultWebScreenHeight");
        transfer.Transfer(bundle, "iPhoneBundleVersion");
        transfer.Transfer(ipodMusic, "Override IPod Music");
        transfer.Transfer(mtRendering, "m_MTRendering");
        transfer.Transfer(baked, "mobileMTRenderingBaked");
        transfer.Align();
        transfer.Transfer(stackTraces, "m_StackTraceTypes");
        transfer.Transfer(stereo, "singlePassStereoRendering");
        StoredColor field{color};
        transfer.Transfer(field, "m_SplashScreenBackgroundColor");
    }
};

TEST_F(PlayerSettingsTest, CheckedReadOfOldDataFollowsRenamesAndConvertsTheOldSplashColour)
{
    const ColorRGBAf oldDefault = kSplashScreenBackgroundColorOldDefault;
    const ColorRGBAf current = kSplashScreenBackgroundColorDefault;
    const ColorRGBAf halfAlpha(oldDefault.r, oldDefault.g, oldDefault.b, 0.5f);
    struct Case
    {
        int16_t version;
        ColorRGBAf stored;
        ColorRGBAf expected;
    };
    const Case cases[] = {
        {12, oldDefault, current},    // the old default becomes the current one
        {11, oldDefault, current},    //
        {13, oldDefault, oldDefault}, // newer data keeps what it says
        {12, halfAlpha, halfAlpha},   // an exact match only: alpha differs
    };
    for (const Case& c : cases)
    {
        OldPlayerSettingsLayout old;
        old.version = c.version;
        old.color = c.stored;
        TypeTree tree;
        BuildTypeTreeOf(old, "Base", tree, 0);
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(WriteValueToMemory(old, data));
        PlayerSettings* loaded = CheckedRead(tree, data);
        const ColorRGBAf& color = loaded->GetSplashScreenSettings().m_SplashScreenBackgroundColor;
        EXPECT_EQ(std::memcmp(&color, &c.expected, sizeof(ColorRGBAf)), 0) << c.version;
        EXPECT_EQ(loaded->defaultScreenWidthWeb, 800);
        EXPECT_EQ(loaded->defaultScreenHeightWeb, 450);
        EXPECT_EQ(loaded->bundleVersion, core::string("2.5"));
        EXPECT_TRUE(loaded->muteOtherAudioSources);
        EXPECT_EQ(loaded->m_StereoRenderingPath, 2);
        EXPECT_FALSE(loaded->m_MTRendering);
        EXPECT_TRUE(loaded->mobileMTRenderingBaked);
        // Fields the data lacks keep the values the object had (a produced object's are the defaults).
        EXPECT_EQ(loaded->defaultScreenWidth, 1024);
        loaded->CheckConsistency();
        EXPECT_EQ(Values(loaded->m_StackTraceTypes), (std::vector<int32_t>{2, 2, 2, 2, 1, 1}));
    }
}

TEST_F(PlayerSettingsTest, AFileWithTheOldLayoutIsReadThroughTheCheckedRead)
{
    RegisterBasicConversions();
    BuildClassIDRemapTable();
    OldPlayerSettingsLayout old;
    TypeTree tree;
    BuildTypeTreeOf(old, "Base", tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteValueToMemory(old, data));
    SerializedFileWriter writer;
    SerializedFileWriterType type;
    type.classID = kPlayerSettingsClassID;
    type.tree = tree;
    SerializedFileWriterObject object;
    object.pathID = 1;
    object.typeIndex = writer.AddType(type);
    object.data.assign(data.begin(), data.end());
    writer.AddObject(object);
    WrittenFileReaders files("playersettings");
    SerializedFileReader* reader = files.Open(writer.Build());
    ASSERT_NE(reader, nullptr);
    PlayerSettings* loaded = Produce();
    bool checked = false;
    SerializedFileReadObject(*reader, 1, ReadProduceMode::kProduceUnread, true, nullptr, &checked, *loaded);
    files.ReleaseAll();
    ClearClassIDRemapTable();
    EXPECT_TRUE(checked);
    EXPECT_EQ(loaded->defaultScreenWidthWeb, 800);
    EXPECT_EQ(loaded->bundleVersion, core::string("2.5"));
    EXPECT_TRUE(loaded->mobileMTRenderingBaked);
    const ColorRGBAf& color = loaded->GetSplashScreenSettings().m_SplashScreenBackgroundColor;
    EXPECT_EQ(std::memcmp(&color, &kSplashScreenBackgroundColorDefault, sizeof(ColorRGBAf)), 0);
}

TEST_F(PlayerSettingsTest, CountsBeyondTheDataAreRefusedBeforeAnyResize)
{
    struct Case
    {
        size_t offset;
        const char* what;
    };
    const Case cases[] = {
        {kSplashLogoCountOffset, "logos"},
        {kMTRenderingGroupOffset + 4, "stack traces"},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> data;
        ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
        ASSERT_GT(data.size(), c.offset + 4);
        data[c.offset] = 0xFF;
        data[c.offset + 1] = 0xFF;
        data[c.offset + 2] = 0xFF;
        data[c.offset + 3] = 0x7F;
        PlayerSettings* loaded = Produce();
        LogCapture capture;
        ReadObjectFromMemory(*loaded, data, 0);
        EXPECT_GE(capture.Count(""), 1u) << c.what;
        EXPECT_TRUE(loaded->GetSplashScreenSettings().m_SplashScreenLogos.empty()) << c.what;
        EXPECT_LE(loaded->m_StackTraceTypes.size(), kPlayerSettingsStackTraceTypeCount) << c.what;
        loaded->CheckConsistency();
        EXPECT_EQ(loaded->m_StackTraceTypes.size(), kPlayerSettingsStackTraceTypeCount) << c.what;

        // The checked read bounds the count the same way.
        TypeTree tree;
        BuildObjectTypeTree(*settings, tree, 0);
        PlayerSettings* checked = Produce();
        LogCapture checkedCapture;
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *checked);
        EXPECT_GE(checkedCapture.Count(""), 1u) << c.what;
        EXPECT_TRUE(checked->GetSplashScreenSettings().m_SplashScreenLogos.empty()) << c.what;
        EXPECT_LE(checked->m_StackTraceTypes.size(), kPlayerSettingsStackTraceTypeCount) << c.what;
    }
}

TEST_F(PlayerSettingsTest, TextureReferencesKeepOnlyTexturesAndRemapInOrder)
{
    Texture2D* cursor = Produce<Texture2D>();
    Sprite* notATexture = Produce<Sprite>();
    settings->defaultCursor = Texture2DReference::FromInstanceID(cursor->GetInstanceID());
    settings->m_HolographicTrackingLossScreen =
        Texture2DReference::FromInstanceID(notATexture->GetInstanceID());
    PlayerSettings* copy = StreamedCopy(*settings);
    EXPECT_EQ(copy->defaultCursor.GetInstanceID(), cursor->GetInstanceID());
    EXPECT_EQ(copy->defaultCursor.GetIfLoaded(), cursor);
    EXPECT_TRUE(copy->m_HolographicTrackingLossScreen.IsNull()); // a sprite is not a texture

    GiveEveryMemberAValue(*settings);
    class Recorder : public GenerateIDFunctor
    {
    public:
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            ids.push_back(id);
            return id;
        }
        std::vector<int32_t> ids;
    } recorder;
    ReferenceRemapTransfer remap(0, false, &recorder);
    settings->VirtualTransfer(remap);
    const SplashScreenSettings& splash = settings->GetSplashScreenSettings();
    const std::vector<int32_t> expected = {
        settings->defaultCursor.GetInstanceID(),
        splash.m_SplashScreenLogos[0].logo.GetInstanceID(),
        splash.m_SplashScreenLogos[1].logo.GetInstanceID(),
        splash.m_SplashScreenLogos[2].logo.GetInstanceID(),
        splash.GetBackgroundLandscape().GetInstanceID(),
        splash.GetBackgroundPortrait().GetInstanceID(),
        splash.m_VirtualRealitySplashScreen.GetInstanceID(),
        settings->m_HolographicTrackingLossScreen.GetInstanceID(),
        settings->preloadedAssets[0].GetInstanceID(),
        settings->preloadedAssets[1].GetInstanceID(),
    };
    EXPECT_EQ(recorder.ids, expected);
}

TEST_F(PlayerSettingsTest, AReferenceToAClassNotRegisteredIsKeptButNeverResolved)
{
    Texture2D* texture = Produce<Texture2D>();
    PPtrByName<"NoSuchTextureClass"> reference;
    EXPECT_STREQ(reference.GetTypeString(), "PPtr<NoSuchTextureClass>");
    reference.AssignCheckedForRead(texture->GetInstanceID(), ReadProduceMode::kLoad);
    EXPECT_EQ(reference.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(reference.GetIfLoaded(), nullptr);

    // With the class registered the check applies: a texture stays, an unknown ID does not.
    Texture2DReference checked;
    checked.AssignCheckedForRead(texture->GetInstanceID(), ReadProduceMode::kLoad);
    EXPECT_EQ(checked.GetIfLoaded(), texture);
    checked.AssignCheckedForRead(texture->GetInstanceID() - 1000, ReadProduceMode::kLoad);
    EXPECT_TRUE(checked.IsNull());
}

TEST_F(PlayerSettingsTest, StreamOfAResetObjectHasTheStoredLayout)
{
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // Summed from the field table: every align, the default strings and lists.
    ASSERT_EQ(data.size(), 551u);
    // The VR node: cardboard, daydream (maximum head tracking 1), hololens (depth format 1),
    // oculus, the stereo-capture flag, each padded to four.
    const uint8_t vr[40] = {0, 0, 0, 0, 0, 0, 0, 0,                         // cardboard
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, // daydream
                            1, 0, 0, 0, 0, 0, 0, 0,                         // hololens
                            0, 0, 0, 0,                                     // oculus
                            0, 0, 0, 0};                                    // 360 capture
    constexpr size_t kVROffset = 464;
    EXPECT_EQ(std::vector<uint8_t>(data.data() + kVROffset, data.data() + kVROffset + 40),
              std::vector<uint8_t>(vr, vr + 40));
    // The last three bools close the stream without padding.
    const uint8_t tail[3] = {0, 0, 0};
    EXPECT_EQ(std::memcmp(data.data() + data.size() - 3, tail, 3), 0);
    // Just before the VR node: the three holographic bools, padded, then the remoting flag.
    const uint8_t beforeVR[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(data.data() + kVROffset - 8, beforeVR, 8), 0);
}

TEST_F(PlayerSettingsTest, AutorotationByOrientationIndex)
{
    settings->allowedAutorotateToPortrait = true;
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = true;
    settings->allowedAutorotateToLandscapeLeft = false;
    const bool expected[] = {true, false, true, false};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(settings->GetAutorotationAllowed(i), expected[i]) << i;
    for (int32_t bad : {4, -1})
    {
        LogCapture capture;
        EXPECT_FALSE(settings->GetAutorotationAllowed(bad));
        EXPECT_EQ(capture.Count(kOrientationOutOfRange), 1u) << bad;
    }
}

TEST_F(PlayerSettingsTest, TheManagerIsSlotZero)
{
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_EQ(PlayerSettingsGetColorSpace(), -1);
    settings->m_ActiveColorSpace = 1;
    SetPlayerSettings(settings);
    EXPECT_EQ(GetManagerFromContext(kManagerPlayerSettings), settings);
    EXPECT_EQ(GetPlayerSettings(), settings);
    EXPECT_EQ(PlayerSettingsGetColorSpace(), 1);
    // Another class in the slot is not taken for the settings.
    SetManagerInContext(kManagerPlayerSettings, Produce<Texture2D>());
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    SetPlayerSettings(nullptr);
    EXPECT_FALSE(HasManagerInContext(kManagerPlayerSettings));
}

TEST_F(PlayerSettingsTest, ValueOrInvalidReadsTheManagerOnlyWhenSlotZeroHoldsIt)
{
    settings->m_ActiveColorSpace = 1;
    settings->targetPixelDensity = 240;
    settings->runInBackground = true;
    auto read = []
    {
        return std::vector<int32_t>{
            GetPlayerSettingValueOrInvalid(),
            GetPlayerSettingValueOrInvalid(&PlayerSettings::targetPixelDensity, int32_t(-7)),
            GetPlayerSettingValueOrInvalid(&PlayerSettings::runInBackground, false) ? 1 : 0};
    };
    EXPECT_EQ(read(), (std::vector<int32_t>{-1, -7, 0}));
    SetPlayerSettings(settings);
    EXPECT_EQ(read(), (std::vector<int32_t>{1, 240, 1}));
    settings->m_ActiveColorSpace = 0;
    EXPECT_EQ(GetPlayerSettingValueOrInvalid(), 0);
    SetManagerInContext(kManagerPlayerSettings, Produce<Texture2D>());
    EXPECT_EQ(read(), (std::vector<int32_t>{-1, -7, 0}));
    SetPlayerSettings(nullptr);
}

TEST_F(PlayerSettingsTest, AwakeSetsStackTraceDefaultsAndTheCursorOnlyWithADevice)
{
    StackTraceLogType before[kLogTypeTableSize];
    for (int32_t i = 0; i < kLogTypeTableSize; ++i)
        before[i] = GetStackTraceLogType(static_cast<LogType>(i));

    Texture2D* cursor = Produce<Texture2D>();
    settings->defaultCursor = Texture2DReference::FromInstanceID(cursor->GetInstanceID());
    settings->cursorHotspot = Vector2f(4.0f, 6.0f);
    settings->m_StackTraceTypes = {0, 2, 1, 0, 2, 1};

    DestroyGfxDevice();
    settings->AwakeFromLoad(kAwakeAfterLoading);
    const CursorState* state = GetCursorState();
    EXPECT_TRUE(state == nullptr || state->textureInstanceID != cursor->GetInstanceID());
    const StackTraceLogType expected[] = {kStackTraceLogNone, kStackTraceLogFull, kStackTraceLogScriptOnly,
                                          kStackTraceLogNone, kStackTraceLogFull, kStackTraceLogScriptOnly};
    for (int32_t i = 0; i < kLogTypeTableSize; ++i)
        EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(i)), expected[i]) << i;

    ASSERT_TRUE(InitializeGfxDevice());
    settings->AwakeFromLoad(kAwakeFromCode); // not a load: the cursor stays
    state = GetCursorState();
    EXPECT_TRUE(state == nullptr || state->textureInstanceID != cursor->GetInstanceID());
    settings->AwakeFromLoad(kAwakeAfterLoading);
    state = GetCursorState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->textureInstanceID, cursor->GetInstanceID());
    EXPECT_EQ(state->hotspotX, 4.0f);
    EXPECT_EQ(state->hotspotY, 6.0f);
    DestroyGfxDevice();

    for (int32_t i = 0; i < kLogTypeTableSize; ++i)
        SetDefaultStackTraceLogType(static_cast<LogType>(i), before[i]);
}

// The command line's "stackTraceLogType" wins over the stored kinds applied at awake; without it
// the stored kinds stand.
TEST_F(PlayerSettingsTest, TheStackTraceOptionOfTheCommandLineWinsOverTheStoredKinds)
{
    StackTraceLogType before[kLogTypeTableSize];
    for (int32_t i = 0; i < kLogTypeTableSize; ++i)
        before[i] = GetStackTraceLogType(static_cast<LogType>(i));
    settings->m_StackTraceTypes = {1, 1, 0, 0, 1, 0};

    const char* const full[] = {"player", "-stackTraceLogType", "Full"};
    StoreCommandLine(3, full);
    settings->AwakeFromLoad(kAwakeAfterLoading);
    for (int32_t i = 0; i < kLogTypeTableSize; ++i)
        EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(i)), kStackTraceLogFull) << i;

    const char* const none[] = {"player"};
    StoreCommandLine(1, none);
    settings->AwakeFromLoad(kAwakeAfterLoading);
    const StackTraceLogType stored[] = {kStackTraceLogScriptOnly, kStackTraceLogScriptOnly, kStackTraceLogNone,
                                        kStackTraceLogNone, kStackTraceLogScriptOnly, kStackTraceLogNone};
    for (int32_t i = 0; i < kLogTypeTableSize; ++i)
        EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(i)), stored[i]) << i;

    StoreCommandLine(0, nullptr);
    for (int32_t i = 0; i < kLogTypeTableSize; ++i)
        SetDefaultStackTraceLogType(static_cast<LogType>(i), before[i]);
}

TEST_F(PlayerSettingsTest, PostInitialisationHandsTheCursorOverOnlyFromTheManagerInSlotZero)
{
    Texture2D* first = Produce<Texture2D>();
    Texture2D* second = Produce<Texture2D>();
    settings->defaultCursor = Texture2DReference::FromInstanceID(first->GetInstanceID());
    settings->cursorHotspot = Vector2f(1.0f, 2.0f);
    CallRuntimeTypePostInitializers(); // no manager in the slot yet
    const CursorState* state = GetCursorState();
    EXPECT_TRUE(state == nullptr || state->textureInstanceID != first->GetInstanceID());

    SetPlayerSettings(settings);
    CallRuntimeTypePostInitializers();
    state = GetCursorState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->textureInstanceID, first->GetInstanceID());
    EXPECT_EQ(state->hotspotY, 2.0f);

    // A reference to an object that is not loaded gives no cursor: the one set stays.
    settings->defaultCursor = Texture2DReference::FromInstanceID(second->GetInstanceID() + 1000);
    CallRuntimeTypePostInitializers();
    EXPECT_EQ(GetCursorState()->textureInstanceID, first->GetInstanceID());
}
} // namespace
