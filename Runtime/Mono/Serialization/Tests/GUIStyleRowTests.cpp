// The style row of the converter tables with a fixture immediate-mode GUI module: the row exists only
// while a module has given its style class; a style streams its exact form, describes its nodes, reads
// back through the streamed and the checked read (the style's after-read method running once per style
// read), and has its texture and font references remapped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/Tests/CheckedReadFixtures.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace stylefixture
{
// The tests put a GUI module on the stack, fill styles through the records it owns, and send a
// script holding them through the streamed write, both reads, the type tree and the remapping.
// Making or destroying the module rebuilds the converter tables, so its scope decides whether
// styles have a row of their own. A style gets its record from the current module when it is
// constructed, so the module must be made before any style and outlive every use of its record.
// Tests that fill styles also call SetUpReferences first, since the filled values use the IDs of
// those objects.
inline constexpr const char* kAssembly = "GUIStyleRowTests.dll";
inline constexpr const char* kNamespace = "StyleFixture";

// The fixture module's style class: its constructor gives it a record the module owns.
struct Style : scripting::Object
{
    SCRIPTING_OBJECT(Style, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/Style.members.inc"
};

struct StyleScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(StyleScript, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Serialization/Tests/StyleScript.members.inc"
};

// The immediate-mode GUI module as the tests have it: while it lives its style class is given to the
// converter tables (remade), it owns every style record, and it counts the after-read calls.
class FixtureGUIModule
{
public:
    // The class must be set before the tables are made, because the row for styles depends on it
    // when they are built. From here on a newly constructed style can also get a record.
    FixtureGUIModule()
    {
        s_Current = this;
        SetGUIStyleScriptingClass(Style::ManagedClass());
        CreateConverterTables();
    }
    // Takes the class away and rebuilds the tables, so a later test starts without the row. The
    // records are freed after this body with the vector that owns them, so a style's m_Ptr must
    // not be used once the module is gone.
    ~FixtureGUIModule()
    {
        SetGUIStyleScriptingClass(nullptr);
        CreateConverterTables();
        s_Current = nullptr;
    }
    static FixtureGUIModule* Current() { return s_Current; }
    // Returns a borrowed pointer. Each record has its own allocation, so earlier pointers stay
    // valid when the vector grows.
    GUIStyleValues* NewRecord()
    {
        m_Records.push_back(std::make_unique<GUIStyleValues>());
        return m_Records.back().get();
    }
    // Only ever counted up by the styles, so a test sets it to 0 just before the read it wants to
    // measure.
    int afterReads = 0;

private:
    // Static because the managed methods of Style have no other way to reach the module. Only one
    // module may live at a time: a second one would replace this pointer and then clear it when
    // destroyed.
    static inline FixtureGUIModule* s_Current = nullptr;
    std::vector<std::unique_ptr<GUIStyleValues>> m_Records;
};

// A style constructed while no module lives has a null m_Ptr, so its values cannot be filled or
// compared.
void Style::Construct()
{
    m_Ptr = FixtureGUIModule::Current() != nullptr ? FixtureGUIModule::Current()->NewRecord() : nullptr;
}

// Leaves the values alone and only counts, which lets the tests tell how many styles a read
// completed.
void Style::InternalOnAfterDeserialize()
{
    if (FixtureGUIModule::Current() != nullptr)
        ++FixtureGUIModule::Current()->afterReads;
}
} // namespace stylefixture

using namespace stylefixture;

namespace stylefixture
{
#define SCRIPTING_MEMBERS_DEFINE Style
#include "Runtime/Mono/Serialization/Tests/Style.members.inc"
} // namespace stylefixture

SCRIPTING_CLASS(stylefixture::Style, stylefixture::kNamespace, "Style", stylefixture::kAssembly)
{
    // With the serializable flag the script's style field is still handled as a nested class when
    // no module lives. It then has nothing to store, which the eight-byte expectation of the first
    // test relies on.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace stylefixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/Style.members.inc"
}

namespace stylefixture
{
#define SCRIPTING_MEMBERS_DEFINE StyleScript
#include "Runtime/Mono/Serialization/Tests/StyleScript.members.inc"
} // namespace stylefixture

SCRIPTING_CLASS(stylefixture::StyleScript, stylefixture::kNamespace, "StyleScript", stylefixture::kAssembly)
{
    using namespace stylefixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Serialization/Tests/StyleScript.members.inc"
}

namespace
{
using namespace checkedreadfixture;
using Bytes = std::vector<uint8_t>;

// Only the initializer matters: it registers this assembly for the warm-up during static
// initialization.
[[maybe_unused]] const bool s_WarmedUp = serializationtests::RegisterWarmUpAssembly(kAssembly);

// A stored layout of the script without its style fields.
struct StoredAfterOnly
{
    // Has the same name as the script's own field, so the checked read finds it; the test expects
    // this 77 in the script afterwards.
    int32_t after = 77;
    static const char* GetTypeString() { return "StyleScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(after, "after");
    }
};

class GUIStyleRowTest : public ReferenceObjectsTest
{
protected:
    // The registry is emptied before the basic conversions are added, so each test has just those,
    // whatever ran earlier. The test with older stored types needs them to turn an int into a
    // bool.
    void SetUp() override
    {
        ReferenceObjectsTest::SetUp();
        AddSerializableAssembly(kAssembly);
        ResetConversionRegistry();
        RegisterBasicConversions();
    }

    static StyleScript* NewScript()
    {
        return static_cast<StyleScript*>(ObjectNewApiStub(StyleScript::ManagedClass()));
    }
    // Needs a living module: callers dereference m_Ptr right away, and the constructor leaves it
    // null without one.
    static Style* NewStyle() { return static_cast<Style*>(NewManagedObjectLogged(Style::ManagedClass())); }

    static Bytes Write(ScriptingObjectPtr instance)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            // The writer and its backend end with this scope, before the buffer is copied into the
            // result.
            MemoryCacheWriter backend(data);
            StreamedBinaryWrite writer(kNoTransferInstructionFlags);
            writer.GetCachedWriter().Init(&backend);
            TransferManagedObjectStreamedWrite(writer, instance, ScriptingObjectGetClass(instance), nullptr);
            writer.GetCachedWriter().End();
        }
        return Bytes(data.begin(), data.end());
    }

    // Stricter than a mere failure check: true also requires that no byte is left, so a read that
    // stops early counts as wrong. Both are asked before End closes the reader.
    static bool StreamedRead(ScriptingObjectPtr instance, const Bytes& bytes)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryCacheReader backend(data);
        StreamedBinaryRead reader(kNoTransferInstructionFlags);
        reader.GetCachedReader().InitAt(&backend, 0, data.size());
        TransferManagedObjectStreamedRead(reader, instance, ScriptingObjectGetClass(instance), nullptr);
        const bool read =
            !reader.GetCachedReader().IsFailed() && reader.GetCachedReader().GetBytesLeft() == 0;
        reader.GetCachedReader().End();
        return read;
    }

    // A style with a value in every kind of member.
    void FillStyle(GUIStyleValues& values, int32_t seed)
    {
        // The seed keeps the two filled styles of a script apart. Seed 0 gives the name "x", left
        // margin 3 and font size 14; seed 1 gives "title", 4 and 15. Mixing up the field and the
        // array element would therefore show.
        values.m_Name = seed == 0 ? "x" : "title";
        // Index 1 is the hover state and index 7 the last of the eight. Setting one member in
        // each, and leaving the states between at their defaults, exposes a state that is skipped
        // or stored twice.
        values.m_States[1].m_TextColor = StoredColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        values.m_States[7].m_Background =
            PPtr<GUIStyleTextureTarget>::FromInstanceID(background->GetInstanceID());
        values.m_Margin.m_Left = 3 + seed;
        // A negative value, so that the sign has to survive as well.
        values.m_Overflow.m_Bottom = -2;
        values.m_Font = PPtr<GUIStyleFontTarget>::FromInstanceID(font->GetInstanceID());
        values.m_FontSize = 14 + seed;
        values.m_Alignment = 4;
        values.m_WordWrap = true;
        values.m_ImagePosition = 2;
        values.m_ContentOffset = Vector2f(1.5f, -2.0f);
        values.m_FixedHeight = 20.0f;
        values.m_StretchHeight = true;
    }

    // Compares member by member with EXPECT, so one run reports all differences. Both records must
    // exist.
    static void ExpectSameStyle(const GUIStyleValues& a, const GUIStyleValues& b)
    {
        EXPECT_STREQ(a.m_Name.c_str(), b.m_Name.c_str());
        for (size_t i = 0; i < kGUIStyleStateCount; ++i)
        {
            EXPECT_EQ(a.m_States[i].m_Background.GetInstanceID(), b.m_States[i].m_Background.GetInstanceID())
                << i;
            // Compares the four floats of the colour bit by bit, which is stricter than comparing
            // values: 0.0 and -0.0 would differ.
            EXPECT_EQ(std::memcmp(&a.m_States[i].m_TextColor, &b.m_States[i].m_TextColor, 16), 0) << i;
        }
        // Covers border, margin, padding and overflow in one go, four offsets of four 32-bit
        // integers. This needs the four members to stay next to each other in the record, starting
        // with m_Border.
        EXPECT_EQ(std::memcmp(&a.m_Border, &b.m_Border, 16 * 4), 0) << "the four offsets";
        EXPECT_EQ(a.m_Font.GetInstanceID(), b.m_Font.GetInstanceID());
        EXPECT_EQ(a.m_FontSize, b.m_FontSize);
        EXPECT_EQ(a.m_FontStyle, b.m_FontStyle);
        EXPECT_EQ(a.m_Alignment, b.m_Alignment);
        EXPECT_EQ(a.m_WordWrap, b.m_WordWrap);
        EXPECT_EQ(a.m_RichText, b.m_RichText);
        EXPECT_EQ(a.m_TextClipping, b.m_TextClipping);
        EXPECT_EQ(a.m_ImagePosition, b.m_ImagePosition);
        EXPECT_EQ(a.m_ContentOffset.x, b.m_ContentOffset.x);
        EXPECT_EQ(a.m_ContentOffset.y, b.m_ContentOffset.y);
        EXPECT_EQ(a.m_FixedWidth, b.m_FixedWidth);
        EXPECT_EQ(a.m_FixedHeight, b.m_FixedHeight);
        EXPECT_EQ(a.m_StretchWidth, b.m_StretchWidth);
        EXPECT_EQ(a.m_StretchHeight, b.m_StretchHeight);
    }

    // The array holds references, so the element address is that of a pointer, which is read once
    // here. A null element gives null.
    static Style* ElementOf(scripting::Array* array, size_t index)
    {
        return *static_cast<Style**>(ManagedArrayElementAddress(array, index, sizeof(void*)));
    }

    // A script whose field and first array element hold filled styles; the second element is null.
    StyleScript* MakeSource()
    {
        // Both SetUpReferences and a module must come before this, for the IDs and for the
        // records.
        StyleScript* source = NewScript();
        source->style = NewStyle();
        FillStyle(*source->style->m_Ptr, 0);
        source->styles = NewManagedArray(Style::ManagedClass(), sizeof(void*), 2);
        Style* first = NewStyle();
        FillStyle(*first->m_Ptr, 1);
        ManagedArraySetReference(source->styles, 0, reinterpret_cast<ScriptingObjectPtr>(first));
        source->after = 77;
        return source;
    }

    // What a read of MakeSource's data must give: new styles made for the field and both elements.
    void ExpectReadBack(StyleScript* target, StyleScript* source)
    {
        // The ASSERT checks leave only this helper when they fail; the calling test goes on.
        ASSERT_NE(target->style, nullptr);
        ASSERT_NE(target->style->m_Ptr, nullptr);
        ExpectSameStyle(*target->style->m_Ptr, *source->style->m_Ptr);
        ASSERT_EQ(GetArrayLengthSafe(target->styles), 2u);
        ASSERT_NE(ElementOf(target->styles, 0), nullptr);
        ExpectSameStyle(*ElementOf(target->styles, 0)->m_Ptr, *ElementOf(source->styles, 0)->m_Ptr);
        ASSERT_NE(ElementOf(target->styles, 1), nullptr) << "a null element stores the defaults";
        // The null element was written as a default style, so the read cannot tell it from a real
        // one and makes a wrapper with default values.
        ExpectSameStyle(*ElementOf(target->styles, 1)->m_Ptr, GUIStyleValues());
        EXPECT_EQ(target->after, 77);
    }

    // Plain game objects serve as texture, font and remapping target, since the tests compare
    // instance IDs and never use the objects as what the references name. Has to run before
    // FillStyle, which dereferences the first two.
    void SetUpReferences()
    {
        background = MakeWrapped(RazezAraruz::GameObject::ManagedClass());
        font = MakeWrapped(RazezAraruz::GameObject::ManagedClass());
        other = MakeWrapped(RazezAraruz::GameObject::ManagedClass());
        ASSERT_TRUE(background != nullptr && font != nullptr && other != nullptr);
    }

    Object* background = nullptr;
    Object* font = nullptr;
    // Used only by the remapping test, as the object whose ID replaces the font's.
    Object* other = nullptr;
};

TEST_F(GUIStyleRowTest, TheRowExistsOnlyWhileAModuleHasGivenItsStyleClass)
{
    const TransferKindKey keys[] = {kStreamedReadKey, kStreamedWriteKey, kSafeReadKey, kTypeTreeKey,
                                    kRemapPPtrKey};
    // Gives null both when the table does not exist and when it has no row for the style class.
    // The pointer leads into the table's entries, and the tables are remade with the module, so
    // the row is looked up anew in each phase.
    auto styleEntry = [](TransferKindKey key) -> const ConverterEntry*
    {
        const TransferConverterTable* table = GetConverterTable(key);
        if (table == nullptr)
            return nullptr;
        for (const ConverterEntry& entry : table->entries)
            if (entry.klass == Style::ManagedClass())
                return &entry;
        return nullptr;
    };
    for (TransferKindKey key : keys)
        EXPECT_EQ(styleEntry(key), nullptr) << key;
    // Without a module the style class is only a serializable class without serialized fields: the field
    // stores nothing and the array its count.
    StyleScript* script = NewScript();
    script->after = 5;
    // The first four bytes are the count 0 of the unset array and the next four are the 5 in
    // "after", low byte first. The style field adds nothing.
    const Bytes withoutRow{0, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(Write(script), withoutRow);
    {
        // The block ends the module's life, so the checks below it see the tables without the row
        // again.
        FixtureGUIModule module;
        for (TransferKindKey key : keys)
        {
            const ConverterEntry* entry = styleEntry(key);
            ASSERT_NE(entry, nullptr) << key;
            EXPECT_NE(entry->fieldExecutor, nullptr) << key;
            EXPECT_NE(entry->arrayExecutor, nullptr) << key;
            EXPECT_TRUE(entry->hasReferences) << key;
        }
        EXPECT_GT(Write(script).size(), 4u);
    }
    for (TransferKindKey key : keys)
        EXPECT_EQ(styleEntry(key), nullptr) << key;
    EXPECT_EQ(Write(script), withoutRow);
}

// Copies the bytes because the offset need not be aligned for a 32-bit read. There is no range
// check, so callers first assert the size of the data.
uint32_t WordAt(const Bytes& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

float FloatAt(const Bytes& bytes, size_t at)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A style named "x" streams 352 bytes at fixed places; a null field streams a new style's defaults.
TEST_F(GUIStyleRowTest, AStyleNamedXStreams352BytesInItsFormsOrder)
{
    SetUpReferences();
    FixtureGUIModule module;
    StyleScript* script = NewScript();
    script->style = NewStyle();
    FillStyle(*script->style->m_Ptr, 0);
    script->after = 9;
    const Bytes bytes = Write(script);
    // The 352 bytes add up as follows: 4 for the name's length, 1 for "x" and 3 of padding make 8;
    // eight states of 28 reach 232; four offsets of 16 reach 296; the font reference of 12 reaches
    // 308. Three ints, two bools with 2 bytes of padding, two ints, the content offset, two floats
    // and two bools with padding fill the rest.
    ASSERT_EQ(bytes.size(), 352u + 4u + 4u) << "the style, the empty array's count, after";
    EXPECT_EQ(WordAt(bytes, 0), 1u);
    EXPECT_EQ(bytes[4], 'x');
    // A state is a reference of 12 bytes followed by four floats, so red is at 12 within the state
    // and alpha at 24. The hover state starts 28 bytes later, which puts its green at 8 + 28 + 12
    // + 4 = 52.
    EXPECT_EQ(FloatAt(bytes, 8 + 12), 0.0f) << "m_Normal's colour: red";
    EXPECT_EQ(FloatAt(bytes, 8 + 24), 1.0f) << "m_Normal's colour: alpha";
    EXPECT_EQ(FloatAt(bytes, 8 + 28 + 12 + 4), 0.5f) << "m_Hover's colour: green";
    EXPECT_EQ(WordAt(bytes, 232 + 16), 3u) << "m_Margin.m_Left";
    // The fourth offset starts at 48 within the group and its bottom is the last of four ints,
    // hence 48 + 12 = 60.
    EXPECT_EQ(static_cast<int32_t>(WordAt(bytes, 232 + 60)), -2) << "m_Overflow.m_Bottom";
    EXPECT_EQ(WordAt(bytes, 308), 14u) << "m_FontSize";
    EXPECT_EQ(WordAt(bytes, 316), 4u) << "m_Alignment";
    EXPECT_EQ(bytes[320], 1) << "m_WordWrap";
    // FillStyle does not set this member or m_StretchWidth; both are on because a new style has
    // them on.
    EXPECT_EQ(bytes[321], 1) << "m_RichText";
    EXPECT_EQ(WordAt(bytes, 328), 2u) << "m_ImagePosition";
    EXPECT_EQ(FloatAt(bytes, 332), 1.5f) << "m_ContentOffset.x";
    EXPECT_EQ(FloatAt(bytes, 344), 20.0f) << "m_FixedHeight";
    EXPECT_EQ(bytes[348], 1) << "m_StretchWidth";
    EXPECT_EQ(bytes[349], 1) << "m_StretchHeight";
    EXPECT_EQ(WordAt(bytes, 352), 0u) << "the array's count";
    EXPECT_EQ(WordAt(bytes, 356), 9u) << "after";

    // The field is not assigned by the write of a null style.
    StyleScript* empty = NewScript();
    // An empty name takes only its 4 length bytes, so everything behind it lies 4 bytes lower than
    // in the style named "x": word wrap is at 316 instead of 320 and stretch width at 344 instead
    // of 348.
    const Bytes defaults = Write(empty);
    EXPECT_EQ(empty->style, nullptr);
    ASSERT_EQ(defaults.size(), kStoredMinGUIStyleSize + 4u + 4u) << "an empty name, then the array and after";
    EXPECT_EQ(FloatAt(defaults, 4 + 24), 1.0f) << "a new style's text colours are opaque";
    EXPECT_EQ(defaults[316], 0) << "a new style's word wrap is off";
    EXPECT_EQ(defaults[317], 1) << "a new style's rich text is on";
    EXPECT_EQ(defaults[344], 1) << "a new style's stretch width is on";
}

TEST_F(GUIStyleRowTest, StylesReadBackThroughBothReadsAndRunTheirAfterReadMethodOncePerStyle)
{
    SetUpReferences();
    FixtureGUIModule module;
    StyleScript* source = MakeSource();
    const Bytes bytes = Write(source);

    StyleScript* streamed = NewScript();
    module.afterReads = 0;
    EXPECT_TRUE(StreamedRead(streamed, bytes));
    ExpectReadBack(streamed, source);
    // The null element counts too, because its stored defaults are read into a new style.
    EXPECT_EQ(module.afterReads, 3) << "the field and both elements";
    // The copy holds a default style where the source has a null element, and still both write the
    // same bytes.
    EXPECT_EQ(Write(streamed), bytes);

    StoredObject stored = StoreInstance(source, StyleScript::ManagedClass());
    StyleScript* checked = NewScript();
    module.afterReads = 0;
    // SafeReadInstance returns whether the reader failed, so false is the good result here, the
    // reverse of StreamedRead.
    EXPECT_FALSE(SafeReadInstance(stored, checked, StyleScript::ManagedClass()));
    ExpectReadBack(checked, source);
    EXPECT_EQ(module.afterReads, 3);
    EXPECT_EQ(Write(checked), bytes);

    // Stored data without the style fields leaves them alone and runs nothing.
    StoredAfterOnly layout;
    const StoredObject bare = MakeStoredObject(layout);
    StyleScript* kept = NewScript();
    module.afterReads = 0;
    EXPECT_FALSE(SafeReadInstance(bare, kept, StyleScript::ManagedClass()));
    // A field that the stored tree lacks is not visited, so no style is made for it, unlike a
    // stored null, which gives a default style.
    EXPECT_EQ(kept->style, nullptr);
    EXPECT_EQ(kept->after, 77);
    EXPECT_EQ(module.afterReads, 0);
}

// A style stored under older type names: a texture reference named for another class and a content offset
// of another type are read all the same (their type is not checked), a font size stored as a float is
// not converted (it keeps the default), and word wrap stored as an int converts.
struct OldTexture
{
    // The present style's reference is to a Texture2D, so this name makes the stored reference
    // type differ while its data has the same shape.
    static constexpr char kClassName[] = "Texture";
    static const RuntimeTypeRecord* GetClassRuntimeType() { return Object::GetClassRuntimeType(); }
};
struct OldState
{
    PPtr<OldTexture> m_Background;
    StoredColorRGBAf m_TextColor{0.5f, 0.25f, 0.125f, 1.0f};
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};
struct OldOffset
{
    float x = 3.0f;
    float y = -4.0f;
    // The present style's node calls this type Vector2f; x and y keep their names, so they are
    // still found inside it.
    static const char* GetTypeString() { return "Vector2"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
struct OldStyle
{
    core::string name{"old"};
    OldState hover;
    // The present member is an int. The value 12 must not appear after the read, since the test
    // expects the default font size.
    float fontSize = 12.0f;
    // 258 is 0x102, neither 0 nor 1, so a true result shows that the value was converted as a
    // nonzero number.
    int32_t wordWrap = 258;
    OldOffset contentOffset;
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        // The name "old" ends at byte 7 (4 for the length and 3 characters), and aligning moves
        // the next member to byte 8. Tree and bytes both come from this method, so they agree on
        // the padding.
        transfer.Align();
        transfer.Transfer(hover, "m_Hover");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(contentOffset, "m_ContentOffset");
    }
};
struct OldStyleScript
{
    OldStyle style;
    int32_t after = 5;
    static const char* GetTypeString() { return "StyleScript"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(style, "style");
        transfer.Transfer(after, "after");
    }
};

// The list-to-array copy keeps the wrappers an array holds (their records take the values), makes one
// for a null element, and leaves elements past the list alone; a list longer than the array stops at
// the array's end, and a null array takes nothing.
TEST_F(GUIStyleRowTest, TheListToArrayCopyFillsTheArraysWrappersInIndexOrder)
{
    FixtureGUIModule module;
    // Two list entries against arrays of length 3 and 1 give an array that is longer and one that
    // is shorter than the list.
    dynamic_array<GUIStyleValues> list(kMemTempAlloc);
    list.resize(2);
    list[0].m_Name = "first";
    list[0].m_FontSize = 11;
    list[1].m_Name = "second";
    list[1].m_FontSize = 22;

    struct Case
    {
        const char* what;
        size_t arrayLength;
        bool firstHeld;
    };
    const Case cases[] = {
        {"held, null, past the list", 3, true},
        {"null, null, past the list", 3, false},
        {"shorter than the list", 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scripting::Array* array = NewManagedArray(Style::ManagedClass(), sizeof(void*), c.arrayLength);
        Style* held = nullptr;
        if (c.firstHeld)
        {
            held = NewStyle();
            ManagedArraySetReference(array, 0, reinterpret_cast<ScriptingObjectPtr>(held));
        }
        Style* past = nullptr;
        // Only the arrays of length 3 have an element past the list. It sits at index 2, so this
        // index has to follow if the list or the case lengths change.
        if (c.arrayLength > list.size())
        {
            past = NewStyle();
            past->m_Ptr->m_Name = "untouched";
            ManagedArraySetReference(array, 2, reinterpret_cast<ScriptingObjectPtr>(past));
        }

        GUIStyleListToManagedArray(Style::ManagedClass(), list, array);

        // min(3, 2) = 2 elements are checked for the long arrays and min(1, 2) = 1 for the short
        // one. Element 1 of a long array starts as null, so finding it set proves that a wrapper
        // was made.
        const size_t filled = std::min(c.arrayLength, list.size());
        for (size_t i = 0; i < filled; ++i)
        {
            Style* element = ElementOf(array, i);
            ASSERT_NE(element, nullptr) << i;
            ASSERT_NE(element->m_Ptr, nullptr) << i;
            EXPECT_STREQ(element->m_Ptr->m_Name.c_str(), list[i].m_Name.c_str()) << i;
            EXPECT_EQ(element->m_Ptr->m_FontSize, list[i].m_FontSize) << i;
        }
        if (held != nullptr)
        {
            // Compares the pointer, not the values: the script may hold the same wrapper
            // elsewhere, so the copy has to fill it and not replace it.
            EXPECT_EQ(ElementOf(array, 0), held) << "the held wrapper is kept";
        }
        if (past != nullptr)
        {
            EXPECT_EQ(ElementOf(array, 2), past);
            EXPECT_STREQ(past->m_Ptr->m_Name.c_str(), "untouched");
        }
    }
    GUIStyleListToManagedArray(Style::ManagedClass(), list, nullptr);
    EXPECT_EQ(module.afterReads, 0) << "the copy runs no after-read method";
}

TEST_F(GUIStyleRowTest, TheCheckedReadTakesStructuredMembersWhateverTheirStoredTypeAndChecksTheRest)
{
    SetUpReferences();
    FixtureGUIModule module;
    OldStyleScript layout;
    layout.style.hover.m_Background = PPtr<OldTexture>::FromInstanceID(background->GetInstanceID());
    const StoredObject stored = MakeStoredObject(layout);
    StyleScript* script = NewScript();
    EXPECT_FALSE(SafeReadInstance(stored, script, StyleScript::ManagedClass()));
    ASSERT_NE(script->style, nullptr);
    const GUIStyleValues& style = *script->style->m_Ptr;
    // Starts from the defaults and changes only what the old layout should deliver. The font size
    // is left out on purpose, because the stored float must not reach it, and so are the members
    // that the old layout does not store.
    GUIStyleValues expected;
    expected.m_Name = "old";
    expected.m_States[1].m_Background =
        PPtr<GUIStyleTextureTarget>::FromInstanceID(background->GetInstanceID());
    expected.m_States[1].m_TextColor = StoredColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    expected.m_WordWrap = true;
    expected.m_ContentOffset = Vector2f(3.0f, -4.0f);
    ExpectSameStyle(style, expected);
    EXPECT_EQ(script->after, 5);
    EXPECT_EQ(module.afterReads, 1);
}

TEST_F(GUIStyleRowTest, TheStyleNodeListsItsMembersInStreamOrder)
{
    // The module has to live while the tree is built, since the members listed below come from the
    // style's row.
    FixtureGUIModule module;
    StyleScript* script = NewScript();
    TypeTree tree;
    BuildManagedTypeTree(tree, script, StyleScript::ManagedClass());
    const std::vector<std::string> lines = DescribeField(tree, "style");
    // The count is 1 for the style, 4 for the name, 8 states of 9 nodes, 4 offsets of 5, 3 for the
    // font reference, 7 plain members, 3 for the content offset and 4 for the sizes and stretch
    // flags: 1 + 4 + 72 + 20 + 3 + 7 + 3 + 4 = 114.
    ASSERT_EQ(lines.size(), 114u);
    // The first 14 lines are the style, the 4 lines of its name and the 9 of the first state. The
    // last 22 begin with the fourth offset; the states and offsets between are covered only by the
    // total.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 14);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "1 GUIStyle style -1 0x8000 v1", "2 string m_Name -1 0xc000 v1",
                        "3 Array Array -1 0x4001 v1", "4 int size 4 0x1 v1", "4 char data 1 0x1 v1",
                        "2 GUIStyleState m_Normal 28 0x0 v1", "3 PPtr<Texture2D> m_Background 12 0x0 v1",
                        "4 int m_FileID 4 0x1 v1", "4 SInt64 m_PathID 8 0x1 v1",
                        "3 ColorRGBA m_TextColor 16 0x200000 v1", "4 float r 4 0x200000 v1",
                        "4 float g 4 0x200000 v1", "4 float b 4 0x200000 v1", "4 float a 4 0x200000 v1"}));
    const std::vector<std::string> tail(lines.end() - 22, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"2 RectOffset m_Overflow 16 0x0 v1",
                                              "3 int m_Left 4 0x0 v1",
                                              "3 int m_Right 4 0x0 v1",
                                              "3 int m_Top 4 0x0 v1",
                                              "3 int m_Bottom 4 0x0 v1",
                                              "2 PPtr<Font> m_Font 12 0x0 v1",
                                              "3 int m_FileID 4 0x1 v1",
                                              "3 SInt64 m_PathID 8 0x1 v1",
                                              "2 int m_FontSize 4 0x0 v1",
                                              "2 int m_FontStyle 4 0x0 v1",
                                              "2 int m_Alignment 4 0x0 v1",
                                              "2 bool m_WordWrap 1 0x0 v1",
                                              "2 bool m_RichText 1 0x4000 v1",
                                              "2 int m_TextClipping 4 0x0 v1",
                                              "2 int m_ImagePosition 4 0x0 v1",
                                              "2 Vector2f m_ContentOffset 8 0x200000 v1",
                                              "3 float x 4 0x200000 v1",
                                              "3 float y 4 0x200000 v1",
                                              "2 float m_FixedWidth 4 0x0 v1",
                                              "2 float m_FixedHeight 4 0x0 v1",
                                              "2 bool m_StretchWidth 1 0x0 v1",
                                              "2 bool m_StretchHeight 1 0x4000 v1"}));
}

// Collect-only hands every reference to the functor and changes nothing; with write-back a mapped ID
// replaces the reference in the style's value, in the field and in array elements.
TEST_F(GUIStyleRowTest, TextureAndFontReferencesOfStylesAreRemapped)
{
    SetUpReferences();
    FixtureGUIModule module;
    StyleScript* script = MakeSource();
    class Functor : public GenerateIDFunctor
    {
    public:
        Functor(int32_t from, int32_t to) : m_From(from), m_To(to) {}
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            // An ID of 0 is a reference to nothing. Most states of a filled style have no
            // background, so recording zeros would bury the IDs that matter.
            if (id != 0)
                seen.push_back(id);
            // An ID without a mapping is returned as it came, so writing back leaves the
            // backgrounds as they are.
            return id == m_From ? m_To : id;
        }
        std::vector<int32_t> seen;

    private:
        int32_t m_From;
        int32_t m_To;
    };
    const int32_t from = font->GetInstanceID();
    const int32_t to = other->GetInstanceID();
    // The collecting pass has to come first: it expects the font's old ID in the script, and the
    // pass that writes back replaces it.
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        // A new functor for each pass, so that the list of seen IDs starts empty.
        Functor functor(from, to);
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, writeBack, &functor);
        TransferManagedObjectRemap(transfer, script, StyleScript::ManagedClass(), nullptr);
        // Four IDs from two filled styles, the field's before the array element's. Both passes see
        // the same list, because the first one changed nothing.
        EXPECT_EQ(functor.seen, (std::vector<int32_t>{background->GetInstanceID(), from,
                                                      background->GetInstanceID(), from}))
            << "each style's background then font; the null element holds none";
        const int32_t expected = writeBack ? to : from;
        EXPECT_EQ(script->style->m_Ptr->m_Font.GetInstanceID(), expected);
        EXPECT_EQ(ElementOf(script->styles, 0)->m_Ptr->m_Font.GetInstanceID(), expected);
        EXPECT_EQ(script->style->m_Ptr->m_States[7].m_Background.GetInstanceID(),
                  background->GetInstanceID());
        // Unlike a read, the remapping must leave a null element null, since it only visits
        // references that are already there.
        EXPECT_EQ(ElementOf(script->styles, 1), nullptr) << "remapping makes no style";
        if (writeBack)
            break;
    }
}
} // namespace
