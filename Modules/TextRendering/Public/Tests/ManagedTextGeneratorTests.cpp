// The managed text generator over the engine's: a populate of "abc" read through its lists and
// counts, the caller's list reused when its array is large enough and replaced when not, null lists
// refused, a populate skipped while text and settings stay the same (and not after MarkStale), the
// preferred width and height, size settings dropped for a static font, and a disposed generator.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingGenerator.h"
#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/Tests/BoxFont.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// Drives one generator at a time against a font of box glyphs, so glyph positions and line heights
// come out as small known numbers. The fixture builds that font and a base request; a test copies
// the request, changes a field or two, and populates a fresh generator. Whether a layout ran is
// read from m_VerticesFetched: fetching the vertices raises it and a new layout drops it, so a
// test must call get_vertices before the populate it wants to judge. Generators are disposed by
// the test itself, while the fixture's font goes at teardown.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kTextRenderingModuleFileName);

constexpr float kAdvance = kBoxAdvance;

class ManagedTextGeneratorTest : public EngineTest
{
protected:
    // The base SetUp runs first because the rest creates engine objects. The closing assertion is
    // fatal, and gtest skips a test body after a fatal failure in SetUp, so tests use managedFont
    // without checking it.
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and registrations made on first use outlive the test and would otherwise
        // count as its leaks.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        font = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
        // Registered right after creation, by instance ID, so the font is cleaned up even if a
        // later step of SetUp fails.
        DestroyAtTearDown(font->GetInstanceID());
        MakeIntoBoxFont(*font);
        managedFont = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(font));
        ASSERT_NE(managedFont, nullptr);
    }
    // Builds the base request. The braces zero what is not assigned below, so size and style are 0
    // and best fit is off, which means a font that is not dynamic has nothing to drop and nothing
    // to warn about. It reads managedFont, so it is usable once SetUp has run.
    RazezAraruz::TextGenerationSettings Settings() const
    {
        RazezAraruz::TextGenerationSettings settings{};
        settings.font = managedFont;
        // Green at one half is a deliberate rounding case: 0.5 * 255 is 127.5, halfway between two
        // byte values.
        settings.color = RazezAraruz::Color{1.0f, 0.5f, 0.0f, 1.0f};
        settings.lineSpacing = 1.0f;
        settings.scaleFactor = 1.0f;
        settings.richText = true;
        settings.layoutExtents = RazezAraruz::Vector2{100.0f, 100.0f};
        // With pivot x at 0 the first character starts at x = 0, so cursor positions are plain
        // multiples of the advance.
        settings.pivot = RazezAraruz::Vector2{0.0f, 1.0f};
        return settings;
    }
    Font* font = nullptr;
    RazezAraruz::Font* managedFont = nullptr;
};

TEST_F(ManagedTextGeneratorTest, APopulateFillsTheListsAndCountsFromTheEngine)
{
    RazezAraruz::TextGenerator* generator = RazezAraruz::TextGenerator::New();
    EXPECT_EQ(generator->get_characterCount(), 0);
    ASSERT_TRUE(generator->Populate(scripting::StringNew("abc"), Settings()));
    // Three letters give four entries: the list has one more than the text has characters, and
    // that extra one is not counted as visible.
    EXPECT_EQ(generator->get_characterCount(), 4);
    EXPECT_EQ(generator->get_visibleCharacterCount(), 3);
    EXPECT_EQ(generator->get_lineCount(), 1);
    // 16 is four vertices for each of the four entries, the extra one included; the three visible
    // letters alone would give 12.
    EXPECT_EQ(generator->get_vertexCount(), 16);
    auto* characters = generator->get_characters();
    ASSERT_EQ(characters->GetCount(), 4);
    // Index 2 is the "c", which has two advances in front of it.
    EXPECT_FLOAT_EQ(characters->GetItem(2).cursorPos.x, 2.0f * kAdvance);
    EXPECT_FLOAT_EQ(characters->GetItem(2).charWidth, kAdvance);
    // The colour arrives as bytes, rounded.
    const RazezAraruz::UIVertex vertex = generator->get_vertices()->GetItem(0);
    EXPECT_EQ(vertex.color.r, 255);
    // 127.5 goes up to 128; cutting off the fraction would give 127.
    EXPECT_EQ(vertex.color.g, 128);
    EXPECT_EQ(vertex.color.b, 0);
    EXPECT_EQ(generator->get_lines()->GetItem(0).height, 12);
    // The reported width is slightly more than the 100 asked for. The difference matters here:
    // EXPECT_FLOAT_EQ allows four float steps, about 0.00003 at this size, so a plain 100 would
    // fail.
    EXPECT_FLOAT_EQ(generator->get_rectExtents().m_Width, 100.0001f);
    generator->Dispose();
}

TEST_F(ManagedTextGeneratorTest, TheCallersListKeepsALargeEnoughArrayAndGetsANewOneOtherwise)
{
    RazezAraruz::TextGenerator* generator = RazezAraruz::TextGenerator::New();
    ASSERT_TRUE(generator->Populate(scripting::StringNew("abc"), Settings()));
    auto* empty = scripting::List<RazezAraruz::UICharInfo>::New();
    generator->GetCharacters(empty);
    EXPECT_EQ(empty->GetCount(), 4);
    // The replacement array is sized to the four entries exactly, with no room to spare.
    EXPECT_EQ(empty->GetCapacity(), 4);
    // Four items arrive but the version stands at 1, so the fill is one change to the list and not
    // one per item.
    EXPECT_EQ(empty->m_Version, 1);

    auto* roomy = scripting::List<RazezAraruz::UICharInfo>::New(10);
    // The array is remembered before the call, so the pointer comparison after it shows whether
    // the same one was filled. Room for 10 is enough for the 4 entries, and the count still drops
    // to 4.
    scripting::Array* array = roomy->m_Items;
    generator->GetCharacters(roomy);
    EXPECT_EQ(roomy->m_Items, array);
    EXPECT_EQ(roomy->GetCount(), 4);
    EXPECT_FLOAT_EQ(roomy->GetItem(1).cursorPos.x, kAdvance);

    struct Case
    {
        // The calls are held as functions so that each can be run inside CatchManaged, which hands
        // back the managed exception for its class and message to be compared.
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { generator->GetVertices(nullptr); }, "The vertices list cannot be null"},
        {[&] { generator->GetCharacters(nullptr); }, "The characters list cannot be null"},
        {[&] { generator->GetLines(nullptr); }, "The lines list cannot be null"},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr exception = CatchManaged(c.call);
        EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
        EXPECT_EQ(ExceptionMessage(exception), c.message);
    }
    generator->Dispose();
}

TEST_F(ManagedTextGeneratorTest, APopulateRunsOnlyWhenTheTextOrSettingsChangedOrAfterMarkStale)
{
    RazezAraruz::TextGenerator* generator = RazezAraruz::TextGenerator::New();
    ASSERT_TRUE(generator->Populate(scripting::StringNew("abc"), Settings()));
    // Raises the fetched flag, without which the checks below could not tell a skipped layout from
    // a fresh one.
    generator->get_vertices();
    EXPECT_TRUE(generator->m_VerticesFetched);
    // An equal text in another string: nothing regenerates, the lists stay filled.
    ASSERT_TRUE(generator->Populate(scripting::StringNew("abc"), Settings()));
    EXPECT_TRUE(generator->m_VerticesFetched);
    // One changed field is enough: pivot x goes from 0 to 0.5 while the text stays equal.
    RazezAraruz::TextGenerationSettings moved = Settings();
    moved.pivot.x = 0.5f;
    ASSERT_TRUE(generator->Populate(scripting::StringNew("abc"), moved));
    EXPECT_FALSE(generator->m_VerticesFetched);
    // The layout just made dropped the flag, so it has to be raised again before MarkStale is
    // tried; otherwise the last check would pass without any new layout.
    generator->get_vertices();
    generator->MarkStale();
    ASSERT_TRUE(generator->Populate(scripting::StringNew("abc"), moved));
    EXPECT_FALSE(generator->m_VerticesFetched);

    // Preferred sizes lay out with overflow and report the text's own extents.
    EXPECT_FLOAT_EQ(generator->MeasureWidth(scripting::StringNew("abcd"), Settings()), 4.0f * kAdvance);
    // Two lines measure 22, not twice the single line's 12: the second line adds 10.
    EXPECT_FLOAT_EQ(generator->MeasureHeight(scripting::StringNew("ab\ncd"), Settings()), 22.0f);
    generator->Dispose();
}

// The cache decision: an equal request (out-of-bounds emission takes no part, colours within the
// approximate equality) returns the stored bits without a layout; any other difference lays out anew,
// which shows as the fetched vertex list being dropped.
TEST_F(ManagedTextGeneratorTest, PopulateCachedLaysOutOnlyForAnotherRequest)
{
    // A second font with the same box glyphs, so the two requests differ by which font they name
    // and not by how the text would look.
    Font* other = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
    DestroyAtTearDown(other->GetInstanceID());
    MakeIntoBoxFont(*other);
    auto* otherFont = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(other));
    ASSERT_NE(otherFont, nullptr);
    struct Case
    {
        const char* what;
        std::function<void(RazezAraruz::TextGenerationSettings&)> change;
        bool laysOut;
    };
    // The colour case is a real difference in the stored float: near 0.5 neighbouring values are
    // about 6e-8 apart, so adding 1e-7 moves green by two steps and an exact comparison would see
    // it. The size case shows that sizes are compared as requested, even though this font is not
    // dynamic and both 14 and 15 are dropped before the layout.
    const Case cases[] = {
        {"nothing", [](RazezAraruz::TextGenerationSettings&) {}, false},
        {"out-of-bounds emission", [](RazezAraruz::TextGenerationSettings& s) { s.emitOutOfBounds = true; },
         false},
        {"a colour 1e-7 apart", [](RazezAraruz::TextGenerationSettings& s) { s.color.g += 1e-7f; }, false},
        {"size 14 against 15", [](RazezAraruz::TextGenerationSettings& s) { s.fontSize = 15; }, true},
        {"another font", [&](RazezAraruz::TextGenerationSettings& s) { s.font = otherFont; }, true},
        {"another pivot", [](RazezAraruz::TextGenerationSettings& s) { s.pivot.x = 0.5f; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new generator for each case, so no case is answered from the result of the one before.
        RazezAraruz::TextGenerator* generator = RazezAraruz::TextGenerator::New();
        RazezAraruz::TextGenerationSettings first = Settings();
        // Set before the first populate, so the size case compares 14 with 15 and the other cases
        // keep an equal size.
        first.fontSize = 14;
        first.font = managedFont;
        const RazezAraruz::TextGenerationErrorFlags stored =
            generator->PopulateCached(scripting::StringNew("abc"), first);
        EXPECT_EQ(stored, generator->m_LastError);
        generator->get_vertices();
        ASSERT_TRUE(generator->m_VerticesFetched);
        // Copied from the first request, so the case's change is the sole difference between the
        // two.
        RazezAraruz::TextGenerationSettings second = first;
        c.change(second);
        const RazezAraruz::TextGenerationErrorFlags bits =
            generator->PopulateCached(scripting::StringNew("abc"), second);
        EXPECT_EQ(generator->m_VerticesFetched, !c.laysOut);
        if (!c.laysOut)
        {
            // Checked for cached answers alone, since a new layout is free to produce other bits.
            EXPECT_EQ(bits, stored) << "the stored bits";
        }
        generator->Dispose();
    }
}

// No font: bits 4 without asking the engine, Populate false, nothing logged by the reporting form; the
// request still counts as a result, so an equal one is answered from the cache (two null fonts are
// equal, and a destroyed font equals null).
TEST_F(ManagedTextGeneratorTest, ANullFontGivesBitFourWithoutALayout)
{
    // Not registered for teardown, because the test destroys it below.
    Font* doomed = static_cast<Font*>(NewObjectOfType(Font::GetClassRuntimeType()));
    MakeIntoBoxFont(*doomed);
    // The wrapper has to be fetched while the native font still exists; afterwards it stays as a
    // non-null pointer to a destroyed font, which is the second kind of missing font tried here.
    auto* destroyed = static_cast<RazezAraruz::Font*>(ManagedObjectForNative(doomed));
    ASSERT_NE(destroyed, nullptr);
    DestroyObjectImmediately(doomed, true);
    for (RazezAraruz::Font* missing : {static_cast<RazezAraruz::Font*>(nullptr), destroyed})
    {
        SCOPED_TRACE(missing == nullptr ? "null" : "destroyed");
        RazezAraruz::TextGenerator* generator = RazezAraruz::TextGenerator::New();
        RazezAraruz::TextGenerationSettings settings = Settings();
        settings.font = missing;
        // Size and best fit would each bring a warning with a font that is not dynamic. Setting
        // them here shows that the missing font is noticed before those drops are considered.
        settings.fontSize = 20;
        settings.resizeTextForBestFit = true;
        LogCapture capture;
        EXPECT_EQ(generator->PopulateCached(scripting::StringNew("abc"), settings),
                  RazezAraruz::TextGenerationErrorFlags::NoFont);
        EXPECT_EQ(generator->get_characterCount(), 0) << "the engine laid nothing out";
        EXPECT_FALSE(generator->Populate(scripting::StringNew("abc"), settings));
        EXPECT_FALSE(generator->PopulateAndLogErrors(scripting::StringNew("abc"), settings, nullptr));
        // Fetching works with no layout behind it and still raises the flag, which the cache check
        // below depends on.
        generator->get_vertices();
        ASSERT_TRUE(generator->m_VerticesFetched);
        RazezAraruz::TextGenerationSettings other = settings;
        // Swaps to the other kind of missing font, so the two passes of the loop compare null with
        // destroyed in both directions.
        other.font = missing == nullptr ? destroyed : nullptr;
        EXPECT_EQ(generator->PopulateCached(scripting::StringNew("abc"), other),
                  RazezAraruz::TextGenerationErrorFlags::NoFont);
        EXPECT_TRUE(generator->m_VerticesFetched) << "a null and a destroyed font are equal: from the cache";
        EXPECT_TRUE(capture.entries().empty()) << "nothing is logged without a font";
        generator->Dispose();
    }
}

// A font that is not dynamic: the engine is asked with size and style 0 and no best fit, each drop
// warned once with the font as context and its name in the text; the request is stored as given, so
// the same request is answered from the cache without a second warning.
TEST_F(ManagedTextGeneratorTest, AStaticFontDropsSizeStyleAndBestFitWithWarnings)
{
    // The warnings quote this name, so it must be set before the populate.
    font->SetName("Boxes");
    RazezAraruz::TextGenerator* generator = RazezAraruz::TextGenerator::New();
    RazezAraruz::TextGenerationSettings settings = Settings();
    // Size, style and best fit are all given, yet two warnings are expected, because size and
    // style share one.
    settings.fontSize = 30;
    settings.fontStyle = RazezAraruz::FontStyle::Bold;
    settings.resizeTextForBestFit = true;
    settings.resizeTextMinSize = 10;
    settings.resizeTextMaxSize = 40;
    LogCapture capture;
    // Dropping the overrides is not a failure: the populate warns and still returns true.
    EXPECT_TRUE(generator->PopulateAndLogErrors(scripting::StringNew("abc"), settings, managedFont));
    const std::vector<CapturedLogEntry> entries = capture.entries();
    // Fatal, because the lines below index the first two entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message,
              "Font 'Boxes' is not dynamic: font size and style overrides are only supported for dynamic fonts.");
    EXPECT_EQ(entries[1].message, "Font 'Boxes' is not dynamic: best fit is only supported for dynamic fonts.");
    for (const CapturedLogEntry& entry : entries)
    {
        EXPECT_EQ(entry.type, kLogTypeWarning);
        EXPECT_EQ(entry.instanceId, font->GetInstanceID()) << "the font is the warning's context";
    }
    EXPECT_EQ(generator->get_lines()->GetItem(0).height, 12) << "laid out at the font's own size";
    EXPECT_EQ(generator->m_LastSettings.fontSize, 30) << "stored before the drop";
    EXPECT_EQ(generator->m_LastSettings.fontStyle, RazezAraruz::FontStyle::Bold);
    EXPECT_TRUE(generator->m_LastSettings.resizeTextForBestFit);
    // Raises the flag so that the repeated request can show it was not laid out again.
    generator->get_vertices();
    EXPECT_EQ(generator->PopulateCached(scripting::StringNew("abc"), settings),
              RazezAraruz::TextGenerationErrorFlags::None);
    EXPECT_TRUE(generator->m_VerticesFetched) << "the same request comes from the cache";
    // Asks the capture again, since the vector above is a copy taken before the second request.
    EXPECT_EQ(capture.entries().size(), 2u);
    generator->Dispose();
}

TEST_F(ManagedTextGeneratorTest, TheErrorFlagsAndTheVertexDefaultsAreRegisteredAsTheScriptsSeeThem)
{
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kTextRenderingModuleFileName);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(scripting::ClassFromName(image, "RazezAraruz", "TextGenerationErrorFlags"), nullptr);
    // The settings' and the generator's fields under their script names, in their order.
    const std::vector<std::pair<const char*, std::vector<const char*>>> layouts = {
        {"TextGenerationSettings",
         {"font", "color", "fontSize", "lineSpacing", "richText", "scaleFactor", "fontStyle", "anchor",
          "alignByGeometry", "resizeTextForBestFit", "resizeTextMinSize", "resizeTextMaxSize", "refreshBounds",
          "verticalOverflow", "horizontalOverflow", "layoutExtents", "pivot", "emitOutOfBounds"}},
        {"TextGenerator",
         {"m_NativeHandle", "m_LastText", "m_LastSettings", "m_HasResult", "m_LastError", "m_VertexList",
          "m_CharacterList", "m_LineList", "m_VerticesFetched", "m_CharactersFetched", "m_LinesFetched"}},
    };
    for (const auto& [className, names] : layouts)
    {
        scripting::ClassRecord* klass = scripting::ClassFromName(image, "RazezAraruz", className);
        ASSERT_NE(klass, nullptr) << className;
        // Holds the offset of the field before, so a field that moved out of the listed order
        // shows up as an offset that does not grow.
        std::size_t previous = 0;
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, names[i]);
            ASSERT_NE(field, nullptr) << className << "." << names[i];
            // The first field has no predecessor, and as its offset may be 0 a strict comparison
            // with the initial 0 could fail.
            if (i > 0)
            {
                EXPECT_GT(scripting::FieldGetOffset(field), previous) << className << "." << names[i];
            }
            previous = scripting::FieldGetOffset(field);
        }
    }
    // The type initialiser sets the three defaults.
    const RazezAraruz::UIVertexStatics* statics = RazezAraruz::UIVertexStaticsOf();
    ASSERT_NE(statics, nullptr);
    const RazezAraruz::Color32 white = statics->defaultColor;
    // A byte cannot exceed 255, so the sum reaches 1020 only when all four channels are full. The
    // bytes are added as ints and do not wrap.
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4 * 255);
    EXPECT_EQ(statics->defaultTangent.x, 1.0f);
    EXPECT_EQ(statics->defaultTangent.w, -1.0f);
    const RazezAraruz::UIVertex& v = statics->defaultVertex;
    EXPECT_EQ(v.position.x + v.position.y + v.position.z, 0.0f);
    EXPECT_EQ(v.normal.z, -1.0f);
    EXPECT_EQ(v.tangent.w, -1.0f);
    EXPECT_EQ(v.color.a, 255);
    EXPECT_EQ(v.uv0.x + v.uv1.y + v.uv2.x + v.uv3.y, 0.0f);
}

TEST_F(ManagedTextGeneratorTest, ADisposedGeneratorRaisesForItsSelf)
{
    RazezAraruz::TextGenerator* generator = RazezAraruz::TextGenerator::New();
    generator->Dispose();
    // A second Dispose must pass quietly; an exception here would escape, as only the call below
    // is wrapped in CatchManaged.
    generator->Dispose();
    // The failure is an ArgumentNullException naming the self argument, unlike the
    // NullReferenceException expected from a GUIText wrapper that has no native object.
    ScriptingExceptionPtr exception = CatchManaged([&] { generator->get_characterCount(); });
    EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(exception), "_durez_self");
}
} // namespace
} // namespace enginetests
