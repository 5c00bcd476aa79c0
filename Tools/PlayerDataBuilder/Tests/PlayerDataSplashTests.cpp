// The description's "splash" and the splash logo every data folder's default resources carry: the
// settings read and checked, and the logo's texture and sprite built in-process and read back
// through the engine's loader.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataSplash.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

namespace
{
std::string WithSplash(const std::string& splash)
{
    return "{\"scene\": {\"path\": \"Assets/Scenes/S.durez\"}, \"splash\": " + splash + "}";
}

TEST(PlayerDataSplash, TheSplashSettingsAreReadAndChecked)
{
    PlayerDataDescription none;
    std::string error;
    ASSERT_TRUE(
        ParsePlayerDataDescription("{\"scene\": {\"path\": \"Assets/Scenes/S.durez\"}}", none, error));
    EXPECT_FALSE(none.splash.given);

    PlayerDataDescription given;
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithSplash(R"({"showLogo": false, "backgroundColor": [1, 0.5, 0, 1], "overlayOpacity": 0.25,
                       "animation": "custom", "logoStyle": "darkOnLight", "backgroundZoom": 3,
                       "logoZoom": 0})"),
        given, error))
        << error;
    const DescribedSplash& splash = given.splash;
    EXPECT_TRUE(splash.given);
    EXPECT_TRUE(splash.show);
    EXPECT_FALSE(splash.showLogo);
    EXPECT_EQ(splash.backgroundColor, (std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(splash.overlayOpacity, 0.25f);
    EXPECT_EQ(splash.animation, 2);
    EXPECT_EQ(splash.logoStyle, 0);
    EXPECT_FLOAT_EQ(splash.backgroundZoom, 3.0f);
    EXPECT_FLOAT_EQ(splash.logoZoom, 0.0f);

    struct Bad
    {
        const char* splash;
        const char* error;
    };
    const Bad bad[] = {
        {"[]", "splash: must be an object"},
        {R"({"shown": true})", "splash: has an unknown key \"shown\""},
        {R"({"show": 1})", "splash.show: must be true or false"},
        {R"({"animation": "zoom"})", "splash.animation: must be one of \"static\", \"dolly\", \"custom\""},
        {R"({"logoStyle": 1})", "splash.logoStyle: must be one of \"darkOnLight\", \"lightOnDark\""},
        {R"({"backgroundColor": [1, 1, 1]})",
         "splash.backgroundColor: must be four numbers from 0 to 1 (r, g, b, a)"},
        {R"({"backgroundColor": [1, 1, 1, 2]})",
         "splash.backgroundColor: must be four numbers from 0 to 1 (r, g, b, a)"},
        {R"({"overlayOpacity": 1.5})", "splash.overlayOpacity: must be a number from 0.000000 to 1.000000"},
        {R"({"logoZoom": -1})", "splash.logoZoom: must be a number from 0.000000 to 100.000000"},
    };
    for (const Bad& b : bad)
    {
        PlayerDataDescription description;
        std::string message;
        EXPECT_FALSE(ParsePlayerDataDescription(WithSplash(b.splash), description, message)) << b.splash;
        EXPECT_EQ(message, b.error) << b.splash;
    }
}

// Later IDs first.
void DeleteLiveObjects()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kByInstanceID);
    for (size_t i = live.size(); i-- > 0;)
        DeleteObjectInternal(live[i]);
}

TEST(PlayerDataSplash, TheDefaultResourcesCarryTheLogoAsATextureAndASpriteOverIt)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    TemporaryDirectory folder{"builder-splash"};
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(WithSplash("{}"), description, error)) << error;
    PlayerDataBuild build;
    {
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
        const PlayerDataFile* defaults = nullptr;
        for (const PlayerDataFile& file : build.files)
            if (file.name == kPlayerDataDefaultResourcesName)
                defaults = &file;
        ASSERT_NE(defaults, nullptr);
        ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
        const std::string path =
            folder.Write("Data/defaults", std::string(defaults->bytes.begin(), defaults->bytes.end()));
        ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);
        PersistentManager& manager = GetPersistentManager();
        auto* texture = dynamic_cast<Texture2D*>(ObjectFromInstanceID(
            manager.GetInstanceIDFromPathAndPathID(path.c_str(), kPlayerDataSplashTexturePathID)));
        auto* sprite = dynamic_cast<Sprite*>(ObjectFromInstanceID(
            manager.GetInstanceIDFromPathAndPathID(path.c_str(), kPlayerDataSplashSpritePathID)));
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(sprite, nullptr);
        EXPECT_STREQ(texture->GetName(), "DurezSplash-cube.png");
        EXPECT_STREQ(sprite->GetName(), "DurezSplash-cube.png");
        EXPECT_EQ(texture->GetDataWidth(), kPlayerDataSplashLogoSide);
        EXPECT_EQ(texture->GetDataHeight(), kPlayerDataSplashLogoSide);
        EXPECT_EQ(sprite->GetTexture(), texture);
        EXPECT_EQ(sprite->GetRect().width, float(kPlayerDataSplashLogoSide));
        EXPECT_EQ(sprite->GetRect().height, float(kPlayerDataSplashLogoSide));
        DeleteLiveObjects();
    }
    // The logo itself: a cube of three shaded faces on a transparent ground, the lit top face above
    // the centre, the shaded sides below it to the left and right.
    const auto pixels = MakeSplashLogoPixels();
    auto at = [&pixels](int x, int y)
    { return pixels.data() + (size_t(y) * kPlayerDataSplashLogoSide + x) * 4; };
    constexpr int c = kPlayerDataSplashLogoSide / 2;
    EXPECT_EQ(at(c, c + 12)[0], 255);
    EXPECT_EQ(at(c - 12, c - 8)[0], 205);
    EXPECT_EQ(at(c + 12, c - 8)[0], 160);
    EXPECT_EQ(at(c, c + 12)[3], 255);
    EXPECT_EQ(at(1, 1)[3], 0);
    EXPECT_EQ(at(kPlayerDataSplashLogoSide - 2, kPlayerDataSplashLogoSide - 2)[3], 0);
}
} // namespace
