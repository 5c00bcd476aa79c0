// The texture sheet module as the renderer uses it: the frame pass routed to the layout's kernels,
// the sprite table over sprites on one or two textures, without textures or without sprites, the
// main texture on the renderer's own properties and its release, and the stored sprite count (with
// the sub-emitter list's, both reads).
#include "Runtime/ParticleSystem/modules/UVModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/ParticleSystem/modules/UVFrameKernels.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
constexpr float kUnset = -7.0f;

// A storage of `count` particles with spread ages and seeds.
ParticleStorage* NewParticles(size_t count)
{
    ParticleStorage* storage = ParticleStorageCreate(kMemParticles);
    EXPECT_TRUE(ParticleStorageResize(*storage, count));
    for (size_t i = 0; i < count; ++i)
    {
        storage->agePercent[i] = float((i * 37) % 101);
        storage->randomSeed[i] = uint32_t(i * 2654435761u + 17u);
    }
    return storage;
}

std::vector<float> Padded(size_t count)
{
    return std::vector<float>((count + 3) & ~size_t(3), kUnset);
}

TEST(UVModuleUpdate, TheLayoutPicksTheKernelGroup)
{
    constexpr size_t kCount = 13;
    ParticleStorage* particles = NewParticles(kCount);
    const struct
    {
        const char* name;
        int32_t mode, animationType;
        UVFrameGroup group;
    } cases[] = {
        {"whole sheet", kUVModeTileSheet, kAnimationTypeFullSheet, UVFrameGroup::WholeSheet},
        {"one row", kUVModeTileSheet, kAnimationTypeOneRow, UVFrameGroup::OneRow},
        {"sprite list ignores the row layout", kUVModeSpriteList, kAnimationTypeOneRow,
         UVFrameGroup::SpriteList},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UVModule module;
        module.enabled = true;
        module.mode = c.mode;
        module.animationType = c.animationType;
        module.tilesX = 4;
        module.tilesY = 2;
        module.cycles = 2.0f;
        MinMaxCurveInit(module.startFrame, kCurveModeRandomConstants, 0.5f);
        module.startFrame.minScalar = 0.125f;
        MinMaxCurveUpdateOptimized(module.startFrame);
        std::vector<float> got = Padded(kCount);
        module.Update(*particles, got.data());
        std::vector<float> want = Padded(kCount);
        const UVFrameRow row{module.randomRow, module.tilesX, module.tilesY, module.rowIndex};
        UVFrameRun(c.group, module.cycles, module.frameOverTime, module.startFrame, *particles, want.data(),
                   row);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0) << "slot " << i;
        // Guards the comparison: the one-row values differ from the whole sheet's.
        std::vector<float> other = Padded(kCount);
        UVFrameRun(c.group == UVFrameGroup::OneRow ? UVFrameGroup::WholeSheet : UVFrameGroup::OneRow,
                   module.cycles, module.frameOverTime, module.startFrame, *particles, other.data(), row);
        EXPECT_NE(std::memcmp(got.data(), other.data(), kCount * sizeof(float)), 0);
    }
    ParticleStorageRelease(particles);
}

TEST(UVModuleUpdate, RenderColorsWriteFramesOnlyWhileTheModuleIsOn)
{
    constexpr size_t kCount = 6;
    ParticleStorage* particles = NewParticles(kCount);
    ParticleModuleSet* modules = ParticleModuleSetCreate(kMemParticles);
    std::vector<ColorRGBA32> colors(kCount);
    for (bool enabled : {false, true})
    {
        modules->uv.enabled = enabled;
        std::vector<float> frames = Padded(kCount);
        BuildRenderColors(*modules, *particles, colors.data(), frames.data(), false);
        std::vector<float> want = Padded(kCount);
        if (enabled)
            modules->uv.Update(*particles, want.data());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            // Bit for bit: the padding slots are computed from the storage's padding lanes, which
            // may hold any value, NaN included.
            EXPECT_EQ(std::memcmp(&frames[i], &want[i], sizeof(float)), 0)
                << (enabled ? "on" : "off") << " slot " << i;
            if (enabled)
            {
                EXPECT_NE(frames[i], kUnset) << "padding slots are written too, " << i;
            }
        }
    }
    ParticleModuleSetDestroy(modules);
    ParticleStorageRelease(particles);
}

// ---- The sprite table ----

class UVModuleSpriteTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetGfxDevice(&device);
        textureA = NewTexture(64, 32);
        textureB = NewTexture(128, 128);
        mainTex = FastPropertyNameFromString("_MainTex");
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        SetGfxDevice(nullptr);
    }

    Texture2D* NewTexture(int width, int height)
    {
        auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
        DestroyAtTearDown(texture->GetInstanceID());
        return texture;
    }

    // A sprite over rect of texture (made on textureA, then pointed at texture, which may be null).
    Sprite* NewSprite(Texture2D* texture, SpriteRect rect, Vector2f pivot = Vector2f(0.5f, 0.5f))
    {
        Sprite* sprite = CreateSprite(textureA, SpriteRect{0, 0, 16, 16}, pivot, 100.0f, 0,
                                      SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
        EXPECT_NE(sprite, nullptr);
        if (sprite == nullptr)
            return nullptr;
        DestroyAtTearDown(sprite->GetInstanceID());
        sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        sprite->GetRenderData().textureRect = rect;
        return sprite;
    }

    ParticleSystemRenderer* NewRenderer()
    {
        GameObject* gameObject = NewGameObject("Sheet");
        core::string error;
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            AddComponent(*gameObject, ParticleSystemRenderer::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error.c_str();
        return renderer;
    }

    static void SetSprites(UVModule& module, const std::vector<int32_t>& ids)
    {
        module.sprites.resize(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            module.sprites[i].sprite.SetInstanceID(ids[i]);
    }

    // The texture the renderer's own properties give "_MainTex", or -1 when they hold none.
    int32_t MainTextureOf(const Renderer& renderer) const
    {
        const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
        if (sheet == nullptr)
            return -1;
        const ShaderPropertyTexture* texture = sheet->GetTexture(mainTex);
        if (texture == nullptr)
            return -1;
        EXPECT_EQ(texture->dimension, 2);
        return texture->textureID;
    }

    GfxDeviceNull device;
    Texture2D* textureA = nullptr;
    Texture2D* textureB = nullptr;
    int32_t mainTex = -1;
};

struct ExpectedFrame
{
    float uMin, vMin, uMax, vMax, pivotX, pivotY, width, height;
};

TEST_F(UVModuleSpriteTest, TheTableFollowsTheUsableSprites)
{
    ASSERT_GE(mainTex, 0);
    ASSERT_NE(textureA->GetTextureID(), 0);
    // On a 64 x 32 texture: 16 x 16 at the corner, 32 x 16 at (16, 8) pivoted at (0.25, 1).
    const int32_t a1 = NewSprite(textureA, SpriteRect{0, 0, 16, 16})->GetInstanceID();
    const int32_t a2 = NewSprite(textureA, SpriteRect{16, 8, 32, 16}, Vector2f(0.25f, 1.0f))->GetInstanceID();
    const int32_t b1 = NewSprite(textureB, SpriteRect{0, 0, 64, 64})->GetInstanceID();
    const int32_t bare = NewSprite(nullptr, SpriteRect{0, 0, 8, 8})->GetInstanceID();
    const int32_t thin = NewSprite(textureA, SpriteRect{8, 0, 0, 16})->GetInstanceID();
    const int32_t notSprite = textureA->GetInstanceID();
    const int32_t idA = textureA->GetTextureID();

    const ExpectedFrame frameA1{0, 0, 0.25f, 0.5f, 0, 0, 1, 1};
    const ExpectedFrame frameA2{0.25f, 0.25f, 0.75f, 0.75f, 0.25f, -0.5f, 2, 1};
    const ExpectedFrame fallback{0, 0, 0, 0, 0, 0, 1, 1};
    const struct
    {
        const char* name;
        std::vector<int32_t> sprites;
        std::vector<ExpectedFrame> frames;
        int32_t mainTexture; // -1: no properties set
    } cases[] = {
        {"one texture", {a1, a2}, {frameA1, frameA2}, idA},
        {"two textures show the first sprite", {a1, b1}, {frameA1, frameA1}, idA},
        {"null, missing and non-sprite entries are skipped",
         {0, 987654, notSprite, a2, a1},
         {{0.25f, 0.25f, 0.75f, 0.75f, 0.25f, -0.5f, 1, 0.5f}, {0, 0, 0.25f, 0.5f, 0, 0, 0.5f, 0.5f}},
         idA},
        {"a sprite without a texture only", {bare}, {fallback}, 0},
        {"a first sprite without a texture names none", {bare, a1}, {frameA1}, 0},
        {"no sprite at all", {0, notSprite}, {fallback}, -1},
        {"a first sprite of no width",
         {thin, a2},
         {{0.125f, 0, 0.125f, 0.5f, 0, 0, 1, 1}, {0.25f, 0.25f, 0.75f, 0.75f, 0.25f, -0.5f, 1, 1}},
         idA},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemRenderer* renderer = NewRenderer();
        ASSERT_NE(renderer, nullptr);
        UVModule module;
        module.enabled = true;
        module.mode = kUVModeSpriteList;
        SetSprites(module, c.sprites);
        module.UpdateSpriteFrames(*renderer);
        ASSERT_EQ(module.spriteFrames.size(), c.frames.size());
        EXPECT_EQ(module.GetFrameCount(), int64_t(c.frames.size()));
        for (size_t j = 0; j < c.frames.size(); ++j)
        {
            const SpriteFrame& f = module.spriteFrames[j];
            const ExpectedFrame& e = c.frames[j];
            EXPECT_FLOAT_EQ(f.uvRect.x, e.uMin) << j;
            EXPECT_FLOAT_EQ(f.uvRect.y, e.vMin) << j;
            EXPECT_FLOAT_EQ(f.uvRect.z, e.uMax) << j;
            EXPECT_FLOAT_EQ(f.uvRect.w, e.vMax) << j;
            EXPECT_FLOAT_EQ(f.pivotOffset.x, e.pivotX) << j;
            EXPECT_FLOAT_EQ(f.pivotOffset.y, e.pivotY) << j;
            EXPECT_FLOAT_EQ(f.relativeSize.x, e.width) << j;
            EXPECT_FLOAT_EQ(f.relativeSize.y, e.height) << j;
        }
        EXPECT_EQ(MainTextureOf(*renderer), c.mainTexture);
        EXPECT_EQ(module.mainTextureSet, c.mainTexture != -1);
    }
}

TEST_F(UVModuleSpriteTest, LeavingTheSpriteListReleasesTheProperties)
{
    const int32_t a1 = NewSprite(textureA, SpriteRect{0, 0, 16, 16})->GetInstanceID();
    const struct
    {
        const char* name;
        void (*leave)(UVModule&);
    } cases[] = {
        {"switched to the tile sheet", [](UVModule& m) { m.mode = kUVModeTileSheet; }},
        {"switched off", [](UVModule& m) { m.enabled = false; }},
        {"no sprite left", [](UVModule& m) { m.sprites[0].sprite.SetInstanceID(0); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystemRenderer* renderer = NewRenderer();
        ASSERT_NE(renderer, nullptr);
        UVModule module;
        module.enabled = true;
        module.mode = kUVModeSpriteList;
        SetSprites(module, {a1});
        module.UpdateSpriteFrames(*renderer);
        ASSERT_EQ(MainTextureOf(*renderer), textureA->GetTextureID());
        ASSERT_TRUE(module.mainTextureSet);
        c.leave(module);
        module.UpdateSpriteFrames(*renderer);
        EXPECT_EQ(renderer->GetCustomProperties(), nullptr);
        EXPECT_FALSE(module.mainTextureSet);
    }

    // Properties the module did not set stay.
    ParticleSystemRenderer* renderer = NewRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->GetCustomPropertiesForWriting(), nullptr);
    UVModule module;
    module.enabled = true;
    module.UpdateSpriteFrames(*renderer);
    EXPECT_NE(renderer->GetCustomProperties(), nullptr);
}

TEST_F(UVModuleSpriteTest, ASharedSheetIsCopiedBeforeTheTextureIsSet)
{
    const int32_t a1 = NewSprite(textureA, SpriteRect{0, 0, 16, 16})->GetInstanceID();
    ParticleSystemRenderer* renderer = NewRenderer();
    ASSERT_NE(renderer, nullptr);
    ShaderPropertySheet* shared = ShaderPropertySheet::Create(kMemTempAlloc);
    ASSERT_NE(shared, nullptr);
    renderer->SetCustomProperties(shared);
    UVModule module;
    module.enabled = true;
    module.mode = kUVModeSpriteList;
    SetSprites(module, {a1});
    module.UpdateSpriteFrames(*renderer);
    EXPECT_NE(renderer->GetCustomProperties(), shared);
    EXPECT_EQ(MainTextureOf(*renderer), textureA->GetTextureID());
    EXPECT_EQ(shared->GetTexture(mainTex), nullptr) << "the other holder's sheet is untouched";
    shared->Release();
}

TEST(UVModuleFrames, TheTileCountDoesNotOverflow)
{
    UVModule module;
    module.tilesX = 100000;
    module.tilesY = 300000;
    EXPECT_EQ(module.GetFrameCount(), int64_t(30000000000));
    module.mode = kUVModeSpriteList;
    EXPECT_EQ(module.GetFrameCount(), 0) << "the table is built by the renderer's preparation";
}

// A stored sprite count past the bytes left is refused before the list is sized from it.
TEST(UVModuleFrames, AStoredSpriteCountPastTheDataIsRefused)
{
    UVModule written;
    written.sprites.resize(1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    // The list ends the stored form: its count, then one reference (file ID and path ID).
    ASSERT_GE(bytes.size(), 16u);
    const size_t countAt = bytes.size() - 16;
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + countAt, 4);
    ASSERT_EQ(count, 1);
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + countAt, &huge, 4);
    bytes.resize(countAt + 4);
    UVModule target;
    ReadValueFromMemory(target, bytes);
    EXPECT_LE(target.sprites.size(), 1u);
}

// Reads `bytes` into `target` the streamed way or over the type tree of `written`'s stored form.
template <class Module>
void ReadStored(Module& written, dynamic_array<uint8_t>& bytes, Module& target, bool checked)
{
    if (!checked)
    {
        ReadValueFromMemory(target, bytes);
        return;
    }
    TypeTree tree;
    BuildTypeTreeOf(written, "Base", tree, 0);
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(target, "Base");
}

// `written` stored with its list's count (at countAt) replaced and the bytes cut right after it, then
// read into a module with an empty list; the size of the list read.
template <class Module, class List>
size_t ReadWithCount(Module& written, size_t (*countAt)(size_t size), int32_t count, bool checked,
                     List Module::*list)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteValueToMemory(written, bytes));
    const size_t at = countAt(bytes.size());
    EXPECT_LE(at + 4, bytes.size());
    std::memcpy(bytes.data() + at, &count, 4);
    bytes.resize(at + 4);
    Module target;
    (target.*list).resize(0);
    ReadStored(written, bytes, target, checked);
    return (target.*list).size();
}

// The sheet's sprite list and the sub-emitter list are sized from their stored counts only after the
// count is checked against the bytes left: a count past them (or negative) leaves an empty list in
// either read, with nothing allocated for it.
TEST(StoredParticleLists, CountsPastTheDataAreRefusedByBothReads)
{
    UVModule sheet;
    sheet.sprites.resize(2);
    SubModule sub;
    sub.subEmitters.resize(2);
    // The sprite list ends the sheet: its count, then two references of 12 bytes. The sub-emitter
    // list follows the enabled word: its count, then two entries of 20 bytes.
    const auto sheetCount = [](size_t size) { return size - 4 - 2 * 12; };
    const auto subCount = [](size_t) { return size_t(4); };
    for (int32_t count : {0x7FFFFFFF, 1 << 20, 3, -1})
        for (bool checked : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "count " << count << (checked ? " (checked)" : " (streamed)"));
            EXPECT_EQ(ReadWithCount(sheet, +sheetCount, count, checked, &UVModule::sprites), 0u);
            EXPECT_EQ(ReadWithCount(sub, +subCount, count, checked, &SubModule::subEmitters), 0u);
        }
    // The stored count itself, with its entries present, is read back whole.
    for (bool checked : {false, true})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(sheet, bytes));
        UVModule target;
        ReadStored(sheet, bytes, target, checked);
        EXPECT_EQ(target.sprites.size(), 2u) << checked;
    }
}
} // namespace
