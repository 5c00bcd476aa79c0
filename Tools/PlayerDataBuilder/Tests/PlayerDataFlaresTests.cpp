// The description's flares, the light's m_Flare and the camera's FlareLayer: what the description
// refuses, and a built flare scene read back through the engine's loader (the sample flare shader
// as the lens-flare shader, the flare against its description, the light carrying it, the camera's
// flare layer).
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/FlareLayer.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// A bare member without outer braces, so that it can be spliced into a larger description.
const char* const kScene = R"("scene": {"path": "Assets/S.durez", "objects": [{"name": "Root"}]})";

// The argument is the inside of the flares array, so a case may pass one object or several with
// commas between them. The mesh gives the cases a resource path, meshes/tri, that a flare can
// collide with, and textures/checker is the only texture a flare could name here.
std::string WithFlares(const std::string& flares)
{
    return std::string(R"({"textures": [{"path": "textures/checker", "file": "checker.png"}],
        "meshes": [{"path": "meshes/tri", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [{"indices": [0,1,2]}]}],
        )") +
           kScene + R"(, "flares": [)" + flares + "]}";
}

TEST(PlayerDataFlares, TheDescriptionRefusesBadFlares)
{
    // 257 empty elements, one more than the 256 the description accepts. The first goes in without
    // a comma so that the text stays valid JSON and only the count can be refused.
    std::string many = R"({"path": "f", "m_Elements": [)";
    for (int i = 0; i < 257; ++i)
        many += i == 0 ? "{}" : ",{}";
    many += "]}";
    const struct
    {
        // A std::string and not a pointer, because one case is the text assembled in the loop
        // above and the row keeps its own copy of it.
        std::string flares;
        const char* error;
    } cases[] = {
        {R"({"m_TextureLayout": 1})", "flares[0].path: is missing"},
        {R"({"path": "f", "m_TextureLayout": 65})",
         "flares[0].m_TextureLayout: must be a whole number from 0 to 64"},
        {R"({"path": "f", "m_TextureLayout": 1.5})", "flares[0].m_TextureLayout: must be a whole number"},
        {R"({"path": "f", "m_FlareTexture": "textures/none"})",
         "flares[0].m_FlareTexture: \"textures/none\" is not the path of a described texture"},
        {R"({"path": "f", "m_Colour": 1})", "flares[0]: has an unknown key \"m_Colour\""},
        {R"({"path": "f", "m_Elements": [{"m_ImageIndex": -1}]})",
         "flares[0].m_Elements[0].m_ImageIndex: must be a whole number from 0 to 65535"},
        {R"({"path": "f", "m_Elements": [{"m_Color": [1, 1, 1]}]})",
         "flares[0].m_Elements[0].m_Color: must be an array of 4 numbers"},
        {R"({"path": "f", "m_Elements": [{"m_Rotate": 1}]})",
         "flares[0].m_Elements[0].m_Rotate: must be true or false"},
        {many, "flares[0].m_Elements: must be an array of at most 256 entries"},
        {R"({"path": "f"}, {"path": "f"})",
         "flares[1].path: \"f\" names a resource, an asset or another listed"},
        {R"({"path": "meshes/tri"})", "flares[0].path: \"meshes/tri\" names a resource"},
        {R"({"path": "../f"})", "flares[0].path: must be a relative path"},
    };
    // Description and error are new for each case, so a message left by one case cannot satisfy
    // the next. The expected text is searched for within the message, which lets a row give only
    // the part that identifies the key and the rule.
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(WithFlares(c.flares), description, error)) << c.flares;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.flares << "\n" << error;
    }
    // The accepted pair separates an absent m_Elements from an empty one: flares/a leaves
    // hasElements false, while flares/b with [] sets it. Neither gives a name, so the last segment
    // of the path serves: flares/b becomes b.
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(WithFlares(R"({"path": "flares/a"}, {"path": "flares/b",
        "m_Elements": []})"),
                                           description, error))
        << error;
    ASSERT_EQ(description.flares.size(), 2u);
    EXPECT_FALSE(description.flares[0].hasElements);
    EXPECT_TRUE(description.flares[1].hasElements);
    EXPECT_EQ(description.flares[1].name, "b");
}

TEST(PlayerDataFlares, ALightsFlareNamesADescribedFlare)
{
    // The text stops inside the components array of object A. Each case supplies one component,
    // and the "]}]}}" added at the parse closes the components, the object, the objects, the scene
    // and the whole description, in that order.
    const std::string head = R"({"flares": [{"path": "flares/sun"}],
        "meshes": [{"path": "meshes/tri", "vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [{"indices": [0,1,2]}]}],
        "scene": {"path": "Assets/S.durez", "objects": [{"name": "A", "components": [)";
    const struct
    {
        const char* components;
        const char* error; // null: built
    } cases[] = {
        {R"({"class": "Light", "fields": {"m_Flare": "flares/sun"}})", nullptr},
        {R"({"class": "Light", "fields": {"m_Flare": null}})", nullptr},
        {R"({"class": "Light", "fields": {"m_Flare": "flares/moon"}})",
         "fields.m_Flare: \"flares/moon\" names no flare"},
        {R"({"class": "Light", "fields": {"m_Flare": "meshes/tri"}})", "\"meshes/tri\" names no flare"},
        {R"({"class": "MeshFilter", "fields": {"m_Mesh": "flares/sun"}})", "\"flares/sun\" names no mesh"},
        {R"({"class": "FlareLayer", "fields": {"m_Enabled": false}})", nullptr},
    };
    // Parsing has to succeed for every row, the wrong references included: whether a field names a
    // described object of the right kind is found out by BuildPlayerData. A parse that fails here
    // is therefore an error in the test's own text.
    for (const auto& c : cases)
    {
        PlayerDataDescription description;
        std::string error;
        ASSERT_TRUE(ParsePlayerDataDescription(head + c.components + "]}]}}", description, error))
            << c.components << "\n"
            << error;
        // Each case gets its own engine, ready before the build starts. The build result is
        // declared after it and so is destroyed first.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        const bool built = BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
        // One comparison covers both outcomes: a row without an error must build and a row with
        // one must not.
        EXPECT_EQ(built, c.error == nullptr) << c.components << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.components << "\n" << error;
        }
    }
}

// Googletest constructs the fixture anew for each test, so each has its own temporary folder for
// the files it writes.
class PlayerDataFlaresTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    TemporaryDirectory folder{"builder-flares"};
};

// The build is made in memory, written to the folder, and loaded through the persistent manager:
// resources first, then the level. Objects found in the resources are kept as pointers and
// compared with what the level's light refers to, so they have to stay alive until the checks are
// done.
TEST_F(PlayerDataFlaresTest, ABuiltFlareIsReadBackWithTheLightThatCarriesIt)
{
    // The first element differs from the defaults in the fields that the second, an empty object,
    // is checked for: size 7.5 against 0.5, and light colour and zoom false against true. A value
    // that was dropped on the way would show up as the default.
    const std::string text = R"({"textures": [{"path": "textures/checker", "file": "checker.png"}],
        "shaders": [{"path": "shaders/flare", "file": "sample-flare.json"}],
        "graphicsSettings": {"builtinShaders": {"lensFlare": "shaders/flare"}},
        "flares": [{"path": "flares/sun", "name": "Sun", "m_FlareTexture": "textures/checker",
                    "m_TextureLayout": 3, "m_UseFog": false,
                    "m_Elements": [{"m_ImageIndex": 3, "m_Position": 2, "m_Size": 7.5, "m_Color": [0.1, 0.2, 0.3, 0.4],
                                    "m_UseLightColor": false, "m_Rotate": true, "m_Zoom": false, "m_Fade": false},
                                   {}]}],
        "scene": {"path": "Assets/S.durez", "objects": [
            {"name": "Lamp", "components": [{"class": "Light", "fields": {"m_Flare": "flares/sun"}}]},
            {"name": "Eye", "components": ["Camera", "FlareLayer"]}]}})";
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(text, description, error)) << error;
    // Set after the parse and before the build, because the description names its files
    // relatively. The texture files are loaded by a step of their own, which takes the folder as
    // an argument and must also come before the build.
    description.baseFolder = SAMPLE_SHADERS;
    ASSERT_TRUE(LoadDescribedTextureFiles(description.textures, SAMPLE_SHADERS, error)) << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    // The files below are written under Data, so the folder comes first. mkdir returns 0 only when
    // it creates the folder; one that already exists would fail the check.
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    std::string resources, level;
    // The bytes are copied by range, so zero bytes inside a file do not cut it short. Two of the
    // written paths are kept for the remaps.
    for (const PlayerDataFile& file : build.files)
    {
        const std::string written =
            folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
        if (file.name == kPlayerDataResourcesName)
            resources = written;
        if (file.name == "level0")
            level = written;
    }
    ASSERT_FALSE(resources.empty());
    PersistentManager& manager = GetPersistentManager();
    // The manager is asked for the files by their built names, and the remaps lead those names to
    // the written copies. They have to be in place before the first load.
    manager.SetPathRemap(kPlayerDataResourcesName, resources.c_str());
    manager.SetPathRemap("level0", level.c_str());
    // From here both strings hold the names and no longer the paths on disk, since the loads and
    // lookups below go by name.
    resources = kPlayerDataResourcesName;
    level = "level0";
    ASSERT_EQ(LoadFileCompletely(manager, resources.c_str()), 0);

    // resources.assets: the texture, the lens-flare shader, then the flare.
    const Shader* shader = Loaded<Shader>(resources, 2);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "Vantorel/Sample Flare");
    Flare* flare = Loaded<Flare>(resources, 3);
    ASSERT_NE(flare, nullptr);
    EXPECT_STREQ(flare->GetName(), "Sun");
    EXPECT_EQ(flare->GetTextureLayout(), 3);
    EXPECT_FALSE(flare->GetUseFog());
    ASSERT_NE(flare->GetTexture(), nullptr);
    // Compares pointers: the flare has to refer to the very texture loaded as object 1, not to
    // another with equal content.
    EXPECT_EQ(flare->GetTexture(), Loaded<Texture2D>(resources, 1));
    ASSERT_EQ(flare->GetElements().size(), 2u);
    const FlareElement& first = flare->GetElements()[0];
    EXPECT_EQ(first.m_ImageIndex, 3u);
    EXPECT_EQ(first.m_Position, 2.0f);
    EXPECT_EQ(first.m_Size, 7.5f);
    // 0.2 has no exact binary form, so this check allows rounding, whereas 2.0 and 7.5 are exact
    // and are compared as they are.
    EXPECT_FLOAT_EQ(first.m_Color.g, 0.2f);
    EXPECT_FALSE(first.m_UseLightColor);
    EXPECT_TRUE(first.m_Rotate);
    EXPECT_FALSE(first.m_Zoom);
    EXPECT_FALSE(first.m_Fade);
    const FlareElement& second = flare->GetElements()[1]; // the element's defaults
    EXPECT_EQ(second.m_Size, 0.5f);
    EXPECT_TRUE(second.m_UseLightColor);
    EXPECT_TRUE(second.m_Zoom);

    // Loaded after the resources, where the flare that the light refers to is stored.
    ASSERT_EQ(LoadFileCompletely(manager, level.c_str()), 0);
    dynamic_array<Object*> lights(kMemTempAlloc);
    // The light and the layer are looked up by type, so the test does not depend on their places
    // in the level file. The count of one must hold before the first entry is used.
    FindAllObjectsOfType(Light::GetClassRuntimeType(), lights, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(static_cast<Light*>(lights[0])->GetFlare(), flare);
    dynamic_array<Object*> layers(kMemTempAlloc);
    FindAllObjectsOfType(FlareLayer::GetClassRuntimeType(), layers, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(layers.size(), 1u);
    // Goes from the layer back to its object, to show that the camera sits on the same object as
    // the layer.
    GameObject& eye = static_cast<FlareLayer*>(layers[0])->GetGameObject();
    EXPECT_EQ(eye.GetName(), std::string("Eye"));
    EXPECT_NE(GameObjectQueryComponent(eye, Camera::GetClassRuntimeType()), nullptr);
    // From here flare, shader, eye and the entries of both arrays must not be used. The remaps are
    // replaced afterwards because they point into a temporary folder that ends with the fixture,
    // while the manager is reached through a global accessor and can serve later tests.
    DeleteLiveObjects();
    manager.SetPathRemap(kPlayerDataResourcesName, "");
    manager.SetPathRemap("level0", "");
}
} // namespace
