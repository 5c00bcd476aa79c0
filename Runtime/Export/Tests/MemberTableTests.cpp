// Member tables (ScriptingRuntime/MemberTable.h) against the bindings: every row of every table in
// the program, one case each, resolves its slot's text to a registered native of the slot's type and
// finds its managed member registered with the row's types; and a probe class written only as its
// table and its natives is callable from managed code, row by row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemberRows/MemberRowChecks.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
struct MemberTableProbe;

// The probe's virtual family and its statics, which rows of its table name.
struct MemberTableProbeVirtuals
{
    // The probe's body returns ten times m_Value; the Heft slot is filled with that same body.
    std::int32_t (*Weight)(MemberTableProbe*);
    // Managed code knows this virtual as ToLabel; Describe is the name of the slot alone.
    scripting::String* (*Describe)(MemberTableProbe*);
    std::int32_t (*Heft)(MemberTableProbe*);
    // Managed code knows it as get_Title, and that one virtual also fills the slot in
    // MemberTableProbeTitles.
    scripting::String* (*Title)(MemberTableProbe*);
};
// A second family whose slot one of the probe's virtuals also fills.
struct MemberTableProbeTitles
{
    scripting::String* (*Title)(MemberTableProbe*);
};
struct MemberTableProbeStatics
{
    // Counts runs of the constructors taking no value or one value. ConstructSum and the base's
    // Reset leave it alone, so tests compare it with an earlier reading.
    std::int32_t s_Made;
    // Set by the type initializer and registered under the managed name label.
    scripting::String* s_Label;
};

// What the probe's field rows hand on to after registering: each record with the numbers its row gave.
std::vector<std::pair<const scripting::FieldRecord*, std::vector<int>>>& NotedProbeFields()
{
    // A function-local static is built on first use, so the list exists whichever caller comes
    // first, and it stays for the rest of the process.
    static std::vector<std::pair<const scripting::FieldRecord*, std::vector<int>>> noted;
    return noted;
}
scripting::FieldRecord& NoteProbeField(scripting::FieldRecord& field, std::initializer_list<int> numbers)
{
    // Nothing filters duplicates here: a record handed on twice gives two entries, which is how a
    // test can tell that it happened once.
    NotedProbeFields().emplace_back(&field, std::vector<int>(numbers));
    // Handing the same record back lets the call stand wherever the record itself is expected.
    return field;
}

// The probe's C++ base, which declares members the probe's table registers on the probe. Reset stores
// in the probe's statics, as a base knows nothing of the probe's fields.
struct MemberTableProbeBase : scripting::Object
{
    std::int32_t Answer() { return 42; }
    // The const qualifier gives this a different member pointer type from Answer, so the two cover
    // both forms for inherited rows.
    std::int32_t AnswerPlus(std::int32_t plus) const { return 42 + plus; }
    void Reset(std::int32_t a, std::int32_t b, std::int32_t c);

    std::int32_t m_Code; // registered on the probe by its table
};

// The class is mostly written by its table, which is included five times, each time with another
// macro set: to declare members here, to close the generic rows, to define, to register and to
// list the entries. A row changed in the table therefore changes all five places, while the bodies
// further down must be kept in step by hand.
struct MemberTableProbe : MemberTableProbeBase
{
    // scripting::Object is named here although the C++ base is MemberTableProbeBase. The base's
    // members reach managed code through rows of the probe's own table.
    SCRIPTING_OBJECT(MemberTableProbe, scripting::Object)

    // Declared ahead of the table's own fields, and registered by the table among them.
    float m_Early;

#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"

    // Tagged<T>(n): n plus T's size in bytes, the body of the table's generic row.
    template <class T>
    std::int32_t Tagged(std::int32_t n)
    {
        // With n = 5, double gives 5 + 8 = 13 and std::uint8_t gives 5 + 1 = 6, so the result
        // tells which closed form ran.
        return n + static_cast<std::int32_t>(sizeof(T));
    }
    // The generic rows' closed forms over T.
    template <class... T>
    static void DescribeClosedForms(scripting::ClassBuilder<MemberTableProbe>& builder)
    {
// This pass writes the registrations of the generic rows for the T of the enclosing template. It
// needs the builder, so it has to be called while the class is being registered.
#define SCRIPTING_MEMBERS_INFLATE T
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"
    }
};

// The pass stands outside the class, at namespace scope, so the macro has to carry the class name.
#define SCRIPTING_MEMBERS_DEFINE MemberTableProbe
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"

// The bodies the table declares.
MemberTableProbeStatics* ProbeStatics()
{
    // There is one statics block for the class, not one for each object, so a change made here is
    // visible to all probes and to managed field reads.
    return scripting::StaticsOf<MemberTableProbe, MemberTableProbeStatics>();
}
void MemberTableProbe::InitializeType()
{
    // This body serves both the .cctor row and the ResetLabel alias, so it can run more than once.
    // It sets the label again and leaves the construction count untouched.
    ProbeStatics()->s_Label = scripting::StringNew("fresh");
}
void MemberTableProbe::Construct()
{
    // m_Value is left as it was; a test relies on that to tell this constructor from the one with
    // a value.
    ProbeStatics()->s_Made += 1;
}
void MemberTableProbe::Construct(std::int32_t value)
{
    // The value is stored and the construction is counted, as in the overload without parameters.
    m_Value = value;
    ProbeStatics()->s_Made += 1;
}
std::int32_t MemberTableProbe::Sum()
{
    // Managed code reaches this body as get_total and as GetTotal; the name Sum is not registered.
    return m_Value + m_Count;
}
std::int32_t MemberTableProbe::Doubled() const
{
    // Also registered a second time, under the name Twice.
    return m_Value * 2;
}
std::int32_t MemberTableProbe::Offset(std::int32_t by)
{
    // The two Offset overloads differ in parameter count, which is how the look-up by name picks
    // one.
    return m_Value + by;
}
std::int32_t MemberTableProbe::Offset(std::int32_t by, std::int32_t times)
{
    // With m_Value 6, by 5 and times 3 this gives 6 + 15 = 21; the multiplication comes first.
    return m_Value + by * times;
}
std::int32_t MemberTableProbe::WeightBody()
{
    // Two virtual slots, Weight and Heft, share this body, so a change here shows in both.
    return m_Value * 10;
}
scripting::String* MemberTableProbe::DescribeBody()
{
    return scripting::StringNew("probe");
}
std::int32_t MemberTableProbe::Clamped(std::int32_t low, std::int32_t high)
{
    // std::clamp requires that low is not greater than high; otherwise its behaviour is undefined.
    return std::clamp(m_Value, low, high);
}
std::int32_t MemberTableProbe::Sign(std::int32_t value)
{
    // Each comparison is 0 or 1, so the difference is 1, 0 or -1. For -3 it is 0 - 1 = -1.
    return (value > 0) - (value < 0);
}
std::int32_t MemberTableProbe::Shift(std::int32_t by)
{
    // Registered as get_Item, with a declared default of 1 for by.
    return m_Value + by;
}
void MemberTableProbe::ConstructSum(std::int32_t first, std::int32_t second)
{
    // Unlike the Construct overloads, this one does not add to s_Made.
    m_Value = first + second;
}
scripting::String* MemberTableProbe::TitleBody()
{
    return scripting::StringNew("titled");
}

// What the base's Reset was last given, as one number (a, b and c its digits).
std::int32_t g_LastBaseReset = 0;
void MemberTableProbeBase::Reset(std::int32_t a, std::int32_t b, std::int32_t c)
{
    // Each argument keeps its own decimal digit as long as b and c are from 0 to 9: (1, 2, 3)
    // gives 123, and swapped arguments give another number.
    g_LastBaseReset = a * 100 + b * 10 + c;
}
} // namespace enginetests

// The body runs with a builder for the class. The table's rows are registered first, in table
// order, which tests check through the positions of fields and methods; the closed generic forms
// follow.
SCRIPTING_CLASS(enginetests::MemberTableProbe, "ExportTests", "MemberTableProbe",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"
    // Tagged can be closed over the types listed here. There is no line for float, and a test
    // relies on closing over float giving null.
    enginetests::MemberTableProbe::DescribeClosedForms<double>(builder);
    enginetests::MemberTableProbe::DescribeClosedForms<std::uint8_t>(builder);
}

// The probe's natives, as a binding unit writes them.
namespace
{
// The receiver comes first, ahead of the declared parameters. It must be a MemberTableProbe,
// because static_cast does no check at run time.
int32_t MemberTableProbe_Scaled(ScriptingObjectPtr receiver, int32_t factor)
{
    return static_cast<enginetests::MemberTableProbe*>(receiver)->m_Value * factor;
}
ScriptingStringPtr MemberTableProbe_NameOf(int32_t cameraType)
{
    // The enum arrives as its plain integer. A number without a case, such as 3, gives an empty
    // string rather than null, so the caller still has a string to decode.
    switch (cameraType)
    {
        case 1:
            return scripting::StringNew("Game");
        case 2:
            return scripting::StringNew("SceneView");
        case 4:
            return scripting::StringNew("Preview");
        default:
            return scripting::StringNew("");
    }
}
void MemberTableProbe_Moved_Injected(ScriptingObjectPtr receiver, const Vector3f* point, Vector3f* result)
{
    // The sum is built as a whole before it is stored, so the result would be right even if point
    // and result were the same vector.
    const float by = static_cast<float>(static_cast<enginetests::MemberTableProbe*>(receiver)->m_Value);
    *result = Vector3f(point->x + by, point->y + by, point->z + by);
}
// A static row has no receiver, so the value is the first parameter.
float MemberTableProbe_Halved(float value)
{
    return value * 0.5f;
}
} // namespace

// This pass comes after the four natives, so their names are already visible to it.
#define SCRIPTING_MEMBERS_ENTRIES MemberTableProbe
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"

namespace scripting
{
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// MemberRow. A row without a member name is shown by its signature.
void PrintTo(const MemberRow& row, std::ostream* out)
{
    *out << row.className << "::" << (row.member != nullptr ? row.member : row.signature);
}
} // namespace scripting

namespace enginetests
{
namespace
{
// The rows are copied by value, so each test case owns its row and the list can be passed on as an
// ordinary container.
std::vector<scripting::MemberRow> AllRows()
{
    std::vector<scripting::MemberRow> rows;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
        rows.push_back(*scripting::MemberRowAt(i));
    return rows;
}

// The parameter is a whole row, so a failure is reported under the name of the row that caused it.
class MemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(MemberTableRow, ResolvesItsSlotAndRegistersItsMember)
{
    ExpectMemberRowResolves(GetParam());
}

// GoogleTest evaluates the generator in InitGoogleTest, after static initialisation, so rows added
// by static objects are already in the list. Test names must be unique and made of letters, digits
// and underscores, which is why the index goes into the name helper along with the row.
INSTANTIATE_TEST_SUITE_P(All, MemberTableRow, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         { return MemberRowTestName(info.param, info.index); });

// The texts the trait builds for the core module's camera, byte for byte as the managed side has
// always declared them (a moved text would change what MissingMethodException names).
TEST(MemberTable, CameraTextsAreTheManagedOnes)
{
    // In these texts a slash joins a nested type to its outer type and an ampersand marks a
    // by-reference parameter. Adjacent literals join without a separator, so an entry spread over
    // several source lines is still one text.
    const char* expected[] = {
        "RazezAraruz.Camera::get_main()",
        "RazezAraruz.Camera::GetAllCamerasImpl(RazezAraruz.Camera[])",
        "RazezAraruz.Camera::set_renderingPath(RazezAraruz.RenderingPath)",
        "RazezAraruz.Camera::get_backgroundColor_Injected(RazezAraruz.Color&)",
        "RazezAraruz.Camera::WorldToScreenPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Camera/"
        "MonoOrStereoscopicEye,RazezAraruz.Vector3&)",
        "RazezAraruz.Camera::RaycastTry_Injected(RazezAraruz.Ray&,System.Single,System.Int32)",
        "RazezAraruz.Camera::RenderWithShader(RazezAraruz.Shader,System.String)",
        "RazezAraruz.Camera::AddCommandBufferImpl(RazezAraruz.Rendering.CameraEvent,RazezAraruz.Rendering."
        "CommandBuffer)",
        "RazezAraruz.Camera::SetStereoProjectionMatrix_Injected(RazezAraruz.Camera/"
        "StereoscopicEye,RazezAraruz."
        "Matrix4x4&)",
    };
    std::vector<std::string> texts;
    // Rows without a signature are skipped, because building a std::string from a null pointer is
    // undefined.
    for (const scripting::MemberRow& row : AllRows())
        if (row.signature != nullptr)
            texts.push_back(row.signature);
    for (const char* text : expected)
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

class MemberTableProbeCalls : public EngineTest
{
protected:
    // ObjectNew runs no managed constructor, so s_Made does not move and m_Value is whatever is
    // stored here. Tests that need a constructor invoke .ctor themselves.
    MemberTableProbe* NewProbe(std::int32_t value)
    {
        auto* probe = static_cast<MemberTableProbe*>(scripting::ObjectNew(MemberTableProbe::ManagedClass()));
        probe->m_Value = value;
        return probe;
    }
    // Looks the method up by name and argument count, so overloads are told apart by how many
    // arguments are passed. Each argument is a pointer to the value, which has to stay alive
    // during the call; a static method takes a null target.
    scripting::Object* Invoke(const char* name, void* target, std::vector<void*> arguments)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethodFromName(
            MemberTableProbe::ManagedClass(), name, static_cast<int>(arguments.size()));
        // GoogleTest's fatal assertions need a function returning void, so this helper uses the
        // non-fatal ones and its callers check the result before they use it.
        EXPECT_NE(method, nullptr) << name;
        scripting::Exception* exception = nullptr;
        scripting::Object* result =
            scripting::RuntimeInvoke(method, target, arguments.data(), arguments.size(), &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
};

TEST_F(MemberTableProbeCalls, AnInstanceRowReachesItsNativeWithTheReceiver)
{
    MemberTableProbe* probe = NewProbe(7);
    std::int32_t factor = 6;
    scripting::Object* result = Invoke("Scaled", probe, {&factor});
    // A null result would crash the unboxing below, so the test stops here instead.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(result)), 42);
}

TEST_F(MemberTableProbeCalls, AStaticRowTakesTheEnumsIntegerAndReturnsAString)
{
    struct Case
    {
        std::int32_t cameraType;
        const char* name;
    };
    // 1 and 4 have cases of their own in the native; 3 has none and takes the default.
    for (const Case& c : {Case{1, "Game"}, Case{4, "Preview"}, Case{3, ""}})
    {
        std::int32_t value = c.cameraType;
        scripting::Object* result = Invoke("NameOf", nullptr, {&value});
        std::string text;
        ASSERT_TRUE(scripting::StringToUtf8(static_cast<scripting::String*>(result), text));
        EXPECT_EQ(text, c.name) << c.cameraType;
    }
}

TEST_F(MemberTableProbeCalls, AnInjectedRowPassesValueTypesByPointerBothWays)
{
    MemberTableProbe* probe = NewProbe(7);
    RazezAraruz::Vector3 point{};
    point.x = 1.0f;
    point.y = -2.0f;
    point.z = 0.5f;
    // The managed method is called Moved and returns its vector, while the native beneath it
    // writes through a result pointer.
    scripting::Object* result = Invoke("Moved", probe, {&point});
    ASSERT_NE(result, nullptr);
    const auto* moved = static_cast<const RazezAraruz::Vector3*>(scripting::ObjectUnbox(result));
    // Each part grows by 7: 1 + 7 = 8, -2 + 7 = 5 and 0.5 + 7 = 7.5. Floats hold these values
    // exactly, so no tolerance is needed.
    EXPECT_EQ(moved->x, 8.0f);
    EXPECT_EQ(moved->y, 5.0f);
    EXPECT_EQ(moved->z, 7.5f);
}

TEST_F(MemberTableProbeCalls, ARowAddedWithItsNativeIsCallableAtOnce)
{
    float value = 3.0f;
    scripting::Object* result = Invoke("Halved", nullptr, {&value});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<float*>(scripting::ObjectUnbox(result)), 1.5f);
    EXPECT_STREQ(MemberTableProbe::s_Halved.Signature(),
                 "ExportTests.MemberTableProbe::Halved(System.Single)");
}

TEST_F(MemberTableProbeCalls, TheProbesSlotsCarryTheirTextsAndResolveOnTheirFirstCall)
{
    EXPECT_STREQ(MemberTableProbe::s_Scaled.Signature(),
                 "ExportTests.MemberTableProbe::Scaled(System.Int32)");
    EXPECT_STREQ(MemberTableProbe::s_NameOf.Signature(),
                 "ExportTests.MemberTableProbe::NameOf(RazezAraruz.CameraType)");
    EXPECT_STREQ(MemberTableProbe::s_Moved_Injected.Signature(),
                 "ExportTests.MemberTableProbe::Moved_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)");
    MemberTableProbe* probe = NewProbe(3);
    // The C++ call goes through the slot: 3 * 5 = 15. The slot is static and may have been
    // resolved by an earlier test, so its state is checked after the call and not before.
    EXPECT_EQ(probe->Scaled(5), 15);
    EXPECT_TRUE(MemberTableProbe::s_Scaled.IsResolved());
}

std::int32_t IntOf(scripting::Object* boxed)
{
    // A null result gives -1 instead of being unboxed. The box must hold a 32-bit integer, as the
    // cast does not check its type.
    return boxed != nullptr ? *static_cast<std::int32_t*>(scripting::ObjectUnbox(boxed)) : -1;
}

std::string TextOf(scripting::Object* text)
{
    std::string out;
    EXPECT_TRUE(scripting::StringToUtf8(static_cast<scripting::String*>(text), out));
    return out;
}

TEST_F(MemberTableProbeCalls, FieldRowsAreRegisteredAtTheirMembersUnderTheirManagedNames)
{
    // The two fields get different values, 4 and 9, so a field registered at the other's offset
    // would be noticed.
    MemberTableProbe* probe = NewProbe(4);
    probe->m_Count = 9;
    struct Case
    {
        const char* name;
        std::int32_t expected;
    };
    for (const Case& c : {Case{"m_Value", 4}, Case{"<count>k__BackingField", 9}})
    {
        scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->m_Flags, scripting::kFieldPrivate) << c.name;
        std::int32_t stored = 0;
        // m_Offset counts from the start of the object, so the bytes found there must be the value
        // just stored through the C++ member.
        std::memcpy(&stored, reinterpret_cast<const unsigned char*>(probe) + field->m_Offset, sizeof(stored));
        EXPECT_EQ(stored, c.expected) << c.name;
    }
    EXPECT_EQ(scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), "m_Count"), nullptr)
        << "the count is registered under its managed name only";
}

TEST_F(MemberTableProbeCalls, StaticFieldRowsLiveInTheClassStaticsAndTheTypeInitializerRunsFirst)
{
    scripting::FieldRecord* label =
        scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), "label");
    scripting::FieldRecord* made =
        scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), "s_Made");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(scripting::FieldIsStatic(label));
    // The flags are compared as a whole, so an extra flag fails as well as a missing one.
    EXPECT_EQ(made->m_Flags, scripting::kFieldPrivate | scripting::kFieldStatic);
    scripting::String* text = nullptr;
    // The value read is the string reference itself, so the target is a pointer to a String
    // pointer.
    ASSERT_TRUE(scripting::FieldGetStaticValue(label, &text));
    EXPECT_EQ(TextOf(text), "fresh") << "the .cctor row's body ran before the first read";

    std::int32_t before = 0;
    ASSERT_TRUE(scripting::FieldGetStaticValue(made, &before));
    // Written through the C++ structure and read back through the field record. Working from the
    // earlier count keeps the test independent of how many probes were constructed before.
    ProbeStatics()->s_Made = before + 5;
    std::int32_t after = 0;
    ASSERT_TRUE(scripting::FieldGetStaticValue(made, &after));
    EXPECT_EQ(after, before + 5) << "the field reads the statics structure's member";
}

TEST_F(MemberTableProbeCalls, ConstructorRowsAreTwoOverloadsOfTheCtor)
{
    std::int32_t made = 0;
    scripting::FieldRecord* madeField =
        scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), "s_Made");
    ASSERT_NE(madeField, nullptr);
    // The count is read before any constructor runs, so the check below measures just the two
    // invocations of this test.
    ASSERT_TRUE(scripting::FieldGetStaticValue(madeField, &made));

    MemberTableProbe* plain = NewProbe(3);
    Invoke(".ctor", plain, {});
    EXPECT_EQ(plain->m_Value, 3) << "the constructor without parameters leaves the value";
    MemberTableProbe* valued = NewProbe(0);
    std::int32_t value = 12;
    Invoke(".ctor", valued, {&value});
    EXPECT_EQ(valued->m_Value, 12);

    std::int32_t after = 0;
    ASSERT_TRUE(scripting::FieldGetStaticValue(madeField, &after));
    // Two constructors ran and each added 1; the two NewProbe calls added nothing.
    EXPECT_EQ(after, made + 2);
    scripting::MethodRecord* ctor =
        scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), ".ctor", 1);
    ASSERT_NE(ctor, nullptr);
    // Types are compared by address: the constructor's return type has to be the void class's own
    // type object.
    EXPECT_EQ(ctor->m_ReturnType, &scripting::VoidClass()->m_Type);
}

TEST_F(MemberTableProbeCalls, HandWrittenRowsRegisterTheirBodiesUnderTheirManagedNames)
{
    MemberTableProbe* probe = NewProbe(6);
    probe->m_Count = 2;
    EXPECT_EQ(IntOf(Invoke("get_total", probe, {})), 8);
    // The C++ name must not leak into the class: the body is found as get_total, not as Sum.
    EXPECT_EQ(scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), "Sum", 0), nullptr);
    EXPECT_EQ(IntOf(Invoke("Doubled", probe, {})), 12);
    std::int32_t by = 5;
    std::int32_t times = 3;
    // One argument picks 6 + 5 = 11; two pick 6 + 5 * 3 = 21 on the next line.
    EXPECT_EQ(IntOf(Invoke("Offset", probe, {&by})), 11);
    EXPECT_EQ(IntOf(Invoke("Offset", probe, {&by, &times})), 21);
}

TEST_F(MemberTableProbeCalls, OverrideRowsRegisterAVirtualAndFillTheFamilysSlot)
{
    MemberTableProbe* probe = NewProbe(4);
    scripting::MethodRecord* weight =
        scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), "Weight", 0);
    ASSERT_NE(weight, nullptr);
    EXPECT_NE(weight->m_Flags & scripting::kMethodVirtual, 0);
    EXPECT_EQ(IntOf(Invoke("Weight", probe, {})), 40);
    // The slots are read from the object and called directly, without RuntimeInvoke. Both ways
    // must reach the same body: 4 * 10 = 40.
    const auto& table = scripting::VirtualsOf<MemberTableProbeVirtuals>(probe);
    ASSERT_NE(table.Weight, nullptr);
    EXPECT_EQ(table.Weight(probe), 40);
    ASSERT_NE(table.Describe, nullptr);
    EXPECT_EQ(TextOf(table.Describe(probe)), "probe");
    EXPECT_EQ(TextOf(Invoke("ToLabel", probe, {})), "probe");
    EXPECT_EQ(scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), "Describe", 0), nullptr);
    // The check returns a list of problems, so an empty one means it found nothing wrong with this
    // family on the class.
    EXPECT_TRUE(
        scripting::VirtualTableProblems(scripting::detail::VirtualFamilyId<MemberTableProbeVirtuals>(),
                                        MemberTableProbe::ManagedClass())
            .empty());
}

TEST_F(MemberTableProbeCalls, AbstractRowsRegisterAVirtualWithoutABodyInTheirPlace)
{
    NewProbe(1); // the class is registered
    scripting::ClassRecord* klass = MemberTableProbe::ManagedClass();
    scripting::MethodRecord* measure = scripting::ClassGetMethodFromName(klass, "Measure", 1);
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->m_Flags,
              scripting::kMethodPublic | scripting::kMethodVirtual | scripting::kMethodAbstract);
    // There is no body to call, so the record has no invoker.
    EXPECT_EQ(measure->m_Invoker, nullptr);
    // Registered between the rows around it.
    auto indexOf = [&](std::string_view name)
    {
        for (std::size_t i = 0; i < klass->m_Methods.size(); ++i)
            if (name == klass->m_Methods[i]->m_Name)
                return static_cast<std::ptrdiff_t>(i);
        // A missing name gives -1, which is smaller than any real position.
        return std::ptrdiff_t{-1};
    };
    EXPECT_LT(indexOf("ToLabel"), indexOf("Measure"));
    EXPECT_LT(indexOf("Measure"), indexOf("GetTotal"));
    // Needed for the first comparison above: a missing ToLabel would be -1 and pass as being
    // before Measure. A missing Measure already fails there.
    EXPECT_NE(indexOf("ToLabel"), -1);
}

TEST_F(MemberTableProbeCalls, FieldRowsWithAFurtherStepHandTheirOwnRecordOnWithTheirArguments)
{
    NewProbe(1); // the class is registered
    struct Case
    {
        const char* name;
        std::uint16_t flags;
        std::vector<int> numbers;
    };
    for (const Case& c :
         {Case{"m_Tag", scripting::kFieldPrivate, {7, 8}}, Case{"weight", scripting::kFieldPublic, {9}}})
    {
        const scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->m_Flags, c.flags) << c.name;
        const auto& noted = NotedProbeFields();
        // Entries are matched by the record's address, so a copy of the record would not count as
        // handed on.
        auto found =
            std::find_if(noted.begin(), noted.end(), [&](const auto& n) { return n.first == field; });
        ASSERT_NE(found, noted.end()) << c.name << " was not handed on";
        EXPECT_EQ(found->second, c.numbers) << c.name;
        // Finding the record shows it was handed on at least once; the count rules out a second
        // time.
        EXPECT_EQ(std::count_if(noted.begin(), noted.end(), [&](const auto& n) { return n.first == field; }),
                  1)
            << c.name << " is handed on once";
    }
    MemberTableProbe* probe = NewProbe(2);
    probe->m_Weight = 0.5f;
    const scripting::FieldRecord* weight =
        scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), "weight");
    ASSERT_NE(weight, nullptr);
    float stored = 0.0f;
    // The field is read at the offset in its record, which ties the managed name weight to the C++
    // member m_Weight.
    std::memcpy(&stored, reinterpret_cast<const unsigned char*>(probe) + weight->m_Offset, sizeof(stored));
    EXPECT_EQ(stored, 0.5f) << "the record is the one at the row's member";
}

TEST_F(MemberTableProbeCalls, AliasRowsRegisterTheSameBodyUnderASecondName)
{
    MemberTableProbe* probe = NewProbe(6);
    probe->m_Count = 2;
    EXPECT_EQ(IntOf(Invoke("GetTotal", probe, {})), 8);
    EXPECT_EQ(IntOf(Invoke("get_total", probe, {})), 8) << "the first name stays";
    EXPECT_EQ(IntOf(Invoke("Twice", probe, {})), 12);

    scripting::MethodRecord* reset =
        scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), "ResetLabel", 0);
    ASSERT_NE(reset, nullptr);
    EXPECT_NE(reset->m_Flags & scripting::kMethodStatic, 0);
    // The label is changed first, so reading fresh afterwards proves that the alias ran the
    // initializer's body. It also leaves the label as the other tests expect it.
    ProbeStatics()->s_Label = scripting::StringNew("worn");
    Invoke("ResetLabel", nullptr, {});
    EXPECT_EQ(TextOf(ProbeStatics()->s_Label), "fresh");

    scripting::MethodRecord* heft =
        scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), "Heft", 0);
    ASSERT_NE(heft, nullptr);
    EXPECT_NE(heft->m_Flags & scripting::kMethodVirtual, 0);
    // The body is the one behind Weight: 6 * 10 = 60.
    EXPECT_EQ(IntOf(Invoke("Heft", probe, {})), 60);
    const auto& table = scripting::VirtualsOf<MemberTableProbeVirtuals>(probe);
    ASSERT_NE(table.Heft, nullptr);
    EXPECT_EQ(table.Heft(probe), 60) << "the shared body fills the second slot too";
}

TEST_F(MemberTableProbeCalls, TypedFieldRowsRegisterTheArrayTypeTheirRowNames)
{
    MemberTableProbe* probe = NewProbe(1);
    struct Case
    {
        const char* name;
        scripting::ClassRecord* element;
        // A pointer to member lets one loop work out the expected offset of either field.
        scripting::Array* MemberTableProbe::*member;
    };
    for (const Case& c : {Case{"m_Items", scripting::Int32Class(), &MemberTableProbe::m_Items},
                          Case{"m_Names", scripting::StringClass(), &MemberTableProbe::m_Names}})
    {
        const scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), c.name);
        ASSERT_NE(field, nullptr) << c.name;
        // Types are compared by address, so the field must have the very type object of the
        // one-dimensional array class for that element.
        EXPECT_EQ(field->m_Type, scripting::ClassGetType(scripting::ArrayClassOf(c.element, 1))) << c.name;
        EXPECT_EQ(field->m_Offset,
                  static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(probe->*c.member)) -
                                           reinterpret_cast<const unsigned char*>(probe)))
            << c.name;
    }
    const scripting::FieldRecord* names =
        scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), "m_Names");
    const auto& noted = NotedProbeFields();
    auto found = std::find_if(noted.begin(), noted.end(), [&](const auto& n) { return n.first == names; });
    ASSERT_NE(found, noted.end()) << "the typed field with a further step was handed on";
    EXPECT_EQ(found->second, std::vector<int>{10});
}

TEST_F(MemberTableProbeCalls, DeclaredFieldRowsRegisterFieldsTheClassOrItsBaseHolds)
{
    MemberTableProbe* probe = NewProbe(1);
    // Subtracting addresses on a live probe also works for a member of the C++ base, where
    // offsetof is not guaranteed to.
    auto offsetOf = [&](const void* member)
    {
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(member) -
                                        reinterpret_cast<const unsigned char*>(probe));
    };
    struct Case
    {
        const char* name;
        std::size_t offset;
        scripting::ClassRecord* type;
        std::uint16_t flags;
    };
    for (const Case& c :
         {Case{"m_Early", offsetOf(&probe->m_Early), scripting::SingleClass(), scripting::kFieldPrivate},
          Case{"code", offsetOf(&probe->m_Code), scripting::Int32Class(), scripting::kFieldPublic}})
    {
        const scripting::FieldRecord* field =
            scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->m_Offset, c.offset) << c.name;
        EXPECT_EQ(field->m_Type, scripting::ClassGetType(c.type)) << c.name;
        EXPECT_EQ(field->m_Flags, c.flags) << c.name;
    }
    // Registration order is table order, wherever the class declares the field.
    const auto& fields = MemberTableProbe::ManagedClass()->m_Fields;
    // A missing name gives the size of the list, one past the last position.
    auto indexOf = [&](std::string_view name)
    {
        return std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return name == f->m_Name; }) -
               fields.begin();
    };
    EXPECT_LT(indexOf("weight"), indexOf("m_Early"));
    EXPECT_LT(indexOf("m_Early"), indexOf("m_Items"));
    // This makes sure m_Items was found. Since the other two positions are smaller, they were
    // found as well.
    EXPECT_LT(indexOf("m_Items"), static_cast<std::ptrdiff_t>(fields.size()));
    const scripting::FieldRecord* code =
        scripting::ClassGetFieldFromName(MemberTableProbe::ManagedClass(), "code");
    const auto& noted = NotedProbeFields();
    auto found = std::find_if(noted.begin(), noted.end(), [&](const auto& n) { return n.first == code; });
    ASSERT_NE(found, noted.end()) << "the declared field with a further step was handed on";
    EXPECT_EQ(found->second, std::vector<int>{11});
}

TEST_F(MemberTableProbeCalls, MethodRowsWithAFurtherStepDeclareTheirParametersAndStayCallable)
{
    MemberTableProbe* probe = NewProbe(9);
    struct Case
    {
        const char* name;
        int arity;
        std::vector<std::string> parameters;
    };
    // The parameter names are compared as a list, so their order and number count too.
    for (const Case& c : {Case{"Clamped", 2, {"low", "high"}}, Case{"Sign", 1, {"value"}},
                          Case{"get_Item", 1, {"by"}}, Case{".ctor", 2, {"first", "second"}}})
    {
        scripting::MethodRecord* method =
            scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), c.name, c.arity);
        ASSERT_NE(method, nullptr) << c.name;
        std::vector<std::string> declared;
        for (const scripting::ParameterDeclaration& each : method->m_ParameterDeclarations)
            declared.emplace_back(each.m_Name);
        EXPECT_EQ(declared, c.parameters) << c.name;
    }
    std::int32_t low = 2;
    std::int32_t high = 5;
    // 9 clamped to the range 2 to 5 gives 5.
    EXPECT_EQ(IntOf(Invoke("Clamped", probe, {&low, &high})), 5);
    std::int32_t negative = -3;
    EXPECT_EQ(IntOf(Invoke("Sign", nullptr, {&negative})), -1);
    scripting::MethodRecord* item =
        scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), "get_Item", 1);
    ASSERT_NE(item, nullptr);
    // The default is something to call, not a stored value, so it must be present before the next
    // line calls it.
    ASSERT_NE(item->m_ParameterDeclarations[0].m_Default, nullptr);
    EXPECT_EQ(IntOf(item->m_ParameterDeclarations[0].m_Default()), 1) << "the default value the row gave";
    std::int32_t by = 4;
    // 9 + 4 = 13; the argument passed is used, not the declared default of 1.
    EXPECT_EQ(IntOf(Invoke("get_Item", probe, {&by})), 13);
    std::int32_t first = 20;
    std::int32_t second = 3;
    // Two arguments select ConstructSum, which overwrites the 9 with 20 + 3 = 23.
    Invoke(".ctor", probe, {&first, &second});
    EXPECT_EQ(probe->m_Value, 23);
}

TEST_F(MemberTableProbeCalls, InheritedRowsRegisterTheBasesMembersOnTheProbe)
{
    MemberTableProbe* probe = NewProbe(1);
    EXPECT_EQ(IntOf(Invoke("Answer", probe, {})), 42);
    std::int32_t plus = 5;
    // 42 + 5 = 47.
    EXPECT_EQ(IntOf(Invoke("AnswerPlus", probe, {&plus})), 47);
    std::int32_t a = 1, b = 2, c = 3;
    // The global may still hold a value from an earlier run, so it is cleared to make sure that
    // 123 comes from this call.
    g_LastBaseReset = 0;
    Invoke(".ctor", probe, {&a, &b, &c});
    EXPECT_EQ(g_LastBaseReset, 123) << "the base's body ran with the arguments in order";
    scripting::MethodRecord* reset =
        scripting::ClassGetMethodFromName(MemberTableProbe::ManagedClass(), ".ctor", 3);
    ASSERT_NE(reset, nullptr);
    // The size is asserted first, as the next line reads the third declaration.
    ASSERT_EQ(reset->m_ParameterDeclarations.size(), 3u);
    EXPECT_STREQ(reset->m_ParameterDeclarations[2].m_Name, "c");
}

TEST_F(MemberTableProbeCalls, AnOverrideRowCanFillASecondFamilysSlotWithTheSameVirtual)
{
    MemberTableProbe* probe = NewProbe(1);
    EXPECT_EQ(TextOf(Invoke("get_Title", probe, {})), "titled");
    const auto& own = scripting::VirtualsOf<MemberTableProbeVirtuals>(probe);
    ASSERT_NE(own.Title, nullptr);
    EXPECT_EQ(TextOf(own.Title(probe)), "titled");
    // The same object is asked for another family, which has a table of its own. A slot filled in
    // one family says nothing about the other.
    const auto& titles = scripting::VirtualsOf<MemberTableProbeTitles>(probe);
    ASSERT_NE(titles.Title, nullptr) << "the second family's slot is filled as well";
    EXPECT_EQ(TextOf(titles.Title(probe)), "titled");
    scripting::ClassRecord* klass = MemberTableProbe::ManagedClass();
    // Filling two slots must not register the method twice, so the name is counted instead of
    // merely found.
    EXPECT_EQ(std::count_if(klass->m_Methods.begin(), klass->m_Methods.end(),
                            [](const auto& m) { return std::string_view(m->m_Name) == "get_Title"; }),
              1)
        << "one managed virtual for both";
}

TEST_F(MemberTableProbeCalls, AGenericRowRegistersItsDefinitionAndTheClosedFormsTheClassNames)
{
    scripting::ClassRecord* klass = MemberTableProbe::ManagedClass();
    scripting::MethodRecord* definition = scripting::ClassGetGenericMethodDefinition(klass, "Tagged", 1);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->m_GenericParameterCount, 1u);
    EXPECT_EQ(definition->m_Flags, scripting::kMethodPublic);
    MemberTableProbe* probe = NewProbe(1);
    struct Case
    {
        scripting::ClassRecord* argument;
        std::int32_t expected;
    };
    // Each form adds the size of its type to 5: 5 + 8 = 13 for double and 5 + 1 = 6 for
    // std::uint8_t.
    for (Case c : {Case{scripting::collections::ElementClassOf<double>(), 13},
                   Case{scripting::collections::ElementClassOf<std::uint8_t>(), 6}})
    {
        scripting::MethodRecord* closed = scripting::MethodInflate(definition, {c.argument});
        ASSERT_NE(closed, nullptr) << scripting::ClassGetName(c.argument);
        std::int32_t n = 5;
        // The closed method is already in hand, so it is invoked directly; the fixture's Invoke
        // would look a method up by name.
        void* arguments[] = {&n};
        scripting::Exception* exception = nullptr;
        scripting::Object* result = scripting::RuntimeInvoke(closed, probe, arguments, 1, &exception);
        EXPECT_EQ(exception, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(result)), c.expected)
            << scripting::ClassGetName(c.argument);
    }
    EXPECT_EQ(scripting::MethodInflate(definition, {scripting::collections::ElementClassOf<float>()}),
              nullptr)
        << "a runtime of registered code closes a generic method only over the forms registered";
}

// The look-ups the row test relies on refuse a row that does not match what was registered.
TEST_F(MemberTableProbeCalls, RowsThatDisagreeWithTheRegistrationFindNothing)
{
    // The kind and the class name are compared as well as the member, because the list holds the
    // rows of other classes too. Rows without a member name are skipped before the comparison, and
    // null is returned if nothing matches.
    auto probeRow = [](scripting::MemberRowKind kind, const char* member) -> const scripting::MemberRow*
    {
        for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
        {
            const scripting::MemberRow* row = scripting::MemberRowAt(i);
            if (row->kind == kind && row->member != nullptr && std::string_view(row->member) == member &&
                std::string_view(row->className) == "ExportTests.MemberTableProbe")
                return row;
        }
        return nullptr;
    };
    const scripting::MemberRow* field = probeRow(scripting::MemberRowKind::kField, "m_Value");
    const scripting::MemberRow* method = probeRow(scripting::MemberRowKind::kMethod, "Doubled");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(method, nullptr);
    // The unchanged rows have to be found first. Each row below then differs from a working one in
    // a single respect, so a null result can be put down to that change.
    EXPECT_NE(scripting::MemberRowField(*field), nullptr);
    EXPECT_NE(scripting::MemberRowMethod(*method), nullptr);

    scripting::MemberRow wrongType = *field;
    // m_Value is a 32-bit integer, so a row claiming float has the right name and the wrong type.
    wrongType.result = &scripting::detail::TypeOf<float>;
    EXPECT_EQ(scripting::MemberRowField(wrongType), nullptr);
    scripting::MemberRow wrongName = *field;
    // The name differs in the case of one letter, so the look-up has to be case-sensitive.
    wrongName.member = "m_value";
    EXPECT_EQ(scripting::MemberRowField(wrongName), nullptr);
    EXPECT_EQ(scripting::MemberRowMethod(*field), nullptr) << "a field row is no method";

    // The row keeps a pointer to this array, so it must outlive the row. The list ends with a null
    // entry that the count leaves out: two entries, parameterCount 1.
    static constexpr scripting::MemberTypeOf kOneInt[] = {&scripting::detail::TypeOf<std::int32_t>, nullptr};
    scripting::MemberRow wrongArity = *method;
    wrongArity.parameters = kOneInt;
    wrongArity.parameterCount = 1;
    EXPECT_EQ(scripting::MemberRowMethod(wrongArity), nullptr);
    EXPECT_EQ(scripting::MemberRowField(*method), nullptr) << "a method row is no field";

    const scripting::MemberRow* generic = probeRow(scripting::MemberRowKind::kGenericMethod, "Tagged");
    ASSERT_NE(generic, nullptr);
    EXPECT_NE(scripting::MemberRowMethod(*generic), nullptr);
    scripting::MemberRow wrongTypeParameters = *generic;
    // Tagged has one type parameter, so a row that claims two must not find it.
    wrongTypeParameters.typeParameters = 2;
    EXPECT_EQ(scripting::MemberRowMethod(wrongTypeParameters), nullptr);
    scripting::MemberRow notGeneric = *generic;
    notGeneric.kind = scripting::MemberRowKind::kMethod;
    EXPECT_EQ(scripting::MemberRowMethod(notGeneric), nullptr)
        << "a plain method row finds no generic definition";
}
} // namespace
} // namespace enginetests
