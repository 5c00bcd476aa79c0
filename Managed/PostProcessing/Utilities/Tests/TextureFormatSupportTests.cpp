// Texture-format support: the render format that holds each kind of texture (the alias rows, a
// render texture's own format, other kinds and null), the refusal of an unmapped 2D format, the
// stored answers beside the engine's own, and the initialiser's skipping of negative and
// obsolete-marked values with a later duplicate overwriting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace posttests::fixtures
{
// An enumeration with a negative value, an obsolete-marked member and a duplicated value.
enum class SampleFormat : std::int32_t
{
};
// Takes the place of the runtime's own obsolete attribute, so the test decides which member is
// marked. FillSupport receives the marker class as a parameter, which makes this possible.
struct ObsoleteMarker : scripting::Attribute
{
    SCRIPTING_OBJECT(ObsoleteMarker, scripting::Attribute)
};
} // namespace posttests::fixtures

SCRIPTING_DECLARE_VALUE_TYPE(posttests::fixtures::SampleFormat)

SCRIPTING_CLASS(posttests::fixtures::ObsoleteMarker, "PostTests", "ObsoleteMarker",
                enginetests::kExportTestAssembly)
{
}

// The order of these calls is the order in which FillSupport meets the members, and the tests
// below compare against it: 0, -2, 5, 3, 3, 9.
SCRIPTING_VALUE_TYPE(posttests::fixtures::SampleFormat, "PostTests", "SampleFormat",
                     enginetests::kExportTestAssembly)
{
    builder.Value("First", 0);
    builder.Value("Below", -2);
    scripting::AddAttribute<posttests::fixtures::ObsoleteMarker>(builder.Value("Retired", 5));
    builder.Value("Second", 3);
    builder.Value("SecondAgain", 3);
    builder.Value("Third", 9);
}

namespace posttests
{
namespace
{
using RazezAraruz::RenderTextureFormat;
using RazezAraruz::TextureFormat;
using Vantorel::Post::FormatSupportMap;
using Vantorel::Post::TextureFormatSupport;

// Creates engine textures for the tests and destroys them again in TearDown. Anything a test makes
// must go through Track, as NewTexture2D does for its own result.
class TextureFormatSupportTest : public PostUtilitiesTest
{
protected:
    // Made natively on a device that samples every format for the moment of the creation (the
    // answers TextureFormatSupport stored at its initialisation stay those of the real caps).
    RazezAraruz::Texture2D* NewTexture2D(std::int32_t format)
    {
        auto* native = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
        auto& caps = GetGraphicsCaps().formatCaps;
        // The caps are global to the process, so the whole table is copied before it is
        // overwritten.
        std::vector<std::uint32_t> saved(std::begin(caps), std::end(caps));
        for (auto& bits : caps)
            bits = 0xFFFFFFFFu;
        const bool made =
            native != nullptr && native->InitTexture(4, 4, static_cast<::TextureFormat>(format), 0, 1, -1);
        // Restored before the result is checked, so the failure path below also leaves the real
        // caps in place.
        std::copy(saved.begin(), saved.end(), std::begin(caps));
        if (!made)
        {
            ADD_FAILURE() << "no texture of format " << format;
            return nullptr;
        }
        auto* texture = static_cast<RazezAraruz::Texture2D*>(ManagedObjectForNative(native));
        Track(texture);
        return texture;
    }
    void Track(RazezAraruz::Object* object) { m_Made.push_back(object); }
    void TearDown() override
    {
        // Destroyed before the base class tears down, and the list is then cleared so that no
        // pointer to a destroyed object stays in it.
        for (RazezAraruz::Object* object : m_Made)
            RazezAraruz::Object::DestroyImmediate(object, false);
        m_Made.clear();
        PostUtilitiesTest::TearDown();
    }
    // Returns a plain integer so the tests can compare with the numbers in the alias table.
    static std::int32_t RenderFormatFor(RazezAraruz::Texture* texture)
    {
        return static_cast<std::int32_t>(TextureFormatSupport::RenderFormatFor(texture));
    }
    // Wrappers the collector sees through the stack while a test runs.
    std::vector<RazezAraruz::Object*> m_Made;
};

TEST_F(TextureFormatSupportTest, RenderFormatsFollowTheKindOfTexture)
{
    // Each pair is a texture format and the render format expected for it. Formats 34 and 4 both
    // give 0, which shows that several texture formats may share one render format.
    const std::pair<std::int32_t, std::int32_t> aliasRows[] = {{17, 2}, {34, 0}, {4, 0}, {7, 4}, {18, 14}};
    for (const auto& [format, expected] : aliasRows)
    {
        SCOPED_TRACE(format);
        RazezAraruz::Texture2D* texture = NewTexture2D(format);
        ASSERT_NE(texture, nullptr);
        // Without this check, a texture created in some other format could fail the next line, or
        // pass it, for the wrong reason.
        ASSERT_EQ(texture->get_format(), format) << "the texture was made in its format";
        EXPECT_EQ(RenderFormatFor(texture), expected);
    }
    EXPECT_EQ(RenderFormatFor(nullptr), Vantorel::Post::kDefaultRenderFormat);

    auto* volume =
        static_cast<RazezAraruz::Texture3D*>(scripting::ObjectNew(RazezAraruz::Texture3D::ManagedClass()));
    volume->ConstructWithTextureFormat(4, 4, 4, 4, false);
    Track(volume);
    // A 3D texture is neither a render texture nor exactly a Texture2D, so it reaches the final
    // return without a look at the alias map.
    EXPECT_EQ(RenderFormatFor(volume), Vantorel::Post::kDefaultRenderFormat) << "a 3D texture";

    auto* target = static_cast<RazezAraruz::RenderTexture*>(
        scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass()));
    // Format 13 differs from the default of 7, so the expectation below can't be met by the
    // fallback.
    target->ConstructWithFormat(8, 8, 0, static_cast<RenderTextureFormat>(13));
    Track(target);
    EXPECT_EQ(RenderFormatFor(target), 13) << "a render texture keeps its own";
}

TEST_F(TextureFormatSupportTest, AnUnmappedTwoDimensionalFormatIsRefused)
{
    RazezAraruz::Texture2D* texture = NewTexture2D(8); // 24-bit BGR: not in the map
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->get_format(), 8);
    // Stays null when nothing is thrown, so the assertion after the catch also fails if the format
    // is accepted.
    scripting::Exception* raised = nullptr;
    try
    {
        TextureFormatSupport::RenderFormatFor(texture);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        raised = carrier.Get();
    }
    ASSERT_NE(raised, nullptr);
    // Compares the exact class, so an exception of a base or derived class would not pass.
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NotSupportedException::ManagedClass());
}

TEST_F(TextureFormatSupportTest, StoredAnswersAreTheEnginesAndUnknownValuesAreUnsupported)
{
    int asked = 0;
    scripting::ClassRecord* renderFormats = scripting::ManagedClassOf<RenderTextureFormat>::Get();
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(renderFormats); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(renderFormats, i);
        // An enumeration's named values are literal fields. The instance field that holds the
        // value is not literal and has no constant to ask about.
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) == 0)
            continue;
        const auto format = static_cast<RenderTextureFormat>(field->m_LiteralValue);
        // Members that the initialiser skipped are compared too. They have no answer of their own
        // and read as false, so the engine must also refuse them unless another member stored the
        // same value.
        EXPECT_EQ(TextureFormatSupport::IsRenderFormatSupported(format),
                  RazezAraruz::SystemInfo::SupportsRenderTextureFormat(format))
            << field->m_Name;
        ++asked;
    }
    // Guards against a loop that passes because it compared nothing, for example when the
    // enumeration's fields were not registered.
    EXPECT_GT(asked, 20);
    scripting::ClassRecord* textureFormats = scripting::ManagedClassOf<TextureFormat>::Get();
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(textureFormats); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(textureFormats, i);
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) == 0)
            continue;
        const auto format = static_cast<TextureFormat>(field->m_LiteralValue);
        EXPECT_EQ(TextureFormatSupport::IsTextureFormatSupported(format),
                  RazezAraruz::SystemInfo::SupportsTextureFormat(format))
            << field->m_Name;
    }
    // A value with no stored entry reads as false. For -1 no entry can exist, because FillSupport
    // skips negative values.
    for (std::int32_t value : {-1, 21, 1000})
    {
        EXPECT_FALSE(TextureFormatSupport::IsRenderFormatSupported(static_cast<RenderTextureFormat>(value)))
            << value;
        EXPECT_FALSE(TextureFormatSupport::IsTextureFormatSupported(static_cast<TextureFormat>(value)))
            << value;
    }
}

// FillSupport takes a plain function pointer, so the lambdas passed to it can't capture anything.
// They record the values they were asked about in this static list instead, and each use has to
// clear it first.
std::vector<std::int32_t>& Asked()
{
    static std::vector<std::int32_t> asked;
    return asked;
}

// The fixture enumeration described and filled once before the first test.
[[maybe_unused]] const bool g_SampleFormatWarmUp = enginetests::AddTestWarmUp(
    []
    {
        class Warm : public enginetests::WarmUpRun<PostUtilitiesTest>
        {
        protected:
            void Exercise() override
            {
                // The answers and the map are discarded here; only the walk over the enumeration
                // and its attributes matters.
                TextureFormatSupport::FillSupport(
                    scripting::ManagedClassOf<fixtures::SampleFormat>::Get(),
                    fixtures::ObsoleteMarker::ManagedClass(), [](std::int32_t) { return true; },
                    FormatSupportMap::New());
            }
        } warm;
        warm.Run();
    });

TEST_F(TextureFormatSupportTest, FillingSkipsNegativeAndObsoleteValuesAndALaterDuplicateWins)
{
    Asked().clear();
    FormatSupportMap* map = FormatSupportMap::New();
    TextureFormatSupport::FillSupport(
        scripting::ManagedClassOf<fixtures::SampleFormat>::Get(), fixtures::ObsoleteMarker::ManagedClass(),
        [](std::int32_t value)
        {
            // Recorded before the answer is computed, so the size counts the current question.
            // Value 0 is question 1 and gives true, the first 3 is question 2 and gives false, the
            // second 3 is question 3 and gives true, and 9 gives false.
            Asked().push_back(value);
            // The duplicate's second answer differs from its first.
            return value == 0 || (value == 3 && Asked().size() == 3);
        },
        map);
    // Declaration order with -2 and 5 left out. The value 3 appears twice because duplicates are
    // asked again, not recognised and skipped.
    EXPECT_EQ(Asked(), (std::vector<std::int32_t>{0, 3, 3, 9}));
    // Four answers leave three entries, since both answers for 3 share one key.
    EXPECT_EQ(map->GetCount(), 3);
    bool answer = false;
    EXPECT_TRUE(map->TryGetValue(0, answer) && answer);
    EXPECT_TRUE(map->TryGetValue(3, answer) && answer) << "the later duplicate overwrites";
    // Requires the key to be found as well as the answer to be false, which tells a stored refusal
    // from a missing entry.
    EXPECT_TRUE(map->TryGetValue(9, answer) && !answer);
    EXPECT_FALSE(map->ContainsKey(5)) << "obsolete-marked";
    EXPECT_FALSE(map->ContainsKey(-2)) << "negative";

    // Without a marker class the retired member is asked too.
    Asked().clear();
    FormatSupportMap* unmarked = FormatSupportMap::New();
    TextureFormatSupport::FillSupport(
        scripting::ManagedClassOf<fixtures::SampleFormat>::Get(), nullptr,
        [](std::int32_t value)
        {
            Asked().push_back(value);
            return true;
        },
        unmarked);
    // The retired member's 5 now comes second, at its place in the declaration, while -2 is still
    // left out because the range check does not depend on the marker.
    EXPECT_EQ(Asked(), (std::vector<std::int32_t>{0, 5, 3, 3, 9}));
    // Swapping with an empty temporary releases the static list's storage, which clear() would
    // keep.
    std::vector<std::int32_t>().swap(Asked());
}
} // namespace
} // namespace posttests
