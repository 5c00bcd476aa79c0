// The vertex colour palette asset: a new asset's state, the sixteen defaults, copies that do not
// share their colours, and the errors of access before a list exists or past its end.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Records/VertexColorPalette.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using ZuvEvovado::VertexColorPalette;

// Initialised during static initialisation, so the warm-up call is made before a test body runs.
// The value itself is not read again, hence maybe_unused.
[[maybe_unused]] const bool g_WarmedUp = enginetests::AddMetadataWarmUp(ZuvEvovado::kZuvEvovadoFileName);

// GoogleTest builds a new fixture object for each test, so m_Made starts empty and a palette does
// not carry over from one test to the next.
class VertexColorPaletteTest : public enginetests::EngineTest
{
protected:
    VertexColorPalette* Make()
    {
        VertexColorPalette* palette = VertexColorPalette::New();
        m_Made.push_back(palette);
        return palette;
    }
    void TearDown() override
    {
        // Palettes are destroyed before the base TearDown runs, while the environment they were
        // made in still stands. A palette obtained without Make would not be in this list.
        for (VertexColorPalette* palette : m_Made)
            RazezAraruz::Object::DestroyImmediate(palette);
        enginetests::EngineTest::TearDown();
    }

private:
    std::vector<VertexColorPalette*> m_Made;
};

// Exact float comparison works here because both sides come from the same literals with no
// arithmetic between. Separate channel checks show which channel differs.
void ExpectColor(Color actual, Color expected)
{
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

TEST_F(VertexColorPaletteTest, ANewAssetIsWhiteWithoutColours)
{
    VertexColorPalette* palette = Make();
    ExpectColor(palette->m_CurrentColor, Color{1, 1, 1, 1});
    // The list getter hands back null without raising, unlike the count and item access checked
    // next.
    EXPECT_EQ(palette->get_Colors(), nullptr);
    EXPECT_EQ(RaisedClass([&] { (void)palette->get_Count(); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { (void)palette->get_Item(0); }), "NullReferenceException");
    // The target is a valid palette, so the exception comes from the source's missing list and not
    // from the null-target check.
    EXPECT_EQ(RaisedClass([&] { palette->CopyTo(Make()); }), "NullReferenceException");
    EXPECT_STREQ(scripting::ClassGetName(VertexColorPalette::ManagedClass()), "VertexColorPalette");
}

TEST_F(VertexColorPaletteTest, TheDefaultsAreTheSixteenColours)
{
    VertexColorPalette* palette = Make();
    palette->SetDefaultValues();
    // ASSERT ends the test on a wrong count, since the positions read below depend on it.
    ASSERT_EQ(palette->get_Count(), 16);
    ExpectColor(palette->get_Item(7), Color{1, 0.863f, 0, 1});
    ExpectColor(palette->get_Item(0), Color{0, 0.122f, 0.247f, 1});
    ExpectColor(palette->get_Item(15), Color{0.867f, 0.867f, 0.867f, 1});
    // With sixteen colours, 15 is the last position and 16 the first one past the end; -1 covers
    // the lower bound through the setter.
    EXPECT_EQ(RaisedClass([&] { (void)palette->get_Item(16); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { palette->set_Item(-1, Color{}); }), "IndexOutOfRangeException");
    scripting::Array* before = palette->get_Colors();
    palette->SetDefaultValues();
    EXPECT_NE(palette->get_Colors(), before) << "a new list each time";
}

TEST_F(VertexColorPaletteTest, CopiesDoNotShareTheirColours)
{
    VertexColorPalette* source = Make();
    VertexColorPalette* copy = Make();
    source->SetDefaultValues();
    // Grey differs from a new asset's white, so a copied current colour would show in the last
    // check.
    source->m_CurrentColor = Color{0.5f, 0.5f, 0.5f, 1};
    source->CopyTo(copy);
    ASSERT_EQ(copy->get_Count(), 16);
    // If both palettes held one array, this write would also turn the source's first colour red.
    copy->set_Item(0, Color{1, 0, 0, 1});
    ExpectColor(copy->get_Item(0), Color{1, 0, 0, 1});
    ExpectColor(source->get_Item(0), Color{0, 0.122f, 0.247f, 1});
    ExpectColor(copy->m_CurrentColor, Color{1, 1, 1, 1}); // the current colour is not copied
}
} // namespace
} // namespace zuvevovadotests
