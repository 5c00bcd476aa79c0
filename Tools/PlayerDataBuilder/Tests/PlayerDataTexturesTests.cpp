// The description's textures, built in-process: every kind inline and streamed, read back through
// the engine's loader from resources.assets and resources.assets.resS.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/File/StreamingPath.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/ChildProcess.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"
#include "Tools/TextureTool/TextureTool.h"

namespace
{
// A width x height image whose pixel (x, y) is (x * 16, y * 16, x + y, 255).
texturetool::RGBAImage Gradient(int width, int height)
{
    // Each channel is cut to eight bits, so red wraps in images wider than 16 pixels: column 17
    // gives 272, stored as 16. Tests that compare wide images have to cast their expected values
    // to uint8_t in the same way.
    texturetool::RGBAImage image;
    image.width = width;
    image.height = height;
    // Pixels go in row by row from the top, four bytes each, so pixel (x, y) starts at byte (y *
    // width + x) * 4. In an 8 x 8 image, pixel (1, 1) is texel 9 and starts at byte 36.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(x * 16), uint8_t(y * 16), uint8_t(x + y), uint8_t(255)});
    return image;
}

// The result points into build.files, so it is valid only while the build lives and its file list
// is unchanged. It is null when no file has that name, which callers must check before reading the
// bytes.
const PlayerDataFile* FindFile(const PlayerDataBuild& build, const char* name)
{
    for (const PlayerDataFile& file : build.files)
        if (file.name == name)
            return &file;
    return nullptr;
}

// Each test gets its own fixture object and with it a fresh folder, which serves both as the
// source of the described images and as the parent of the Data folder that is built.
class PlayerDataTexturesTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    // The streaming folder is state outside the fixture and would otherwise go on naming this
    // test's directory. TearDown also runs after a failed assertion, and before the folder member
    // is destroyed, so the setting is cleared in both cases first.
    void TearDown() override { SetStreamingDataFolder(nullptr); }

    // Wraps a bare textures array in the smallest description the tests need, a scene with one
    // root object. Files are loaded only if parsing succeeded, and their relative names are
    // resolved against the test's folder. On false, `error` holds the message of the step that
    // failed, which the refusal tests search.
    bool Describe(const std::string& texturesJson, PlayerDataDescription& description, std::string& error)
    {
        const std::string json = "{\"scene\": {\"path\": \"Assets/Scenes/T.durez\", \"objects\": [{\"name\": "
                                 "\"Root\"}]}, \"textures\": " +
                                 texturesJson + "}";
        return ParsePlayerDataDescription(json, description, error) &&
               LoadDescribedTextureFiles(description.textures, folder.Path(), error);
    }

    // Builds the description (the engine made), writes resources.assets and its streamed file into
    // Data/ and loads the file, whose path comes back in `path`.
    void BuildWriteAndLoad(const PlayerDataDescription& description, std::string& path)
    {
        std::string error;
        PlayerDataBuild build;
        // The ASSERT macros return from the enclosing function without a value, so this helper has
        // to return void and hands the path back by reference. A failure here ends only the
        // helper, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
        const PlayerDataFile* resources = FindFile(build, kPlayerDataResourcesName);
        const PlayerDataFile* streamed = FindFile(build, kPlayerDataStreamedResourcesName);
        ASSERT_NE(resources, nullptr);
        // Both files are required, so a description passed to this helper should hold at least one
        // streamed texture, as those of its callers do.
        ASSERT_NE(streamed, nullptr);
        // mkdir fails on a folder that already exists, so the helper can be called only once in a
        // test.
        ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
        path = folder.Write("Data/resources.assets",
                            std::string(resources->bytes.begin(), resources->bytes.end()));
        // Streamed textures record their file as kPlayerDataStreamedResourcesName, and the engine
        // looks for that name in the streaming folder. The name written here has to stay equal to
        // that constant.
        folder.Write("Data/resources.assets.resS",
                     std::string(streamed->bytes.begin(), streamed->bytes.end()));
        // This has to come before the load: with no graphics device the streamed pixels are read
        // into memory from this folder, and the tests look at them there.
        ASSERT_TRUE(SetStreamingDataFolder((folder.Path() + "/Data").c_str()));
        ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);
    }

    TemporaryDirectory folder{"builder-textures"};
};

// The six entries are read back by path ID, 1 to 6 in the order of the description. Inserting or
// moving an entry therefore shifts the numbers given to Loaded below.
TEST_F(PlayerDataTexturesTest, EveryKindIsStoredInlineOrStreamedAndReadsBack)
{
    std::string error;
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/checker.png", Gradient(8, 8), error)) << error;
    // Six 4 x 4 faces side by side make the 24 x 4 image for the cube map.
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/faces.png", Gradient(24, 4), error)) << error;
    // Four 4 x 4 slices stacked from top to bottom. The same picture serves the 2D array and the
    // 3D texture, so both are checked against the same row numbers.
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/slices.png", Gradient(4, 16), error)) << error;
    // One DXT1 block covers 4 x 4 texels in eight bytes, so this is the whole image of the last
    // entry. A raw file has no header, which is why that entry states its format, width and
    // height.
    folder.Write("blocks.raw", std::string(8, '\x5a'));
    PlayerDataDescription description;
    ASSERT_TRUE(Describe(R"([
        {"path": "textures/checker", "file": "checker.png", "mips": true, "readable": true, "filter": 0, "wrap": 1},
        {"path": "textures/streamed", "file": "checker.png", "format": 3, "streamed": true},
        {"path": "textures/sky", "file": "faces.png", "kind": "Cube", "streamed": true},
        {"path": "textures/layers", "file": "slices.png", "kind": "2DArray", "slices": 4, "readable": true},
        {"path": "textures/volume", "file": "slices.png", "kind": "3D", "slices": 4, "streamed": true},
        {"path": "textures/blocks", "file": "blocks.raw", "format": 10, "width": 4, "height": 4}
    ])",
                         description, error))
        << error;
    // Parsing and loading the source images need no engine, but building and reading back do. It
    // is declared at test scope so that it outlives the loaded objects inspected below.
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    std::string path;
    ASSERT_NO_FATAL_FAILURE(BuildWriteAndLoad(description, path));

    // A flat texture's first row is the picture's bottom one (v = 0).
    texturetool::RGBAImage upright = Gradient(8, 8);
    // Row y of the picture becomes row 7 - y of the texture, so the expected bytes are flipped
    // once here and then compared directly.
    texturetool::FlipRows(upright, 0, 8);
    Texture2D* inlineTexture = Loaded<Texture2D>(path, 1);
    ASSERT_NE(inlineTexture, nullptr);
    EXPECT_STREQ(inlineTexture->GetName(), "checker");
    // A full chain for 8 x 8 has the levels 8, 4, 2 and 1.
    EXPECT_EQ(inlineTexture->GetMipmapCount(), 4);
    EXPECT_TRUE(inlineTexture->IsReadable());
    EXPECT_EQ(inlineTexture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(inlineTexture->GetSettings().m_WrapV, 1);
    // An empty stream path marks a texture whose pixels lie in the serialized file itself.
    EXPECT_TRUE(inlineTexture->GetStreamData().path.empty());
    ASSERT_NE(inlineTexture->GetSharedData(), nullptr);
    // The data holds the whole mip chain with the largest level first. The first 8 * 8 * 4 = 256
    // bytes are that level, and only they are compared with the picture.
    EXPECT_EQ(std::vector<uint8_t>(inlineTexture->GetSharedData()->imageData.begin(),
                                   inlineTexture->GetSharedData()->imageData.begin() + 256),
              upright.pixels);

    Texture2D* streamedTexture = Loaded<Texture2D>(path, 2);
    ASSERT_NE(streamedTexture, nullptr);
    EXPECT_EQ(streamedTexture->GetTextureFormat(), kTexFormatRGB24) << "converted through the image layer";
    EXPECT_EQ(streamedTexture->GetStreamData().path, core::string(kPlayerDataStreamedResourcesName));
    ASSERT_NE(streamedTexture->GetSharedData(), nullptr) << "read from the resource file (no device here)";
    ASSERT_EQ(streamedTexture->GetSharedData()->imageData.size(), 8u * 8 * 3 + 3);
    const uint8_t* rgb = streamedTexture->GetSharedData()->imageData.data();
    // Texel (1, 1) has index 1 * 8 + 1 = 9 in both images, but starts at byte 27 with three bytes
    // per texel and at byte 36 with four. Comparing across the two strides shows that alpha was
    // dropped without shifting the colours.
    EXPECT_EQ(rgb[3 * 9 + 0], upright.pixels[4 * 9 + 0]);
    EXPECT_EQ(rgb[3 * 9 + 1], uint8_t(6 * 16)) << "texel (1, 1) is the picture's pixel (1, 6)";

    Cubemap* sky = Loaded<Cubemap>(path, 3);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetDataWidth(), 4);
    ASSERT_NE(sky->GetSharedData(), nullptr);
    const uint8_t* faces = sky->GetSharedData()->imageData.data();
    // Each face takes 4 * 4 * 4 = 64 bytes, so face 2 starts at byte 128. Its first texel is
    // picture pixel (8, 0), whose red is 8 * 16 = 128.
    EXPECT_EQ(faces[sky->GetCompleteImageSize() * 2], uint8_t(8 * 16)) << "face 2 starts at column 8";
    // Byte 49 is the green of the first texel in row 3 of face 0, and 3 * 16 = 48 is the picture's
    // own row 3. Had faces been flipped like flat textures, it would be 0.
    EXPECT_EQ(faces[4 * 4 * 3 + 1], uint8_t(3 * 16)) << "a face keeps the picture's row order";

    Texture2DArray* layers = Loaded<Texture2DArray>(path, 4);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetSliceCount(), 4);
    EXPECT_EQ(layers->GetDataHeight(), 4);
    ASSERT_NE(layers->GetData(), nullptr);
    // A slice is flipped within itself, and the order of the slices stays that of the picture.
    // Slice 3 starts at byte 3 * 64 = 192, and its first stored row is picture row 15, with green
    // 240.
    EXPECT_EQ(layers->GetData()[layers->GetImageSize() * 3 + 1], uint8_t(15 * 16))
        << "slice 3 is rows 12 to 15, its bottom row first";
    // Three rows of 16 bytes further on lies the last stored row of the same slice, picture row 12
    // with green 192. The two checks together fix both ends of the flip.
    EXPECT_EQ(layers->GetData()[layers->GetImageSize() * 3 + 4 * 4 * 3 + 1], uint8_t(12 * 16));

    Texture3D* volume = Loaded<Texture3D>(path, 5);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetDepth(), 4);
    ASSERT_NE(volume->GetData(), nullptr);
    // Depth slices lie one after another, 64 bytes each, so byte 129 is the green of the first
    // texel of slice 2. Picture row 11 gives 11 * 16 = 176.
    EXPECT_EQ(volume->GetData()[4 * 4 * 4 * 2 + 1], uint8_t(11 * 16))
        << "depth slice 2 is rows 8 to 11, its bottom row first";

    Texture2D* blocks = Loaded<Texture2D>(path, 6);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->GetTextureFormat(), kTexFormatDXT1);
    ASSERT_NE(blocks->GetSharedData(), nullptr);
    // Bytes of a block file are stored as they are, without being decoded or flipped, so the
    // file's fill value comes back.
    EXPECT_EQ(blocks->GetSharedData()->imageData[0], 0x5a);
    // The loaded objects are deleted while the engine still exists. The texture pointers above
    // must not be used after this call.
    DeleteLiveObjects();
}

// texture-tool extract over what the builder wrote: the stored image back as a PNG, inline or
// streamed, decoded when compressed, with one line naming kind, size, format and mips.
TEST_F(PlayerDataTexturesTest, TheTextureToolExtractsWhatTheBuilderStored)
{
    std::string error;
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/checker.png", Gradient(8, 8), error)) << error;
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/faces.png", Gradient(24, 4), error)) << error;
    // Four ETC blocks of 4 x 4 (an 8 x 8 image), each of its own colours.
    std::string etc;
    // The first byte differs from block to block, 0x1f, 0x2f, 0x3f and 0x4f, so blocks stored in
    // the wrong order would change the decoded picture. Four blocks of eight bytes make the 32
    // bytes an 8 x 8 ETC image takes.
    for (int block = 0; block < 4; ++block)
        etc += std::string{char(0x10 * block + 0x1f),
                           char(0x80),
                           char(0x3c),
                           char(0x02),
                           char(0x0f),
                           char(0xf0),
                           char(0x55),
                           char(0xaa)};
    folder.Write("blocks.raw", etc);
    texturetool::BlockImage blocks;
    texturetool::RGBAImage decoded;
    // The expected picture is decoded in this process straight from the source file. The later
    // comparison thus shows that storing and extracting left the blocks as they were.
    ASSERT_TRUE(
        texturetool::ReadBlockFile(folder.Path() + "/blocks.raw", kTexFormatETC_RGB, 8, 8, blocks, error) &&
        texturetool::DecodeBlockImage(blocks, decoded, error))
        << error;
    PlayerDataDescription description;
    ASSERT_TRUE(Describe(R"([
        {"path": "textures/checker", "file": "checker.png", "streamed": true},
        {"path": "textures/inline", "file": "checker.png", "mips": true},
        {"path": "textures/sky", "file": "faces.png", "kind": "Cube"},
        {"path": "textures/blocks", "file": "blocks.raw", "format": 34, "width": 8, "height": 8}
    ])",
                         description, error))
        << error;
    {
        // The engine and the build live only in this block. The tool runs as a separate process
        // afterwards and sees nothing but the files on disk.
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine.IsReady());
        PlayerDataBuild build;
        ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
        ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
        // All files of the build are written, since a streamed texture needs the resource file
        // next to the serialized one.
        for (const PlayerDataFile& file : build.files)
            folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
    }
    struct Case
    {
        const char* path;
        // The tool's complete standard output, newline included, compared exactly. The name in it
        // is the last part of the resource path, as in "checker" for "textures/checker".
        const char* line;
        int width, height;
    };
    // The cases cover a streamed image, an inline one with mips, a cube map and compressed blocks.
    // For the cube the size is that of one face, 4 x 4, and the written picture holds the first
    // face alone.
    const Case cases[] = {
        {"textures/checker", "2D checker: 8 x 8, format 4, 1 mips\n", 8, 8},
        {"textures/inline", "2D inline: 8 x 8, format 4, 4 mips\n", 8, 8},
        {"textures/sky", "Cube sky: 4 x 4, format 4, 1 mips\n", 4, 4},
        {"textures/blocks", "2D blocks: 8 x 8, format 34, 1 mips\n", 8, 8},
    };
    // Extracted flat textures are compared with the unflipped source, because the tool turns the
    // stored bottom-first rows upright again when it writes the PNG.
    const texturetool::RGBAImage checker = Gradient(8, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::string out = folder.Path() + "/out.png";
        const ChildProcessResult run = RunChildProcess(
            TEXTURE_TOOL_PATH, {"extract", folder.Path() + "/Data/resources.assets", c.path, out});
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.line);
        texturetool::RGBAImage image;
        ASSERT_TRUE(texturetool::ReadPng(out, image, error)) << error;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // The path is made a std::string because == on two character pointers would compare
        // addresses and not text.
        if (std::string(c.path) == "textures/blocks")
        {
            // Blocks keep the texture's order (bottom row first); the picture is written upright.
            texturetool::RGBAImage upright = decoded;
            texturetool::FlipRows(upright, 0, upright.height);
            EXPECT_EQ(image.pixels, upright.pixels) << "decoded from its blocks";
        }
        else if (c.width == 8)
            EXPECT_EQ(image.pixels, checker.pixels);
        else
            EXPECT_EQ(image.pixels, Gradient(4, 4).pixels) << "the first face";
    }
    // An unknown texture is an ordinary failure with exit code 1, and the message names only the
    // last part of the path that was asked for.
    const ChildProcessResult missing =
        RunChildProcess(TEXTURE_TOOL_PATH, {"extract", folder.Path() + "/Data/resources.assets",
                                            "textures/none", folder.Path() + "/none.png"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no texture 'none'"), std::string::npos) << missing.err;
    // Too few arguments give 64, which lets a script tell wrong usage from a texture that was not
    // found.
    const ChildProcessResult usage = RunChildProcess(TEXTURE_TOOL_PATH, {"extract", "only-one"});
    EXPECT_EQ(usage.exitCode, 64);
}

// A cube array: two cubemaps of 4 x 4 faces from a 24 x 8 image, streamed, read back with each
// face at its place and its mip chain made.
TEST_F(PlayerDataTexturesTest, ACubeArrayIsStoredFaceAfterFaceAndReadsBack)
{
    std::string error;
    // Each cubemap is a row of six 4 x 4 faces, and the two cubemaps are stacked, which gives 24 x
    // 8.
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/cubes.png", Gradient(24, 8), error)) << error;
    PlayerDataDescription description;
    // For this kind "slices" counts whole cubemaps, so 2 here becomes a slice count of 12 faces in
    // the loaded object.
    ASSERT_TRUE(Describe(R"([
        {"path": "textures/probes", "file": "cubes.png", "kind": "CubeArray", "slices": 2, "mips": true,
         "readable": true, "streamed": true, "colorSpace": 1}
    ])",
                         description, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    std::string path;
    ASSERT_NO_FATAL_FAILURE(BuildWriteAndLoad(description, path));

    CubemapArray* probes = Loaded<CubemapArray>(path, 1);
    ASSERT_NE(probes, nullptr);
    EXPECT_EQ(probes->GetCubemapCount(), 2);
    EXPECT_EQ(probes->GetSliceCount(), 12);
    EXPECT_EQ(probes->GetDataWidth(), 4);
    EXPECT_EQ(probes->GetMipmapCount(), 3);
    EXPECT_EQ(probes->GetStoredColorSpace(), 1);
    EXPECT_EQ(probes->GetStreamData().path, core::string(kPlayerDataStreamedResourcesName));
    ASSERT_NE(probes->GetData(), nullptr);
    // The image size covers one face with its whole mip chain, (16 + 4 + 1) texels of four bytes
    // or 84 bytes. It is therefore the distance from one face to the next, not the size of the top
    // level alone.
    const uint32_t face = probes->GetImageSize();
    EXPECT_EQ(face, (16u + 4u + 1u) * 4u) << "4 x 4, 2 x 2 and 1 x 1";
    // Face f of cubemap c starts at column 4f, row 4c of the image.
    for (int cube = 0; cube < 2; ++cube)
        for (int f = 0; f < 6; ++f)
        {
            // Faces are numbered through the whole array. Face 2 of cubemap 1 is number 8 and
            // starts at byte 8 * 84 = 672, where the expected red is 128 and the expected green
            // 64. For face 4 the red, 256, wraps to 0.
            const uint8_t* first = probes->GetData() + uint64_t(cube * 6 + f) * face;
            EXPECT_EQ(first[0], uint8_t(4 * f * 16)) << "cubemap " << cube << " face " << f;
            EXPECT_EQ(first[1], uint8_t(4 * cube * 16)) << "cubemap " << cube << " face " << f;
        }
    DeleteLiveObjects();
}

// A painted cube map: each face's texel (column, row) stands for the direction the device samples it
// from, and takes the colour of that direction's height between the horizon and the top or bottom.
TEST_F(PlayerDataTexturesTest, AGradientCubeIsPaintedByDirectionAndReadsBack)
{
    std::string error;
    PlayerDataDescription description;
    ASSERT_TRUE(Describe(R"([
        {"path": "textures/sky", "kind": "Cube", "filter": 1, "readable": true, "streamed": true,
         "gradient": {"size": 8, "top": [0.2, 0.4, 1, 1], "horizon": [1, 1, 1, 1], "bottom": [0.4, 0.2, 0, 0.5]}}
    ])",
                         description, error))
        << error;
    // A painted cube map counts as one ordinary texture entry although it names no file.
    ASSERT_EQ(description.textures.size(), 1u);
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    std::string path;
    ASSERT_NO_FATAL_FAILURE(BuildWriteAndLoad(description, path));

    Cubemap* sky = Loaded<Cubemap>(path, 1);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetDataWidth(), 8);
    EXPECT_EQ(sky->GetDataHeight(), 8);
    EXPECT_EQ(sky->GetTextureFormat(), kTexFormatRGBA32);
    // These repeat the colours in the description above and have to be changed together with them.
    const float top[4] = {0.2f, 0.4f, 1.0f, 1.0f};
    const float horizon[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float bottom[4] = {0.4f, 0.2f, 0.0f, 0.5f};
    // The faces' directions at face coordinates (s, t) in -1 .. 1, as the device reads cube faces:
    // constant + s * perS + t * perT.
    struct Face
    {
        const char* name;
        float constant[3];
        float perS[3];
        float perT[3];
    };
    // On the four side faces t runs downwards, so row 0 is the upper edge. On +Y and -Y the height
    // axis is the constant one, so a texel's height depends only on its distance from the middle
    // of the face.
    const Face faces[6] = {
        {"+X", {1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {"-X", {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"+Y", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {"-Y", {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"+Z", {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {"-Z", {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    for (int f = 0; f < 6; ++f)
    {
        const uint8_t* data = sky->GetMipData(f, 0);
        ASSERT_NE(data, nullptr) << faces[f].name;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
            {
                // Texels are sampled at their centres: column 0 lies at -0.875 and column 7 at
                // 0.875. No centre falls on 0 or on an edge of the face.
                const float sc = (column + 0.5f) / 8.0f * 2.0f - 1.0f;
                const float tc = (row + 0.5f) / 8.0f * 2.0f - 1.0f;
                const Face& face = faces[f];
                float d[3];
                for (int axis = 0; axis < 3; ++axis)
                    d[axis] = face.constant[axis] + face.perS[axis] * sc + face.perT[axis] * tc;
                // Dividing by the length turns the point on the cube into a direction, so height
                // runs from -1 to 1. For +X at column 0, row 0 the point is (1, 0.875, 0.875) and
                // the height about 0.55, not 0.875.
                const float height = d[1] / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                // At a height of exactly 0 either choice gives the horizon colour, so the colours
                // meet there without a step.
                const float* far = height >= 0.0f ? top : bottom;
                const uint8_t* texel = data + (row * 8 + column) * 4;
                for (int c = 0; c < 4; ++c)
                {
                    // Alpha is blended like the colours. On +Y at column 4, row 4 the height is
                    // about 0.985, so red is (1 - 0.8 * 0.985) * 255, about 54.1, and is stored as
                    // 54.
                    const float expected = (horizon[c] + (far[c] - horizon[c]) * std::fabs(height)) * 255.0f;
                    // Rounding to a whole byte can be off by up to 0.5, and the rest of the
                    // tolerance allows for floating-point error.
                    EXPECT_NEAR(float(texel[c]), expected, 0.51f)
                        << face.name << " column " << column << " row " << row << " channel " << c;
                }
            }
    }
    DeleteLiveObjects();
}

// Entries are refused at three points: while a textures array is parsed and its files loaded, when
// a path is already taken by another kind of resource, and when a well-formed entry reaches the
// build. Messages are matched as substrings, and in the first two groups they begin with the
// entry's place.
TEST_F(PlayerDataTexturesTest, BadEntriesAreRefusedWithTheirPlace)
{
    std::string error;
    // 12 x 4 is chosen for the build failures at the end: it is three squares and not six, and its
    // four rows do not divide into three slices.
    ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/wide.png", Gradient(12, 4), error)) << error;
    struct Case
    {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"([{"path": "t", "file": "../wide.png"}])", "textures[0]: \"path\" and \"file\" must be relative"},
        {R"([{"path": "/t", "file": "wide.png"}])", "textures[0]: \"path\" and \"file\" must be relative"},
        {R"([{"path": "t", "file": "wide.png", "kind": "4D"}])", "textures[0].kind: must be"},
        {R"([{"path": "t", "file": "wide.png", "wrap": 7}])",
         "textures[0].wrap: must be a whole number from 0 to 3"},
        {R"([{"path": "t", "file": "wide.png"}, {"path": "t", "file": "wide.png"}])",
         "textures[1].path: \"t\" names a resource, an asset or a texture already"},
        {R"([{"path": "t", "file": "missing.png"}])",
         "textures[0].file: \"missing.png\" is not a regular file"},
        {R"([{"path": "t", "file": "wide.png", "colour": 1}])", "textures[0]: has an unknown key \"colour\""},
        // Painted cube maps: a whole, well-formed gradient of a cube, and no image given beside it.
        {R"([{"path": "t", "gradient": {"size": 8, "top": [1, 1, 1, 1], "horizon": [0, 0, 0, 1],
              "bottom": [0, 0, 0, 1]}}])",
         "textures[0].gradient: paints a cube map only"},
        {R"([{"path": "t", "kind": "Cube", "file": "wide.png", "gradient": {"size": 8}}])",
         "textures[0]: needs a \"path\" and either a \"file\" or a \"gradient\""},
        {R"([{"path": "t", "kind": "Cube"}])", "textures[0]: needs a \"path\" and either a \"file\" or a"},
        {R"([{"path": "t", "kind": "Cube", "format": 4, "gradient": {"size": 8}}])",
         "textures[0].format: is not given with a \"gradient\""},
        {R"([{"path": "t", "kind": "Cube", "gradient": [8]}])", "textures[0].gradient: must be an object"},
        {R"([{"path": "t", "kind": "Cube", "gradient": {"top": [1, 1, 1, 1]}}])",
         "textures[0].gradient.size: is required"},
        {R"([{"path": "t", "kind": "Cube", "gradient": {"size": 3, "top": [1, 1, 1, 1], "horizon": [0, 0, 0, 1],
              "bottom": [0, 0, 0, 1]}}])",
         "textures[0].gradient.size: must be a whole number from 4 to 512"},
        {R"([{"path": "t", "kind": "Cube", "gradient": {"size": 1024, "top": [1, 1, 1, 1],
              "horizon": [0, 0, 0, 1], "bottom": [0, 0, 0, 1]}}])",
         "textures[0].gradient.size: must be a whole number from 4 to 512"},
        {R"([{"path": "t", "kind": "Cube", "gradient": {"size": 8, "top": [1, 1, 1, 1], "horizon": [0, 0, 0, 1]}}])",
         "textures[0].gradient.bottom: must be [r, g, b, a], each a number from 0 to 1"},
        {R"([{"path": "t", "kind": "Cube", "gradient": {"size": 8, "top": [1.5, 1, 1, 1], "horizon": [0, 0, 0, 1],
              "bottom": [0, 0, 0, 1]}}])",
         "textures[0].gradient.top: must be [r, g, b, a], each a number from 0 to 1"},
        {R"([{"path": "t", "kind": "Cube", "gradient": {"size": 8, "top": [1, 1, 1], "horizon": [0, 0, 0, 1],
              "bottom": [0, 0, 0, 1]}}])",
         "textures[0].gradient.top: must be [r, g, b, a]"},
        {R"([{"path": "t", "kind": "Cube", "gradient": {"size": 8, "top": [1, 1, 1, 1], "horizon": [0, 0, 0, 1],
              "bottom": [0, 0, 0, 1], "middle": [0, 0, 0, 1]}}])",
         "textures[0].gradient: has an unknown key \"middle\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        PlayerDataDescription description;
        // Clearing the message keeps the text of the previous case from satisfying the search
        // below.
        error.clear();
        EXPECT_FALSE(Describe(c.json, description, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A texture may not take the path of a shader, a material or a compute shader either.
    const Case others[] = {
        {R"("shaders": [{"path": "s", "file": "s.json"}], "textures": [{"path": "s", "file": "wide.png"}])",
         "textures[0].path: \"s\" names a resource, an asset or a texture already"},
        {R"("shaders": [{"path": "s", "file": "s.json"}], "materials": [{"path": "m", "shader": "s"}],
            "textures": [{"path": "m", "file": "wide.png"}])",
         "textures[0].path: \"m\" names a resource, an asset or a texture already"},
        {R"("computeShaders": [{"path": "c", "file": "c.json"}], "textures": [{"path": "c", "file": "wide.png"}])",
         "textures[0].path: \"c\" names a resource, an asset or a texture already"},
    };
    for (const Case& c : others)
    {
        SCOPED_TRACE(c.json);
        PlayerDataDescription description;
        error.clear();
        // These cases are pieces from the middle of an object, because they need keys beside
        // "textures". They are joined to a scene and given only to the parser, so the JSON files
        // they name do not have to exist.
        const std::string json =
            std::string(R"({"scene": {"path": "Assets/Scenes/T.durez", "objects": [{"name": "R"}]}, )") +
            c.json + "}";
        EXPECT_FALSE(ParsePlayerDataDescription(json, description, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Shapes that parse but cannot be built.
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    // With faces 4 high a cube needs 24 columns, and 12 are given. Three stacked cubemaps 12 wide
    // would have faces of 2 x 2 and need 6 rows, not 4. Format 10 is DXT1, which a PNG cannot be
    // stored as here.
    const Case unbuildable[] = {
        {R"([{"path": "t", "file": "wide.png", "kind": "Cube"}])", "six square faces side by side"},
        {R"([{"path": "t", "file": "wide.png", "kind": "2DArray", "slices": 3}])",
         "not a whole number of 3 slices"},
        {R"([{"path": "t", "file": "wide.png", "format": 10}])", "is not an uncompressed texture format"},
        {R"([{"path": "t", "file": "wide.png", "kind": "CubeArray", "slices": 3}])",
         "a cube array's image is its 3 cubemaps stacked top to bottom"},
    };
    for (const Case& c : unbuildable)
    {
        SCOPED_TRACE(c.json);
        PlayerDataDescription description;
        // Describing has to succeed, which proves that the refusal below comes from the build and
        // not from the parser or the file loading.
        ASSERT_TRUE(Describe(c.json, description, error)) << error;
        PlayerDataBuild build;
        EXPECT_FALSE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The default spot cookie: a disc in alpha over white, opaque over the inner half of the radius,
// falling without a rise to nothing at the rim, and clear outside it (the border texels too).
TEST(PlayerDataTextures, TheSpotCookieIsAnAlphaDiscClearAtItsBorder)
{
    const std::vector<uint8_t> pixels = MakeSpotCookiePixels();
    constexpr int kSide = kPlayerDataSpotCookieSide;
    ASSERT_EQ(pixels.size(), size_t(kSide) * kSide * 4);
    // Alpha is the fourth byte of a texel. It is returned as int so that a failed comparison
    // prints a number and not a character.
    auto alpha = [&pixels](int x, int y) { return int(pixels[(size_t(y) * kSide + size_t(x)) * 4 + 3]); };
    for (size_t i = 0; i < pixels.size(); i += 4)
        EXPECT_TRUE(pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255) << i / 4;
    // The mirror check below pairs x with kSide - 1 - x, so for an even side the centre lies
    // between texels c - 1 and c.
    constexpr int c = kSide / 2;
    struct Case
    {
        int x, y, alpha;
    };
    // The point (c + 22, c + 22) is about 31 texels from the centre and clear, while (c + 23, c)
    // below still lets light through, so the shape is round and not square. The offsets are fixed
    // texel counts and need new values if the side length changes.
    const Case cases[] = {
        {c, c, 255},         {c - 1, c - 1, 255}, {c + 14, c, 255},
        {c, c - 14, 255},    {0, 0, 0},           {kSide - 1, 0, 0},
        {0, c, 0},           {c, kSide - 1, 0},   {kSide - 1, kSide - 1, 0},
        {c + 22, c + 22, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(alpha(k.x, k.y), k.alpha) << k.x << ", " << k.y;
    // Half way out between the opaque core and the rim the light is partly through.
    EXPECT_GT(alpha(c + 23, c), 40);
    // The bounds are wide on purpose of the check: they ask only for a partial value, so the exact
    // curve of the falloff may change without failing here.
    EXPECT_LT(alpha(c + 23, c), 215);
    // Along a row from the centre out the alpha never rises, and the disc is symmetric.
    for (int x = c; x + 1 < kSide; ++x)
        EXPECT_GE(alpha(x, c), alpha(x + 1, c)) << x;
    // Only the left-right mirror is compared. ASSERT ends the test at the first mismatch, which
    // avoids a message for every texel of a wrong image.
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y)
            ASSERT_EQ(alpha(x, y), alpha(kSide - 1 - x, y)) << x << ", " << y;
}

// Every data folder's default resources carry the cookie at the built-in table's identifier of
// "Soft.psd", as a clamped, bilinear 2D texture the engine loads back.
TEST(PlayerDataTextures, TheDefaultResourcesCarryTheSpotCookie)
{
    // This test does not use the fixture, so it makes the same exemption and its own temporary
    // folder by hand.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    TemporaryDirectory folder{"builder-cookie"};
    PlayerDataDescription description;
    std::string error;
    // The description has a scene and no textures at all, so a cookie found below was put there by
    // the builder itself.
    ASSERT_TRUE(
        ParsePlayerDataDescription(R"({"scene": {"path": "Assets/Scenes/S.durez"}})", description, error))
        << error;
    PlayerDataBuild build;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    const PlayerDataFile* defaults = nullptr;
    for (const PlayerDataFile& file : build.files)
        if (file.name == kPlayerDataDefaultResourcesName)
            defaults = &file;
    ASSERT_NE(defaults, nullptr);
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    // The file may be written under another name than the build gave it, because the lookup below
    // uses the path it was loaded from. Both calls must be given the same path.
    const std::string path =
        folder.Write("Data/defaults", std::string(defaults->bytes.begin(), defaults->bytes.end()));
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), path.c_str()), 0);
    // The cast gives null both when no object was found and when the object is of another type, so
    // the one check below covers both.
    auto* cookie = dynamic_cast<Texture2D*>(ObjectFromInstanceID(
        GetPersistentManager().GetInstanceIDFromPathAndPathID(path.c_str(), kPlayerDataSpotCookiePathID)));
    ASSERT_NE(cookie, nullptr);
    EXPECT_STREQ(cookie->GetName(), kPlayerDataSpotCookieName);
    EXPECT_EQ(cookie->GetDataWidth(), kPlayerDataSpotCookieSide);
    EXPECT_EQ(cookie->GetDataHeight(), kPlayerDataSpotCookieSide);
    EXPECT_EQ(cookie->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(cookie->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(cookie->GetSettings().m_WrapU, 1);
    EXPECT_EQ(cookie->GetSettings().m_WrapV, 1);
    DeleteLiveObjects();
}
} // namespace
