// The description's fonts: what the description refuses, and two built fonts read back through the
// engine's loader (the font with its names, size, spacing and fallback, its glyph texture and its
// material over the default resources' text shader); a file that is no font fails the build.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataFonts.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
const char* const kScene = R"("scene": {"path": "Assets/S.durez", "objects": [{"name": "Root"}]})";

// Takes the inside of the fonts array, so a case can pass several fonts separated by commas. The
// outer braces are added here because the scene text has none.
std::string WithFonts(const std::string& fonts)
{
    return std::string("{") + kScene + R"(, "fonts": [)" + fonts + "]}";
}

TEST(PlayerDataFonts, TheDescriptionRefusesBadFonts)
{
    // Several rows give only the start or the end of a message. The two fallback rows differ in
    // kind: "g" is described nowhere, while "f" is described but is the font itself, and both are
    // refused.
    const struct
    {
        std::string fonts;
        const char* error;
    } cases[] = {
        {R"({"file": "a.ttf"})", "fonts[0].path: is missing"},
        {R"({"path": "f"})", "fonts[0].file: is missing"},
        {R"({"path": "f", "file": "a.ttf", "size": 0})",
         "fonts[0].size: must be a whole number from 1 to 500"},
        {R"({"path": "f", "file": "a.ttf", "renderingMode": 4})",
         "fonts[0].renderingMode: must be a whole number"},
        {R"({"path": "f", "file": "a.ttf", "padding": -1})",
         "fonts[0].padding: must be a whole number from 0"},
        {R"({"path": "f", "file": "a.ttf", "asciiStartOffset": 1.5})", "fonts[0].asciiStartOffset: must be"},
        {R"({"path": "f", "file": "a.ttf", "names": [1]})", "fonts[0].names"},
        {R"({"path": "f", "file": "a.ttf", "fallbacks": ["g"]})",
         "fonts[0].fallbacks: \"g\" is not the path of another described font"},
        {R"({"path": "f", "file": "a.ttf", "fallbacks": ["f"]})",
         "is not the path of another described font"},
        {R"({"path": "f", "file": "a.ttf"}, {"path": "f", "file": "b.ttf"})",
         "fonts[1].path: \"f\" names a resource, an asset or another listed"},
        {R"({"path": "../f", "file": "a.ttf"})", "fonts[0].path: must be a relative path"},
        {R"({"path": "f", "file": "/usr/a.ttf"})", "fonts[0].file: must be a relative path"},
        {R"({"path": "f", "file": "a.ttf", "colour": 1})", "fonts[0]: has an unknown key \"colour\""},
    };
    // A new description and error for each row keep an earlier message from matching a later one.
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(WithFonts(c.fonts), description, error)) << c.fonts;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.fonts << "\n" << error;
    }
    PlayerDataDescription description;
    std::string error;
    // Only path and file are given, so the checks below show the defaults: the name a from the
    // last segment of fonts/a, size 16 and padding 1. No font file is written for this test; the
    // parse takes just the name.
    ASSERT_TRUE(
        ParsePlayerDataDescription(WithFonts(R"({"path": "fonts/a", "file": "a.ttf"})"), description, error))
        << error;
    ASSERT_EQ(description.fonts.size(), 1u);
    EXPECT_EQ(description.fonts[0].name, "a");
    EXPECT_EQ(description.fonts[0].size, 16);
    EXPECT_EQ(description.fonts[0].padding, 1);
}

class PlayerDataFontsTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    // Puts the built-in face into the test's folder, because a description accepts only relative
    // file paths and the tests use that folder as the base. The stream is binary so that the bytes
    // arrive unchanged; a face that could not be opened would give an empty file.
    std::string CopyFace()
    {
        std::ifstream in(kPlayerDataBuiltinFontFace, std::ios::binary);
        return folder.Write("face.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    TemporaryDirectory folder{"builder-fonts"};
};

// Builds two fonts from one face file, writes the result to disk and loads it back by name. The
// default resources are written and remapped too, because the fonts' materials use a shader stored
// there.
TEST_F(PlayerDataFontsTest, BuiltFontsAreReadBackWithTheirTextureMaterialAndFallback)
{
    CopyFace();
    // The title names fonts/body as its fallback before that font is described, so the reference
    // runs forward in the list. Its size 24 and padding 0 differ from the defaults 16 and 1, and
    // the body keeps the defaults for comparison.
    const std::string fonts =
        R"({"path": "fonts/title", "name": "Title", "file": "face.ttf", "names": ["Gadget"],
                                  "size": 24, "renderingMode": 2, "padding": 0, "spacing": 3,
                                  "asciiStartOffset": 0, "fallbacks": ["fonts/body"]},
                                 {"path": "fonts/body", "file": "face.ttf"})";
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(WithFonts(fonts), description, error)) << error;
    // The build reads face.ttf relative to this folder, so it has to be set before
    // BuildPlayerData.
    description.baseFolder = folder.Path();
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    std::string resources, defaults;
    // Besides the resources, the path of the default resources is kept, since the load needs both.
    for (const PlayerDataFile& file : build.files)
    {
        const std::string written =
            folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
        if (file.name == kPlayerDataResourcesName)
            resources = written;
        if (file.name == kPlayerDataDefaultResourcesName)
            defaults = written;
    }
    ASSERT_FALSE(resources.empty());
    ASSERT_FALSE(defaults.empty());
    PersistentManager& manager = GetPersistentManager();
    // The default resources are remapped under the engine's own path for them, not under the name
    // of the built file, because that path is the one used for the shader lookup below.
    manager.SetPathRemap(kDefaultResourcesPath, defaults.c_str());
    manager.SetPathRemap(kPlayerDataResourcesName, resources.c_str());
    resources = kPlayerDataResourcesName;
    ASSERT_EQ(LoadFileCompletely(manager, resources.c_str()), 0);

    // Three objects a font: the font, its texture, its material.
    Font* title = Loaded<Font>(resources, 1);
    // With three objects to a font, the title takes 1 to 3 and the body starts at 1 + 3 = 4.
    Font* body = Loaded<Font>(resources, 4);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(title->GetName(), "Title");
    EXPECT_STREQ(body->GetName(), "body");
    EXPECT_TRUE(title->IsDynamic());
    EXPECT_EQ(title->GetFontSize(), 24);
    EXPECT_EQ(body->GetFontSize(), 16);
    const FontImpl& impl = title->GetImpl();
    EXPECT_EQ(impl.m_FontRenderingMode, 2);
    EXPECT_EQ(impl.m_CharacterPadding, 0);
    EXPECT_EQ(impl.m_CharacterSpacing, 3);
    // Searches the whole list, so the check holds wherever the name stands and whatever other
    // names the font carries.
    bool gadget = false;
    for (const core::string& name : impl.m_FontNames)
        gadget = gadget || name == core::string("Gadget");
    EXPECT_TRUE(gadget);
    ASSERT_EQ(impl.m_FallbackFonts.size(), 1u);
    // The fallback must be the loaded body itself, which shows that the forward reference was
    // resolved to the right object.
    EXPECT_EQ(static_cast<Font*>(impl.m_FallbackFonts[0]), body);
    EXPECT_EQ(title->GetTexture(), Loaded<Texture2D>(resources, 2));
    Material* material = title->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, Loaded<Material>(resources, 3));
    // Compares instance IDs, the expected one being worked out from the file and the path ID, so
    // the shader object itself is not needed for the check.
    EXPECT_EQ(material->m_Shader.GetInstanceID(),
              manager.GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, kPlayerDataTextShaderPathID));
    // A font without names searches its own name.
    ASSERT_FALSE(body->GetImpl().m_FontNames.empty());
    // back() needs a list that is not empty, hence the check before it. The body was given neither
    // name nor names, so its name comes from fonts/body and ends the search list.
    EXPECT_EQ(body->GetImpl().m_FontNames.back(), core::string("body"));
    // The objects go first, while both files can still be found by name. Then the default path is
    // mapped to itself again, so that it no longer leads into the temporary folder.
    DeleteLiveObjects();
    manager.SetPathRemap(kPlayerDataResourcesName, "");
    manager.SetPathRemap(kDefaultResourcesPath, kDefaultResourcesPath);
}
TEST_F(PlayerDataFontsTest, AFileThatIsNoFontFailsTheBuild)
{
    // The extension is that of a font but the content is plain text, so the parse accepts the
    // description and the failure comes only when the build reads the file.
    folder.Write("not-a-font.ttf", "this is text, not a font file");
    PlayerDataDescription bad;
    std::string error;
    ASSERT_TRUE(
        ParsePlayerDataDescription(WithFonts(R"({"path": "fonts/x", "file": "not-a-font.ttf"})"), bad, error))
        << error;
    bad.baseFolder = folder.Path();
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild failed;
    EXPECT_FALSE(BuildPlayerData(bad, PlayerDataArchiveMode::kNone, failed, error));
    // The message has to give both the entry, fonts[0].file, and the file name as described, so
    // that the faulty font can be found in a longer list.
    EXPECT_NE(
        error.find("fonts[0].file: \"not-a-font.ttf\" could not be read as a TrueType or OpenType font"),
        std::string::npos)
        << error;
}
} // namespace
