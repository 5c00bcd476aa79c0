// Attributes built with constructor arguments: the constructor that takes the arguments runs, with
// exact kinds before widened ones; uses without arguments keep their parameterless constructor and
// their place in the list; refused and raising uses come back as exceptions.

#include "TestSupport.h"

#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace scripting;

namespace argfix
{
inline constexpr const char* kImage = "AttributeArgumentTests.dll";

// Backed by std::int32_t, so ExpectTag can cast it to that type and compare it with the plain
// number in a table row.
enum class Mode : std::int32_t
{
    kOff = 0,
    kTwo = 2,
};

// Records which constructor ran (m_Constructor) and what it was given.
struct Tag : Attribute
{
    SCRIPTING_OBJECT(Tag, Attribute)
    std::int32_t m_Constructor;
    // A constructor writes only m_Constructor and the members it was given. The expected rows
    // count on the rest still reading null, zero or false, so a value that lands in the wrong
    // member shows up as a mismatch.
    SystemType* m_Type0;
    SystemType* m_Type1;
    String* m_Name;
    std::int32_t m_Count;
    float m_Low;
    float m_High;
    bool m_Flag;
    Mode m_Mode;
    double m_Wide;
    std::int64_t m_Big;
    // Declared as Object*, but the one use that sets it passes a string, and ExpectTag reads it
    // back as a String.
    Object* m_Any;

    void Construct() { m_Constructor = 0; }
    void ConstructType(SystemType* type)
    {
        m_Constructor = 1;
        m_Type0 = type;
    }
    void ConstructTypes(SystemType* type0, SystemType* type1)
    {
        m_Constructor = 2;
        m_Type0 = type0;
        m_Type1 = type1;
    }
    void ConstructName(String* name)
    {
        m_Constructor = 3;
        m_Name = name;
    }
    void ConstructCount(std::int32_t count)
    {
        m_Constructor = 4;
        m_Count = count;
    }
    // The use (1, 2.5f) ends here with m_Low 1.0f and m_High 2.5f: the int is widened while the
    // float is taken as it is.
    void ConstructRange(float low, float high)
    {
        m_Constructor = 5;
        m_Low = low;
        m_High = high;
    }
    void ConstructFlagMode(bool flag, Mode mode)
    {
        m_Constructor = 6;
        m_Flag = flag;
        m_Mode = mode;
    }
    void ConstructWide(double wide)
    {
        m_Constructor = 7;
        m_Wide = wide;
    }
    void ConstructBig(std::int64_t big)
    {
        m_Constructor = 8;
        m_Big = big;
    }
    void ConstructAny(Object* any, std::int32_t count)
    {
        m_Constructor = 9;
        m_Any = any;
        m_Count = count;
    }
};

// Its one constructor raises and never completes an instance, so creating this attribute has to
// report the exception instead of returning an object.
struct Refusing : Attribute
{
    SCRIPTING_OBJECT(Refusing, Attribute)
    void Construct(std::int32_t code)
    {
        // Code 1 gives a message of its own. The test looks for that text, which shows that the
        // argument reached the constructor and not just that something was raised.
        Raise(ExceptionNewArgument(code == 1 ? "refused one" : "refused", "code"));
    }
};

// Serves as the type argument of Carrier's uses. NameOf turns it back into "Target", the text the
// expected rows hold.
struct Target : Object
{
    SCRIPTING_OBJECT(Target, Object)
    std::int32_t m_Value;
    void Act() {}
};
// Carries uses in three places: eleven entries on the class, one on m_Field and one on Act.
struct Carrier : Object
{
    SCRIPTING_OBJECT(Carrier, Object)
    std::int32_t m_Field;
    void Act() {}
};
struct BadCarrier : Object
{
    SCRIPTING_OBJECT(BadCarrier, Object)
};
struct ThrowingCarrier : Object
{
    SCRIPTING_OBJECT(ThrowingCarrier, Object)
};
} // namespace argfix

SCRIPTING_DECLARE_VALUE_TYPE(argfix::Mode)
SCRIPTING_VALUE_TYPE(argfix::Mode, "ArgFix", "Mode", argfix::kImage)
{
    builder.Value("Off", 0);
    builder.Value("Two", 2);
}

// All reference members are registered as fields (both types, the name and the object), along with
// m_Constructor. The remaining value members are not; the tests read those straight from the C++
// struct.
SCRIPTING_CLASS(argfix::Tag, "ArgFix", "Tag", argfix::kImage)
{
    using argfix::Tag;
    builder.Field<&Tag::m_Constructor>("m_Constructor");
    builder.Field<&Tag::m_Type0>("m_Type0");
    builder.Field<&Tag::m_Type1>("m_Type1");
    builder.Field<&Tag::m_Name>("m_Name");
    builder.Field<&Tag::m_Any>("m_Any");
    // The widening target is listed first: the exact (int) constructor must still win for an int.
    builder.Constructor<&Tag::ConstructWide>();
    builder.Constructor<&Tag::Construct>();
    builder.Constructor<&Tag::ConstructType>();
    builder.Constructor<&Tag::ConstructTypes>();
    builder.Constructor<&Tag::ConstructName>();
    builder.Constructor<&Tag::ConstructCount>();
    builder.Constructor<&Tag::ConstructRange>();
    builder.Constructor<&Tag::ConstructFlagMode>();
    builder.Constructor<&Tag::ConstructBig>();
    builder.Constructor<&Tag::ConstructAny>();
}
SCRIPTING_CLASS(argfix::Refusing, "ArgFix", "Refusing", argfix::kImage)
{
    builder.Constructor<&argfix::Refusing::Construct>();
}
SCRIPTING_CLASS(argfix::Target, "ArgFix", "Target", argfix::kImage)
{
    builder.Field<&argfix::Target::m_Value>("m_Value");
}
// The order of the class entries is a contract: entry i is compared with row i of the expected
// table and is also created on its own by that index. An entry added or moved here needs the same
// change in the table.
SCRIPTING_CLASS(argfix::Carrier, "ArgFix", "Carrier", argfix::kImage)
{
    using argfix::Tag;
    builder.Attribute<Tag>();                                        // 0: ()
    builder.Attribute<Tag>(argfix::Target::ManagedClass());          // 1: (Type)
    // The null still counts as an argument, so the two-type constructor runs (m_Constructor is 2,
    // not 1) and m_Type1 stays null.
    builder.Attribute<Tag>(argfix::Target::ManagedClass(), nullptr); // 2: (Type, Type) with a null
    builder.Attribute<Tag>("former");                                // 3: (string)
    builder.Attribute<Tag>(-5);                                      // 4: (int), not (double)
    builder.Attribute<Tag>(1, 2.5f);                                 // 5: (float, float), 1 widened
    builder.Attribute<Tag>(true, argfix::Mode::kTwo);                // 6: (bool, Mode)
    builder.Attribute<Tag>(0.25);                                    // 7: (double)
    builder.Attribute<Tag>(std::int64_t{1} << 40);                   // 8: (long)
    builder.Attribute<Tag>("boxed", 3);                              // 9: (object, int)
    // Pushes the bare class onto the record's list, with no arguments attached. It must keep its
    // place behind the uses and run the parameterless constructor, so its expected row equals row
    // 0.
    builder.Record().m_Attributes.push_back(Tag::ManagedClass());    // 10: a plain entry after uses
    AddAttribute<Tag>(builder.Field<&argfix::Carrier::m_Field>("m_Field"), "m_OldField");
    AddAttribute<Tag>(builder.Method<&argfix::Carrier::Act>("Act"), 7);
}
SCRIPTING_CLASS(argfix::BadCarrier, "ArgFix", "BadCarrier", argfix::kImage)
{
    // Tag has one-argument constructors for int, long and double, yet a bool must not be widened
    // to fit them; the use is expected to find no constructor.
    builder.Attribute<argfix::Tag>(true);    // no (bool) constructor
    builder.Attribute<argfix::Tag>(1, 2, 3); // no three-argument constructor
}
SCRIPTING_CLASS(argfix::ThrowingCarrier, "ArgFix", "ThrowingCarrier", argfix::kImage)
{
    builder.Attribute<argfix::Refusing>(1);
}

namespace
{
using argfix::Tag;

// Gives the class name without its namespace, and "" for a null type, so that a row can state both
// cases as plain text.
std::string NameOf(SystemType* type)
{
    return type != nullptr ? ClassGetName(ClassFromSystemType(type)) : "";
}

// One row per attribute instance. Rows are filled by position, so the member order here must match
// the order of the values in each initialiser.
struct Expected
{
    std::int32_t constructor;
    const char* type0; // "" for null
    const char* type1;
    const char* name; // "" for null
    std::int32_t count;
    float low;
    float high;
    bool flag;
    std::int32_t mode;
    double wide;
    std::int64_t big;
    const char* any; // text of the object argument, "" for null
};

// The index only labels failures. A failed ASSERT leaves this helper alone, before the cast to Tag
// below, and the calling test carries on with its next row.
void ExpectTag(Object* instance, const Expected& e, std::size_t index)
{
    ASSERT_NE(instance, nullptr) << index;
    ASSERT_EQ(ObjectGetClass(instance), Tag::ManagedClass()) << index;
    const auto* tag = static_cast<const Tag*>(instance);
    EXPECT_EQ(tag->m_Constructor, e.constructor) << index;
    EXPECT_EQ(NameOf(tag->m_Type0), e.type0) << index;
    EXPECT_EQ(NameOf(tag->m_Type1), e.type1) << index;
    EXPECT_EQ(tag->m_Name != nullptr ? Utf8(tag->m_Name) : "", e.name) << index;
    EXPECT_EQ(tag->m_Count, e.count) << index;
    // Exact comparison works for the floating-point members because the values used (1.0, 2.5 and
    // 0.25) have exact binary forms.
    EXPECT_EQ(tag->m_Low, e.low) << index;
    EXPECT_EQ(tag->m_High, e.high) << index;
    EXPECT_EQ(tag->m_Flag, e.flag) << index;
    EXPECT_EQ(static_cast<std::int32_t>(tag->m_Mode), e.mode) << index;
    EXPECT_EQ(tag->m_Wide, e.wide) << index;
    EXPECT_EQ(tag->m_Big, e.big) << index;
    EXPECT_EQ(tag->m_Any != nullptr ? Utf8(static_cast<String*>(tag->m_Any)) : "", e.any) << index;
}

TEST(AttributeArguments, EachUseRunsTheConstructorThatTakesItsArguments)
{
    const Expected expected[] = {
        {0, "", "", "", 0, 0, 0, false, 0, 0, 0, ""},
        {1, "Target", "", "", 0, 0, 0, false, 0, 0, 0, ""},
        {2, "Target", "", "", 0, 0, 0, false, 0, 0, 0, ""},
        {3, "", "", "former", 0, 0, 0, false, 0, 0, 0, ""},
        {4, "", "", "", -5, 0, 0, false, 0, 0, 0, ""},
        {5, "", "", "", 0, 1.0f, 2.5f, false, 0, 0, 0, ""},
        {6, "", "", "", 0, 0, 0, true, 2, 0, 0, ""},
        {7, "", "", "", 0, 0, 0, false, 0, 0.25, 0, ""},
        {8, "", "", "", 0, 0, 0, false, 0, 0, std::int64_t{1} << 40, ""},
        {9, "", "", "", 3, 0, 0, false, 0, 0, 0, "boxed"},
        {0, "", "", "", 0, 0, 0, false, 0, 0, 0, ""},
    };
    Array* attributes = ClassGetCustomAttributes(argfix::Carrier::ManagedClass(), Tag::ManagedClass(), false);
    ASSERT_NE(attributes, nullptr);
    // Must hold before the loops, which use the table's size to index the array.
    ASSERT_EQ(ArrayLength(attributes), std::size(expected));
    // The strings and types made for the constructors are held only by the instances now.
    CollectWithCleanStack();
    for (std::size_t i = 0; i < std::size(expected); ++i)
        ExpectTag(ArrayGetReference(attributes, i), expected[i], i);

    // One at a time by index: the same objects, new each time.
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        Exception* exception = nullptr;
        Object* instance = ClassNewAttributeInstance(argfix::Carrier::ManagedClass(), i, &exception);
        EXPECT_EQ(exception, nullptr) << i;
        // The array still holds the first instance, so its address cannot have been reused: a
        // different pointer proves that a new object was made.
        EXPECT_NE(instance, ArrayGetReference(attributes, i)) << i;
        ExpectTag(instance, expected[i], i);
    }
}

TEST(AttributeArguments, FieldsAndMethodsCarryUsesToo)
{
    ClassRecord* carrier = argfix::Carrier::ManagedClass();
    FieldRecord* field = ClassGetFieldFromName(carrier, "m_Field");
    ASSERT_NE(field, nullptr);
    Array* onField = FieldGetCustomAttributes(field, Tag::ManagedClass());
    ASSERT_EQ(ArrayLength(onField), 1u);
    ExpectTag(ArrayGetReference(onField, 0), {3, "", "", "m_OldField", 0, 0, 0, false, 0, 0, 0, ""}, 0);

    MethodRecord* act = ReflectionFindMethod(carrier, "Act", kBindingInstance | kBindingPublic, nullptr,
                                             kAnyParameterTypes, nullptr);
    ASSERT_NE(act, nullptr);
    // Passes null where the field query names Tag; the single use on Act comes back all the same.
    Array* onMethod = MethodGetCustomAttributes(act, nullptr);
    ASSERT_EQ(ArrayLength(onMethod), 1u);
    ExpectTag(ArrayGetReference(onMethod, 0), {4, "", "", "", 7, 0, 0, false, 0, 0, 0, ""}, 0);
    Exception* exception = nullptr;
    ExpectTag(MethodNewAttributeInstance(act, 0, &exception), {4, "", "", "", 7, 0, 0, false, 0, 0, 0, ""},
              0);
    // The field has one use, at index 0, so 1 is the first index past the end. The call must
    // return null and set the exception.
    EXPECT_EQ(FieldNewAttributeInstance(field, 1, &exception), nullptr);
    ASSERT_NE(exception, nullptr) << "an index past the list";
    EXPECT_NE(ObjectIsInstance(exception, ArgumentException::ManagedClass()), nullptr);
}

TEST(AttributeArguments, UsesNoConstructorTakesRaiseMissingMethodNamingTheAttribute)
{
    ClassRecord* bad = argfix::BadCarrier::ManagedClass();
    for (std::size_t i = 0; i < 2; ++i)
    {
        Exception* exception = nullptr;
        EXPECT_EQ(ClassNewAttributeInstance(bad, i, &exception), nullptr) << i;
        ASSERT_NE(exception, nullptr) << i;
        EXPECT_EQ(ObjectGetClass(exception), MissingMethodException::ManagedClass()) << i;
        // The message must give the attribute's name with its namespace, so that a reader can tell
        // which attribute had no fitting constructor.
        EXPECT_NE(Utf8(exception->m_Message).find("ArgFix.Tag"), std::string::npos)
            << Utf8(exception->m_Message);
    }
    // This call takes no exception pointer, so the failure is raised, and Caught hands it back for
    // the checks.
    Exception* raised = Caught([&] { ClassGetCustomAttributes(bad, nullptr, false); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ObjectGetClass(raised), MissingMethodException::ManagedClass());
}

TEST(AttributeArguments, AnExceptionFromTheConstructorComesBack)
{
    Exception* exception = nullptr;
    EXPECT_EQ(ClassNewAttributeInstance(argfix::ThrowingCarrier::ManagedClass(), 0, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_NE(ObjectIsInstance(exception, ArgumentException::ManagedClass()), nullptr);
    // A position of 0 means the message starts with this text; whatever follows it is left
    // unchecked.
    EXPECT_EQ(Utf8(exception->m_Message).rfind("refused one", 0), 0u);
    EXPECT_NE(
        Caught([] { ClassGetCustomAttributes(argfix::ThrowingCarrier::ManagedClass(), nullptr, false); }),
        nullptr);
}

TEST(AttributeArguments, TooManyArgumentsAreRefused)
{
    AttributeUse use;
    // The bound is inclusive, so the use ends up with kMaxAttributeArguments + 1 arguments, one
    // more than the limit.
    for (std::size_t i = 0; i <= kMaxAttributeArguments; ++i)
        use.m_Arguments.push_back(AttributeInt32Argument(1));
    Exception* exception = nullptr;
    EXPECT_EQ(AttributeNewInstance(Tag::ManagedClass(), &use, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectGetClass(exception), MissingMethodException::ManagedClass());
    // The exception variable still holds the MissingMethodException from the call above. The next
    // check passes only if this call replaces it with one for the null class.
    EXPECT_EQ(AttributeNewInstance(nullptr, nullptr, &exception), nullptr);
    EXPECT_NE(ObjectIsInstance(exception, ArgumentNullException::ManagedClass()), nullptr);
}
} // namespace
