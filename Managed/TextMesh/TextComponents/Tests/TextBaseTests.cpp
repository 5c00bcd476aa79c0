// TMP_TextBase's text and colour setters: an unchanged value does nothing at all; a new one is stored
// and marks exactly the flags and the dirty parts its kind of change needs.

#include <gtest/gtest.h>

#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

// The engine test environment (linked for the layout-record tests) sets the sanitizer options and
// starts the runtime; RuntimeInitialize below then finds it running.

namespace
{
using RazezAraruz::Color;
using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;

class TextBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records and strings made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        m_Text = static_cast<TMP_UIText*>(scripting::ObjectNew(TMP_UIText::ManagedClass()));
        ASSERT_NE(m_Text, nullptr);
        m_Text->Construct();
    }

    void ClearMarks()
    {
        m_Text->m_PropertiesChanged = false;
        m_Text->m_ParseRequired = false;
        m_Text->m_LayoutInputDirty = false;
        m_Text->m_RedrawRequests = 0;
        m_Text->m_LayoutDirty = false;
        m_Text->m_InputSource = 0;
    }

    struct Marks
    {
        bool properties, parsing, sizing;
        std::int32_t redraws; // the graphic's redraw requests
        bool layout;
        std::int32_t inputSource;
        bool operator==(const Marks&) const = default;
    };
    Marks Read() const
    {
        return Marks{m_Text->m_PropertiesChanged, m_Text->m_ParseRequired, m_Text->m_LayoutInputDirty,
                     m_Text->m_RedrawRequests,    m_Text->m_LayoutDirty,   m_Text->m_InputSource};
    }

    TMP_UIText* m_Text = nullptr;
};

TEST_F(TextBaseTest, ANewTextIsStoredAndMarksParsingLayoutAndVertices)
{
    ClearMarks();
    scripting::String* hello = scripting::StringNew("Hello");
    m_Text->set_text(hello);
    EXPECT_EQ(m_Text->get_text(), hello);
    EXPECT_EQ(Read(), (Marks{true, true, true, 1, true, 3}));
}

TEST_F(TextBaseTest, TheSameTextDoesNothingAndNullDiffersFromEmpty)
{
    struct Case
    {
        const char* what;
        const char* before; // null: a null text
        const char* after;
        bool changes;
    };
    const Case cases[] = {
        {"equal texts in different strings", "Level 3", "Level 3", false},
        {"null to null", nullptr, nullptr, false},
        {"null to empty", nullptr, "", true},
        {"empty to null", "", nullptr, true},
        {"a longer text with the same start", "Lev", "Level", true},
        {"one unit differs", "Level 3", "Level 4", true},
    };
    for (const Case& c : cases)
    {
        m_Text->set_text(c.before != nullptr ? scripting::StringNew(c.before) : nullptr);
        ClearMarks();
        scripting::String* next = c.after != nullptr ? scripting::StringNew(c.after) : nullptr;
        scripting::String* held = m_Text->get_text();
        m_Text->set_text(next);
        if (c.changes)
        {
            EXPECT_EQ(m_Text->get_text(), next) << c.what;
            EXPECT_EQ(Read(), (Marks{true, true, true, 1, true, 3})) << c.what;
        }
        else
        {
            EXPECT_EQ(m_Text->get_text(), held) << c.what << ": the old string stays";
            EXPECT_EQ(Read(), (Marks{false, false, false, 0, false, 0})) << c.what;
        }
    }
}

TEST_F(TextBaseTest, TheColourStartsWhiteAndAChangeMarksOnlyPropertiesAndVertices)
{
    // Set through the graphic's colour property, which the text component overrides.
    RazezAraruz::UI::Graphic* graphic = m_Text;
    const Color white = graphic->get_color();
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);

    ClearMarks();
    graphic->set_color(Color{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(Read(), (Marks{false, false, false, 0, false, 0})) << "the same colour";
    // Within the colour equality's tolerance counts as the same.
    graphic->set_color(Color{1.0f, 1.0f, 1.0f, 1.0f - 1e-6f});
    EXPECT_EQ(Read(), (Marks{false, false, false, 0, false, 0})) << "a colour within the tolerance";
    EXPECT_EQ(m_Text->get_color().a, 1.0f);

    graphic->set_color(Color{0.25f, 0.5f, 0.75f, 0.5f});
    EXPECT_EQ(m_Text->get_color().g, 0.5f);
    EXPECT_EQ(m_Text->get_color().a, 0.5f);
    EXPECT_EQ(Read(), (Marks{true, false, false, 1, false, 0}));
}

TEST_F(TextBaseTest, ANewFontIsKeptAndMarksParsingVerticesAndLayoutButTheSameDoesNothing)
{
    auto* a =
        static_cast<TextMesh::TMP_FontAsset*>(scripting::ObjectNew(TextMesh::TMP_FontAsset::ManagedClass()));
    auto* b =
        static_cast<TextMesh::TMP_FontAsset*>(scripting::ObjectNew(TextMesh::TMP_FontAsset::ManagedClass()));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m_Text->get_font(), nullptr) << "no font until one is set";
    struct Case
    {
        const char* what;
        TextMesh::TMP_FontAsset* font;
        bool changes;
    };
    for (const Case& c :
         {Case{"a first font", a, true}, Case{"the same font", a, false}, Case{"another font", b, true},
          Case{"no font", nullptr, true}, Case{"no font again", nullptr, false}})
    {
        ClearMarks();
        m_Text->set_font(c.font);
        EXPECT_EQ(m_Text->get_font(), c.font) << c.what;
        EXPECT_EQ(Read(), c.changes ? (Marks{true, true, false, 1, true, 0})
                                    : (Marks{false, false, false, 0, false, 0}))
            << c.what;
    }
}

TEST_F(TextBaseTest, TheComponentsAreGraphicsOfThePackageImage)
{
    scripting::ImageRecord* image = scripting::ImageFind(TextMesh::kTextMeshFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* base =
        scripting::ClassFromName(image, TextMesh::kTextMeshNamespace, "TMP_TextBase");
    ASSERT_EQ(base, TMP_TextBase::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(base), RazezAraruz::UI::Graphic::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(TMP_UIText::ManagedClass()), base);
    EXPECT_NE(scripting::ClassGetFieldFromName(base, "m_Text"), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(base, "set_text", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(base, "set_color", 1), nullptr) << "the override";
}
} // namespace
