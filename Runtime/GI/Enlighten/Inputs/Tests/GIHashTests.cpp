// The GI material and input hashes: quantising, matrices and vectors, combining, the material
// hash's order independence and what feeds it, and the two emission tests.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GI/Enlighten/Inputs/GIInputHashes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
// The expected hash computed without the code under test: all integers go in as one message from a
// zero seed. Folding them one at a time would give another value.
Hash128 FoldInts(const std::vector<int32_t>& values)
{
    uint64_t seed[2] = {0, 0};
    SpookyHashV2Hash128(values.data(), values.size() * 4, &seed[0], &seed[1]);
    Hash128 hash;
    std::memcpy(&hash, seed, 16);
    return hash;
}

// Sets up the type and property name registries that producing materials and textures needs, and
// owns every object a test produces until TearDown.
class GIHashMaterial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        ASSERT_TRUE(Shader::RegisterShaderClass("Core"));
        ASSERT_TRUE(Material::RegisterMaterialClass("Core"));
        // Runs after all the class registrations above, since it initialises the types they
        // registered.
        InitializeAllRuntimeTypes();
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
        }
    }
    void TearDown() override
    {
        // Objects go first, newest to oldest, while the types and property names they rely on
        // still exist; the registries follow.
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        produced.clear();
        CallRuntimeTypeCleanups();
        DestroyPropertyNameRegistry();
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T>
    T* Produce()
    {
        // The cast below is sound because the object is produced from T's own runtime type. The
        // fixture keeps the pointer, so a test that deletes an object itself must also take it out
        // of produced.
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return static_cast<T*>(object);
    }
    static int32_t ID(const char* name) { return FastPropertyNameFromString(name); }

    std::vector<Object*> produced;
};
} // namespace

TEST(GIHash, QuantisingRoundsThousandthsTowardZeroAfterAddingAHalf)
{
    struct Row
    {
        float value;
        int32_t quantized;
    };
    // Adding the half before truncating makes negatives round differently from positives: -0.0016
    // gives -1.6 + 0.5 = -1.1 and so -1, not -2, while 2.4996 gives 2499.6 + 0.5 = 2500.1 and so
    // 2500.
    for (Row row : {Row{0.0004f, 0}, Row{0.0005f, 1}, Row{-0.0016f, -1}, Row{0.0f, 0}, Row{1.0f, 1000},
                    Row{-0.0004f, 0}, Row{2.4996f, 2500}})
        EXPECT_EQ(QuantizeForHash(row.value), row.quantized) << row.value;
}

TEST(GIHash, MatricesAndVectorsHashTheirQuantisedIntegers)
{
    float matrix[16];
    std::vector<int32_t> ints(16);
    for (int i = 0; i < 16; ++i)
    {
        // Runs from -1 to 2.75 in quarters, so negative, zero and positive elements all take part.
        matrix[i] = float(i) * 0.25f - 1.0f;
        ints[size_t(i)] = QuantizeForHash(matrix[i]);
    }
    EXPECT_EQ(HashMatrixQuantized(matrix), FoldInts(ints));
    const float vector[3] = {0.0004f, 0.0005f, -0.0016f};
    // The three values are rows of the quantising test, so the integers can be written out by
    // hand.
    EXPECT_EQ(HashVector3Quantized(vector), FoldInts({0, 1, -1}));
    // Values closer than half a thousandth hash alike; a thousandth apart they do not.
    float nudged[16];
    std::memcpy(nudged, matrix, sizeof(matrix));
    // Element 5 is 5 × 0.25 - 1 = 0.25, which quantises to 250; 0.2501 gives 250.6 before
    // truncation and still lands on 250.
    nudged[5] += 0.0001f;
    EXPECT_EQ(HashMatrixQuantized(nudged), HashMatrixQuantized(matrix));
    // Added to the first nudge this makes 0.2511, which quantises to 251.
    nudged[5] += 0.001f;
    EXPECT_NE(HashMatrixQuantized(nudged), HashMatrixQuantized(matrix));
}

TEST(GIHash, CombiningFoldsTheSecondAndThirdIntoTheFirst)
{
    const float a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
    const Hash128 ha = HashVector3Quantized(a), hb = HashVector3Quantized(b), hc = HashVector3Quantized(c);
    // Seeding with the bytes of ha, not with zero, is what the test pins: the first hash is
    // continued, not hashed again.
    uint64_t seed[2];
    std::memcpy(seed, &ha, 16);
    SpookyHashV2Hash128(&hb, 16, &seed[0], &seed[1]);
    SpookyHashV2Hash128(&hc, 16, &seed[0], &seed[1]);
    Hash128 expected;
    std::memcpy(&expected, seed, 16);
    EXPECT_EQ(CombineHashes(ha, hb, hc), expected);
    // The same three hashes with the last two exchanged must differ, as the folds are ordered.
    EXPECT_NE(CombineHashes(ha, hc, hb), expected);
}

TEST_F(GIHashMaterial, NoMaterialIsZeroAndEmptyMaterialsWithEqualFlagsHashEqual)
{
    EXPECT_EQ(HashMaterialContent(nullptr), Hash128());
    Material* a = Produce<Material>();
    Material* b = Produce<Material>();
    // Replacing the sheets drops whatever properties the new materials came with, so both start
    // out empty and equal.
    a->m_SavedProperties = DurezPropertySheet();
    b->m_SavedProperties = DurezPropertySheet();
    // An empty material must stay distinct from no material: its flags, keywords, colour space and
    // albedo boost are folded even when there are no entries.
    EXPECT_TRUE(HashMaterialContent(a).IsValid());
    EXPECT_EQ(HashMaterialContent(a), HashMaterialContent(b));
    b->m_LightmapFlags = 1;
    EXPECT_NE(HashMaterialContent(a), HashMaterialContent(b));
    // The flags are made equal again so that the keywords alone can cause the next difference.
    b->m_LightmapFlags = a->m_LightmapFlags;
    b->m_ShaderKeywords = "_EMISSION";
    EXPECT_NE(HashMaterialContent(a), HashMaterialContent(b));
}

TEST_F(GIHashMaterial, ReorderedPropertiesHashEqualAndExchangedValuesDoNot)
{
    Material* a = Produce<Material>();
    Material* b = Produce<Material>();
    a->m_SavedProperties = DurezPropertySheet();
    b->m_SavedProperties = DurezPropertySheet();
    // The same properties set in another order.
    const int32_t glossA = ID("_GIGloss"), metalA = ID("_GIMetal");
    a->m_SavedProperties.m_Floats[glossA] = 0.25f;
    a->m_SavedProperties.m_Floats[metalA] = 0.75f;
    a->m_SavedProperties.m_Colors[ID("_GITint")] = ColorRGBAf(1, 0, 0, 1);
    b->m_SavedProperties.m_Colors[ID("_GITint")] = ColorRGBAf(1, 0, 0, 1);
    b->m_SavedProperties.m_Floats[metalA] = 0.75f;
    b->m_SavedProperties.m_Floats[glossA] = 0.25f;
    EXPECT_EQ(HashMaterialContent(a), HashMaterialContent(b));
    // Both materials still hold the same names and the same numbers; only the pairing differs. It
    // shows because each entry hashes its name and value together before the sort.
    b->m_SavedProperties.m_Floats[metalA] = 0.25f;
    b->m_SavedProperties.m_Floats[glossA] = 0.75f;
    EXPECT_NE(HashMaterialContent(a), HashMaterialContent(b));
}

TEST_F(GIHashMaterial, ATextureFeedsItsSamplingOnlyWhileItExists)
{
    Material* a = Produce<Material>();
    a->m_SavedProperties = DurezPropertySheet();
    // The reference stays in use to the end of the test, so no further texture property may be
    // added to this sheet meanwhile.
    DurezTexEnv& env = a->m_SavedProperties.GetOrAddTexEnv(ID("_GIMainTex"));
    env.m_Scale = Vector2f(2, 2);
    const Hash128 withoutTexture = HashMaterialContent(a);
    Texture2D* texture = Produce<Texture2D>();
    env.m_Texture = texture;
    const Hash128 withTexture = HashMaterialContent(a);
    EXPECT_NE(withTexture, withoutTexture);
    // Changes the texture alone, not the material, and the material's hash must still follow.
    texture->GetSettings().m_WrapU = kTexWrapClamp;
    EXPECT_NE(HashMaterialContent(a), withTexture);
    // A reference whose texture is gone hashes the name, scale and offset only.
    DeleteObjectInternal(texture);
    // The texture was produced last, so this removes its entry; otherwise TearDown would delete it
    // a second time.
    produced.pop_back();
    EXPECT_EQ(HashMaterialContent(a), withoutTexture);
    // The offset counts without a texture too, as it is folded before the texture is looked up.
    env.m_Offset = Vector2f(0.5f, 0);
    EXPECT_NE(HashMaterialContent(a), withoutTexture);
}

TEST_F(GIHashMaterial, EmissionFlags)
{
    Material* material = Produce<Material>();
    struct Row
    {
        uint32_t flags;
        bool realtime, baked;
    };
    // All eight combinations of the three bits. From 4 upward the off bit is set and both answers
    // are false, even for 7, where both emission bits are set as well.
    for (Row row : {Row{0, false, false}, Row{1, true, false}, Row{2, false, true}, Row{3, true, true},
                    Row{4, false, false}, Row{5, false, false}, Row{6, false, false}, Row{7, false, false}})
    {
        material->m_LightmapFlags = row.flags;
        EXPECT_EQ(MaterialHasRealtimeEmission(*material), row.realtime) << row.flags;
        EXPECT_EQ(MaterialHasBakedEmission(*material), row.baked) << row.flags;
    }
}
