// Script objects through the JSON kinds and the JSON utility's calls: the written text of every field
// kind, the lenient reading of managed fields (arrays reused, fixed buffers, nested instances made,
// references, wrapped values, versions), the managed entries' errors and round trips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "Modules/JSONSerialize/Public/JSONManagedCommands.h"
#include "Modules/JSONSerialize/Public/JSONModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Mono/Serialization/ManagedValueHelpers.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace jsonfixture
{
// The name is shared by all the fixture registrations, the metadata warm-up and the image lookup
// in both SetUp methods. They must agree, or the fixture types would not be in the image that is
// treated as serializable.
inline constexpr const char* kAssembly = "JSONSerializeTests.dll";
inline constexpr const char* kNamespace = "JsonFixture";

// The nested class of the fixtures. Its constructor sets count to 7, so a 7 in a text or an
// instance shows that a new default instance was made and its constructor ran.
struct Inner : scripting::Object
{
    // The members file is included here to declare the fields, later with SCRIPTING_MEMBERS_DEFINE
    // and again with SCRIPTING_MEMBERS_REGISTER. The members are thus listed in one place and the
    // three uses cannot drift apart. The other fixture types follow the same pattern.
    SCRIPTING_OBJECT(Inner, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureInner.members.inc"
};
// Its constructor fails after it has already stored a value, for the test that reading goes on
// with such an instance.
struct Throwing : scripting::Object
{
    SCRIPTING_OBJECT(Throwing, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureThrowing.members.inc"
};
// Stands in for the GUI style class: m_Ptr points to a native record that the managed object does
// not own. The record lives in the vector of FixtureStyleModule.
struct Style : scripting::Object
{
    SCRIPTING_OBJECT(Style, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureStyle.members.inc"
};
struct StyleHolder : scripting::Object
{
    SCRIPTING_OBJECT(StyleHolder, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureStyleHolder.members.inc"
};

// The immediate-mode GUI module as the style test has it: it owns every style record and counts the
// after-read calls.
struct FixtureStyleModule
{
    // Borrowed from the style test, whose local vector it points to, and null at other times. The
    // records are held by unique_ptr so that the m_Ptr of earlier styles stays valid when the
    // vector grows.
    static inline std::vector<std::unique_ptr<GUIStyleValues>>* records = nullptr;
    // Counts the runs of InternalOnAfterDeserialize over all styles. The style test sets it to 0
    // before it begins.
    static inline int afterReads = 0;
};

// Counts its own serialization callbacks in before and after. The expected text holds value alone,
// so the counters must stay out of the serialized fields.
struct Callbacks : scripting::Object
{
    SCRIPTING_OBJECT(Callbacks, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureCallbacks.members.inc"
};
// A script behaviour that can be added to a game object. Its speed and laps are the script's part
// of what the behaviour transfers.
struct Behaviour : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Behaviour, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureBehaviour.members.inc"
};
// Two reference fields of different classes, so that one instance ID can fit go and fail for
// transform.
struct References : scripting::Object
{
    SCRIPTING_OBJECT(References, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureReferences.members.inc"
};
// Holds the wrapped values, both as single fields (gradient, curve, offset) and as an array of
// wrappers (offsets).
struct Wrapped : scripting::Object
{
    SCRIPTING_OBJECT(Wrapped, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureWrapped.members.inc"
};
} // namespace jsonfixture

struct JSONFixtureItem
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureItem.members.inc"
};
struct JSONFixtureIntBuffer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureIntBuffer.members.inc"
    // The storage of elements 1 to 3. With FixedElementField as element 0 the buffer has four
    // 32-bit integers in a row, which the filled fixture writes as [1,2,3,4].
    int32_t rest[3];
};
// The tail lies behind the buffer on purpose: a read that ran past the fourth element would change
// it.
struct JSONFixtureHolder
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureHolder.members.inc"
};
SCRIPTING_DECLARE_VALUE_TYPE(JSONFixtureItem)
SCRIPTING_DECLARE_VALUE_TYPE(JSONFixtureIntBuffer)
SCRIPTING_DECLARE_VALUE_TYPE(JSONFixtureHolder)

namespace jsonfixture
{
// One field of nearly every kind. The order of the fields is the order of the keys in
// kEverythingText, so moving or adding one changes the expected text. The value types it holds
// must be declared before it.
struct Everything : scripting::Object
{
    SCRIPTING_OBJECT(Everything, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureEverything.members.inc"
};

void Inner::Construct()
{
    count = 7;
}
void Style::Construct()
{
    // Outside the style test there is no owner for a record, so the style is left without one.
    if (FixtureStyleModule::records == nullptr)
        return;
    FixtureStyleModule::records->push_back(std::make_unique<GUIStyleValues>());
    // The address is that of the record itself, not of the vector's entry, which may move.
    m_Ptr = FixtureStyleModule::records->back().get();
}
void Style::InternalOnAfterDeserialize()
{
    ++FixtureStyleModule::afterReads;
}
void Callbacks::OnBeforeSerialize()
{
    ++before;
}
void Callbacks::OnAfterDeserialize()
{
    ++after;
}
void Throwing::Construct()
{
    // Stored before the raise, so the instance that survives holds 5. The test expects 3, which
    // can then only come from the JSON text.
    value = 5;
    scripting::Raise(scripting::ExceptionNewArgument("refused", "value"));
}

#define SCRIPTING_MEMBERS_DEFINE Inner
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureInner.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Throwing
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureThrowing.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Wrapped
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureWrapped.members.inc"
#define SCRIPTING_MEMBERS_DEFINE References
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureReferences.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Behaviour
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureBehaviour.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Callbacks
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureCallbacks.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Style
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureStyle.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StyleHolder
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureStyleHolder.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Everything
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureEverything.members.inc"
} // namespace jsonfixture

#define SCRIPTING_MEMBERS_DEFINE JSONFixtureItem
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE JSONFixtureIntBuffer
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureIntBuffer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE JSONFixtureHolder
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureHolder.members.inc"

SCRIPTING_VALUE_TYPE(JSONFixtureItem, jsonfixture::kNamespace, "Item", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureItem.members.inc"
}
SCRIPTING_VALUE_TYPE(JSONFixtureIntBuffer, jsonfixture::kNamespace, "<buffer>e__FixedBuffer",
                     jsonfixture::kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureIntBuffer.members.inc"
} SCRIPTING_VALUE_TYPE(JSONFixtureHolder, jsonfixture::kNamespace, "Holder", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                  scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureHolder.members.inc"
}
SCRIPTING_CLASS(jsonfixture::Inner, jsonfixture::kNamespace, "Inner", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureInner.members.inc"
}
SCRIPTING_CLASS(jsonfixture::Throwing, jsonfixture::kNamespace, "Throwing", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureThrowing.members.inc"
}
SCRIPTING_CLASS(jsonfixture::Wrapped, jsonfixture::kNamespace, "Wrapped", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureWrapped.members.inc"
}
SCRIPTING_CLASS(jsonfixture::References, jsonfixture::kNamespace, "References", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureReferences.members.inc"
}
SCRIPTING_CLASS(jsonfixture::Behaviour, jsonfixture::kNamespace, "Behaviour", jsonfixture::kAssembly)
{
    // Alone among the fixture classes this one has no serializable flag. Its fields are still
    // expected in the text, both by the behaviour's own route and by the utility.
    builder.Flags(scripting::kTypePublic);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureBehaviour.members.inc"
}
SCRIPTING_CLASS(jsonfixture::Style, jsonfixture::kNamespace, "Style", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureStyle.members.inc"
}
SCRIPTING_CLASS(jsonfixture::StyleHolder, jsonfixture::kNamespace, "StyleHolder", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureStyleHolder.members.inc"
}
SCRIPTING_CLASS(jsonfixture::Callbacks, jsonfixture::kNamespace, "Callbacks", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    // The C++ struct derives from scripting::Object alone, so the interface is made known here. A
    // caller that looks for callback receivers finds the class through this line.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureCallbacks.members.inc"
}
SCRIPTING_CLASS(jsonfixture::Everything, jsonfixture::kNamespace, "Everything", jsonfixture::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfixture;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/JSONSerialize/Public/Tests/JSONFixtureEverything.members.inc"
}

namespace
{
using namespace jsonfixture;
using RazezAraruz::JsonUtility;

// Nothing reads the constant. Its initialiser adds the fixture assembly to the metadata warm-up
// before the tests start.
[[maybe_unused]] const bool s_WarmUp = enginetests::AddMetadataWarmUp(kAssembly);

std::string Utf8(scripting::String* string)
{
    std::string out;
    scripting::StringToUtf8(string, out);
    return out;
}

// The cast is unchecked and relies on ManagedClass() naming the same T. The instance comes with
// its constructor run, which the 7 in the pretty-output test depends on.
template <class T>
T* New()
{
    return static_cast<T*>(NewManagedObjectLogged(T::ManagedClass()));
}

scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
{
    return scripting::ClassGetSystemType(klass);
}

// A null array and an empty one both give an empty vector. A test that must tell them apart checks
// the pointer itself.
template <class T>
std::vector<T> Elements(scripting::Array* array)
{
    std::vector<T> out;
    if (array != nullptr)
        for (size_t i = 0; i < scripting::ArrayLength(array); ++i)
            out.push_back(scripting::ArrayData<T>(array)[i]);
    return out;
}

// Copies the values straight into the array's storage, so T must have the layout of the element
// class and hold no managed reference. Arrays of strings or objects are filled through
// ArraySetReference instead.
template <class T>
scripting::Array* ArrayOf(scripting::ClassRecord* elementClass, const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(values.size()), nullptr);
    for (size_t i = 0; i < values.size(); ++i)
        scripting::ArrayData<T>(array)[i] = values[i];
    return array;
}

// Each test has the runtime statics, a loaded domain with this program's fixture assembly treated
// as a loaded one, and the converter tables (so the JSON module's start) made.
class JSONManagedTest : public enginetests::DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The fixture image must count as serializable before any command list is built for its
        // classes.
        AddSerializableImageForTests(scripting::ImageFind(kAssembly));
        // This also starts the JSON module, which joined the converter tables from its static
        // initialiser. The next line checks exactly that link.
        CreateConverterTables();
        ASSERT_TRUE(JSONModuleIsStarted());
    }
    void TearDown() override
    {
        // Destroying the tables must stop the module as well, or cached lists of this domain would
        // reach the next test. The domain goes last because the steps before it still refer to its
        // classes and image.
        DestroyConverterTables();
        EXPECT_FALSE(JSONModuleIsStarted());
        SetExtraSerializableImageForTests(nullptr);
        DomainTest::TearDown();
    }
};

// Fills the object that kEverythingText describes. The fields ints, text, inner, offset and target
// are left null on purpose: the tests check what writing or reading makes of a null there. A
// changed value here needs the same change in the text.
Everything* FilledEverything()
{
    Everything* e = New<Everything>();
    e->i32 = -5;
    e->f32 = 0.5f;
    e->flag = true;
    e->u8 = 1;
    e->i16 = -300;
    // Needs more than 32 bits, so a narrowed transfer would show. For the same reason u32 lies
    // above the largest signed 32-bit value and u64 is the largest 64-bit one.
    e->i64 = -9000000000ll;
    e->ch = u'A';
    e->f64 = 2.25;
    e->u32 = 4000000000u;
    e->u64 = 18446744073709551615ull;
    // The engine value types are filled as raw bytes from plain arrays of the same size, here
    // three floats for x, y and z. The fields below are filled likewise.
    const float v3[3] = {1, 2, 3};
    std::memcpy(&e->v3, v3, sizeof(v3));
    const float q[4] = {0, 0, 0, 1};
    std::memcpy(&e->q, q, sizeof(q));
    const uint8_t color32[4] = {1, 2, 3, 4};
    std::memcpy(&e->color32, color32, sizeof(color32));
    const float rect[4] = {1, 2, 3, 4};
    std::memcpy(&e->rect, rect, sizeof(rect));
    const int32_t mask = 5;
    std::memcpy(&e->mask, &mask, sizeof(mask));
    // An identity matrix stored column by column: the element of row R and column C is at C x 4 +
    // R. Index 4 is thus row 0, column 1, and the text must show e01 as 9.0 while e10 stays 0.0.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    matrix[4] = 9; // row 0, column 1
    std::memcpy(&e->matrix, matrix, sizeof(matrix));
    // The second element is left null, which the expected text shows as an empty string.
    scripting::Array* strings = scripting::ArrayNew(scripting::StringClass(), 2, nullptr);
    scripting::ArraySetReference(strings, 0, scripting::StringNew("a"));
    e->strings = strings;
    e->flags = ArrayOf<bool>(scripting::BooleanClass(), {true, false});
    // Room for 8 but only 3 items added, so the text [1,2,3] proves that the count and not the
    // capacity is written.
    e->shorts = scripting::List<int16_t>::New(8);
    int16_t* slots = e->shorts->AddSlots(3);
    for (int16_t i = 0; i < 3; ++i)
        slots[i] = static_cast<int16_t>(i + 1);
    e->items = ArrayOf<JSONFixtureItem>(scripting::ManagedClassOf<JSONFixtureItem>::Get(),
                                        {JSONFixtureItem{true, 7}});
    Inner* second = New<Inner>();
    second->count = 3;
    second->label = scripting::StringNew("x");
    // Element 0 stays null and is expected to become a default instance with count 7, while
    // element 1 keeps its own count of 3 and its label.
    scripting::Array* inners = scripting::ArrayNew(Inner::ManagedClass(), 2, nullptr);
    scripting::ArraySetReference(inners, 1, second);
    e->inners = inners;
    // Four different values across the element field and the rest, so a wrong order or a wrong
    // stride would be seen in the text.
    e->holder.buffer.FixedElementField = 1;
    e->holder.buffer.rest[0] = 2;
    e->holder.buffer.rest[1] = 3;
    e->holder.buffer.rest[2] = 4;
    e->holder.tail = 8;
    e->last = 42;
    return e;
}

// The whole compact text in field order. Things to keep in mind when changing it: floats that are
// whole numbers carry ".0", the character 'A' is 65, a version is a string ("2") and appears for
// rect and mask only, and both count values of 7 come from Inner's constructor.
const char* const kEverythingText =
    "{\"i32\":-5,\"f32\":0.5,\"flag\":true,\"u8\":1,\"i16\":-300,\"i64\":-9000000000,\"ch\":65,\"f64\":2.25,"
    "\"u32\":4000000000,\"u64\":18446744073709551615,\"text\":\"\",\"v3\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},"
    "\"q\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0},\"color32\":{\"r\":1,\"g\":2,\"b\":3,\"a\":4},"
    "\"rect\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0},"
    "\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":5},"
    "\"matrix\":{\"e00\":1.0,\"e01\":9.0,\"e02\":0.0,\"e03\":0.0,\"e10\":0.0,\"e11\":1.0,\"e12\":0.0,"
    "\"e13\":0.0,\"e20\":0.0,\"e21\":0.0,\"e22\":1.0,\"e23\":0.0,\"e30\":0.0,\"e31\":0.0,\"e32\":0.0,"
    "\"e33\":1.0},\"ints\":[],\"strings\":[\"a\",\"\"],\"flags\":[true,false],\"shorts\":[1,2,3],"
    "\"items\":[{\"flag\":true,\"value\":7}],\"inner\":{\"count\":7,\"label\":\"\"},"
    "\"inners\":[{\"count\":7,\"label\":\"\"},{\"count\":3,\"label\":\"x\"}],"
    "\"offset\":{\"m_Left\":0,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0},"
    "\"target\":{\"m_FileID\":0,\"m_PathID\":0},\"holder\":{\"buffer\":[1,2,3,4],\"tail\":8},\"last\":42}";

TEST_F(JSONManagedTest, EveryFieldKindIsWrittenInItsForm)
{
    Everything* e = FilledEverything();
    // Writing also changes the object: the checks below look at which null fields stayed null and
    // which got an instance during this call.
    EXPECT_EQ(Utf8(JsonUtility::ToJson(e, false)), kEverythingText);
    EXPECT_EQ(e->ints, nullptr) << "a null array is written as [] and stays null";
    EXPECT_EQ(e->text, nullptr) << "a null string is written as \"\" and stays null";
    ASSERT_NE(e->inner, nullptr) << "a null nested class field gets its new default instance";
    EXPECT_EQ(e->inner->count, 7);
    EXPECT_NE(scripting::ArrayGetReference(e->inners, 0), nullptr) << "a null element is replaced";
    EXPECT_NE(e->offset, nullptr) << "a null wrapped value gets a new default instance";
}

TEST_F(JSONManagedTest, PrettyOutputOfAScriptObject)
{
    Inner* inner = New<Inner>();
    // The label holds a real tab, which must come out as a backslash and a "t". The expected text
    // also fixes the indent of four spaces and that no line break follows the last brace.
    inner->label = scripting::StringNew("tab\there");
    EXPECT_EQ(Utf8(JsonUtility::ToJson(inner, true)),
              "{\n    \"count\": 7,\n    \"label\": \"tab\\there\"\n}");
}

TEST_F(JSONManagedTest, TheTextIsHandedOverAsTheSameUnitsWhateverItsCharacters)
{
    // The label's UTF-8 as the writer leaves it inside the text, and the managed result compared unit
    // by unit with the runtime's own UTF-8 conversion of the expected text: ASCII (the widened path),
    // two- and three-byte characters, a pair of surrogates, and ASCII after them.
    const char* const labels[] = {"plain", "", "caf\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x98\x80!", "a\x7f"};
    for (const char* label : labels)
    {
        Inner* inner = New<Inner>();
        inner->label = scripting::StringNew(label);
        // The label is put between the quotes as it is, so only labels that need no escaping may
        // stand in the list. The 0x7F character is one of them.
        const std::string expected = std::string("{\"count\":7,\"label\":\"") + label + "\"}";
        scripting::String* text = JsonUtility::ToJson(inner, false);
        std::u16string units;
        // Gives the expected units. The three bytes of the euro sign become one unit, while the
        // four-byte character becomes a pair of surrogates, so "\xf0\x9f\x98\x80!" has 3 units.
        scripting::Utf8ToUtf16(expected.data(), expected.size(), units);
        // Must hold before the comparison below, which reads as many units from the managed text
        // as were expected.
        ASSERT_EQ(static_cast<size_t>(scripting::StringLength(text)), units.size()) << label;
        EXPECT_TRUE(std::equal(units.begin(), units.end(), scripting::StringChars(text))) << label;
        // Sends the same text back, so reading meets both ways of making the UTF-8 copy: an ASCII
        // text is narrowed unit by unit, one with other characters goes through the converter.
        Inner* back = static_cast<Inner*>(JsonUtility::FromJson(text, TypeOf(Inner::ManagedClass())));
        ASSERT_NE(back, nullptr) << label;
        EXPECT_EQ(Utf8(back->label), label);
    }
}

TEST_F(JSONManagedTest, WhatIsWrittenReadsBackIntoAFreshObjectAndWritesTheSameText)
{
    Everything* e = FilledEverything();
    const std::string text = Utf8(JsonUtility::ToJson(e, false));
    // The object is made from the type alone, so nothing of the source can be left in it and each
    // value found below was read from the text.
    scripting::Object* read =
        JsonUtility::FromJson(scripting::StringNew(text.c_str()), TypeOf(Everything::ManagedClass()));
    ASSERT_NE(read, nullptr);
    Everything* back = static_cast<Everything*>(read);
    EXPECT_EQ(back->i64, e->i64);
    EXPECT_EQ(back->u64, e->u64);
    EXPECT_EQ(back->ch, e->ch);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(Elements<bool>(back->flags), (std::vector<bool>{true, false}));
    ASSERT_NE(back->shorts, nullptr);
    EXPECT_EQ(back->shorts->GetCount(), 3);
    // Writing the second object again covers the fields that are not compared one by one above,
    // such as the matrix, the nested arrays and the fixed buffer.
    EXPECT_EQ(Utf8(JsonUtility::ToJson(back, false)), text);
}

TEST_F(JSONManagedTest, ReadingOverwritesLenientlyFieldByField)
{
    // One row of the table: before can note something about the filled object, then the text is
    // read into it, and holds judges the result.
    struct Case
    {
        const char* what;
        const char* json;
        std::function<void(Everything*)> before;
        std::function<bool(Everything*)> holds;
    };
    auto none = [](Everything*) {};
    // Shared by reference between the before and holds functions of the array cases. It keeps the
    // address of the old array, which tells a reused array from a new one.
    scripting::Array* kept = nullptr;
    const Case cases[] = {
        {"{} changes nothing", "{}", none,
         [](Everything* e) { return e->i32 == -5 && e->last == 42 && e->inner == nullptr; }},
        {"arrays of equal length are reused", "{\"flags\":[false,true]}",
         [&](Everything* e) { kept = e->flags; },
         [&](Everything* e) {
             // Equal addresses alone would also be true if nothing had been read, so the contents
             // are compared as well: [true, false] must have become [false, true].
             return e->flags == kept && Elements<bool>(e->flags) == std::vector<bool>{false, true};
         }},
        {"arrays of another length are new", "{\"flags\":[true]}", [&](Everything* e) { kept = e->flags; },
         [&](Everything* e)
         { return e->flags != kept && Elements<bool>(e->flags) == std::vector<bool>{true}; }},
        {"a null array becomes empty", "{\"ints\":null}", none,
         [](Everything* e) { return e->ints != nullptr && scripting::ArrayLength(e->ints) == 0; }},
        {"an array from 5 stays", "{\"flags\":5}", none,
         [](Everything* e) {
             // A number where an array is expected leaves the field as it was. It is neither
             // emptied nor turned into an array of one element.
             return Elements<bool>(e->flags) == std::vector<bool>{true, false};
         }},
        {"a list takes the array", "{\"shorts\":[9,8]}", none,
         [](Everything* e) { return e->shorts->GetCount() == 2 && e->shorts->Data()[1] == 8; }},
        {"fixed buffers take the first elements", "{\"holder\":{\"buffer\":[9,8,7,6,5]}}", none,
         [](Everything* e) {
             // Five values for four elements: 9, 8, 7 and 6 are stored and the 5 is dropped. The
             // tail must still be 8, which shows that nothing was written past the buffer.
             return e->holder.buffer.FixedElementField == 9 && e->holder.buffer.rest[2] == 6 &&
                    e->holder.tail == 8;
         }},
        {"a short array fills the front of the buffer", "{\"holder\":{\"buffer\":[5]}}", none,
         [](Everything* e)
         { return e->holder.buffer.FixedElementField == 5 && e->holder.buffer.rest[0] == 2; }},
        {"a null nested instance is made", "{\"inner\":{\"label\":\"q\"}}", none,
         [](Everything* e)
         { return e->inner != nullptr && e->inner->count == 7 && Utf8(e->inner->label) == "q"; }},
        {"class array elements", "{\"inners\":[{\"count\":1},{}]}", none,
         [](Everything* e)
         {
             // The length stays 2, so the array and its instances are kept. Element 0 was null and
             // gets a new instance with the count 1 from the text. Element 1 is read from {} and
             // keeps its count of 3.
             auto* a = static_cast<Inner*>(scripting::ArrayGetReference(e->inners, 0));
             auto* b = static_cast<Inner*>(scripting::ArrayGetReference(e->inners, 1));
             return a != nullptr && a->count == 1 && b != nullptr && b->count == 3;
         }},
        {"struct array elements", "{\"items\":[{\"value\":3},{\"flag\":true}]}", none,
         [](Everything* e)
         {
             auto items = Elements<JSONFixtureItem>(e->items);
             // Another length: a new zeroed array, each element read from its object.
             return items.size() == 2 && items[0].value == 3 && !items[0].flag && items[1].flag &&
                    items[1].value == 0;
         }},
        {"a reference to no object is null", "{\"target\":{\"m_FileID\":123456789,\"m_PathID\":0}}", none,
         [](Everything* e) { return e->target == nullptr; }},
        {"the string of null is empty", "{\"text\":null}", none,
         [](Everything* e) { return e->text != nullptr && Utf8(e->text).empty(); }},
        {"a string from a number", "{\"text\":2.5}", none,
         [](Everything* e) { return Utf8(e->text) == "2.500000"; }},
        {"a boolean from a string", "{\"flag\":\"FALSE\"}", none, [](Everything* e) { return !e->flag; }},
        {"a boolean from 2 is true", "{\"flag\":2}", none,
         [](Everything* e)
         {
             // Looks at the stored byte, since a comparison as a Boolean would not tell 1 from 2.
             // Reading 2 must leave a proper true, the byte 1.
             uint8_t raw = 0;
             std::memcpy(&raw, &e->flag, 1);
             return raw == 1;
         }},
        {"a char from a number", "{\"ch\":66}", none, [](Everything* e) { return e->ch == u'B'; }},
        {"vector keys read in place", "{\"v3\":{\"z\":7}}", none,
         [](Everything* e)
         {
             // Only z is in the text, so x and y must keep the 1 and 2 of the filled object and
             // the result is (1, 2, 7).
             float v[3];
             std::memcpy(v, &e->v3, sizeof(v));
             return v[0] == 1 && v[1] == 2 && v[2] == 7;
         }},
        {"matrix e01 is row 0 column 1", "{\"matrix\":{\"e01\":5}}", none,
         [](Everything* e)
         {
             // The 5 must replace the 9 at index 4. Index 1 is e10 and would hold the 5 if rows
             // and columns were exchanged.
             float m[16];
             std::memcpy(m, &e->matrix, sizeof(m));
             return m[4] == 5 && m[1] == 0 && m[0] == 1;
         }},
        {"layer mask version 1 with bit 5", "{\"mask\":{\"m_Bits\":32}}", none,
         [](Everything* e)
         {
             // The text has no version and so counts as version 1. The value 32 is 0x20, bit 5, so
             // the upper 16 bits are set and the result is 0xFFFF0020.
             uint32_t bits;
             std::memcpy(&bits, &e->mask, 4);
             return bits == 0xFFFF0020u;
         }},
        {"layer mask version 2", "{\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":32}}", none,
         [](Everything* e)
         {
             // The same value as above, but the text names version 2, so the bits must stay as
             // they were read.
             uint32_t bits;
             std::memcpy(&bits, &e->mask, 4);
             return bits == 32u;
         }},
        {"layer mask version 1 without bit 5", "{\"mask\":{\"m_Bits\":16}}", none,
         [](Everything* e)
         {
             // The value 16 is bit 4. Version 1 alone does not set the upper bits, bit 5 is needed
             // as well.
             uint32_t bits;
             std::memcpy(&bits, &e->mask, 4);
             return bits == 16u;
         }},
        {"the 64-bit fix", "{\"i64\":1e12,\"u64\":-1}", none,
         [](Everything* e) { return e->i64 == 1000000000000ll && e->u64 == 0; }},
        {"a key given twice is read from the first", "{\"i32\":1,\"i32\":2}", none,
         [](Everything* e) { return e->i32 == 1; }},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own filled object, so what one case changes cannot help or harm the
        // next.
        Everything* e = FilledEverything();
        c.before(e);
        // Calls the native itself with an object to overwrite. The type can then be null, because
        // the class is taken from the object, and the same object must come back.
        scripting::Object* result = JsonDeserializeManagedObject(scripting::StringNew(c.json), e, nullptr);
        EXPECT_EQ(result, e) << c.what;
        EXPECT_TRUE(c.holds(e)) << c.what;
    }
}

TEST_F(JSONManagedTest, WrappedValuesAreReadIntoDefaultsAndReplacedWhole)
{
    struct Case
    {
        const char* what;
        const char* json;
        std::function<bool(const Gradient&)> holds;
    };
    // The cases check the two ways of reading keys and the repair of key counts. In version 1 the
    // byte 255 becomes 255 / 255 = 1.0, while in version 2 the same 255 is taken as a float and
    // stays 255.0.
    const Case cases[] = {
        {"version 1 keys are bytes over 255",
         "{\"gradient\":{\"key0\":{\"r\":255,\"g\":0,\"b\":0,\"a\":255}}}",
         [](const Gradient& g)
         { return g.m_Keys[0].r == 1.0f && g.m_Keys[0].g == 0.0f && g.m_Keys[0].a == 1.0f; }},
        {"version 2 keys are floats", "{\"gradient\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":255}}}",
         [](const Gradient& g) { return g.m_Keys[0].r == 255.0f; }},
        {"too few keys are repaired",
         "{\"gradient\":{\"serializedVersion\":\"2\",\"m_NumColorKeys\":0,\"m_NumAlphaKeys\":1}}",
         [](const Gradient& g)
         {
             // Counts of 0 and 1 are both below two and both become 2. Key 1 takes its colour and
             // alpha from key 0, and the times are set to 0 and 65535, the two ends of the range.
             return g.m_NumColorKeys == 2 && g.m_NumAlphaKeys == 2 && g.m_Keys[0].r == 1.0f &&
                    g.m_Keys[1].g == 1.0f && g.m_ColorTimes[0] == 0 && g.m_ColorTimes[1] == 65535 &&
                    g.m_AlphaTimes[1] == 65535;
         }},
        {"a missing version 1 key keeps its default",
         "{\"gradient\":{\"key1\":{\"r\":0,\"g\":0,\"b\":0,\"a\":0}}}",
         [](const Gradient& g) { return g.m_Keys[0].r == 1.0f && g.m_Keys[1].r == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        // The gradient field may start as null, and reading must then leave a wrapper there that
        // has a native value.
        Wrapped* w = New<Wrapped>();
        ASSERT_NE(JsonDeserializeManagedObject(scripting::StringNew(c.json), w, nullptr), nullptr);
        ASSERT_NE(w->gradient, nullptr) << c.what;
        // The wrapper gives an untyped pointer, so the type in the cast has to be the one that
        // belongs to the field. The casts further down follow the same rule.
        const Gradient* native = static_cast<const Gradient*>(ManagedWrapperNativePtr(w->gradient));
        ASSERT_NE(native, nullptr);
        EXPECT_TRUE(c.holds(*native)) << c.what;
    }
    {
        Wrapped* w = New<Wrapped>();
        // Three kinds of gaps in one text: a curve without keys, an offset with one of its four
        // members, and an array whose second element is null.
        ASSERT_NE(JsonDeserializeManagedObject(scripting::StringNew("{\"curve\":{},\"offset\":{\"m_Top\":3},"
                                                                    "\"offsets\":[{\"m_Left\":1},null]}"),
                                               w, nullptr),
                  nullptr);
        ASSERT_NE(w->curve, nullptr);
        const AnimationCurve* curve = static_cast<const AnimationCurve*>(ManagedWrapperNativePtr(w->curve));
        ASSERT_NE(curve, nullptr);
        // The empty curve object names no member, so these four values are those of the default
        // temporary that was read into.
        EXPECT_EQ(curve->m_Curve.size(), 0u);
        EXPECT_EQ(curve->m_PreInfinity, 2);
        EXPECT_EQ(curve->m_PostInfinity, 2);
        EXPECT_EQ(curve->m_RotationOrder, 4);
        ASSERT_NE(w->offset, nullptr);
        const RectOffsetValues* offset =
            static_cast<const RectOffsetValues*>(ManagedWrapperNativePtr(w->offset));
        EXPECT_EQ(offset->m_Top, 3);
        EXPECT_EQ(offset->m_Left, 0);
        ASSERT_NE(w->offsets, nullptr);
        ASSERT_EQ(scripting::ArrayLength(w->offsets), 2u);
        const auto* first = static_cast<const RectOffsetValues*>(
            ManagedWrapperNativePtr(scripting::ArrayGetReference(w->offsets, 0)));
        EXPECT_EQ(first->m_Left, 1);
        EXPECT_NE(scripting::ArrayGetReference(w->offsets, 1), nullptr)
            << "a null element gets a default value";
        // Writes the object that was just read, so the text must show the defaults that were
        // filled in as well as the members the JSON gave.
        const std::string text = Utf8(JsonUtility::ToJson(w, false));
        EXPECT_NE(text.find("\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":2,"
                            "\"m_PostInfinity\":2,\"m_RotationOrder\":4}"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\"offsets\":[{\"m_Left\":1,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0},"
                            "{\"m_Left\":0,\"m_Right\":0,\"m_Top\":0,\"m_Bottom\":0}]"),
                  std::string::npos)
            << text;
    }
}

TEST_F(JSONManagedTest, AStyleIsWrittenInItsFormAndReadWholeWithItsHookOnce)
{
    // Owns the native records of all styles the test makes, also those that reading creates, so
    // that their addresses stay valid until the checks are done.
    std::vector<std::unique_ptr<GUIStyleValues>> records;
    FixtureStyleModule::records = &records;
    FixtureStyleModule::afterReads = 0;
    SetGUIStyleScriptingClass(Style::ManagedClass());
    // The tables are built a second time so that they take up the style class set on the line
    // above. The module is started again without a stop here, which is why its start frees the
    // cached lists first.
    CreateConverterTables();

    StyleHolder* holder = New<StyleHolder>();
    holder->style = New<Style>();
    ASSERT_NE(holder->style->m_Ptr, nullptr);
    GUIStyleValues& values = *holder->style->m_Ptr;
    values.m_Name = core::string("button");
    // The IDs 12 and 34 need no object behind them, as writing only has to put the numbers into
    // the text.
    values.m_States[0].m_Background.SetInstanceID(12);
    values.m_Font.SetInstanceID(34);
    values.m_FontSize = 9;
    values.m_ClipOffset = Vector2f(3.0f, 4.0f);
    const std::string text = Utf8(JsonUtility::ToJson(holder, false));
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with these keys.
    EXPECT_EQ(text.rfind(
                  "{\"style\":{\"m_Name\":\"button\",\"m_Normal\":{\"m_Background\":{\"instanceID\":12},", 0),
              0u)
        << text;
    EXPECT_NE(text.find("\"m_Font\":{\"instanceID\":34},\"m_FontSize\":9"), std::string::npos) << text;
    EXPECT_EQ(text.find("m_FileID"), std::string::npos)
        << "the style's references are instance IDs: " << text;
    // The clip offset was set to (3, 4) above and must still be left out of the text.
    EXPECT_EQ(text.find("m_ClipOffset"), std::string::npos) << text;
    EXPECT_EQ(FixtureStyleModule::afterReads, 0);

    // Read into a default temporary that replaces the value whole, then the hook, once.
    ASSERT_NE(JsonDeserializeManagedObject(
                  scripting::StringNew("{\"style\":{\"m_FontSize\":5,\"m_Font\":{}}}"), holder, nullptr),
              nullptr);
    ASSERT_NE(holder->style, nullptr);
    // Refers to the record that the style points to after the read. It is taken through m_Ptr
    // again, since the style was given a value read elsewhere.
    const GUIStyleValues& read = *holder->style->m_Ptr;
    EXPECT_EQ(read.m_FontSize, 5);
    EXPECT_TRUE(read.m_Name.empty()) << "keys the text lacks take the default, not the old value";
    EXPECT_TRUE(read.m_RichText);
    EXPECT_EQ(read.m_Font.GetInstanceID(), 0) << "a reference object without instanceID is none";
    // The earlier ID of 12 must be gone too, although the text says nothing about the states.
    EXPECT_EQ(read.m_States[0].m_Background.GetInstanceID(), 0);
    // The run-time clip offset is copied with the style: the default temporary's (0, 0) replaces it.
    EXPECT_EQ(read.m_ClipOffset.x, 0.0f);
    EXPECT_EQ(read.m_ClipOffset.y, 0.0f);
    // The write before it must not have run the hook, so the count is 1 for the single read.
    EXPECT_EQ(FixtureStyleModule::afterReads, 1);

    // Undone in this order so that the tables are rebuilt without the style class before the
    // records are given up. Later tests then have no table that knows the fixture's style.
    SetGUIStyleScriptingClass(nullptr);
    CreateConverterTables();
    // The vector is local to this test, so the pointer to it must not be left behind.
    FixtureStyleModule::records = nullptr;
}

// Runs the same write and read with two option values and compares how often each callback ran.
// The text and the value read must be the same in both cases, so the option affects the callbacks
// alone.
TEST_F(JSONManagedTest, TheCallbacksRunAroundTheTransferUnlessTheOptionsSayNot)
{
    struct Case
    {
        const char* what;
        uint32_t options;
        int before;
        int after;
    };
    const Case cases[] = {
        {"callbacks run", 0, 1, 1},
        {"option 0x80 leaves them out", kJSONDontInvokeCallbacks, 0, 0},
    };
    for (const Case& c : cases)
    {
        Callbacks* object = New<Callbacks>();
        object->value = 4;
        // The options are given to the writer here and to the reader below, because each transfer
        // decides on its callbacks from its own options.
        JSONWrite writer(c.options);
        JSONWriteManagedObject(writer, object, Callbacks::ManagedClass());
        core::string text;
        JSONWriteOutputToString(writer, text, false);
        EXPECT_EQ(std::string(text.data(), text.size()), "{\"value\":4}") << c.what;
        EXPECT_EQ(object->before, c.before) << c.what;
        // Writing runs only the callback before the transfer. This check comes before the read,
        // which is the one that may raise the count.
        EXPECT_EQ(object->after, 0) << c.what;

        const char* json = "{\"value\":6}";
        JSONRead reader(json, std::strlen(json), c.options);
        // Reads into the object that was just written, so value must go from 4 to 6 and after from
        // 0 to the expected count.
        JSONReadManagedObject(reader, object, Callbacks::ManagedClass());
        EXPECT_EQ(object->value, 6) << c.what;
        EXPECT_EQ(object->after, c.after) << c.what;
    }
}

TEST_F(JSONManagedTest, AThrowingConstructorIsLoggedAndReadingGoesOn)
{
    // Has to exist before the call, as the exception is logged while the instance is being made.
    LogCapture capture;
    scripting::Object* made =
        JsonUtility::FromJson(scripting::StringNew("{\"value\":3}"), TypeOf(Throwing::ManagedClass()));
    // The exception does not reach the caller: an instance comes back, and its value of 3 replaces
    // the 5 that the constructor had stored.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Throwing*>(made)->value, 3);
    EXPECT_TRUE(capture.Contains("refused"));
}

TEST_F(JSONManagedTest, TheUtilitysCallsAreRegisteredAndReportTheirErrors)
{
    EXPECT_NE(scripting::InternalCallLookup(JsonUtility::s_ToJsonInternal.Signature()), nullptr);
    EXPECT_NE(scripting::InternalCallLookup(JsonUtility::s_FromJsonInternal.Signature()), nullptr);
    // One text and the whole message expected for it. A change in the parser's wording therefore
    // shows up here.
    struct Case
    {
        const char* json;
        const char* message;
    };
    // The texts mark how strict the syntax is: a comment after the root and single quotes are
    // refused, although values are converted leniently between types. An array parses but is
    // refused as a root.
    const Case cases[] = {
        {"", "JSON parse error: The document is empty."},
        {"[1,2]", "JSON must represent an object type."},
        {"{} x", "JSON parse error: The document root must not follow by other values."},
        {"{\"count\":", "JSON parse error: Invalid value."},
        {"{\"count\":1} // done", "JSON parse error: The document root must not follow by other values."},
        {"{'count':1}", "JSON parse error: Missing a name for object member."},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr raised = enginetests::CatchManaged(
            [&] {
                // The type is a good one, so the text alone is the reason for the exception.
                JsonDeserializeManagedObject(scripting::StringNew(c.json), nullptr,
                                             TypeOf(Inner::ManagedClass()));
            });
        ASSERT_NE(raised, nullptr) << c.json;
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.ArgumentException") << c.json;
        EXPECT_EQ(enginetests::ExceptionMessage(raised), c.message) << c.json;
    }
    // Asks the native directly. The utility's own ToJson, checked further down, answers a null
    // object with an empty string instead of an exception.
    ScriptingExceptionPtr nullObject =
        enginetests::CatchManaged([] { JsonSerializeManagedObject(nullptr, false); });
    ASSERT_NE(nullObject, nullptr);
    EXPECT_EQ(enginetests::ExceptionClassName(nullObject), "System.ArgumentNullException");
    EXPECT_EQ(enginetests::ExceptionParamName(nullObject), "obj");

    // {} into a type: the instance its constructor made.
    scripting::Object* made =
        JsonUtility::FromJson(scripting::StringNew("{}"), TypeOf(Inner::ManagedClass()));
    ASSERT_NE(made, nullptr);
    // An empty object still makes an instance, and the 7 shows that its constructor ran and that
    // no field was touched afterwards.
    EXPECT_EQ(static_cast<Inner*>(made)->count, 7);
    EXPECT_EQ(Utf8(JsonUtility::ToJson(nullptr, false)), "");
    // Non-finite values read back from their own text.
    Everything* e = FilledEverything();
    // Neither value has a form in standard JSON. The writer puts out its own words for them, such
    // as -Infinity, and the reader must take the same words back.
    e->f32 = -std::numeric_limits<float>::infinity();
    e->f64 = std::numeric_limits<double>::quiet_NaN();
    const std::string text = Utf8(JsonUtility::ToJson(e, false));
    EXPECT_NE(text.find("\"f32\":-Infinity"), std::string::npos);
    Everything* back = static_cast<Everything*>(
        JsonUtility::FromJson(scripting::StringNew(text.c_str()), TypeOf(Everything::ManagedClass())));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->f32, -std::numeric_limits<float>::infinity());
    // A NaN is not equal to itself, so it needs this test instead of a comparison.
    EXPECT_TRUE(std::isnan(back->f64));
}

// References through the engine's objects: a live object of the field's class, one of another class,
// a destroyed one and an unknown ID, written and read in the m_FileID form.
class JSONManagedReferenceTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        AddSerializableImageForTests(scripting::ImageFind(kAssembly));
        // The engine environment may already have started the module. Its tables must then be used
        // as they are and not be made a second time.
        m_MadeTables = !JSONModuleIsStarted();
        if (m_MadeTables)
            CreateConverterTables();
        ASSERT_TRUE(JSONModuleIsStarted());
    }
    void TearDown() override
    {
        if (m_MadeTables)
            DestroyConverterTables();
        SetExtraSerializableImageForTests(nullptr);
        EngineTest::TearDown();
    }
    // True when SetUp made the tables itself. Only then may TearDown destroy them, as otherwise
    // they belong to the environment around the test.
    bool m_MadeTables = false;
};

TEST_F(JSONManagedReferenceTest, ReferencesResolveToLiveObjectsOfTheFieldsClassAndOtherwiseNull)
{
    ::GameObject* target = NewGameObject("target");
    const int32_t id = target->GetInstanceID();
    // The managed object that stands for the native one. Reading must find this same object again
    // through the instance ID.
    ScriptingObjectPtr wrapper = ManagedObjectForNative(target);
    ASSERT_NE(wrapper, nullptr);

    References* written = New<References>();
    written->go = static_cast<RazezAraruz::GameObject*>(wrapper);
    const std::string text = Utf8(JsonUtility::ToJson(written, false));
    // The m_FileID is the instance ID and m_PathID is 0. The field that was never set is written
    // with 0 for both.
    EXPECT_EQ(text, "{\"go\":{\"m_FileID\":" + std::to_string(id) +
                        ",\"m_PathID\":0},\"transform\":{\"m_FileID\":0,\"m_PathID\":0}}");

    // Gives the same ID to both fields and leaves m_PathID out, so the read must do without that
    // key and must judge each field by its own class.
    const std::string both = "{\"go\":{\"m_FileID\":" + std::to_string(id) +
                             "},\"transform\":{\"m_FileID\":" + std::to_string(id) + "}}";
    References* read = New<References>();
    ASSERT_EQ(JsonDeserializeManagedObject(scripting::StringNew(both.c_str()), read, nullptr), read);
    // Compares the addresses: the field has to hold the existing managed object and not a second
    // one for the same native object.
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(read->go), wrapper);
    EXPECT_EQ(read->transform, nullptr) << "a game object is not a transform: null";

    // Makes sure the field is not null before the read, so that a null afterwards must come from
    // the unknown ID.
    read->go = static_cast<RazezAraruz::GameObject*>(wrapper);
    ASSERT_NE(JsonDeserializeManagedObject(scripting::StringNew("{\"go\":{\"m_FileID\":987654321}}"), read,
                                           nullptr),
              nullptr);
    EXPECT_EQ(read->go, nullptr) << "no such object: null";

    // From here on the ID in the text belongs to an object that no longer exists, while the text
    // itself stays the same.
    DestroyObjectImmediately(target);
    References* afterDestroy = New<References>();
    ASSERT_NE(JsonDeserializeManagedObject(scripting::StringNew(both.c_str()), afterDestroy, nullptr),
              nullptr);
    EXPECT_EQ(afterDestroy->go, nullptr) << "a destroyed object: null";
}

// A script behaviour through its object route: its own fields, then the script's fields by the JSON
// commands; read back into another behaviour of the class, and leniently.
TEST_F(JSONManagedReferenceTest, AScriptBehavioursObjectRouteCarriesTheScriptsFields)
{
    ::GameObject* holder = NewGameObject("holder");
    int32_t sourceID = 0;
    int32_t targetID = 0;
    MonoBehaviour* source =
        AddScriptBehaviourOfClass(*holder, jsonfixture::Behaviour::ManagedClass(), true, &sourceID);
    MonoBehaviour* target =
        AddScriptBehaviourOfClass(*holder, jsonfixture::Behaviour::ManagedClass(), true, &targetID);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // The behaviour hands out its script object under a general type. The cast is right because
    // both behaviours were added with the fixture's Behaviour class.
    auto* sourceScript = reinterpret_cast<jsonfixture::Behaviour*>(source->GetInstance());
    auto* targetScript = reinterpret_cast<jsonfixture::Behaviour*>(target->GetInstance());
    ASSERT_NE(sourceScript, nullptr);
    ASSERT_NE(targetScript, nullptr);
    sourceScript->speed = 2.5f;
    sourceScript->laps = 3;

    core::string json;
    {
        JSONWrite writer;
        // The object's own transfer is used here instead of JSONWriteManagedObject, so the
        // engine's fields are written as well and the script's fields follow in the same JSON
        // object.
        source->VirtualTransfer(writer);
        JSONWriteOutputToString(writer, json, false);
    }
    const std::string text(json.data(), json.size());
    EXPECT_NE(text.find("\"m_Name\":\"\""), std::string::npos) << text;
    // The closing brace is part of the searched text, so it also proves that nothing is written
    // after the script's fields.
    EXPECT_NE(text.find("\"speed\":2.5,\"laps\":3}"), std::string::npos) << text;
    {
        // The second behaviour reads the text of the first. Its fields were never set by the test,
        // so 2.5 and 3 must have come through the JSON.
        JSONRead reader(json.data(), json.size(), 0);
        target->VirtualTransfer(reader);
    }
    EXPECT_EQ(targetScript->speed, 2.5f);
    EXPECT_EQ(targetScript->laps, 3);

    // A missing key keeps the script's field; a string converts by the table.
    const char* lenient = "{\"laps\":\"12\"}";
    {
        JSONRead reader(lenient, std::strlen(lenient), 0);
        target->VirtualTransfer(reader);
    }
    // The text did not name speed, so the 2.5 of the previous read must still be there, while laps
    // takes the number 12 from the string "12".
    EXPECT_EQ(reinterpret_cast<jsonfixture::Behaviour*>(target->GetInstance())->speed, 2.5f);
    EXPECT_EQ(reinterpret_cast<jsonfixture::Behaviour*>(target->GetInstance())->laps, 12);
    // Both behaviours were added to this game object and go with it.
    DestroyObjectImmediately(holder);
}

// The utility on a script behaviour, an engine object that scripts may write: ToJson through the
// registered internal call gives exactly the script's fields (what the behaviour's own route writes
// after its engine fields), the internal call's overwrite form fills another behaviour in place, and
// FromJson refuses to make one.
TEST_F(JSONManagedReferenceTest, TheUtilityWritesAndOverwritesAScriptBehavioursFields)
{
    ::GameObject* holder = NewGameObject("holder");
    MonoBehaviour* source =
        AddScriptBehaviourOfClass(*holder, jsonfixture::Behaviour::ManagedClass(), true, nullptr);
    MonoBehaviour* target =
        AddScriptBehaviourOfClass(*holder, jsonfixture::Behaviour::ManagedClass(), true, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    auto* sourceScript = reinterpret_cast<jsonfixture::Behaviour*>(source->GetInstance());
    auto* targetScript = reinterpret_cast<jsonfixture::Behaviour*>(target->GetInstance());
    ASSERT_NE(sourceScript, nullptr);
    ASSERT_NE(targetScript, nullptr);
    sourceScript->speed = -0.75f;
    sourceScript->laps = 41;

    const std::string text = Utf8(JsonUtility::ToJson(sourceScript, false));
    // Compared as a whole: unlike the object route in the test above, no engine field such as
    // m_Name may appear.
    EXPECT_EQ(text, "{\"speed\":-0.75,\"laps\":41}");
    core::string routeText;
    {
        JSONWrite writer;
        source->VirtualTransfer(writer);
        JSONWriteOutputToString(writer, routeText, false);
    }
    const std::string route(routeText.data(), routeText.size());
    // Guards the subtraction in the next check, which would wrap around if the route's text were
    // the shorter one.
    ASSERT_GT(route.size(), text.size());
    // The text of the utility without its opening brace must be the end of the route's text. Here
    // the text has 25 characters, so the last 24 of the route are compared with everything after
    // the first brace.
    EXPECT_EQ(route.substr(route.size() - (text.size() - 1)), text.substr(1))
        << "the route ends with the script's fields: " << route;

    // The keys stand in another order than the fields, speed is given as a string, and one key
    // belongs to no field. Keys are found by name and the extra one must be passed over.
    scripting::String* json = scripting::StringNew("{\"laps\":7,\"speed\":\"1.5\",\"other\":true}");
    scripting::Object* filled = nullptr;
    // Run under the catcher so that an unexpected exception becomes a failed check and the object
    // can still be destroyed at the end.
    ScriptingExceptionPtr raised = enginetests::CatchManaged(
        [&] { filled = JsonDeserializeManagedObject(json, targetScript, nullptr); });
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(filled, static_cast<scripting::Object*>(targetScript))
        << "the object given is filled and returned";
    EXPECT_EQ(targetScript->laps, 7);
    EXPECT_EQ(targetScript->speed, 1.5f);
    // Both objects share a class and so its cached command lists. Filling one must not reach the
    // other.
    EXPECT_EQ(sourceScript->laps, 41) << "the source is untouched";

    // Making a behaviour from a text must raise, whereas filling an existing one was allowed
    // above. The text is the same good one, so the class is what is refused.
    ScriptingExceptionPtr refused = enginetests::CatchManaged(
        [&] {
            JsonUtility::FromJson(json,
                                  scripting::ClassGetSystemType(jsonfixture::Behaviour::ManagedClass()));
        });
    EXPECT_EQ(enginetests::ExceptionClassName(refused), "System.ArgumentException");
    // Still 7 after the refused call, so the exception left the earlier target alone.
    EXPECT_EQ(targetScript->laps, 7);
    DestroyObjectImmediately(holder);
}
} // namespace
