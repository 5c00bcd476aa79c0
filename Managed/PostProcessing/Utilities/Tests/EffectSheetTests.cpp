// Effect sheets and their cache: one sheet per shader by name and by object, material names from the
// part after the last '/', refusals of missing and destroyed shaders, keyword forwarding and
// clearing, Release twice, and ReleaseAll destroying every material before new sheets are made.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"

namespace posttests
{
namespace
{
using RazezAraruz::Material;
using RazezAraruz::Object;
using Vantorel::Post::EffectSheet;
using Vantorel::Post::EffectSheetCache;
using EffectSheetTest = PostObjectsTest;

// Copies the material's keyword array into UTF-8 strings in the order the array gives them, so a
// test can compare whole lists with ==. That order counts in the comparison, and an empty vector
// means no keyword is enabled.
std::vector<std::string> Keywords(Material* material)
{
    std::vector<std::string> keywords;
    scripting::Array* list = material->get_shaderKeywords();
    for (std::size_t i = 0; i < scripting::ArrayLength(list); ++i)
    {
        std::string text;
        scripting::StringToUtf8(static_cast<scripting::String*>(scripting::ArrayGetReference(list, i)), text);
        keywords.push_back(text);
    }
    return keywords;
}

TEST_F(EffectSheetTest, OneSheetPerShaderByNameAndByObject)
{
    // The shader has to exist before the cache is asked by name, since the lookup by name must
    // find it.
    RazezAraruz::Shader* shader = NewShader("Vantorel/Tests/Post Probe");
    EffectSheetCache* cache = EffectSheetCache::New();
    EffectSheet* byName = cache->GetSheetByName(scripting::StringNew("Vantorel/Tests/Post Probe"));
    ASSERT_NE(byName, nullptr);
    // Both routes must end at the same entry, so the sheet made by name is compared by address
    // with the one found by object.
    EXPECT_EQ(cache->GetSheetOf(shader), byName);
    EXPECT_EQ(cache->GetSheetByName(scripting::StringNew("Vantorel/Tests/Post Probe")), byName);
    // Three requests have been made by now. A count of 1 shows that neither the other route nor
    // the repeated name added an entry.
    EXPECT_EQ(cache->m_Sheets->GetCount(), 1);
    Material* material = byName->get_sheetMaterial();
    // op_Implicit asks whether the engine object is alive. A plain null check would not do,
    // because the pointer to a destroyed object stays non-null.
    ASSERT_TRUE(Object::op_Implicit(material));
    EXPECT_EQ(material->get_shader(), shader);
    EXPECT_EQ(static_cast<std::int32_t>(material->get_hideFlags()), Vantorel::Post::kStackHideFlags);
    EXPECT_NE(byName->get_propertyBlock(), nullptr);
    cache->ReleaseAll();
}

TEST_F(EffectSheetTest, MaterialsAreNamedAfterThePartPastTheLastSlash)
{
    struct Case
    {
        const char* shaderName;
        const char* materialName;
    };
    // The cut is at the last slash: the two-slash name loses "Vantorel/Tests/", not just
    // "Vantorel/". A name without a slash is kept whole, and "Trailing/" leaves an empty part, so
    // the material name ends in the space after the prefix.
    const Case cases[] = {{"Vantorel/Tests/Post Two Slashes", "PostSheet Post Two Slashes"},
                          {"Vantorel/Post One", "PostSheet Post One"},
                          {"NoSlash", "PostSheet NoSlash"},
                          {"Trailing/", "PostSheet "}};
    EffectSheetCache* cache = EffectSheetCache::New();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shaderName);
        EffectSheet* sheet = cache->GetSheetOf(NewShader(c.shaderName));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Text(sheet->get_sheetMaterial()->get_name()), c.materialName);
    }
    cache->ReleaseAll();
}

TEST_F(EffectSheetTest, MissingNullAndDestroyedShadersAreRefusedAndNothingIsCached)
{
    EffectSheetCache* cache = EffectSheetCache::New();
    RazezAraruz::Shader* gone = NewShader("Vantorel/Tests/Post Gone");
    // Destroyed at once rather than at the end of a frame, so the shader is already dead when the
    // third case passes its pointer in.
    Object::DestroyImmediate(gone);
    struct Case
    {
        const char* name;
        // The call is held back in a function so that it runs inside Raised, which hands back the
        // exception it threw.
        std::function<void()> call;
        const char* shown;
    };
    // The quoted part tells the refusals apart: the name asked for, nothing for a null shader, and
    // the word null for a destroyed one.
    const Case cases[] = {
        {"a name that finds nothing",
         [&] { cache->GetSheetByName(scripting::StringNew("Vantorel/Tests/Absent")); },
         "Shader 'Vantorel/Tests/Absent' was not found or cannot be used."},
        {"a null shader", [&] { cache->GetSheetOf(nullptr); }, "Shader '' was not found or cannot be used."},
        {"a destroyed shader", [&] { cache->GetSheetOf(gone); },
         "Shader 'null' was not found or cannot be used."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scripting::Exception* raised = Raised(c.call);
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::ArgumentException::ManagedClass());
        EXPECT_EQ(Text(scripting::ExceptionGetMessage(raised)), c.shown);
    }
    // A refusal must not leave an entry behind, or a later request for the same key could be
    // answered from it.
    EXPECT_EQ(cache->m_Sheets->GetCount(), 0);
}

TEST_F(EffectSheetTest, KeywordsForwardClearAndAReleasedSheetRefusesThem)
{
    EffectSheetCache* cache = EffectSheetCache::New();
    EffectSheet* sheet = cache->GetSheetOf(NewShader("Vantorel/Tests/Post Keywords"));
    // Taken before Release, because the sheet returns null afterwards and the pointer is still
    // needed to see whether the material was destroyed.
    Material* material = sheet->get_sheetMaterial();
    sheet->EnableKeyword(scripting::StringNew("POST_A"));
    sheet->EnableKeyword(scripting::StringNew("POST_B"));
    sheet->DisableKeyword(scripting::StringNew("POST_A"));
    EXPECT_EQ(Keywords(material), (std::vector<std::string>{"POST_B"}));
    sheet->ClearKeywords();
    EXPECT_TRUE(Keywords(material).empty());

    // Release has two stages: the sheet drops its material at once, while the material itself is
    // destroyed when the next frame runs.
    sheet->Release();
    EXPECT_EQ(sheet->get_sheetMaterial(), nullptr);
    EXPECT_NE(sheet->get_propertyBlock(), nullptr) << "the property block stays";
    sheet->Release(); // a second Release does nothing
    RunFrames(1);
    EXPECT_FALSE(Object::op_Implicit(material)) << "the deferred destroy ran";
    // With the material gone, a keyword call raises a null reference exception instead of being
    // silently ignored.
    scripting::Exception* raised = Raised([&] { sheet->EnableKeyword(scripting::StringNew("POST_A")); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
    cache->ReleaseAll();
}

TEST_F(EffectSheetTest, ReleaseAllDestroysEveryMaterialAndTheNextRequestBuildsAFreshSheet)
{
    RazezAraruz::Shader* first = NewShader("Vantorel/Tests/Post First");
    RazezAraruz::Shader* second = NewShader("Vantorel/Tests/Post Second");
    EffectSheetCache* cache = EffectSheetCache::New();
    EffectSheet* firstSheet = cache->GetSheetOf(first);
    EffectSheet* secondSheet = cache->GetSheetOf(second);
    // The old materials and the property block are kept in locals so that, after the release, they
    // can be tested for life and compared with the new sheet's.
    Material* firstMaterial = firstSheet->get_sheetMaterial();
    Material* secondMaterial = secondSheet->get_sheetMaterial();
    RazezAraruz::MaterialPropertyBlock* firstBlock = firstSheet->get_propertyBlock();
    cache->ReleaseAll();
    EXPECT_EQ(cache->m_Sheets->GetCount(), 0);
    EXPECT_EQ(firstSheet->get_sheetMaterial(), nullptr);
    EXPECT_EQ(secondSheet->get_sheetMaterial(), nullptr);
    // The cache is already empty and the sheets already hold null, but the materials die only once
    // a frame has run.
    RunFrames(1);
    EXPECT_FALSE(Object::op_Implicit(firstMaterial));
    EXPECT_FALSE(Object::op_Implicit(secondMaterial));

    EffectSheet* again = cache->GetSheetOf(first);
    ASSERT_NE(again, nullptr);
    // Handing back the old sheet would give the caller one whose material is null.
    EXPECT_NE(again, firstSheet);
    EXPECT_TRUE(Object::op_Implicit(again->get_sheetMaterial()));
    EXPECT_NE(again->get_sheetMaterial(), firstMaterial);
    // The new sheet has a block of its own, so values set through the old sheet's block do not
    // carry over.
    EXPECT_NE(again->get_propertyBlock(), firstBlock);
    cache->ReleaseAll();
    // Lets the deferred destroy of the last material run before the test ends.
    RunFrames(1);
}
} // namespace
} // namespace posttests
