// The description's "splash" and the splash logo every data folder's default resources carry: the
// settings read and checked, and the logo's texture and sprite built in-process and read back
// through the engine's loader.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataSplash.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"
#include "Tools/TextureTool/TextureTool.h"

namespace
{
// Tests the splash part of a description at two depths: parsing alone, and a whole build whose
// files are loaded back. The parsing tests splice a splash fragment into a small valid description
// and compare the parsed fields or the full refusal text. The build tests run BuildPlayerData
// inside a live PlayerDataEngine, write the resulting bytes to a temporary folder and load them
// through the persistent manager. Loaded objects belong to the engine's shared state, so they are
// deleted before the engine goes. The last test also changes the current directory and a path
// remap, and puts both back at its end.
std::string WithSplash(const std::string& splash)
{
    return "{\"scene\": {\"path\": \"Assets/Scenes/S.durez\"}, \"splash\": " + splash + "}";
}

// Two textures (a wide one, a cube), a sprite over the wide one, and the splash.
std::string WithSplashImages(const std::string& splash)
{
    // The fragment goes in as raw JSON text, so malformed values reach the parser untouched.
    // Parsing does not open wide.png or cube.png: the parsing tests use this description without
    // writing either file.
    return R"({"scene": {"path": "Assets/Scenes/S.durez"},
               "textures": [{"path": "textures/wide", "file": "wide.png"},
                            {"path": "textures/cube", "file": "cube.png", "kind": "Cube"}],
               "sprites": [{"path": "sprites/studio", "texture": "textures/wide", "rect": [0, 0, 32, 16]}],
               "splash": )" +
           splash + "}";
}

TEST(PlayerDataSplash, TheSplashSettingsAreReadAndChecked)
{
    // A description without a "splash" key is valid, and the given flag is what tells it apart
    // from one with a splash object.
    PlayerDataDescription none;
    std::string error;
    ASSERT_TRUE(
        ParsePlayerDataDescription("{\"scene\": {\"path\": \"Assets/Scenes/S.durez\"}}", none, error));
    EXPECT_FALSE(none.splash.given);

    PlayerDataDescription given;
    // "show" is left out on purpose while "showLogo" is false, so the two switches are seen to be
    // independent. The zero for "logoZoom" sits on the lower end of its range.
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithSplash(R"({"showLogo": false, "backgroundColor": [1, 0.5, 0, 1], "overlayOpacity": 0.25,
                       "animation": "custom", "logoStyle": "darkOnLight", "backgroundZoom": 3,
                       "logoZoom": 0})"),
        given, error))
        << error;
    const DescribedSplash& splash = given.splash;
    EXPECT_TRUE(splash.given);
    // No "show" key was in the JSON, so this is the default.
    EXPECT_TRUE(splash.show);
    EXPECT_FALSE(splash.showLogo);
    // Exact comparison works here because 1, 0.5 and 0 have exact float forms.
    EXPECT_EQ(splash.backgroundColor, (std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(splash.overlayOpacity, 0.25f);
    // A named choice is stored as its place in the list that the refusal message quotes: "static"
    // is 0, "dolly" 1, "custom" 2. By the same rule "darkOnLight" below is 0.
    EXPECT_EQ(splash.animation, 2);
    EXPECT_EQ(splash.logoStyle, 0);
    EXPECT_FLOAT_EQ(splash.backgroundZoom, 3.0f);
    // Zero is accepted as a value of its own; the refused case further down is -1, just outside
    // the 0 to 100 range.
    EXPECT_FLOAT_EQ(splash.logoZoom, 0.0f);

    struct Bad
    {
        const char* splash;
        const char* error;
    };
    // Each fragment holds a single fault, so the message does not depend on the order in which the
    // parser checks keys. The range limits carry six decimals because the parser's text does, and
    // a change of number format breaks these cases.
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
        // A fresh description and message for each case keep the outcome of one refusal from
        // showing up in the next.
        PlayerDataDescription description;
        std::string message;
        EXPECT_FALSE(ParsePlayerDataDescription(WithSplash(b.splash), description, message)) << b.splash;
        // The whole text is compared, not a part of it, so the leading path such as
        // "splash.animation" is pinned too.
        EXPECT_EQ(message, b.error) << b.splash;
    }
}

// A refusal is one line whole: a key or a name taken from the description shows its control bytes,
// DEL and NUL as \xNN (a splash key holding a DEL once went into the message as it was).
TEST(PlayerDataSplash, RefusalsShowTheDescriptionsControlBytesSpelledOut)
{
    struct Case
    {
        // Owns its text because the helpers return a temporary string; a char pointer into it
        // would dangle once the array is built.
        std::string description;
        const char* error;
    };
    // Control bytes arrive by two routes: a raw DEL byte in the JSON text, and JSON escapes the
    // parser decodes. The key in the second case decodes to a, 0x0A, b, 0x00, c, 0x1B, and the
    // refusal must print it as a\x0ab\x00c\x1b. In the first case the C++ escape \x7f ends before
    // the Z, which is no hex digit. Names of textures and sprites are covered as well as keys.
    const Case cases[] = {
        {WithSplash("{\"log\x7fZoom\": 1.5}"), "splash: has an unknown key \"log\\x7fZoom\""},
        {WithSplash("{\"a\\nb\\u0000c\\u001b\": 1}"), "splash: has an unknown key \"a\\x0ab\\x00c\\x1b\""},
        {WithSplashImages(R"({"logos": [{"sprite": "sprites/studio", "t\u007fime": 1}]})"),
         "splash.logos[0]: has an unknown key \"t\\x7fime\""},
        {WithSplashImages(R"({"backgroundPortrait": "textures/\u0007wide"})"),
         "splash.backgroundPortrait: no texture 'textures/\\x07wide' is described"},
        {WithSplashImages(R"({"logos": [{"sprite": "sprites/\u0001studio"}]})"),
         "splash.logos[0].sprite: no sprite 'sprites/\\x01studio' is described"},
    };
    for (const Case& c : cases)
    {
        PlayerDataDescription description;
        std::string message;
        EXPECT_FALSE(ParsePlayerDataDescription(c.description, description, message)) << c.description;
        // The expected text is a plain C string, which can match only because NUL is spelled out
        // as four characters and does not end the text early.
        EXPECT_EQ(message, c.error) << c.description;
        // The bytes are read as unsigned char because a signed char would turn values from 0x80 up
        // negative and fail the lower bound.
        for (unsigned char byte : message)
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << message;
    }
}

TEST(PlayerDataSplash, TheListedLogosAndBackgroundImagesAreReadAndChecked)
{
    PlayerDataDescription given;
    std::string error;
    // The same sprite is listed twice, which is allowed, and only the first entry has a duration,
    // so one parse covers both the given and the default value.
    ASSERT_TRUE(ParsePlayerDataDescription(WithSplashImages(R"({"drawMode": "allSequential",
                             "logos": [{"sprite": "sprites/studio", "duration": 3.5}, {"sprite": "sprites/studio"}],
                             "backgroundLandscape": "textures/wide", "backgroundLandscapeUvs": [0.25, 0, 0.5, 1],
                             "backgroundPortrait": "textures/wide"})"),
                                           given, error))
        << error;
    const DescribedSplash& splash = given.splash;
    EXPECT_EQ(splash.drawMode, DescribedSplashDrawMode::kAllSequential);
    ASSERT_EQ(splash.logos.size(), 2u);
    EXPECT_EQ(splash.logos[0].sprite, "sprites/studio");
    EXPECT_FLOAT_EQ(splash.logos[0].duration, 3.5f);
    EXPECT_FLOAT_EQ(splash.logos[1].duration, 2.0f) << "a logo shows two seconds unless told otherwise";
    EXPECT_EQ(splash.backgroundLandscape, "textures/wide");
    EXPECT_EQ(splash.backgroundLandscapeUvs, (std::array<float, 4>{0.25f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(splash.backgroundPortrait, "textures/wide");
    // The portrait image was given without a UV rectangle, so it gets the whole image: origin 0, 0
    // and size 1, 1.
    EXPECT_EQ(splash.backgroundPortraitUvs, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));

    // An empty splash object is accepted, and what is read from it are the defaults: the
    // "logoBelow" draw mode, no logos and no background.
    PlayerDataDescription plain;
    ASSERT_TRUE(ParsePlayerDataDescription(WithSplashImages("{}"), plain, error)) << error;
    EXPECT_EQ(plain.splash.drawMode, DescribedSplashDrawMode::kLogoBelow);
    EXPECT_TRUE(plain.splash.logos.empty());
    EXPECT_TRUE(plain.splash.backgroundLandscape.empty());

    // Builds a list one entry over the limit: the loop runs from 0 up to and including
    // kDescriptionMaxSplashLogos. With the 64 the message names, that makes 65 entries, each valid
    // alone, so only the count can be refused.
    std::string tooMany = R"({"logos": [)";
    for (size_t i = 0; i <= kDescriptionMaxSplashLogos; ++i)
        tooMany += std::string(i == 0 ? "" : ", ") + R"({"sprite": "sprites/studio"})";
    tooMany += "]}";
    // The tail the UV refusals share; each case puts its own key in front of it.
    const std::string kUvs =
        ": must be [x, y, width, height] inside 0 .. 1 with a width and a height above 0";
    struct Bad
    {
        // Both members own their text, since some cases are joined at run time from tooMany and
        // kUvs.
        std::string splash;
        std::string error;
    };
    // Several cases are wrong only in context. "textures/wide" exists but is no sprite, and
    // "textures/cube" exists but is not 2D. The rectangle [0.5, 0, 0.75, 1] has each number within
    // 0 to 1, yet its right edge is 0.5 + 0.75 = 1.25. Numbers in quotes, such as "2" or "1", are
    // not converted.
    const Bad bad[] = {
        {R"({"drawMode": "below"})", "splash.drawMode: must be one of \"logoBelow\", \"allSequential\""},
        {R"({"logos": {"sprite": "sprites/studio"}})", "splash.logos: must be a list of at most 64 logos"},
        {tooMany, "splash.logos: must be a list of at most 64 logos"},
        {R"({"logos": ["sprites/studio"]})",
         "splash.logos[0]: must be an object with a \"sprite\" and a \"duration\""},
        {R"({"logos": [{"duration": 2}]})", "splash.logos[0].sprite: must be the path of a described sprite"},
        {R"({"logos": [{"sprite": "sprites/studio"}, {"sprite": "sprites/absent"}]})",
         "splash.logos[1].sprite: no sprite 'sprites/absent' is described"},
        {R"({"logos": [{"sprite": "textures/wide"}]})",
         "splash.logos[0].sprite: no sprite 'textures/wide' is described"},
        {R"({"logos": [{"sprite": "sprites/studio", "time": 2}]})",
         "splash.logos[0]: has an unknown key \"time\""},
        {R"({"logos": [{"sprite": "sprites/studio", "duration": -1}]})",
         "splash.logos[0].duration: must be a number of seconds from 0 to 600"},
        {R"({"logos": [{"sprite": "sprites/studio", "duration": 601}]})",
         "splash.logos[0].duration: must be a number of seconds from 0 to 600"},
        {R"({"logos": [{"sprite": "sprites/studio", "duration": "2"}]})",
         "splash.logos[0].duration: must be a number of seconds from 0 to 600"},
        {R"({"backgroundLandscape": "textures/absent"})",
         "splash.backgroundLandscape: no texture 'textures/absent' is described"},
        {R"({"backgroundPortrait": 3})",
         "splash.backgroundPortrait: must be the path of a described texture"},
        {R"({"backgroundPortrait": "textures/cube"})",
         "splash.backgroundPortrait: the texture 'textures/cube' is not a 2D texture"},
        {R"({"backgroundLandscapeUvs": [0, 0, 1]})", "splash.backgroundLandscapeUvs" + kUvs},
        {R"({"backgroundLandscapeUvs": [0, 0, 0, 1]})", "splash.backgroundLandscapeUvs" + kUvs},
        {R"({"backgroundPortraitUvs": [0.5, 0, 0.75, 1]})", "splash.backgroundPortraitUvs" + kUvs},
        {R"({"backgroundPortraitUvs": [-0.1, 0, 0.5, 1]})", "splash.backgroundPortraitUvs" + kUvs},
        {R"({"backgroundPortraitUvs": [0, 0, 0.5, "1"]})", "splash.backgroundPortraitUvs" + kUvs},
    };
    for (const Bad& b : bad)
    {
        PlayerDataDescription description;
        std::string message;
        EXPECT_FALSE(ParsePlayerDataDescription(WithSplashImages(b.splash), description, message))
            << b.splash;
        // The index in the path is checked here too: a bad second logo must be reported as
        // logos[1], not logos[0].
        EXPECT_EQ(message, b.error) << b.splash;
    }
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
        // The engine has to be ready before the build and stay alive until the loaded objects are
        // deleted. The block ends its life before the pixel checks, which need no engine.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
        // Points into build.files, which is not changed afterwards, so the pointer stays valid.
        // Null after the loop means the build made no default resources.
        const PlayerDataFile* defaults = nullptr;
        for (const PlayerDataFile& file : build.files)
            if (file.name == kPlayerDataDefaultResourcesName)
                defaults = &file;
        ASSERT_NE(defaults, nullptr);
        ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
        // The string is made from a begin and end pair, so zero bytes in the binary file are kept.
        const std::string path =
            folder.Write("Data/defaults", std::string(defaults->bytes.begin(), defaults->bytes.end()));
        ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);
        PersistentManager& manager = GetPersistentManager();
        // An object is found by its file's path and its path ID within that file. The cast gives
        // null both for a missing object and for one of another type, so the two null checks below
        // cover both.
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
        // Pointer equality shows that the stored reference resolves to the texture loaded from
        // this very file, not to a copy.
        EXPECT_EQ(sprite->GetTexture(), texture);
        EXPECT_EQ(sprite->GetRect().width, float(kPlayerDataSplashLogoSide));
        EXPECT_EQ(sprite->GetRect().height, float(kPlayerDataSplashLogoSide));
        // Has to run while the engine is alive; texture and sprite must not be used after it.
        DeleteLiveObjects();
    }
    // The logo itself: a cube of three shaded faces on a transparent ground, the lit top face above
    // the centre, the shaded sides below it to the left and right.
    const auto pixels = MakeSplashLogoPixels();
    // Pixels are four bytes each, stored row by row, and a higher y is higher in the picture. The
    // pixel at (1, 1), for example, starts at byte (side + 1) * 4.
    auto at = [&pixels](int x, int y)
    { return pixels.data() + (size_t(y) * kPlayerDataSplashLogoSide + x) * 4; };
    constexpr int c = kPlayerDataSplashLogoSide / 2;
    // Index 0 is the red byte and index 3 the alpha. The three faces differ in brightness, 255 on
    // top, 205 on the left and 160 on the right, so a flipped or mirrored logo fails here.
    EXPECT_EQ(at(c, c + 12)[0], 255);
    EXPECT_EQ(at(c - 12, c - 8)[0], 205);
    EXPECT_EQ(at(c + 12, c - 8)[0], 160);
    EXPECT_EQ(at(c, c + 12)[3], 255);
    // Two opposite corners, each one pixel in from the edge, stand for the transparent ground.
    EXPECT_EQ(at(1, 1)[3], 0);
    EXPECT_EQ(at(kPlayerDataSplashLogoSide - 2, kPlayerDataSplashLogoSide - 2)[3], 0);
}
// An opaque image of one colour.
texturetool::RGBAImage Plain(int width, int height)
{
    texturetool::RGBAImage image;
    image.width = width;
    image.height = height;
    // Four bytes per pixel, all 255, give opaque white. The sizes are widened before multiplying,
    // so the product is not computed in int; 64 x 32 gives 8192 bytes.
    image.pixels.assign(size_t(width) * size_t(height) * 4, 255);
    return image;
}

// The player settings name the listed logos (the engine logo first for "allSequential") and the
// background image with the aspect of the part its UV rectangle shows; built in-process, written
// out and read back through the engine's loader.
TEST(PlayerDataSplash, TheListedLogosAndBackgroundImagesAreStoredWithTheirAspects)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    TemporaryDirectory folder{"builder-splash-images"};
    std::string error;
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/wide.png", Plain(64, 32), error)) << error;
    // A cube needs six square faces, and 96 x 16 holds six of 16 x 16 side by side. No splash
    // setting here names the cube, but its file is still described and has to load.
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/cube.png", Plain(96, 16), error)) << error;
    PlayerDataDescription description;
    ASSERT_TRUE(ParsePlayerDataDescription(
        WithSplashImages(
            R"({"drawMode": "allSequential", "logos": [{"sprite": "sprites/studio", "duration": 3.5}],
                             "backgroundLandscape": "textures/wide", "backgroundLandscapeUvs": [0.25, 0, 0.5, 1]})"),
        description, error))
        << error;
    // Parsing only took in the file names; this step reads the images from the folder and must
    // come before the build.
    ASSERT_TRUE(LoadDescribedTextureFiles(description.textures, folder.Path(), error)) << error;
    const std::string data = folder.Path() + "/Data";
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // Every built file is written, since the player settings refer to objects in other files: the
    // engine logo, the listed sprite and the background texture.
    for (const PlayerDataFile& file : build.files)
        folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
    // References into other files name them relative to the data folder, and the engine's path of the
    // default resources names the folder's copy, as the player maps them.
    const core::string previous = GetFileSystem().GetCurrentDirectory();
    // The current directory is shared by the whole process, which is why the old one was saved
    // just before and is set again at the end.
    ASSERT_TRUE(GetFileSystem().SetCurrentDirectory(data.c_str()));
    const std::string defaults = data + "/" + kPlayerDataDefaultResourcesName;
    // Has to be in place before the managers file is loaded, so that references to the default
    // resources lead to the built copy.
    GetPersistentManager().SetPathRemap(kDefaultResourcesPath, defaults.c_str());
    const std::string managers = data + "/globalgamemanagers";
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), managers.c_str()), 0);
    // A manager's path ID in this file is its index plus one.
    PlayerSettings* player = Loaded<PlayerSettings>(managers, kManagerPlayerSettings + 1);
    ASSERT_NE(player, nullptr);
    const SplashScreenSettings& splash = player->GetSplashScreenSettings();
    // The stored number for "allSequential".
    EXPECT_EQ(splash.m_SplashScreenDrawMode, 1);
    // The description lists one logo and two are stored, because the engine logo takes the first
    // place in this draw mode.
    ASSERT_EQ(splash.m_SplashScreenLogos.size(), 2u);
    // The lookup uses the engine's path, not the folder's, and so passes through the remap set
    // above.
    EXPECT_EQ(splash.m_SplashScreenLogos[0].logo.GetInstanceID(),
              GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath,
                                                                    kPlayerDataSplashSpritePathID));
    EXPECT_FLOAT_EQ(splash.m_SplashScreenLogos[0].duration, 2.0f);
    // The stored reference leads to the described sprite in another file; its name is the last
    // part of the path "sprites/studio".
    auto* studio =
        dynamic_cast<Sprite*>(ObjectFromInstanceID(splash.m_SplashScreenLogos[1].logo.GetInstanceID()));
    ASSERT_NE(studio, nullptr);
    EXPECT_STREQ(studio->GetName(), "studio");
    EXPECT_FLOAT_EQ(splash.m_SplashScreenLogos[1].duration, 3.5f);
    auto* wide =
        dynamic_cast<Texture2D*>(ObjectFromInstanceID(splash.GetBackgroundLandscape().GetInstanceID()));
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(wide->GetName(), "wide");
    // The sprite and the splash background were described separately by the path "textures/wide",
    // and both must end at the same loaded object.
    EXPECT_EQ(studio->GetTexture(), wide);
    EXPECT_EQ(splash.GetBackgroundLandscapeUvs().x, 0.25f);
    EXPECT_EQ(splash.GetBackgroundLandscapeUvs().width, 0.5f);
    // Half of a 64 x 32 image: square.
    EXPECT_FLOAT_EQ(splash.GetBackgroundLandscapeAspect(), 1.0f);
    // No portrait image was described, and the stored reference is null, not a copy of the
    // landscape one.
    EXPECT_TRUE(splash.GetBackgroundPortrait().IsNull());
    // The engine lives until the end of the test, so the objects are deleted here, while it is
    // still up and the remap still holds.
    DeleteLiveObjects();
    // Mapping the path to itself undoes the remap, so later tests in the process do not look into
    // the removed folder.
    GetPersistentManager().SetPathRemap(kDefaultResourcesPath, kDefaultResourcesPath);
    GetFileSystem().SetCurrentDirectory(previous.c_str());
}
} // namespace
