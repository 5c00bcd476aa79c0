// Textures of every kind written by the data builder (run as a process), inline and streamed, loaded
// by the player started in this process on OpenGL ES (Mesa, surfaceless): each reaches the device
// when the device supports its kind, streamed ones through the asynchronous upload, and the
// non-readable ones keep no pixels on the CPU afterwards.
#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/ChildProcess.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/Player/InProcessPlayer.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/TextureTool/TextureTool.h"

namespace
{
// The longest the data builder's process may run.
constexpr int kBuilderDeadlineSeconds = 300;
constexpr double kFrameSeconds = 1.0 / 30.0;

// Pixels are appended row by row, four bytes each. Red and green wrap at 256, so in the
// 24-pixel-wide image column 17 has red 272 - 256 = 16, the same as column 1. Blue is x + y and
// still tells the two apart (17 and 1 in row 0).
texturetool::RGBAImage Gradient(int width, int height)
{
    texturetool::RGBAImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(), {uint8_t(x * 16), uint8_t(y * 16), uint8_t(x + y), uint8_t(255)});
    return image;
}

// What the test expects of one texture. The order of kTextures matters: the test collects the
// loaded textures in the same order and pairs the two by index.
struct Expected
{
    const char* path;
    int dimension;
    bool readable;
};
// Each kind inline and streamed, one of each pair readable.
const Expected kTextures[] = {
    {"textures/plain", kTexDim2D, true},       {"textures/plainStreamed", kTexDim2D, false},
    {"textures/sky", kTexDimCube, false},      {"textures/skyStreamed", kTexDimCube, true},
    {"textures/layers", kTexDim2DArray, true}, {"textures/layersStreamed", kTexDim2DArray, false},
    {"textures/volume", kTexDim3D, false},     {"textures/volumeStreamed", kTexDim3D, true},
};

// Must agree with kTextures on path, kind and readability. An entry without "kind" is expected as
// 2D, and one without "readable" as not readable. The file names are those of the images that
// SetUp writes next to this description.
const char kDescription[] = R"({
  "scene": {"path": "Assets/Scenes/Textures.durez", "objects": [{"name": "Root"}]},
  "textures": [
    {"path": "textures/plain", "file": "plain.png", "mips": true, "readable": true},
    {"path": "textures/plainStreamed", "file": "plain.png", "streamed": true},
    {"path": "textures/sky", "file": "faces.png", "kind": "Cube"},
    {"path": "textures/skyStreamed", "file": "faces.png", "kind": "Cube", "streamed": true, "readable": true},
    {"path": "textures/layers", "file": "slices.png", "kind": "2DArray", "slices": 4, "readable": true},
    {"path": "textures/layersStreamed", "file": "slices.png", "kind": "2DArray", "slices": 4, "streamed": true},
    {"path": "textures/volume", "file": "slices.png", "kind": "3D", "slices": 4},
    {"path": "textures/volumeStreamed", "file": "slices.png", "kind": "3D", "slices": 4, "streamed": true,
     "readable": true}
  ]
})";

// The folders are declared before the player, so they are destroyed after it. TearDown stops the
// player first, also when an ASSERT has ended the test early, so its data is not removed while it
// runs.
class TexturePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The player's first start in the process leaves state of its units' standard containers.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Done before the player starts, so that it finds the temporary user folders in place.
        userFolders.UseAsUserFolders();
        std::string error;
        ASSERT_TRUE(texturetool::WritePng(source.Path() + "/plain.png", Gradient(8, 8), error)) << error;
        // The sizes make 4x4 parts: 24x4 holds six cube faces side by side, and 4x16 below holds
        // four slices on top of each other, matching "slices": 4. The plain image is 8x8.
        ASSERT_TRUE(texturetool::WritePng(source.Path() + "/faces.png", Gradient(24, 4), error)) << error;
        ASSERT_TRUE(texturetool::WritePng(source.Path() + "/slices.png", Gradient(4, 16), error)) << error;
        const std::string description = source.Write("textures.json", kDescription);
        const ChildProcessResult built = RunChildProcess(
            PLAYER_DATA_BUILDER_PATH, {"--archive", "none", description, output.Path()}, kBuilderDeadlineSeconds);
        // A process that never started has no exit code worth reading, so this comes first and
        // reports the launch error; the next check reports what the builder wrote to its error
        // stream.
        ASSERT_TRUE(built.started) << built.error;
        ASSERT_EQ(built.exitCode, 0) << built.err;
    }
    void TearDown() override { player.Stop(); }

    TemporaryDirectory userFolders{"texture-player-user"};
    TemporaryDirectory source{"texture-player-source"};
    TemporaryDirectory output{"texture-player-data"};
    playertests::InProcessPlayer player;
};

// 2D and cube textures are taken as supported on every device; volumes and arrays depend on the
// caps, as OpenGL ES 2.0 does not require them.
bool KindSupported(const GraphicsCaps& caps, int dimension)
{
    switch (dimension)
    {
        case kTexDim3D: return caps.has3DTextures;
        case kTexDim2DArray: return caps.has2DArrayTextures;
        default: return true;
    }
}

// A texture that is not derived from Texture2D is cast to SlicedTexture without a check, so pass
// only the kinds listed in kTextures.
bool HasCPUPixels(Texture& texture)
{
    if (texture.IsDerivedFrom(Texture2D::GetClassRuntimeType()))
        return static_cast<Texture2D&>(texture).GetSharedData() != nullptr;
    return static_cast<SlicedTexture&>(texture).GetData() != nullptr;
}

TEST_F(TexturePlayerTest, EveryKindLoadsAndReachesTheDevice)
{
    // Start returns an error text, and an empty one means success.
    ASSERT_EQ(player.Start(output.Path() + "/Data"), "");
    ASSERT_TRUE(player.RunUntilSceneActive(kFrameSeconds)) << "the scene did not load";
    ASSERT_TRUE(IsGfxDeviceCreated());
    GfxDevice& device = GetGfxDevice();
    const GfxDeviceRenderer renderer = device.GetRenderer();
    ASSERT_TRUE(renderer == GfxDeviceRenderer::OpenGLES3 || renderer == GfxDeviceRenderer::OpenGLES20)
        << "the player runs on OpenGL ES here, not renderer " << int(renderer);
    ResourceManager* resources = GetResourceManager();
    ASSERT_NE(resources, nullptr);
    // The textures' file, as the resource table names it, read and integrated whole.
    const ResourceManager::Range first = resources->GetPathRange(core::string(kTextures[0].path));
    // An empty range means the path is not in the table. The check must come before first.first is
    // dereferenced below.
    ASSERT_NE(first.first, first.second);
    GlobalIdentifier identifier;
    // Goes from the table entry's instance ID to the file that holds the object. Loading that one
    // file has to bring in all eight textures, since the loop below looks them up by ID and loads
    // no more files.
    ASSERT_TRUE(GetPersistentManager().InstanceIDToGlobalIdentifier(first.first->second.GetInstanceID(), identifier));
    const core::string file = GetPersistentManager().GetPathName(identifier.fileIndex);
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), file.c_str()), 0) << file.c_str();
    std::vector<Texture*> loaded;
    for (const Expected& expected : kTextures)
    {
        // The table's keys are lower case: the engine lowers a path before it looks it up.
        std::string key = expected.path;
        // For example, "textures/plainStreamed" is looked up as "textures/plainstreamed". The cast
        // to unsigned char is needed because tolower is undefined for negative values.
        for (char& c : key)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const ResourceManager::Range range = resources->GetPathRange(core::string(key.c_str()));
        ASSERT_NE(range.first, range.second) << expected.path << " is not in the resource table";
        Object* object = ObjectFromInstanceID(range.first->second.GetInstanceID());
        ASSERT_NE(object, nullptr) << expected.path;
        // Makes the static_cast below valid.
        ASSERT_TRUE(object->IsDerivedFrom(Texture::GetClassRuntimeType())) << expected.path;
        loaded.push_back(static_cast<Texture*>(object));
    }
    // Gives the asynchronous uploads frames to finish in; the checks below expect none to be
    // pending.
    for (int frame = 0; frame < 3; ++frame)
        player.Frame(kFrameSeconds);

    const GraphicsCaps& caps = GetGraphicsCaps();
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        const Expected& expected = kTextures[i];
        Texture& texture = *loaded[i];
        SCOPED_TRACE(expected.path);
        EXPECT_EQ(texture.GetDimension(), expected.dimension);
        // 8 for the plain image and 4 for a cube face or a slice.
        EXPECT_EQ(texture.GetDataWidth(), 4 + (expected.dimension == kTexDim2D ? 4 : 0));
        const bool supported = KindSupported(caps, expected.dimension);
        // Tests both directions: a kind the device lacks must have no native texture, and a
        // supported one must have it.
        EXPECT_EQ(device.GetNativeTexturePointer(texture.GetTextureID()) != nullptr, supported)
            << "on the device exactly when it supports the kind";
        if (supported)
        {
            EXPECT_EQ(LookUpTextureByID(texture.GetTextureID()), &texture);
            // "textures/layers" is readable and inline, so its pixels stay. "textures/skyStreamed"
            // is readable too, but its stream path is not empty, so none are expected.
            EXPECT_EQ(HasCPUPixels(texture), expected.readable && texture.GetStreamData().path.empty())
                << "pixels kept only by readable inline textures (streamed ones went from the ring)";
        }
        // Holds for unsupported kinds as well: their uploads must not stay pending.
        EXPECT_FALSE(texture.IsUploadPending());
    }
}
} // namespace
