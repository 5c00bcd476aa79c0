// The stencil variants: pass-through requests, the missing-property warning, the variant's values,
// name and alpha clip, sharing with counts, and destruction with the last release.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/TestShaders.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Material;
using RazezAraruz::UI::StencilMaterialCache;
namespace ui = RazezAraruz::UI;

// The order matters. NewBaseMissing gives a material the first few of these, and the warning is
// expected to name the first one that is absent.
const char* const kStencilProperties[] = {ui::kStencilRefProperty,       ui::kStencilOpProperty,
                                          ui::kStencilCompareProperty,   ui::kStencilReadMaskProperty,
                                          ui::kStencilWriteMaskProperty, ui::kColorWriteMaskProperty};

// The managed reference stays non-null after its object is destroyed, so liveness has to be asked
// through the engine's own conversion. Null counts as not alive.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

float Value(Material* material, const char* property)
{
    // The properties are read back as floats even where they were set as integers, so the tests
    // convert the expected values to float.
    return material->GetFloat(scripting::StringNew(property));
}

std::string NameOf(RazezAraruz::Object* object)
{
    std::string name;
    scripting::StringToUtf8(object->get_name(), name);
    return name;
}

bool HasKeyword(Material* material, const char* keyword)
{
    scripting::Array* keywords = material->get_shaderKeywords();
    // A null keyword array is taken as having no keywords, and the loop then ends before it reads
    // the array.
    for (std::size_t i = 0; keywords != nullptr && i < scripting::ArrayLength(keywords); ++i)
        if (scripting::StringEqualsUtf8(scripting::ArrayData<scripting::String*>(keywords)[i], keyword))
            return true;
    return false;
}

// A shader declaring the interface's stencil properties and alpha clip with their pass-through
// values, as the default interface shaders do.
RazezAraruz::Shader* NewStencilShader()
{
    // The tests that check a base is left unchanged expect the defaults given here: 0 for the
    // reference, 8 for the compare function and 15 for the colour mask.
    return NewTestShader("Tests/StencilInterface", {{ui::kStencilCompareProperty, 8},
                                                    {ui::kStencilRefProperty, 0},
                                                    {ui::kStencilOpProperty, 0},
                                                    {ui::kStencilWriteMaskProperty, 255},
                                                    {ui::kStencilReadMaskProperty, 255},
                                                    {ui::kColorWriteMaskProperty, 15},
                                                    {ui::kUIAlphaClipProperty, 0}});
}

// A material of the stencil shader.
Material* NewStencilBase(RazezAraruz::Shader* shader, const char* name)
{
    Material* base = Material::New(shader);
    base->set_name(scripting::StringNew(name));
    return base;
}
// A material of a shader without stencil properties that is given the leading ones of them
// all but `missing`.
Material* NewBaseMissing(const char* name, int missing)
{
    // The interface's default material in a test has the error shader: no stencil properties.
    Material* base = Material::New(ui::Graphic::get_defaultGraphicMaterial());
    base->set_name(scripting::StringNew(name));
    // With 6 missing nothing is set, and with 1 missing the first five are. The first absent
    // property is therefore the one at index present: index 3, the read mask, when 3 are missing.
    const int present = static_cast<int>(std::size(kStencilProperties)) - missing;
    for (int i = 0; i < present; ++i)
        base->SetInt(scripting::StringNew(kStencilProperties[i]), 0);
    return base;
}

class StencilMaterialCacheTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        shader = NewStencilShader();
    }
    void TearDown() override
    {
        // The variants go first, then a frame runs so that any delayed destruction can finish, and
        // only then is the shader they were built on destroyed.
        StencilMaterialCache::ClearAll();
        RunFrame();
        RazezAraruz::Object::DestroyImmediate(shader);
        UITest::TearDown();
    }
    RazezAraruz::Shader* shader = nullptr;
    // Counts variants, not requests: equal requests add to the count inside one entry.
    static std::int32_t EntryCount() { return StencilMaterialCache::Entries()->GetCount(); }
};

TEST_F(StencilMaterialCacheTest, RequestsWithNothingToDoReturnTheBase)
{
    Material* base = NewStencilBase(shader, "Plain");
    // A stencil id of 0 with the full colour mask of 15 asks for nothing, so no variant is made.
    EXPECT_EQ(StencilMaterialCache::Add(base, 0, 0, 8, 15), base);
    // A negative id is treated like 0, and then the operation, the compare function and the masks
    // make no difference.
    EXPECT_EQ(StencilMaterialCache::Add(base, -3, 2, 3, 15, 1, 1), base);
    EXPECT_EQ(StencilMaterialCache::Add(nullptr, 1, 2, 8, 15), nullptr);
    EXPECT_EQ(EntryCount(), 0);
    // A colour mask alone is a variant even without a stencil id.
    Material* hidden = StencilMaterialCache::Add(base, 0, 0, 8, 0);
    EXPECT_NE(hidden, base);
    EXPECT_EQ(Value(hidden, ui::kColorWriteMaskProperty), 0.0f);
    EXPECT_EQ(EntryCount(), 1);
    // The variant made from this base is still in the cache here. TearDown releases it through
    // ClearAll.
    RazezAraruz::Object::DestroyImmediate(base);
}

TEST_F(StencilMaterialCacheTest, ABaseWithoutAStencilPropertyIsUsedUnchangedWithAWarning)
{
    struct Case
    {
        int missing;
        const char* named;
    };
    // Six missing leaves the first property absent, one missing only the last, and three missing
    // the fourth. Together they show that the check covers the whole list and reports the first
    // gap.
    for (const Case& c : {Case{6, ui::kStencilRefProperty}, Case{1, ui::kColorWriteMaskProperty},
                          Case{3, ui::kStencilReadMaskProperty}})
    {
        Material* base = NewBaseMissing("Bare", c.missing);
        // The capture has to be in place before the request, since the warning is logged during
        // Add.
        LogCapture log;
        // The id has to be above 0 here. With 0 and a full colour mask the request would pass
        // through before any property was looked at.
        EXPECT_EQ(StencilMaterialCache::Add(base, 1, 2, 8, 15), base) << c.named;
        const std::string middle = std::string(ui::kStencilMissingPropertyMiddle) + c.named;
        EXPECT_EQ(log.Count(middle.c_str()), 1u) << c.named;
        EXPECT_EQ(log.Count("Bare"), 1u) << c.named;
        EXPECT_EQ(EntryCount(), 0) << c.named;
        RazezAraruz::Object::DestroyImmediate(base);
    }
}

TEST_F(StencilMaterialCacheTest, AVariantCarriesItsParametersNameAndAlphaClip)
{
    struct Case
    {
        std::int32_t id, op, comp, colorMask, readMask, writeMask;
        // In these cases alpha clip is on where the operation is not 0 and the write mask is above
        // 0. The last case has operation 2 but write mask 0, so it stays off.
        bool alphaClip;
        const char* name;
    };
    // The expected names spell out the colour mask: 15 is written as All, 0 stays a number, and 9,
    // which is 8 + 1, lists its two channels.
    const Case cases[] = {
        {1, 2, 8, 15, 255, 255, true,
         "Stencil Id:1, Op:Replace, Comp:Always, WriteMask:255, ReadMask:255, ColorMask:All, AlphaClip:True "
         "(Base)"},
        {1, 1, 8, 0, 255, 255, true,
         "Stencil Id:1, Op:Zero, Comp:Always, WriteMask:255, ReadMask:255, ColorMask:0, AlphaClip:True "
         "(Base)"},
        {3, 0, 3, 15, 3, 0, false,
         "Stencil Id:3, Op:Keep, Comp:Equal, WriteMask:0, ReadMask:3, ColorMask:All, AlphaClip:False (Base)"},
        {3, 2, 3, 9, 1, 3, true,
         "Stencil Id:3, Op:Replace, Comp:Equal, WriteMask:3, ReadMask:1, ColorMask:Alpha, Red, "
         "AlphaClip:True (Base)"},
        {1, 2, 3, 15, 1, 0, false,
         "Stencil Id:1, Op:Replace, Comp:Equal, WriteMask:0, ReadMask:1, ColorMask:All, AlphaClip:False "
         "(Base)"},
    };
    Material* base = NewStencilBase(shader, "Base");
    for (const Case& c : cases)
    {
        Material* variant =
            StencilMaterialCache::Add(base, c.id, c.op, c.comp, c.colorMask, c.readMask, c.writeMask);
        // This has to stop the test on failure, because the lines below call methods on the
        // variant.
        ASSERT_TRUE(Alive(variant)) << c.name;
        EXPECT_NE(variant, base) << c.name;
        EXPECT_EQ(NameOf(variant), c.name);
        EXPECT_EQ(variant->get_hideFlags(), RazezAraruz::HideFlags::HideAndDontSave) << c.name;
        EXPECT_EQ(Value(variant, ui::kStencilRefProperty), static_cast<float>(c.id)) << c.name;
        EXPECT_EQ(Value(variant, ui::kStencilOpProperty), static_cast<float>(c.op)) << c.name;
        EXPECT_EQ(Value(variant, ui::kStencilCompareProperty), static_cast<float>(c.comp)) << c.name;
        EXPECT_EQ(Value(variant, ui::kStencilReadMaskProperty), static_cast<float>(c.readMask)) << c.name;
        EXPECT_EQ(Value(variant, ui::kStencilWriteMaskProperty), static_cast<float>(c.writeMask)) << c.name;
        EXPECT_EQ(Value(variant, ui::kColorWriteMaskProperty), static_cast<float>(c.colorMask)) << c.name;
        EXPECT_EQ(Value(variant, ui::kUIAlphaClipProperty), c.alphaClip ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(HasKeyword(variant, ui::kUIAlphaClipKeyword), c.alphaClip) << c.name;
    }
    // No variant is released in the loop, so one entry for each case shows that none of them were
    // merged.
    EXPECT_EQ(EntryCount(), static_cast<std::int32_t>(std::size(cases)));
    EXPECT_FALSE(HasKeyword(base, ui::kUIAlphaClipKeyword)) << "the base is left as it was";
    EXPECT_EQ(Value(base, ui::kStencilRefProperty), 0.0f);
    EXPECT_EQ(Value(base, ui::kStencilCompareProperty), 8.0f);
    EXPECT_EQ(Value(base, ui::kColorWriteMaskProperty), 15.0f);
    RazezAraruz::Object::DestroyImmediate(base);
}

TEST_F(StencilMaterialCacheTest, EqualRequestsShareOneCountedVariantDestroyedWithTheLastRelease)
{
    Material* base = NewStencilBase(shader, "Shared");
    Material* other = NewStencilBase(shader, "Other");
    // The five-argument form is the seven-argument one with full read and write masks.
    Material* first = StencilMaterialCache::Add(base, 1, 0, 3, 15, 255, 255);
    Material* second = StencilMaterialCache::Add(base, 1, 0, 3, 15);
    ASSERT_TRUE(Alive(first));
    EXPECT_EQ(second, first);
    // Stops the test unless there is exactly one entry, so that reading item 0 next is valid.
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_EQ(StencilMaterialCache::Entries()->GetItem(0)->count, 2);
    // Any differing parameter or base is a variant of its own.
    EXPECT_NE(StencilMaterialCache::Add(base, 1, 0, 3, 15, 1, 255), first);
    // Each call in this group differs from the first request in one argument only. The seven new
    // variants and the first one make the 8 entries expected afterwards.
    EXPECT_NE(StencilMaterialCache::Add(base, 1, 0, 3, 15, 255, 0), first);
    EXPECT_NE(StencilMaterialCache::Add(base, 1, 0, 3, 0), first);
    EXPECT_NE(StencilMaterialCache::Add(base, 1, 2, 3, 15), first);
    EXPECT_NE(StencilMaterialCache::Add(base, 1, 0, 8, 15), first);
    EXPECT_NE(StencilMaterialCache::Add(base, 3, 0, 3, 15), first);
    EXPECT_NE(StencilMaterialCache::Add(other, 1, 0, 3, 15), first);
    EXPECT_EQ(EntryCount(), 8);

    // Releasing what the cache does not hold changes nothing.
    StencilMaterialCache::Remove(nullptr);
    // The base is not a variant, so releasing it must not destroy it, although variants in the
    // cache were made from it.
    StencilMaterialCache::Remove(base);
    EXPECT_EQ(EntryCount(), 8);
    EXPECT_TRUE(Alive(base));

    // The two equal requests left a count of 2, so this release only lowers it to 1 and the
    // material lives on.
    StencilMaterialCache::Remove(first);
    RunFrame();
    EXPECT_TRUE(Alive(first)) << "one reference is still held";
    EXPECT_EQ(StencilMaterialCache::Entries()->GetItem(0)->count, 1);
    // The count reaches 0 and the entry leaves the list at once, taking it from 8 to 7. Whether
    // the material itself is gone is checked only after a frame has run.
    StencilMaterialCache::Remove(first);
    EXPECT_EQ(EntryCount(), 7);
    RunFrame();
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(Alive(base));
    // A new request after the last release makes a new variant.
    Material* again = StencilMaterialCache::Add(base, 1, 0, 3, 15);
    EXPECT_TRUE(Alive(again));
    // New entries are added at the end of the list, so the last item is the one just made, with a
    // count starting at 1.
    EXPECT_EQ(StencilMaterialCache::Entries()->GetItem(EntryCount() - 1)->count, 1);

    // Clearing drops every entry, even those still counted as held. The bases belong to the caller
    // and stay alive.
    StencilMaterialCache::ClearAll();
    EXPECT_EQ(EntryCount(), 0);
    RunFrame();
    EXPECT_FALSE(Alive(again));
    EXPECT_TRUE(Alive(base) && Alive(other));
    RazezAraruz::Object::DestroyImmediate(base);
    RazezAraruz::Object::DestroyImmediate(other);
}

// The cache's list and entry class, the logged warning and the variant names before the first
// test's memory baseline.
class StencilCacheWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override
    {
        Material* bare = NewBaseMissing("Bare", 6);
        {
            // The capture lives only in this block, so it takes in the expected warning and is
            // gone before the rest of the run.
            LogCapture log;
            StencilMaterialCache::Add(bare, 1, 2, 8, 15);
        }
        RazezAraruz::Shader* shader = NewStencilShader();
        Material* base = NewStencilBase(shader, "Base");
        // Adding and releasing in one statement runs through both the creation of an entry with
        // its name and the destruction after the last release.
        StencilMaterialCache::Remove(StencilMaterialCache::Add(base, 1, 2, 8, 15));
        StencilMaterialCache::ClearAll();
        RunFrame();
        // The materials are destroyed before the shader, and the cache was emptied before either,
        // as in the fixture's TearDown.
        RazezAraruz::Object::DestroyImmediate(base);
        RazezAraruz::Object::DestroyImmediate(bare);
        RazezAraruz::Object::DestroyImmediate(shader);
    }
};

void RunStencilCacheWarmUp()
{
    StencilCacheWarmUp warm;
    warm.Run();
}
// The initialiser registers the warm-up while static objects are being set up, so it is in place
// before any test starts. The variable exists only to make that call happen.
const bool g_StencilCacheWarmUpAdded = enginetests::AddTestWarmUp(&RunStencilCacheWarmUp);
} // namespace
} // namespace uitests
