// The member macros of Registration.h: each registers what the builder call it stands for would,
// under the member's own name.

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

using namespace scripting;

namespace membermacrotests
{
// Holds the cases that registration must tell apart: fields with different flags, a const and a
// non-const Scaled, and two static forms of Twice. m_Label is an ordinary public member in C++; it
// is private only in its registered flags.
struct Counter : Object
{
    SCRIPTING_OBJECT(Counter, Object)
    std::int32_t m_Count;
    String* m_Label;

    // Changes m_Count, so the order of calls in the method test matters: the later Scaled results
    // build on the sum left here.
    std::int32_t Add(std::int32_t amount) { return m_Count += amount; }
    // Overloads told apart by their signatures: instance, const instance and static.
    std::int32_t Scaled(std::int32_t factor) { return m_Count * factor; }
    std::int32_t Scaled(std::int32_t factor, std::int32_t offset) const { return m_Count * factor + offset; }
    static std::int32_t Twice(std::int32_t value) { return value * 2; }
    static float Twice(float value) { return value * 2.0f; }
};

// A value type with no object header of its own, which is why the field test adds kBoxedDataOffset
// to its offsets.
struct Extent
{
    float m_Width;
    float m_Height;
};
} // namespace membermacrotests

SCRIPTING_DECLARE_VALUE_TYPE(membermacrotests::Extent)

using membermacrotests::Counter;
using membermacrotests::Extent;

// The order of the methods is the order ClassGetMethod counts in: Add is 0, Scaled 1 and 2, Twice
// 3 and 4. A method added before Twice shifts the indexes the method test uses and changes its
// count of five.
SCRIPTING_CLASS(membermacrotests::Counter, "Tests", "Counter", "MemberMacroTests.dll")
{
    SCRIPTING_FIELD(m_Count);
    SCRIPTING_FIELD(m_Label, kFieldPrivate);
    SCRIPTING_METHOD(Add);
    // The name alone would be ambiguous, so the function type selects the overload. For the const
    // form the trailing const is part of that type.
    SCRIPTING_OVERLOAD(Scaled, std::int32_t(std::int32_t));
    SCRIPTING_OVERLOAD(Scaled, std::int32_t(std::int32_t, std::int32_t) const, kMethodPrivate);
    SCRIPTING_OVERLOAD(Twice, std::int32_t(std::int32_t));
    SCRIPTING_OVERLOAD(Twice, float(float));
}

SCRIPTING_VALUE_TYPE(membermacrotests::Extent, "Tests", "Extent", "MemberMacroTests.dll")
{
    SCRIPTING_FIELD(m_Width);
    SCRIPTING_FIELD(m_Height);
}

namespace
{
// Works out an offset from addresses inside a live object. This suits Counter, which has a base
// class, while offsetof is guaranteed only for standard-layout types.
template <class T, class M>
std::size_t OffsetIn(const T& object, const M& member)
{
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&member) -
                                    reinterpret_cast<const unsigned char*>(&object));
}

TEST(MemberMacros, FieldsTakeTheMembersNameOffsetAndFlags)
{
    // Created only so that its members have addresses to measure.
    const Counter& counter = *static_cast<Counter*>(ObjectNew(Counter::ManagedClass()));
    struct Row
    {
        ClassRecord* klass;
        const char* name;
        std::size_t offset;
        std::uint16_t flags;
    };
    // Offsets of Counter's fields run from the start of the object. Those of Extent are expected
    // as they lie in a boxed value, so m_Height, second of two floats, sits at kBoxedDataOffset +
    // 4.
    const Row rows[] = {
        {Counter::ManagedClass(), "m_Count", OffsetIn(counter, counter.m_Count), kFieldPublic},
        {Counter::ManagedClass(), "m_Label", OffsetIn(counter, counter.m_Label), kFieldPrivate},
        {ManagedClassOf<Extent>::Get(), "m_Width", kBoxedDataOffset + offsetof(Extent, m_Width),
         kFieldPublic},
        {ManagedClassOf<Extent>::Get(), "m_Height", kBoxedDataOffset + offsetof(Extent, m_Height),
         kFieldPublic},
    };
    for (const Row& row : rows)
    {
        FieldRecord* field = ClassGetFieldFromName(row.klass, row.name);
        ASSERT_NE(field, nullptr) << row.name;
        EXPECT_EQ(FieldGetOffset(field), row.offset) << row.name;
        EXPECT_EQ(FieldGetFlags(field), row.flags) << row.name;
    }
    // The registration names no type for m_Label; String* alone must lead to the managed string
    // class.
    EXPECT_EQ(TypeGetClass(FieldGetType(ClassGetFieldFromName(Counter::ManagedClass(), "m_Label"))),
              StringClass());
}

TEST(MemberMacros, MethodsAndOverloadsReachTheirOwnFunctions)
{
    auto* counter = static_cast<Counter*>(ObjectNew(Counter::ManagedClass()));
    ASSERT_NE(counter, nullptr);
    counter->m_Count = 5;
    ClassRecord* klass = Counter::ManagedClass();
    // Gives a pointer to the value inside the boxed result, or null when there is no result. The
    // callers below read through it at once. Arguments go in as pointers to the values, so the
    // arrays hold addresses.
    auto invoke = [&](MethodRecord* method, void* const* arguments, std::size_t count)
    {
        Object* result = RuntimeInvoke(method, counter, arguments, count, nullptr);
        return result != nullptr ? ObjectUnbox(result) : nullptr;
    };

    std::int32_t three = 3;
    std::int32_t seven = 7;
    void* one[] = {&three};
    void* two[] = {&three, &seven};
    MethodRecord* add = ClassGetMethodFromName(klass, "Add", 1);
    ASSERT_NE(add, nullptr);
    // 5 + 3 = 8, and m_Count stays at 8 for the calls below.
    EXPECT_EQ(*static_cast<std::int32_t*>(invoke(add, one, 1)), 8);

    MethodRecord* scaled = ClassGetMethodFromName(klass, "Scaled", 1);
    MethodRecord* scaledWithOffset = ClassGetMethodFromName(klass, "Scaled", 2);
    ASSERT_NE(scaled, nullptr);
    ASSERT_NE(scaledWithOffset, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(invoke(scaled, one, 1)), 24);
    EXPECT_EQ(*static_cast<std::int32_t*>(invoke(scaledWithOffset, two, 2)), 31);
    EXPECT_EQ(MethodGetFlags(scaled), kMethodPublic);
    EXPECT_EQ(MethodGetFlags(scaledWithOffset), kMethodPrivate);

    // The two static overloads: found in registration order, each with its own parameter type.
    ASSERT_EQ(ClassGetMethodCount(klass), 5u);
    // Fetched by index because both share a name and a parameter count, which is all that
    // ClassGetMethodFromName is given.
    MethodRecord* twiceInt = ClassGetMethod(klass, 3);
    MethodRecord* twiceFloat = ClassGetMethod(klass, 4);
    EXPECT_STREQ(MethodGetName(twiceInt), "Twice");
    EXPECT_STREQ(MethodGetName(twiceFloat), "Twice");
    EXPECT_FALSE(MethodIsInstance(twiceInt));
    EXPECT_EQ(TypeGetClass(MethodGetParamType(twiceInt, 0)), Int32Class());
    EXPECT_EQ(TypeGetClass(MethodGetParamType(twiceFloat, 0)), SingleClass());
    float half = 1.25f;
    void* floatArgument[] = {&half};
    // The lambda passes counter here too, but the result depends on the argument alone: 3 * 2 = 6.
    EXPECT_EQ(*static_cast<std::int32_t*>(invoke(twiceInt, one, 1)), 6);
    EXPECT_EQ(*static_cast<float*>(invoke(twiceFloat, floatArgument, 1)), 2.5f);
}
} // namespace
