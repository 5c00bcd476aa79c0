// Material references: the find-or-add operations (same material, same slot; the font's own
// material marked default; sprite materials taking slot 0's font; a 33rd material growing the
// array), the font scan that ends at an empty slot, and the registries by hash code, where the
// first material of a key stays.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/FreshProcess.h"

namespace uitests
{
namespace
{
using TextMesh::MaterialReference;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_MaterialIdMap;
using TextMesh::TMP_MaterialReferenceManager;
using TextMesh::TMP_SpriteAsset;

// Fixture for tests that call the find-or-add functions on raw arrays. Every material is built on
// one shader, so the tests tell materials apart by object identity, and the arrays and id maps are
// made by each test and start empty.
class TextMeshMaterialReferenceTest : public TextMaterialTest
{
protected:
    // The base set-up runs first. The shader has to exist before any call of Material(), which
    // hands m_Shader on as it is.
    void SetUp() override
    {
        TextMaterialTest::SetUp();
        m_Shader = NewShader("Text SDF", {});
    }
    RazezAraruz::Material* Material() { return NewMaterial(m_Shader); }
    // Works for font and sprite assets alike, as both have these three fields. The material's key
    // is derived from the asset's: hash code 100 gives material key 101. Tests that need two
    // materials under one key overwrite materialHashCode or pick an asset hash equal to another's
    // material key.
    template <class T>
    T* NewAsset(std::int32_t hashCode, RazezAraruz::Material* material)
    {
        T* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Track(asset);
        asset->hashCode = hashCode;
        asset->material = material;
        asset->materialHashCode = hashCode + 1;
        return asset;
    }
    // The tests count on new slots being empty: the font scan treats a slot with no font asset as
    // the end of the used part.
    static scripting::Array* References(std::size_t length)
    {
        return scripting::collections::NewStorage(scripting::collections::ElementClassOf<MaterialReference>(),
                                                  length);
    }
    // The reference points into the array's own storage. A find-or-add that grows the array puts a
    // new one in the caller's variable, so fetch the slot again after each add instead of holding
    // on to the reference. The index is not checked here.
    static MaterialReference& Slot(scripting::Array* references, std::size_t i)
    {
        return scripting::ArrayData<MaterialReference>(references)[i];
    }

    RazezAraruz::Shader* m_Shader = nullptr;
};

// The id map decides the slot: own gets 0 and gets 0 again, other gets 1 and the sprite material
// gets 2. Fonts and sprites draw from the same map and array, so their indices run on in one
// sequence.
TEST_F(TextMeshMaterialReferenceTest, TheSameMaterialKeepsItsSlotAndTheFontsOwnIsDefault)
{
    RazezAraruz::Material* own = Material();
    RazezAraruz::Material* other = Material();
    TMP_FontAsset* font = NewAsset<TMP_FontAsset>(10, own);
    scripting::Array* references = References(32);
    TMP_MaterialIdMap* ids = TMP_MaterialIdMap::New();
    EXPECT_EQ(MaterialReference::FindOrAddFontMaterial(own, font, references, ids), 0);
    EXPECT_TRUE(Slot(references, 0).isDefaultMaterial);
    // A nonzero count makes the next lookup of the same material telling: if finding a known
    // material refilled its slot, the 5 would be lost.
    Slot(references, 0).referenceCount = 5;
    Slot(references, 0).padding = 2.5f;
    EXPECT_EQ(MaterialReference::FindOrAddFontMaterial(own, font, references, ids), 0);
    EXPECT_EQ(Slot(references, 0).referenceCount, 5);
    // This material is not font->material, so its slot is not marked default although the font is
    // the same.
    EXPECT_EQ(MaterialReference::FindOrAddFontMaterial(other, font, references, ids), 1);
    EXPECT_FALSE(Slot(references, 1).isDefaultMaterial);
    EXPECT_EQ(Slot(references, 1).index, 1);
    EXPECT_EQ(Slot(references, 1).fontAsset, font);

    // A sprite material records slot 0's font and is always default.
    TMP_SpriteAsset* sprites = NewAsset<TMP_SpriteAsset>(20, Material());
    // The sprite call is given no font, so the one found in slot 2 can only have come from slot 0
    // of the array. A font material therefore has to be added first.
    EXPECT_EQ(MaterialReference::FindOrAddSpriteMaterial(sprites->material, sprites, references, ids), 2);
    EXPECT_EQ(Slot(references, 2).fontAsset, font);
    EXPECT_EQ(Slot(references, 2).spriteAsset, sprites);
    EXPECT_TRUE(Slot(references, 2).isDefaultMaterial);
    // Four calls but three distinct materials: the repeated one adds no entry.
    EXPECT_EQ(ids->GetCount(), 3);
}

// Growth replaces the array, and the caller's variable is updated through the reference parameter.
// The id map stays the same, so indices given out before the growth must still be right in the new
// array.
TEST_F(TextMeshMaterialReferenceTest, AThirtyThirdMaterialGrowsTheArray)
{
    // The font's own material is not one of the 40 added below, so the first index handed out
    // belongs to materials[0].
    TMP_FontAsset* font = NewAsset<TMP_FontAsset>(10, Material());
    scripting::Array* references = References(32);
    scripting::Array* original = references;
    TMP_MaterialIdMap* ids = TMP_MaterialIdMap::New();
    std::vector<RazezAraruz::Material*> materials;
    // Calls 0 to 31 fill the 32 slots; the call with i = 32 is the first that finds no room. An
    // assertion ends the test at the first wrong index, as all later ones would be off too.
    for (int i = 0; i < 40; ++i)
    {
        materials.push_back(Material());
        ASSERT_EQ(MaterialReference::FindOrAddFontMaterial(materials.back(), font, references, ids), i);
    }
    EXPECT_NE(references, original);
    // Only a lower bound is required, so the growth step may change without breaking this test.
    ASSERT_GE(scripting::ArrayLength(references), 40u);
    // Slots 0 to 31 show that the old entries were carried over, slots 32 to 39 that later ones
    // went into the new array.
    for (std::size_t i = 0; i < 40; ++i)
    {
        EXPECT_EQ(Slot(references, i).index, static_cast<std::int32_t>(i));
        EXPECT_EQ(Slot(references, i).material, materials[i]);
    }
    // The same text's sprite materials grow it too.
    TMP_SpriteAsset* sprites = NewAsset<TMP_SpriteAsset>(20, Material());
    // With one slot, taken by a font material, the sprite material at index 1 must grow the array
    // and still take over slot 0's font.
    scripting::Array* full = References(1);
    TMP_MaterialIdMap* fullIds = TMP_MaterialIdMap::New();
    MaterialReference::FindOrAddFontMaterial(materials[0], font, full, fullIds);
    EXPECT_EQ(MaterialReference::FindOrAddSpriteMaterial(sprites->material, sprites, full, fullIds), 1);
    EXPECT_EQ(Slot(full, 1).fontAsset, font);
}

// Used slots must be contiguous from slot 0. Slot 1 is left empty here, so the font in slot 2 is
// not found although it is in the array.
TEST_F(TextMeshMaterialReferenceTest, TheFontScanEndsAtTheFirstEmptySlot)
{
    TMP_FontAsset* first = NewAsset<TMP_FontAsset>(10, Material());
    TMP_FontAsset* later = NewAsset<TMP_FontAsset>(11, Material());
    scripting::Array* references = References(4);
    Slot(references, 0).fontAsset = first;
    Slot(references, 2).fontAsset = later;
    EXPECT_TRUE(MaterialReference::ReferencesFontAsset(references, first));
    EXPECT_FALSE(MaterialReference::ReferencesFontAsset(references, later));
    // The material passed is the font's own, which is what makes the constructed reference
    // default. The reference count starts at 0 whatever the other arguments are.
    MaterialReference constructed{};
    constructed.Construct(3, first, nullptr, first->material, 1.5f);
    EXPECT_TRUE(constructed.isDefaultMaterial);
    EXPECT_EQ(constructed.padding, 1.5f);
    EXPECT_EQ(constructed.referenceCount, 0);
}

// The registries are the process's and keep a key's first entry: this runs in a fresh run of the
// program.
TEST_F(TextMeshMaterialReferenceTest, RegistriesKeepTheFirstEntryOfAKey)
{
    // The font has hash 100 and material key 101. Three later attempts bring another material
    // under 101: a second font, a sprite asset whose own hash is 101, and a direct registration;
    // each time the lookup must still give firstMaterial. The missed lookup near the end has to
    // set found to null, since it still holds firstMaterial from before. For gradients, a null
    // registered second under key 1 must not displace the first.
    EXPECT_IN_FRESH_PROCESS({
        RazezAraruz::Material* firstMaterial = Material();
        TMP_FontAsset* font = NewAsset<TMP_FontAsset>(100, firstMaterial);
        TMP_MaterialReferenceManager::RegisterFontAsset(font);
        // A second font whose material hashes alike: registered, its material not.
        TMP_FontAsset* alike = NewAsset<TMP_FontAsset>(200, Material());
        alike->materialHashCode = font->materialHashCode;
        TMP_MaterialReferenceManager::RegisterFontAsset(alike);
        RazezAraruz::Material* found = nullptr;
        ASSERT_TRUE(TMP_MaterialReferenceManager::TryGetMaterial(font->materialHashCode, &found));
        EXPECT_EQ(found, firstMaterial);
        TMP_FontAsset* foundFont = nullptr;
        EXPECT_TRUE(TMP_MaterialReferenceManager::TryGetFontAsset(200, &foundFont));
        EXPECT_EQ(foundFont, alike);
        EXPECT_TRUE(TMP_MaterialReferenceManager::get_instance()->ContainsFontAsset(font));

        // A sprite asset whose hash is another's material key adds no material either.
        TMP_SpriteAsset* sprites = NewAsset<TMP_SpriteAsset>(font->materialHashCode, Material());
        TMP_MaterialReferenceManager::RegisterSpriteAsset(sprites);
        ASSERT_TRUE(TMP_MaterialReferenceManager::TryGetMaterial(font->materialHashCode, &found));
        EXPECT_EQ(found, firstMaterial);
        TMP_MaterialReferenceManager::RegisterFontMaterial(font->materialHashCode, Material());
        ASSERT_TRUE(TMP_MaterialReferenceManager::TryGetMaterial(font->materialHashCode, &found));
        EXPECT_EQ(found, firstMaterial);

        // Registering under a hash sets a zero hash code, keeps another.
        TMP_SpriteAsset* unnamed = NewAsset<TMP_SpriteAsset>(0, Material());
        TMP_MaterialReferenceManager::RegisterSpriteAsset(777, unnamed);
        EXPECT_EQ(unnamed->hashCode, 777);
        TMP_SpriteAsset* named = NewAsset<TMP_SpriteAsset>(5, Material());
        TMP_MaterialReferenceManager::RegisterSpriteAsset(778, named);
        EXPECT_EQ(named->hashCode, 5);
        EXPECT_TRUE(TMP_MaterialReferenceManager::get_instance()->ContainsSpriteAsset(unnamed));

        EXPECT_FALSE(TMP_MaterialReferenceManager::TryGetMaterial(-424242, &found));
        EXPECT_EQ(found, nullptr);
        TextMesh::TMP_ColorGradient* gradient = nullptr;
        EXPECT_FALSE(TMP_MaterialReferenceManager::TryGetColorGradient(1, &gradient));
        TextMesh::TMP_ColorGradient* made = TextMesh::TMP_ColorGradient::New();
        Track(made);
        TMP_MaterialReferenceManager::RegisterColorGradient(1, made);
        TMP_MaterialReferenceManager::RegisterColorGradient(1, nullptr);
        EXPECT_TRUE(TMP_MaterialReferenceManager::TryGetColorGradient(1, &gradient));
        EXPECT_EQ(gradient, made);
    });
}

// Goes once through adding, growing and registering. The registries keep what is put in them, so
// the asset hashes and registration keys used here are negative, apart from the keys the tests
// above register or look up.
class MaterialReferenceWarmUp : public enginetests::WarmUpRun<TextMeshMaterialReferenceTest>
{
protected:
    void Exercise() override
    {
        TMP_FontAsset* font = NewAsset<TMP_FontAsset>(-1, Material());
        // A single slot makes the second add below, with a fresh material, take the growing path.
        scripting::Array* references = References(1);
        TMP_MaterialIdMap* ids = TMP_MaterialIdMap::New();
        MaterialReference::FindOrAddFontMaterial(font->material, font, references, ids);
        MaterialReference::FindOrAddFontMaterial(Material(), font, references, ids);
        TMP_MaterialReferenceManager::get_instance();
        TMP_SpriteAsset* sprites = NewAsset<TMP_SpriteAsset>(-3, Material());
        TMP_MaterialReferenceManager::RegisterSpriteAsset(sprites);
        TMP_MaterialReferenceManager::RegisterFontAsset(font);
        // The asset already has the nonzero hash code -3 and keeps it, so this adds a second key
        // for the same asset.
        TMP_MaterialReferenceManager::RegisterSpriteAsset(-4, sprites);
        TextMesh::TMP_ColorGradient* gradient = TextMesh::TMP_ColorGradient::New();
        Track(gradient);
        TMP_MaterialReferenceManager::RegisterColorGradient(-5, gradient);
        TMP_MaterialReferenceManager::TryGetColorGradient(-5, &gradient);
        RazezAraruz::Material* material = nullptr;
        // Nothing is registered under -6, so this lookup takes the path of a missing key.
        TMP_MaterialReferenceManager::TryGetMaterial(-6, &material);
        TMP_FontAsset* foundFont = nullptr;
        TMP_MaterialReferenceManager::TryGetFontAsset(-1, &foundFont);
        TMP_SpriteAsset* foundSprites = nullptr;
        TMP_MaterialReferenceManager::TryGetSpriteAsset(-3, &foundSprites);
    }
};
// A plain function, because the registration below takes a function pointer; the run object lives
// only for the call.
void RunMaterialReferenceWarmUp()
{
    MaterialReferenceWarmUp warm;
    warm.Run();
}
// The constant is there for its initialiser, which registers the warm-up during static
// initialisation, before the tests run.
const bool g_MaterialReferenceWarmUpAdded = enginetests::AddTestWarmUp(&RunMaterialReferenceWarmUp);
} // namespace
} // namespace uitests
