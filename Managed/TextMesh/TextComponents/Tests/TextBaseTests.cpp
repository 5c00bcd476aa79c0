// TMP_TextBase's state and properties: the defaults, one row per property setter (an unchanged value
// does nothing, a new one is stored and sets exactly its flags and calls, in order), the font size
// under automatic sizing, linking, pixelsPerUnit, CloneMaterial, the gradient preset, the cross-fades,
// LayoutWithoutRendering and the material-backed getters.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/TextMesh/Materials/Tests/TextMaterialTestSupport.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextBaseQueries.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace uitests
{
// The virtual operations a setter may call, in call order (names are literals).
std::vector<const char*> g_TextCalls;

// A text whose virtual operations record their calls.
struct TextProbe : TextMesh::TMP_UIText
{
    // The probe is a managed class derived from TMP_UIText, so it can be added to an object as a
    // component, and the setters under test run unchanged on it while their virtual calls land in
    // the bodies below.
    SCRIPTING_OBJECT(TextProbe, TextMesh::TMP_UIText)

    void Record(const char* what) { g_TextCalls.push_back(what); }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/Tests/TextProbe.members.inc"
};

// The probe bodies log a name in place of the component's own work. What a setter does itself is
// then visible apart from what it hands on to its virtual operations.
inline void TextProbe::ResolveFontAssetProbe()
{
    Record("ResolveFontAsset");
}
inline void TextProbe::AssignSharedMaterialProbe(RazezAraruz::Material* m)
{
    Record("AssignSharedMaterial");
    // The material is stored as well as logged, because the setter compares against
    // m_SharedMaterial. Without this line, assigning the same material a second time would look
    // like a change.
    m_SharedMaterial = m;
}
// Both set_sharedMaterials and set_materialInstances end here, so their cases expect the same name
// in the log.
inline void TextProbe::AssignSharedMaterialsProbe(scripting::Array*)
{
    Record("AssignSharedMaterials");
}
inline void TextProbe::ApplyFaceColorProbe(RazezAraruz::Color32)
{
    Record("ApplyFaceColor");
}
inline void TextProbe::ApplyOutlineColorProbe(RazezAraruz::Color32)
{
    Record("ApplyOutlineColor");
}
inline void TextProbe::ApplyOutlineWidthProbe(float)
{
    Record("ApplyOutlineWidth");
}
inline void TextProbe::ApplyDepthModeProbe()
{
    Record("ApplyDepthMode");
}
inline void TextProbe::ApplyCullModeProbe()
{
    Record("ApplyCullMode");
}
inline float TextProbe::ComputePaddingProbe()
{
    Record("ComputePadding");
    // An unusual value, unlike the 0 of the base body, so that a test can tell that m_Padding was
    // filled from this call.
    return 2.5f;
}
inline void TextProbe::RefreshPaddingProbe()
{
    Record("RefreshPadding");
}
inline void TextProbe::UpdateMarginSizeProbe()
{
    Record("UpdateMarginSize");
}
inline void TextProbe::ForceRebuildProbe()
{
    // The render mode is read during the call. LayoutWithoutRendering changes it only for the
    // length of the rebuild, so the log entry is the one trace of the temporary value.
    Record(m_RenderMode == 0 ? "ForceRebuild(layout only)" : "ForceRebuild(draw)");
}
// Nothing is faded here: the arguments are dropped, and the log shows only that the call was
// passed on.
inline void TextProbe::TweenColorProbe(RazezAraruz::Color, float, bool, bool)
{
    Record("TweenColor");
}
inline void TextProbe::TweenAlphaProbe(float, float, bool)
{
    Record("TweenAlpha");
}
// The three marks log single letters, V for vertices, L for layout and M for material, because
// nearly every expected list below contains them.
inline void TextProbe::MarkVerticesDirtyProbe()
{
    Record("V");
}
inline void TextProbe::MarkLayoutDirtyProbe()
{
    Record("L");
}
inline void TextProbe::MarkMaterialDirtyProbe()
{
    Record("M");
}
} // namespace uitests

using TextMesh::TMP_TextBaseVirtuals;
using uitests::TextProbe;

namespace uitests
{
// The member list is read three times with a different macro set: inside the class to declare,
// here to define, and in the registration below. A virtual operation added to the list therefore
// needs its probe body above as well.
#define SCRIPTING_MEMBERS_DEFINE TextProbe
#include "Managed/TextMesh/TextComponents/Tests/TextProbe.members.inc"
} // namespace uitests

// The registration stands at global scope, so the names of uitests are brought in before the
// member list is read.
SCRIPTING_CLASS(TextProbe, "TextFixture", "TextProbe", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/Tests/TextProbe.members.inc"
}

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::Vector4;
using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;
using Calls = std::vector<std::string>;

// The three flags and the input source.
struct Flags
{
    // Read fills these in the order m_PropertiesChanged, m_LayoutInputDirty, m_ParseRequired.
    // Every Flags literal and the ROW arguments depend on that order, and since all three are bool
    // the compiler would not notice two of them swapped.
    bool p, s, r;
    // Taken from m_InputSource. Clear sets it to 0, and assigning a text makes it 3, so a 0 in an
    // expectation means that the setter left it alone.
    std::int32_t source;
    bool operator==(const Flags&) const = default;
};

// It stands in the same namespace as Flags so that GoogleTest finds it by argument-dependent
// lookup and prints the four values when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Flags& f)
{
    return out << "{P " << f.p << ", S " << f.s << ", R " << f.r << ", source " << f.source << "}";
}

// The log holds C strings and the expectations hold std::string; converting each entry lets both
// go through one function. {"V", "L"} becomes "V L" and an empty list becomes "", so comparing the
// joined text checks order and count at once, and compares the characters rather than pointers.
template <class List>
std::string Joined(const List& calls)
{
    std::string out;
    for (const auto& c : calls)
        out += (out.empty() ? "" : " ") + std::string(c);
    return out;
}

class TextBaseTest : public TextMaterialTest
{
protected:
    // On an inactive object: the wake (which applies the package defaults) has not run.
    TextProbe* NewProbe(const char* name = "Text") { return AddScriptTo<TextProbe>(InactiveObject(name)); }
    // The object is switched off before it is handed out, because a component added to an active
    // object could wake at once and overwrite the values the tests expect.
    RazezAraruz::GameObject* InactiveObject(const char* name)
    {
        RazezAraruz::GameObject* object = NewObject(name);
        object->SetActive(false);
        return object;
    }
    // Call this after the set-up and before the step under test, as setters used in the set-up
    // leave flags and log entries too. It resets only the flags, the input source and the log;
    // property values stay. The log is shared by all probes, so clearing one text drops the calls
    // of the others as well.
    static void Clear(TMP_TextBase* t)
    {
        t->m_PropertiesChanged = t->m_LayoutInputDirty = t->m_ParseRequired = false;
        t->m_InputSource = 0;
        g_TextCalls.clear();
    }
    // Takes a copy of the state, so the comparison shows all four values together and a failure
    // prints them in one line.
    static Flags Read(TMP_TextBase* t)
    {
        return Flags{t->m_PropertiesChanged, t->m_LayoutInputDirty, t->m_ParseRequired, t->m_InputSource};
    }
    template <class T>
    T* NewAsset()
    {
        auto* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Track(asset);
        return asset;
    }
    void TearDown() override
    {
        // Swapping with an empty vector gives the buffer back, where clear() would keep the
        // capacity for the rest of the process. It is done before the base fixture's TearDown so
        // that the memory is already returned by then.
        std::vector<const char*>().swap(g_TextCalls);
        TextMaterialTest::TearDown();
    }
};

// The asset classes and what a font, a sprite set and a gradient preset set up on first use stay for
// the process.
class TextBaseWarmUp : public enginetests::WarmUpRun<TextBaseTest>
{
protected:
    void Exercise() override
    {
        // The same helpers and setters as in the tests are used, so what they set up on first use
        // is made here and not counted against whichever test happens to run first.
        TextProbe* t = NewProbe();
        t->set_font(NewAsset<TextMesh::TMP_FontAsset>());
        t->set_spriteAsset(NewAsset<TextMesh::TMP_SpriteAsset>());
        t->set_gradientPreset(NewAsset<TextMesh::TMP_ColorGradient>());
        // A text's first materials, and the growth of its reference array past them.
        RazezAraruz::Shader* shader = NewShader("Probe", {});
        // The reference array starts with 32 slots, so 33 different materials are the fewest that
        // make it grow.
        for (std::int32_t i = 0; i < 33; ++i)
            TextMesh::MaterialReference::FindOrAddFontMaterial(
                NewMaterial(shader), t->m_FontAsset, t->m_MaterialReferences, t->m_MaterialIndexById);
        // The classes' attribute lists, built on their first query.
        for (scripting::ClassRecord* klass : {TMP_TextBase::ManagedClass(), TMP_UIText::ManagedClass(),
                                              TextMesh::TMP_WorldText::ManagedClass()})
            scripting::ClassGetCustomAttributes(klass, RazezAraruz::ComponentMenuAttribute::ManagedClass(),
                                                false);
    }
};
void RunTextBaseWarmUp()
{
    TextBaseWarmUp warm;
    warm.Run();
}
// The initialiser is what matters: it runs during static initialisation, before main, and so adds
// the warm-up without any test having to call it.
const bool g_TextBaseWarmUpAdded = enginetests::AddTestWarmUp(&RunTextBaseWarmUp);

TEST_F(TextBaseTest, ANewTextStartsWithItsDefaults)
{
    // The plain component is used here and not the probe. Its object is inactive, so the values
    // are those of construction and not those the package settings would write.
    TMP_UIText* t = AddScriptTo<TMP_UIText>(InactiveObject("Text"));
    ASSERT_NE(t, nullptr);
    struct Case
    {
        const char* field;
        // A double holds each of these ints and floats exactly, so one comparison serves all
        // fields, with bools as 0 or 1.
        double actual, expected;
    };
    // Fractions are written as float literals on purpose: 0.4f widened to double is not 0.4, so a
    // plain 0.4 would never match the stored float. The large negative integer shows the other
    // side, as -2147483647 is exact in a double but would round to -2147483648 in a float. The
    // alignment 257 is 256 + 1, the top row and the left column.
    const Case cases[] = {
        {"m_FontSize", t->m_FontSize, 36},
        {"m_BaseFontSize", t->m_BaseFontSize, 36},
        {"m_FontWeight", static_cast<double>(t->m_FontWeight), 400},
        {"m_Alignment", static_cast<double>(t->m_Alignment), 257},
        {"m_TagLineHeight", t->m_TagLineHeight, -32767},
        {"m_WrapRatio", t->m_WrapRatio, 0.4f},
        {"m_FirstOverflowCharacter", static_cast<double>(t->m_FirstOverflowCharacter), -1},
        {"m_RichText", static_cast<double>(t->m_RichText), 1},
        {"m_ParseEscapes", static_cast<double>(t->m_ParseEscapes), 1},
        {"m_RenderMode", static_cast<double>(t->m_RenderMode), 255},
        {"m_MaxVisibleCharacters", static_cast<double>(t->m_MaxVisibleCharacters), 99999},
        {"m_MaxVisibleWords", static_cast<double>(t->m_MaxVisibleWords), 99999},
        {"m_MaxVisibleLines", static_cast<double>(t->m_MaxVisibleLines), 99999},
        {"m_UseVisibleDescender", static_cast<double>(t->m_UseVisibleDescender), 1},
        {"m_Page", static_cast<double>(t->m_Page), 1},
        {"m_TagWidth", t->m_TagWidth, -1},
        {"m_FlexibleHeight", t->m_FlexibleHeight, -1},
        {"m_FlexibleWidth", t->m_FlexibleWidth, -1},
        {"m_OutlineColor.a", static_cast<double>(t->m_OutlineColor.a), 255},
        {"m_OutlineColor.r", static_cast<double>(t->m_OutlineColor.r), 0},
        {"m_FaceColor.g", static_cast<double>(t->m_FaceColor.g), 255},
        {"m_UnderlineColor.b", static_cast<double>(t->m_UnderlineColor.b), 255},
        {"m_VertexGradient.bottomRight.a", t->m_VertexGradient.bottomRight.a, 1},
        {"m_FormatBuffer length", static_cast<double>(scripting::ArrayLength(t->m_FormatBuffer)), 256},
        {"m_TagBuffer length", static_cast<double>(scripting::ArrayLength(t->m_TagBuffer)), 128},
        {"m_TagValues length", static_cast<double>(scripting::ArrayLength(t->m_TagValues)), 16},
        {"m_ColorStack length", static_cast<double>(t->m_ColorStack.Length()), 16},
        {"m_MaterialReferences length", static_cast<double>(scripting::ArrayLength(t->m_MaterialReferences)),
         32},
        {"m_MaterialStack length", static_cast<double>(t->m_MaterialStack.Length()), 16},
        {"m_MaterialStack count", static_cast<double>(t->m_MaterialStack.count), 0},
        {"m_CurrentMaterialIndex", static_cast<double>(t->m_CurrentMaterialIndex), 0},
        {"m_StyleStack length", static_cast<double>(t->m_StyleStack.Length()), 16},
        {"m_FontSizeStack length", static_cast<double>(t->m_FontSizeStack.Length()), 16},
        {"m_RoundingOffsets[0]", TMP_TextBase::m_RoundingOffsets[0], 0.5f},
        {"m_RoundingOffsets[3]", TMP_TextBase::m_RoundingOffsets[3], 0.0005f},
        {"m_RoundingOffsets[9]", TMP_TextBase::m_RoundingOffsets[9], 0.0000000005f},
        {"s_LargeNegativeInt", TMP_TextBase::s_LargeNegativeInt, -2147483647},
        {"s_LargePositiveVector.x", TMP_TextBase::s_LargePositiveVector.x, 2147483648.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.field;
    // The index table must exist from the start although it is empty, because the material lookup
    // is handed it directly.
    EXPECT_NE(t->m_MaterialIndexById, nullptr);
    EXPECT_EQ(t->m_MaterialIndexById->GetCount(), 0);
    // Every slot starts empty: no material, no font, nothing counted.
    const TextMesh::MaterialReference* slots =
        scripting::ArrayData<TextMesh::MaterialReference>(t->m_MaterialReferences);
    // The bound is the array length already compared in the table above; each new slot has to be
    // empty, since a slot is taken up later without a separate set-up step in these tests.
    for (std::int32_t i = 0; i < 32; ++i)
    {
        EXPECT_EQ(slots[i].material, nullptr) << "slot " << i;
        EXPECT_EQ(slots[i].fontAsset, nullptr) << "slot " << i;
        EXPECT_EQ(slots[i].referenceCount, 0) << "slot " << i;
    }
    EXPECT_EQ(t->m_CharCodes, nullptr) << "made by the first conversion";
}

// One property: how to set it to its current value and to a new one, and how to read the new one.
struct SetterRow
{
    const char* property;
    // Assigns the field's present value, read at the moment of the call, so the row need not
    // repeat the default.
    void (*same)(TMP_TextBase*);
    void (*change)(TMP_TextBase*);
    // Compares the field itself and does not go through the getter, so a getter that computes its
    // result cannot hide a value that was not stored.
    bool (*stored)(TMP_TextBase*);
    bool tested; // false: every assignment acts
    // The state expected after the change, starting from a cleared text. A flag that the setter
    // should leave alone is listed as false.
    Flags flags;
    Calls calls;
};

// The property name is used twice, as text for the messages and glued to set_ for the call. The
// field may be a path such as m_Color.a, because it is only placed after t->. The calls come last
// as variable arguments, so their commas need no brackets and a row that expects no call simply
// ends after the source. The lambdas capture nothing, which lets them convert to the plain
// function pointers of SetterRow.
#define ROW(property, field, next, tested, p, s, r, source, ...)                                             \
    SetterRow                                                                                                \
    {                                                                                                        \
#property, [](TMP_TextBase * t) { t->set_##property(t->field); }, [](TMP_TextBase * t)               \
        { t->set_##property(next); }, [](TMP_TextBase * t)                                                   \
        { return t->field == next; }, tested, Flags{p, s, r, source }, Calls                                 \
        {                                                                                                    \
            __VA_ARGS__                                                                                      \
        }                                                                                                    \
    }

TEST_F(TextBaseTest, EverySetterActsOnlyOnAChangeWithItsOwnFlagsAndCalls)
{
    // In a tested row the new value must differ from a new text's default, or the setter would
    // return early: fontSize goes from 36 to 48. Rows marked false may repeat the default, as
    // isLinked does. The combinations follow what a property affects: spacing needs a new layout
    // but no parsing, richText needs both, alignment moves only vertices. The automatic size
    // properties mark vertices and layout yet set no flag, and renderMode and ignoreMaskCulling
    // set a flag but mark nothing.
    const SetterRow rows[] = {
        ROW(isRightToLeft, m_IsRightToLeft, true, true, true, true, true, 0, "V", "L"),
        ROW(alpha, m_Color.a, 0.25f, true, true, false, false, 0, "V"),
        ROW(useVertexGradient, m_UseVertexGradient, true, true, true, false, false, 0, "V"),
        ROW(tintSprites, m_TintSprites, true, true, true, false, false, 0, "V"),
        ROW(overrideColorTags, m_OverrideColorTags, true, true, true, false, false, 0, "V"),
        ROW(outlineWidth, m_OutlineWidth, 0.3f, true, true, false, false, 0, "ApplyOutlineWidth", "V"),
        ROW(fontWeight, m_FontWeight, 700, true, true, true, true, 0, "V", "L"),
        ROW(autoSize, m_AutoSize, true, true, false, false, false, 0, "V", "L"),
        ROW(minFontSize, m_MinFontSize, 9.0f, true, false, false, false, 0, "V", "L"),
        ROW(maxFontSize, m_MaxFontSize, 90.0f, true, false, false, false, 0, "V", "L"),
        ROW(fontStyle, m_FontStyle, 2, true, true, true, true, 0, "V", "L"),
        ROW(alignment, m_Alignment, 514, true, true, false, false, 0, "V"),
        ROW(characterSpacing, m_CharacterSpacing, 2.0f, true, true, true, false, 0, "V", "L"),
        ROW(wordSpacing, m_WordSpacing, 2.0f, true, true, true, false, 0, "V", "L"),
        ROW(lineSpacing, m_LineSpacing, 2.0f, true, true, true, false, 0, "V", "L"),
        ROW(maxLineSpacingReduction, m_MaxLineSpacingReduction, 2.0f, true, true, true, false, 0, "V", "L"),
        ROW(paragraphSpacing, m_ParagraphSpacing, 2.0f, true, true, true, false, 0, "V", "L"),
        ROW(maxWidthReduction, m_MaxWidthReduction, 2.0f, true, true, true, false, 0, "V", "L"),
        ROW(wordWrap, m_WordWrap, true, true, true, true, true, 0, "V", "L"),
        ROW(wrapRatio, m_WrapRatio, 0.6f, true, true, true, false, 0, "V", "L"),
        ROW(overflowMode, m_OverflowMode, 3, true, true, true, false, 0, "V", "L"),
        ROW(kerning, m_Kerning, true, true, true, true, false, 0, "V", "L"),
        ROW(extraPadding, m_ExtraPadding, true, true, true, false, false, 0, "RefreshPadding", "V"),
        ROW(richText, m_RichText, false, true, true, true, true, 0, "V", "L"),
        ROW(parseEscapes, m_ParseEscapes, false, true, true, true, true, 0, "V", "L"),
        ROW(overlay, m_Overlay, true, true, true, false, false, 0, "ApplyDepthMode", "V"),
        ROW(orthographic, m_Orthographic, true, true, true, false, false, 0, "V"),
        ROW(culling, m_Culling, true, true, true, false, false, 0, "ApplyCullMode"),
        ROW(ignoreMaskCulling, m_IgnoreMaskCulling, true, true, true, false, false, 0),
        ROW(horizontalMapping, m_HorizontalMapping, 2, true, true, false, false, 0, "V"),
        ROW(verticalMapping, m_VerticalMapping, 2, true, true, false, false, 0, "V"),
        ROW(uvLineOffset, m_UvLineOffset, 0.5f, true, true, false, false, 0, "V"),
        ROW(renderMode, m_RenderMode, 0, true, true, false, false, 0),
        ROW(sortingOrderMode, m_SortingOrderMode, 0, false, true, false, false, 0, "V"),
        ROW(firstVisibleCharacter, m_FirstVisibleCharacter, 4, true, true, false, false, 0, "V"),
        ROW(maxVisibleCharacters, m_MaxVisibleCharacters, 4, true, true, false, false, 0, "V"),
        ROW(maxVisibleWords, m_MaxVisibleWords, 4, true, true, false, false, 0, "V"),
        ROW(maxVisibleLines, m_MaxVisibleLines, 4, true, true, false, true, 0, "V"),
        ROW(useVisibleDescender, m_UseVisibleDescender, false, true, true, false, true, 0, "V"),
        ROW(page, m_Page, 2, true, true, false, false, 0, "V"),
        ROW(isLinked, m_IsLinked, false, false, true, true, false, 0, "V", "L"),
        ROW(volumetric, m_Volumetric, true, true, true, false, true, 0, "V", "L"),
        ROW(fontSize, m_FontSize, 48.0f, true, true, true, false, 0, "V", "L"),
    };
    for (const SetterRow& row : rows)
    {
        // Each row gets its own text, so it starts from the defaults and no row depends on those
        // before it.
        TextProbe* t = NewProbe(row.property);
        ASSERT_NE(t, nullptr);
        t->m_TextInfo = TextMesh::TMP_TextInfo::New(t);
        Clear(t);
        row.same(t);
        // A tested setter must leave no trace at all for an equal value. An untested one must make
        // its full list of calls even then.
        if (row.tested)
        {
            EXPECT_EQ(Read(t), (Flags{false, false, false, 0})) << row.property << ": the same value";
            EXPECT_EQ(Joined(g_TextCalls), "") << row.property << ": the same value";
        }
        else
            EXPECT_EQ(Joined(g_TextCalls), Joined(row.calls))
                << row.property << ": no test, every assignment acts";
        // Cleared a second time, because an untested setter has just set flags and logged calls
        // for the same value.
        Clear(t);
        row.change(t);
        // Checked apart from flags and calls: a setter could mark everything correctly and still
        // forget to store the value.
        EXPECT_TRUE(row.stored(t)) << row.property;
        EXPECT_EQ(Read(t), row.flags) << row.property;
        EXPECT_EQ(Joined(g_TextCalls), Joined(row.calls)) << row.property;
    }
}

TEST_F(TextBaseTest, ATextsMaterialReferencesTakeItsMaterialsAndGrowPastTheirFirstSlots)
{
    TextProbe* t = NewProbe();
    auto* font = NewAsset<TextMesh::TMP_FontAsset>();
    RazezAraruz::Shader* shader = NewShader("Probe", {});
    // Kept to show later that growing replaces the array. The lookup takes the field by reference
    // and can therefore put a new array in its place.
    scripting::Array* first = t->m_MaterialReferences;
    std::vector<RazezAraruz::Material*> materials;
    for (std::int32_t i = 0; i < 33; ++i)
        materials.push_back(NewMaterial(shader));
    // Slots are given out in order of first use, so material i must receive slot i, from 0 to 32.
    // The first 32 fit the original array and the last one triggers the growth.
    for (std::int32_t i = 0; i < 33; ++i)
        EXPECT_EQ(TextMesh::MaterialReference::FindOrAddFontMaterial(
                      materials[i], font, t->m_MaterialReferences, t->m_MaterialIndexById),
                  i);
    // Asked again, a material keeps its slot.
    EXPECT_EQ(TextMesh::MaterialReference::FindOrAddFontMaterial(materials[3], font, t->m_MaterialReferences,
                                                                 t->m_MaterialIndexById),
              3);
    // There were 34 requests but only 33 entries, so asking again for a known material added
    // nothing.
    EXPECT_EQ(t->m_MaterialIndexById->GetCount(), 33);
    ASSERT_NE(t->m_MaterialReferences, first) << "the 33rd material needs a larger array";
    ASSERT_GT(scripting::ArrayLength(t->m_MaterialReferences), 32u);
    // Read after the growth, because a pointer into the first array would still show the old 32
    // slots.
    const TextMesh::MaterialReference* slots =
        scripting::ArrayData<TextMesh::MaterialReference>(t->m_MaterialReferences);
    // The old slots have to survive the move to the larger array with their material and their
    // index unchanged.
    for (std::int32_t i = 0; i < 33; ++i)
    {
        EXPECT_EQ(slots[i].material, materials[i]) << "slot " << i;
        EXPECT_EQ(slots[i].index, i) << "slot " << i;
    }

    // The material stack keeps what font and material tags push, down to its base.
    t->m_MaterialStack.ResetTo(slots[0]);
    // ResetTo leaves one entry, slot 0, and Add makes it two. Remove takes off slot 32 and returns
    // the entry that is now on top, slot 0, not the one it removed, so the count is back at 1.
    t->m_MaterialStack.Add(slots[32]);
    EXPECT_EQ(t->m_MaterialStack.Remove().material, materials[0]);
    EXPECT_EQ(t->m_MaterialStack.count, 1);
}

TEST_F(TextBaseTest, ObjectAndRecordPropertiesHaveTheirOwnTests)
{
    TextProbe* t = NewProbe();
    auto* font = NewAsset<TextMesh::TMP_FontAsset>();
    auto* sprites = NewAsset<TextMesh::TMP_SpriteAsset>();
    auto* gradient = NewAsset<TextMesh::TMP_ColorGradient>();
    RazezAraruz::Material* material = NewMaterial(NewShader("Probe", {"_FaceColor"}));
    struct Case
    {
        const char* what;
        // The value travels as void* so that strings, assets, materials and arrays fit one
        // function type. Each lambda must cast back to exactly the type its row put in, as nothing
        // checks the pair.
        void (*set)(TMP_TextBase*, void*);
        void* value;
        Flags flags;
        Calls calls;
    };
    // The cases share one text and build on each other, so their order matters: "the same font" is
    // only the same because the row before it assigned that font. The two strings are separate
    // objects with equal characters, so the text is compared by content. The material instance
    // setter compares against the same field as the shared one, which is why the material assigned
    // there counts as unchanged, and why null then counts as a change.
    const Case cases[] = {
        {"a new text",
         [](TMP_TextBase* b, void* v) { b->set_text(static_cast<scripting::String*>(v)); },
         scripting::StringNew("Level 3"),
         Flags{true, true, true, 3},
         {"V", "L"}},
        {"the same text in another string",
         [](TMP_TextBase* b, void* v) { b->set_text(static_cast<scripting::String*>(v)); },
         scripting::StringNew("Level 3"),
         Flags{false, false, false, 0},
         {}},
        {"a font",
         [](TMP_TextBase* b, void* v) { b->set_font(static_cast<TextMesh::TMP_FontAsset*>(v)); },
         font,
         Flags{true, true, true, 0},
         {"ResolveFontAsset", "V", "L"}},
        {"the same font",
         [](TMP_TextBase* b, void* v) { b->set_font(static_cast<TextMesh::TMP_FontAsset*>(v)); },
         font,
         Flags{false, false, false, 0},
         {}},
        {"a shared material",
         [](TMP_TextBase* b, void* v) { b->set_sharedMaterial(static_cast<RazezAraruz::Material*>(v)); },
         material,
         Flags{true, false, true, 0},
         {"AssignSharedMaterial", "V", "M"}},
        {"the same shared material",
         [](TMP_TextBase* b, void* v) { b->set_sharedMaterial(static_cast<RazezAraruz::Material*>(v)); },
         material,
         Flags{false, false, false, 0},
         {}},
        {"the same material instance",
         [](TMP_TextBase* b, void* v) { b->set_materialInstance(static_cast<RazezAraruz::Material*>(v)); },
         material,
         Flags{false, false, false, 0},
         {}},
        {"no material instance",
         [](TMP_TextBase* b, void* v) { b->set_materialInstance(static_cast<RazezAraruz::Material*>(v)); },
         nullptr,
         Flags{true, false, true, 0},
         {"ComputePadding", "V", "M"}},
        {"shared materials (no test)",
         [](TMP_TextBase* b, void* v) { b->set_sharedMaterials(static_cast<scripting::Array*>(v)); },
         nullptr,
         Flags{true, false, true, 0},
         {"AssignSharedMaterials", "V", "M"}},
        {"material instances (no test)",
         [](TMP_TextBase* b, void* v) { b->set_materialInstances(static_cast<scripting::Array*>(v)); },
         nullptr,
         Flags{true, false, true, 0},
         {"AssignSharedMaterials", "V", "M"}},
        {"a sprite asset (no test)",
         [](TMP_TextBase* b, void* v) { b->set_spriteAsset(static_cast<TextMesh::TMP_SpriteAsset*>(v)); },
         sprites,
         Flags{true, true, true, 0},
         {"V", "L"}},
        {"the same sprite asset (no test)",
         [](TMP_TextBase* b, void* v) { b->set_spriteAsset(static_cast<TextMesh::TMP_SpriteAsset*>(v)); },
         sprites,
         Flags{true, true, true, 0},
         {"V", "L"}},
        {"a gradient preset (no test)",
         [](TMP_TextBase* b, void* v)
         { b->set_gradientPreset(static_cast<TextMesh::TMP_ColorGradient*>(v)); },
         gradient,
         Flags{true, false, false, 0},
         {"V"}},
    };
    for (const Case& c : cases)
    {
        // Only flags and log are reset between the cases; the values assigned so far stay, as the
        // "same" rows need them.
        Clear(t);
        c.set(t, c.value);
        EXPECT_EQ(Read(t), c.flags) << c.what;
        EXPECT_EQ(Joined(g_TextCalls), Joined(c.calls)) << c.what;
    }
    EXPECT_EQ(t->m_FontAsset, font);
    // The later array setters do not disturb this: the probe's AssignSharedMaterials only logs, so
    // the null from the instance setter is still there.
    EXPECT_EQ(t->m_SharedMaterial, nullptr) << "the last material instance";
    // Only the material instance setter asked for the padding, so the probe's 2.5 must have been
    // stored by it.
    EXPECT_EQ(t->m_Padding, 2.5f) << "the padding of the new material";
    EXPECT_EQ(t->m_SpriteAsset, sprites);
    EXPECT_EQ(t->m_GradientPreset, gradient);
}

TEST_F(TextBaseTest, ColoursMarginAndGradientCompareTheirWholeValue)
{
    TextProbe* t = NewProbe();
    struct Case
    {
        const char* what;
        void (*set)(TMP_TextBase*);
        Flags flags;
        Calls calls;
    };
    // Each "same" row repeats a new text's default: opaque white for face and colour, opaque black
    // for the outline, zero for the margin. Each change alters as little as one component, such as
    // alpha 255 to 254, so a comparison that skipped alpha would miss it. The face colour also
    // marks the material, while the outline colour marks only vertices.
    const Case cases[] = {
        {"the same face colour",
         [](TMP_TextBase* b) {
             b->set_faceColor(Color32{255, 255, 255, 255});
         },
         Flags{false, false, false, 0},
         {}},
        {"one byte of the face colour",
         [](TMP_TextBase* b) {
             b->set_faceColor(Color32{255, 255, 255, 254});
         },
         Flags{true, false, false, 0},
         {"ApplyFaceColor", "V", "M"}},
        {"the same outline colour",
         [](TMP_TextBase* b) {
             b->set_outlineColor(Color32{0, 0, 0, 255});
         },
         Flags{false, false, false, 0},
         {}},
        {"a new outline colour",
         [](TMP_TextBase* b) {
             b->set_outlineColor(Color32{1, 0, 0, 255});
         },
         Flags{true, false, false, 0},
         {"ApplyOutlineColor", "V"}},
        {"the same margin",
         [](TMP_TextBase* b) {
             b->set_margin(Vector4{0, 0, 0, 0});
         },
         Flags{false, false, false, 0},
         {}},
        {"a new margin",
         [](TMP_TextBase* b) {
             b->set_margin(Vector4{1, 2, 3, 4});
         },
         Flags{true, false, false, 0},
         {"UpdateMarginSize", "V"}},
        {"the same vertex gradient (no test)",
         [](TMP_TextBase* b) { b->set_vertexGradient(b->m_VertexGradient); },
         Flags{true, false, false, 0},
         {"V"}},
        {"the same colour",
         [](TMP_TextBase* b) {
             b->set_color(Color{1, 1, 1, 1});
         },
         Flags{false, false, false, 0},
         {}},
        {"a new colour",
         [](TMP_TextBase* b) {
             b->set_color(Color{0.5f, 1, 1, 1});
         },
         Flags{true, false, false, 0},
         {"V"}},
    };
    for (const Case& c : cases)
    {
        Clear(t);
        c.set(t);
        EXPECT_EQ(Read(t), c.flags) << c.what;
        EXPECT_EQ(Joined(g_TextCalls), Joined(c.calls)) << c.what;
    }
    EXPECT_EQ(t->m_FaceColor.a, 254);
    EXPECT_EQ(t->m_OutlineColor.r, 1);
    // The last of the four margin values, so the whole vector was stored and not just its first
    // parts.
    EXPECT_EQ(t->m_Margin.w, 4.0f);
    EXPECT_EQ(t->get_color().r, 0.5f);
}

TEST_F(TextBaseTest, TheFontSizeUnderAutoSizeLeavesTheBaseSize)
{
    TextProbe* t = NewProbe();
    // With automatic sizing off, an assigned size becomes the base size too.
    t->set_fontSize(40.0f);
    EXPECT_EQ(t->m_BaseFontSize, 40.0f);
    t->set_autoSize(true);
    // Now only the current size may follow. If the base size went down to 20 as well, the size
    // that was chosen before automatic sizing would be lost.
    t->set_fontSize(20.0f);
    EXPECT_EQ(t->m_FontSize, 20.0f);
    EXPECT_EQ(t->m_BaseFontSize, 40.0f) << "kept while automatic sizing changes the size";
}

TEST_F(TextBaseTest, LinkingAToBThenCUnlinksBAndReleasesItsChain)
{
    TextProbe* a = NewProbe("A");
    TextProbe* b = NewProbe("B");
    TextProbe* c = NewProbe("C");
    TextProbe* d = NewProbe("D");
    // The chain is built from its end, B to D and then A to B, so B already has a follower when A
    // takes it up.
    b->set_linkedText(d);
    a->set_linkedText(b);
    // Both fields are written directly with values other than 0, so the reset to 0 can be seen.
    // Had they kept their defaults, the checks below would pass without any reset.
    b->m_OverflowMode = 5;
    b->m_FirstVisibleCharacter = 12;
    EXPECT_TRUE(b->m_IsLinked);
    EXPECT_TRUE(d->m_IsLinked);
    // Building the chain has set flags on several of the texts. All four are cleared so that what
    // is read afterwards comes from the relinking alone.
    for (TMP_TextBase* t : {static_cast<TMP_TextBase*>(a), static_cast<TMP_TextBase*>(b),
                            static_cast<TMP_TextBase*>(c), static_cast<TMP_TextBase*>(d)})
        Clear(t);

    // One assignment reaches every text: B loses its link, its overflow mode, its first visible
    // character and its own follower D, then C is marked as linked. A text that is no longer fed
    // by another must not go on hiding its first 12 characters.
    a->set_linkedText(c);
    EXPECT_EQ(a->m_LinkedText, c);
    EXPECT_FALSE(b->m_IsLinked);
    EXPECT_EQ(b->m_OverflowMode, 0);
    EXPECT_EQ(b->m_FirstVisibleCharacter, 0);
    EXPECT_EQ(b->m_LinkedText, nullptr) << "B's own chain is released";
    EXPECT_FALSE(d->m_IsLinked);
    EXPECT_TRUE(c->m_IsLinked);
    // These are the flags of the isLinked row in the setter table, so C was marked through a
    // change that also asks for a new layout.
    EXPECT_EQ(Read(c), (Flags{true, true, false, 0}));
    EXPECT_EQ(Read(a), (Flags{true, true, false, 0}));

    // Linking the same component again runs only the last step.
    Clear(a);
    // C is cleared as well, since its flags from the first linking would otherwise look like a
    // second one.
    Clear(c);
    a->set_linkedText(c);
    // A single pair of marks, with C's flags still unset, shows that neither unlinking nor linking
    // ran again.
    EXPECT_EQ(Joined(g_TextCalls), "V L");
    EXPECT_EQ(Read(c), (Flags{false, false, false, 0}));
}

TEST_F(TextBaseTest, PixelsPerUnitIsOneWithoutACanvasEvenWithAFont)
{
    TextProbe* t = NewProbe();
    t->set_font(NewAsset<TextMesh::TMP_FontAsset>());
    // The current font is filled in by hand, because the probe's ResolveFontAsset only logs and
    // would leave it unset.
    t->m_CurrentFontAsset = t->m_FontAsset;
    EXPECT_EQ(t->get_pixelsPerUnit(), 1.0f);
}

TEST_F(TextBaseTest, CloneMaterialCopiesKeywordsAndAddsTheSuffix)
{
    TextProbe* t = NewProbe();
    // The source gets a keyword and, below, a name of its own, so both can be recognised in the
    // copy.
    RazezAraruz::Material* source = NewMaterial(NewShader("Probe", {"_FaceColor"}), {"OUTLINE_ON"});
    source->set_name(scripting::StringNew("Title SDF"));
    RazezAraruz::Material* copy = t->CloneMaterial(source);
    ASSERT_NE(copy, nullptr);
    // CloneMaterial returns a new object that belongs to the caller, so it is tracked here; the
    // null check comes first.
    Track(copy);
    EXPECT_NE(copy, source);
    EXPECT_TRUE(scripting::StringEqualsUtf8(copy->get_name(), "Title SDF (Instance)"));
    scripting::Array* keywords = copy->get_shaderKeywords();
    // Exactly one keyword is expected, so the copy neither lost it nor picked up another, and
    // reading element 0 is valid.
    ASSERT_EQ(scripting::ArrayLength(keywords), 1u);
    EXPECT_TRUE(
        scripting::StringEqualsUtf8(scripting::ArrayData<scripting::String*>(keywords)[0], "OUTLINE_ON"));
    // A null source is allowed and gives null, without an empty material being made.
    EXPECT_EQ(t->CloneMaterial(nullptr), nullptr);
}

TEST_F(TextBaseTest, FaceColourReadFromASharedMaterialOverwritesTheField)
{
    TextProbe* t = NewProbe();
    EXPECT_EQ(t->get_faceColor().g, 255) << "the field without a material";
    // The property has to be declared as a colour in the shader, so that the material can hold the
    // value set below.
    RazezAraruz::Shader* shader =
        NewTestShader("Face", {{TextMesh::kFaceColorPropertyName, 0.0f, kSerializedPropertyColor}});
    Track(shader);
    RazezAraruz::Material* material = NewMaterial(shader);
    // Two channels lie outside 0 to 1 on purpose, one above and one below, to show the clamping in
    // the conversion to bytes.
    material->SetColor(scripting::StringNew(TextMesh::kFaceColorPropertyName),
                       Color{0.5f, 2.0f, -1.0f, 1.0f});
    // Assigned to the field directly, so no setter and no probe body takes part and only the
    // getter can change m_FaceColor.
    t->m_SharedMaterial = material;
    // The getter has a side effect: it reads the material's colour and stores it in the field
    // before returning it. 0.5 x 255 is 127.5, which becomes 127, not 128.
    const Color32 read = t->get_faceColor();
    EXPECT_EQ(read.r, 127) << "0.5 x 255 truncated";
    EXPECT_EQ(read.g, 255) << "clamped";
    EXPECT_EQ(read.b, 0) << "clamped";
    EXPECT_EQ(t->m_FaceColor.r, 127);
}

TEST_F(TextBaseTest, GradientPresetCrossFadesAndLayoutOnly)
{
    TextProbe* t = NewProbe();
    Clear(t);
    // A null preset must leave the text alone, down to the vertex mark.
    t->ApplyGradientPreset(nullptr);
    EXPECT_EQ(Joined(g_TextCalls), "");
    auto* gradient = NewAsset<TextMesh::TMP_ColorGradient>();
    gradient->topLeft = Color{1, 0, 0, 1};
    gradient->bottomRight = Color{0, 0, 1, 1};
    // The preset's corners are copied into the text's own gradient. Unlike set_gradientPreset this
    // sets no flag and only marks the vertices.
    t->ApplyGradientPreset(gradient);
    EXPECT_EQ(t->m_VertexGradient.topLeft.g, 0.0f);
    EXPECT_EQ(t->m_VertexGradient.bottomRight.b, 1.0f);
    EXPECT_EQ(Joined(g_TextCalls), "V");
    EXPECT_EQ(Read(t), (Flags{false, false, false, 0})) << "no flag";

    Clear(t);
    t->CrossFadeColor(Color{0, 0, 0, 1}, 0.5f, true, true);
    t->CrossFadeAlpha(0.5f, 0.5f, true);
    // Both fades only pass their request on to the matching tween operation. Neither marks
    // anything itself.
    EXPECT_EQ(Joined(g_TextCalls), "TweenColor TweenAlpha");

    Clear(t);
    // A value other than 0, and other than the 3 that set_text leaves, so either kind of
    // overwriting would show.
    t->m_InputSource = 1;
    // The string is stored, the render mode goes to 0 while ForceRebuild runs, and it is 255 again
    // afterwards. The logged entry proves the first value and the next check the second; without
    // the restore the text would stay in layout-only mode.
    t->LayoutWithoutRendering(scripting::StringNew("measure"));
    EXPECT_EQ(Joined(g_TextCalls), "ForceRebuild(layout only)");
    EXPECT_EQ(t->m_RenderMode, 255);
    // Still set because the probe's rebuild does no parsing, so this shows the request as it stood
    // when ForceRebuild was called.
    EXPECT_TRUE(t->m_ParseRequired);
    EXPECT_EQ(t->m_InputSource, 1) << "the input source stays";
    EXPECT_TRUE(scripting::StringEqualsUtf8(t->m_Text, "measure"));
}

TEST_F(TextBaseTest, TheBaseMarksReachTheGraphic)
{
    // Both components queue themselves with their own marks; the base's bodies reach the graphic.
    TextMesh::TMP_WorldText* t = AddScriptTo<TextMesh::TMP_WorldText>(NewObject("Text"));
    // A new component may already be marked, so the flag is cleared and the redraw count is noted
    // first; the checks then see only the two calls below.
    t->m_LayoutDirty = false;
    const std::int32_t before = t->m_RedrawRequests;
    // The body is called directly, not through the virtual operation, because the component has
    // its own mark that would otherwise answer.
    t->MarkVerticesDirtyBody();
    t->MarkLayoutDirtyBody();
    // The two calls together add just one redraw request. The layout mark shows only in its own
    // flag.
    EXPECT_EQ(t->m_RedrawRequests, before + 1);
    EXPECT_TRUE(t->m_LayoutDirty);
    EXPECT_EQ(t->get_pixelsPerUnit(), 1.0f);
    EXPECT_EQ(t->ComputePadding(), 0.0f) << "the base body";
    // Null stands for an array without codes and has to give a count of 0.
    EXPECT_EQ(t->SizeTextArrays(nullptr), 0) << "no codes, no records";
}

TEST_F(TextBaseTest, BoundsAreZeroWithoutAMeshAndOverflowFollowsTheFirstOverflowCharacter)
{
    TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
    const RazezAraruz::Bounds bounds = t->get_bounds();
    EXPECT_EQ(bounds.m_Extents.x, 0.0f);
    // A new text has -1 as its first overflow character, meaning none; an index such as 3 means
    // that the text overflows.
    EXPECT_FALSE(t->get_isOverflowing());
    t->m_FirstOverflowCharacter = 3;
    EXPECT_TRUE(t->get_isOverflowing());
}

TEST_F(TextBaseTest, TheComponentsAreMaskableGraphicsOfThePackageImage)
{
    scripting::ImageRecord* image = scripting::ImageFind(TextMesh::kTextMeshFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* base =
        scripting::ClassFromName(image, TextMesh::kTextMeshNamespace, "TMP_TextBase");
    // Looking the class up by name must lead to the same record as ManagedClass(), since the
    // parent checks below compare records by pointer.
    ASSERT_EQ(base, TMP_TextBase::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(base), RazezAraruz::UI::MaskableGraphic::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(TMP_UIText::ManagedClass()), base);
    EXPECT_EQ(scripting::ClassGetParent(TextMesh::TMP_WorldText::ManagedClass()), base);
    EXPECT_NE(scripting::ClassGetFieldFromName(base, "m_Text"), nullptr);
    // The last argument is the parameter count and belongs to the lookup, so a method with another
    // number of parameters would not be found.
    EXPECT_NE(scripting::ClassGetMethodFromName(base, "set_text", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(base, "set_color", 1), nullptr) << "the override";
    EXPECT_NE(scripting::ClassGetMethodFromName(base, "SizeTextArrays", 1), nullptr) << "a virtual slot";
}

// Each component is offered under its own menu path, once.
TEST_F(TextBaseTest, EachComponentCarriesItsMenuPath)
{
    const struct
    {
        scripting::ClassRecord* klass;
        const char* path;
    } cases[] = {
        {TMP_UIText::ManagedClass(), "UI/TMP - Text (UI)"},
        {TextMesh::TMP_WorldText::ManagedClass(), "Mesh/TMP - Text"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        scripting::Array* menu = scripting::ClassGetCustomAttributes(
            c.klass, RazezAraruz::ComponentMenuAttribute::ManagedClass(), false);
        ASSERT_NE(menu, nullptr);
        // The count is checked before element 0 is read, and a menu entry listed twice would fail
        // here as well.
        ASSERT_EQ(scripting::ArrayLength(menu), 1u);
        auto* item = static_cast<RazezAraruz::ComponentMenuAttribute*>(scripting::ArrayGetReference(menu, 0));
        EXPECT_TRUE(scripting::StringEqualsUtf8(item->m_MenuPath, c.path));
    }
    // For a class without the attribute the query has to return an empty array, as its length is
    // read without a null check.
    EXPECT_EQ(scripting::ArrayLength(scripting::ClassGetCustomAttributes(
                  TMP_TextBase::ManagedClass(), RazezAraruz::ComponentMenuAttribute::ManagedClass(), false)),
              0u)
        << "the abstract base is not offered";
}
} // namespace
} // namespace uitests
