/*
 * Checks how a sprite atlas keeps render data by key, hands it to sprites and survives being
 * stored. Small builders make keys and entries whose numbers can be traced back to one argument,
 * and the fixture makes real sprites whose key a test chooses. A lookup goes from the sprite's key
 * to the atlas entry, and SetAtlas copies that entry into the sprite and tells the sprite's users.
 * The storage tests also alter or cut the written bytes to see what the reader does with repeated
 * keys and short streams.
 */
#include "Runtime/Graphics/SpriteAtlas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
// Puts one word in all four places of the first part, which also makes the key easy to find in a
// written stream.
SpriteRenderDataKey Key(uint32_t word, int64_t second)
{
    SpriteRenderDataKey key;
    for (uint32_t& w : key.first.data)
        w = word;
    key.second = second;
    return key;
}

// The argument x marks the entry: it is stored as the rectangle's x and the atlas offset's x, and
// as x + 8 in the transform, 8 being half the width. An entry made with 30 therefore reads back as
// 30, 30 and 38.
SpriteAtlasData Data(float x, Texture2D* page, uint32_t settings = kSpriteSettingPacked)
{
    SpriteAtlasData data;
    data.texture = PPtr<Texture2D>(page);
    data.textureRect = SpriteRect{x, 2.0f, 16.0f, 8.0f};
    data.textureRectOffset = Vector2f(1.0f, 1.5f);
    data.atlasRectOffset = Vector2f(x, 2.0f);
    data.uvTransform = Vector4f(100.0f, x + 8.0f, 100.0f, 6.0f);
    data.downscaleMultiplier = 0.5f;
    data.settingsRaw = settings;
    return data;
}

class SpriteAtlasTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Both classes are registered before the runtime types are initialized, and that comes
        // before any test produces an object of them.
        ASSERT_TRUE(Sprite::RegisterClass("Core"));
        ASSERT_TRUE(SpriteAtlas::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    template <class T>
    T* MakeObject()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return static_cast<T*>(object);
    }
    Sprite* MakeSprite(const SpriteRenderDataKey& key)
    {
        // The sprite starts with a texture of its own, so a test can tell its own data from the
        // atlas page's.
        Sprite* sprite = CreateSprite(MakeFilled(64, 64, kTexFormatRGBA32, false, "own"),
                                      SpriteRect{0, 0, 32, 16}, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                      SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
        produced.push_back(sprite);
        // Creation does not take a key, so it is replaced afterwards through the reference; this
        // decides which atlas entry the sprite matches.
        sprite->GetRenderDataKey() = key;
        return sprite;
    }
};

class CountingUser : public SpriteUser
{
public:
    // Sprites are given only the node, so it needs the pointer back to this object before it is
    // added to one.
    CountingUser() { node.user = this; }
    void OnSpriteDestroyed(Sprite&) override {}
    void OnSpriteRenderDataChanged(Sprite&) override { ++changes; }
    SpriteUserNode node;
    int changes = 0;
};
} // namespace

TEST_F(SpriteAtlasTest, AnEmptyAtlasBindsNothingAndNullIsNotBound)
{
    SpriteAtlas* atlas = MakeObject<SpriteAtlas>();
    Sprite* sprite = MakeSprite(Key(1, 1));
    EXPECT_FALSE(atlas->CanBindTo(sprite));
    EXPECT_FALSE(atlas->CanBindTo(nullptr));
    EXPECT_EQ(atlas->FindRenderData(*sprite), nullptr);
    EXPECT_TRUE(atlas->GetTag().empty());
    EXPECT_FALSE(atlas->IsVariant());
}

TEST_F(SpriteAtlasTest, LookUpMatchesAllSixKeyWords)
{
    Texture2D* page = MakeFilled(128, 128, kTexFormatRGBA32, false, "page");
    SpriteAtlas* atlas = MakeObject<SpriteAtlas>();
    ASSERT_TRUE(atlas->AddRenderData(Key(7, 3), Data(10.0f, page)));
    // A second entry under the same key is refused, not merged or replaced; the x of 10 and not 20
    // at the end confirms it.
    EXPECT_FALSE(atlas->AddRenderData(Key(7, 3), Data(20.0f, page))) << "an existing key keeps its data";
    EXPECT_TRUE(atlas->CanBindTo(MakeSprite(Key(7, 3))));
    SpriteRenderDataKey near = Key(7, 3);
    // Each round changes one part of the key and leaves the rest equal: rounds 0 to 3 turn one
    // word from 7 into 6, and round 4 changes the second part from 3 to 4. A comparison that
    // skipped one of these parts would find a match.
    for (int word = 0; word < 5; ++word)
    {
        SpriteRenderDataKey other = near;
        if (word < 4)
            other.first.data[word] ^= 1u;
        else
            other.second = 4;
        EXPECT_FALSE(atlas->CanBindTo(MakeSprite(other))) << word;
    }
    ASSERT_NE(atlas->FindRenderData(Key(7, 3)), nullptr);
    EXPECT_EQ(atlas->FindRenderData(Key(7, 3))->textureRect.x, 10.0f);
}

TEST_F(SpriteAtlasTest, StoredFormRoundTripsThroughBothReaders)
{
    Texture2D* page = MakeFilled(128, 128, kTexFormatRGBA32, false, "page");
    SpriteAtlas* source = MakeObject<SpriteAtlas>();
    source->SetName("ui");
    source->SetTag("ui-tag");
    source->SetIsVariant(true);
    Sprite* packed = MakeSprite(Key(5, 0));
    source->GetPackedSprites().push_back(PPtr<Sprite>(packed));
    source->GetPackedSpriteNames().push_back(core::string("hero"));
    // Each entry differs in key, position and settings, so data attached to the wrong key would
    // show. The second part runs from 0 to -39, so its sign has to survive as well.
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(source->AddRenderData(Key(100 + i, -int64_t(i)), Data(float(i), page, i)));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The same bytes go through both readers, which must arrive at the same atlas.
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        SpriteAtlas* read = MakeObject<SpriteAtlas>();
        // What the atlas held before is gone after the read.
        read->AddRenderData(Key(9999, 9), Data(0.0f, page));
        if (checked)
            ReadCheckedFromBytes(*source, *read, bytes);
        else
            ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        EXPECT_STREQ(read->GetName(), "ui");
        EXPECT_EQ(read->GetTag(), "ui-tag");
        EXPECT_TRUE(read->IsVariant());
        ASSERT_EQ(read->GetPackedSprites().size(), 1u);
        EXPECT_EQ(read->GetPackedSprites()[0].GetInstanceID(), packed->GetInstanceID());
        ASSERT_EQ(read->GetPackedSpriteNames().size(), 1u);
        EXPECT_EQ(read->GetPackedSpriteNames()[0], "hero");
        EXPECT_EQ(read->GetRenderDataMap().size(), 40u);
        EXPECT_EQ(read->FindRenderData(Key(9999, 9)), nullptr);
        for (uint32_t i = 0; i < 40; ++i)
        {
            const SpriteAtlasData* data = read->FindRenderData(Key(100 + i, -int64_t(i)));
            ASSERT_NE(data, nullptr) << i;
            EXPECT_EQ(data->texture.Get(), page);
            // Data never sets an alpha texture, so the empty reference has to come back as
            // instance ID 0.
            EXPECT_EQ(data->alphaTexture.GetInstanceID(), 0);
            EXPECT_EQ(data->textureRect.x, float(i));
            EXPECT_EQ(data->textureRect.height, 8.0f);
            EXPECT_EQ(data->textureRectOffset.y, 1.5f);
            EXPECT_EQ(data->atlasRectOffset.x, float(i));
            EXPECT_EQ(data->uvTransform.y, float(i) + 8.0f);
            EXPECT_EQ(data->downscaleMultiplier, 0.5f);
            EXPECT_EQ(data->settingsRaw, i);
        }
    }
}

TEST_F(SpriteAtlasTest, TheFirstOfTwoStoredEntriesWithOneKeyWins)
{
    Texture2D* page = MakeFilled(64, 64, kTexFormatRGBA32, false, "page");
    SpriteAtlas* source = MakeObject<SpriteAtlas>();
    // Each word is one byte repeated, so the search below works whatever the byte order.
    ASSERT_TRUE(source->AddRenderData(Key(0xA1A1A1A1u, 1), Data(1.0f, page)));
    ASSERT_TRUE(source->AddRenderData(Key(0xB2B2B2B2u, 1), Data(2.0f, page)));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // Give the second written entry the first one's key: the stream then holds one key twice.
    const uint8_t a[4] = {0xA1, 0xA1, 0xA1, 0xA1};
    const uint8_t b[4] = {0xB2, 0xB2, 0xB2, 0xB2};
    const std::string stream(bytes.begin(), bytes.end());
    const size_t atA = stream.find(std::string(reinterpret_cast<const char*>(a), 4));
    const size_t atB = stream.find(std::string(reinterpret_cast<const char*>(b), 4));
    ASSERT_NE(atA, std::string::npos);
    ASSERT_NE(atB, std::string::npos);
    // The order in which the map writes its entries is not assumed; the later of the two positions
    // is the second entry.
    const size_t second = std::max(atA, atB);
    const bool aFirst = atA < atB;
    // Sixteen bytes are the four words of the key's first part. The second part is 1 in both
    // entries, so this makes the whole keys equal.
    for (size_t i = 0; i < 16; ++i)
        bytes[second + i] = aFirst ? 0xA1 : 0xB2;
    SpriteAtlas* read = MakeObject<SpriteAtlas>();
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    EXPECT_EQ(read->GetRenderDataMap().size(), 1u);
    const SpriteAtlasData* kept = read->FindRenderData(Key(aFirst ? 0xA1A1A1A1u : 0xB2B2B2B2u, 1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->textureRect.x, aFirst ? 1.0f : 2.0f);
}

TEST_F(SpriteAtlasTest, CountsPastTheStreamAreRefused)
{
    SpriteAtlas* source = MakeObject<SpriteAtlas>();
    ASSERT_TRUE(source->AddRenderData(Key(3, 3), Data(1.0f, nullptr)));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // Every cut of the stream reads without harm and never makes more entries than were written.
    for (size_t size = 0; size < bytes.size(); size += 3)
    {
        dynamic_array<uint8_t> cut(kMemTempAlloc);
        // Starts with an empty stream and grows by three bytes, so many cuts fall inside a
        // four-byte value and not between two.
        cut.assign(bytes.begin(), bytes.begin() + size);
        SpriteAtlas* read = MakeObject<SpriteAtlas>();
        // The result is left unchecked, since only the number of entries made matters here: a
        // stored count must not be believed beyond the bytes that are there.
        ReadObjectFromMemory(*read, cut, 0);
        EXPECT_LE(read->GetRenderDataMap().size(), 1u) << size;
    }
}

TEST_F(SpriteAtlasTest, BindingCopiesTheAtlasDataKeepsTheMeshAndTellsUsers)
{
    Texture2D* page = MakeFilled(128, 128, kTexFormatRGBA32, false, "page");
    SpriteAtlas* atlas = MakeObject<SpriteAtlas>();
    // The packing mode bit is set along with the packed bit, which is what GetPackingMode reports
    // as 1 after the binding.
    ASSERT_TRUE(
        atlas->AddRenderData(Key(4, 4), Data(30.0f, page, kSpriteSettingPacked | kSpriteSettingPackingMode)));
    Sprite* bound = MakeSprite(Key(4, 4));
    // Differs from the atlas entry only in the second part of the key, so the atlas has nothing
    // for it.
    Sprite* stranger = MakeSprite(Key(4, 5));
    // The address is taken before the binding, to show afterwards that the same mesh object is
    // still in use and not an equal copy.
    const SharedMeshData* mesh = &bound->GetRenderData().GetSharedMesh();
    // The render data is made ready first, so that finding it not ready later can only come from
    // the binding.
    ASSERT_TRUE(bound->PrepareRenderData());
    ASSERT_TRUE(bound->IsRenderDataReady());
    CountingUser user;
    bound->AddUser(user.node);

    bound->SetAtlas(atlas->GetInstanceID());
    const SpriteRenderData& rd = bound->GetRenderData();
    EXPECT_EQ(bound->GetSpriteAtlasInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(rd.texture.Get(), page);
    EXPECT_EQ(rd.textureRect.x, 30.0f);
    EXPECT_EQ(rd.textureRectOffset.x, 1.0f);
    EXPECT_EQ(rd.atlasRectOffset.x, 30.0f);
    EXPECT_EQ(rd.uvTransform.y, 38.0f);
    EXPECT_EQ(rd.downscaleMultiplier, 0.5f);
    EXPECT_TRUE(bound->GetPacked());
    EXPECT_EQ(bound->GetPackingMode(), 1);
    EXPECT_EQ(&rd.GetSharedMesh(), mesh) << "the mesh stays the sprite's own";
    EXPECT_TRUE(rd.IsUVDirty());
    EXPECT_TRUE(rd.IsGpuDirty());
    EXPECT_FALSE(bound->IsRenderDataReady());
    // One notification for the whole change, although many fields were replaced.
    EXPECT_EQ(user.changes, 1);

    // A sprite the atlas does not hold keeps its own data (and still hears of the change).
    Texture2D* own = stranger->GetTexture();
    CountingUser strangerUser;
    stranger->AddUser(strangerUser.node);
    stranger->SetAtlas(atlas->GetInstanceID());
    EXPECT_EQ(stranger->GetTexture(), own);
    EXPECT_FALSE(stranger->GetPacked());
    EXPECT_EQ(strangerUser.changes, 1);
    // The sprites are held in produced and outlive this function, while the users are locals.
    // Their nodes have to leave the sprites' lists before the users go out of scope.
    user.node.Unlink();
    strangerUser.node.Unlink();
}
