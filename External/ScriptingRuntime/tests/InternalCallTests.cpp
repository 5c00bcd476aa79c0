/*
 * Checks how a signature text leads to a registered native function and how a caller with a
 * different C++ type is kept from reaching it. Registration goes through
 * InternalCallRegisterFunction, which also records the function's type text, or through
 * InternalCallRegister, which records none; look-ups and InternalCall objects then read the same
 * process-wide table. An InternalCall resolves when it is called, not when it is built, and raises
 * MissingMethodException if nothing fits. Tests that need a name to be unregistered at first run
 * in a fresh process, while the typed ones use names of their own.
 */
#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"

#include <gtest/gtest.h>

using namespace scripting;

namespace
{
// The look-up test tells this function from ExactForm by address. The different results also keep
// the two bodies from being identical, so a linker has no ground to merge them into one address.
std::int32_t ShortForm()
{
    return 1;
}
std::int32_t ExactForm()
{
    return 2;
}
std::int32_t Doubled(std::int32_t value)
{
    return value * 2;
}

// A managed member whose body is an internal call, as the managed layer writes them.
struct Wrapper : Object
{
    SCRIPTING_OBJECT(Wrapper, Object)
    static std::int32_t Twice(std::int32_t value)
    {
        // Built once, on the first pass through Twice, and this works before any function is
        // registered. A failed call leaves the object usable, so the same object succeeds after
        // the registration.
        static InternalCall<std::int32_t(std::int32_t)> call("Zoo.Wrapper::Twice(System.Int32)");
        return call(value);
    }
};
} // namespace

SCRIPTING_CLASS(Wrapper, "Zoo", "Wrapper", fixture::kImage)
{
    builder.Method<&Wrapper::Twice>("Twice");
}

// Registrations hold for the process: the lookup order is shown in a fresh run of the program.
TEST(InternalCalls, ExactTextFirstThenTheTextBeforeTheParameterList)
{
    // With only the short name registered, the text with "()" falls back to what stands before the
    // parenthesis. Once the exact text is registered it wins, while the System.Int32 form still
    // falls back to the short one. The fallback compares whole names: "get_valu" and
    // "get_value2()" find nothing.
    EXPECT_IN_FRESH_PROCESS({
        ASSERT_TRUE(InternalCallRegisterFunction("Zoo.Lookup::get_value", &ShortForm));
        EXPECT_EQ(InternalCallLookup("Zoo.Lookup::get_value()"),
                  reinterpret_cast<InternalCallFunction>(&ShortForm));
        EXPECT_EQ(InternalCallLookup("Zoo.Lookup::get_value"),
                  reinterpret_cast<InternalCallFunction>(&ShortForm));
        ASSERT_TRUE(InternalCallRegisterFunction("Zoo.Lookup::get_value()", &ExactForm));
        EXPECT_EQ(InternalCallLookup("Zoo.Lookup::get_value()"),
                  reinterpret_cast<InternalCallFunction>(&ExactForm));
        EXPECT_EQ(InternalCallLookup("Zoo.Lookup::get_value(System.Int32)"),
                  reinterpret_cast<InternalCallFunction>(&ShortForm));
        EXPECT_EQ(InternalCallLookup("Zoo.Lookup::get_valu"), nullptr);
        EXPECT_EQ(InternalCallLookup("Zoo.Lookup::get_value2()"), nullptr);
        EXPECT_EQ(InternalCallLookup(nullptr), nullptr);

        RuntimeLogCapture log;
        EXPECT_FALSE(InternalCallRegister(nullptr, reinterpret_cast<InternalCallFunction>(&ShortForm)));
        EXPECT_FALSE(InternalCallRegister("Zoo.Lookup::x", nullptr));
        EXPECT_EQ(log.Count(), 2u);
    });
}

// The call is missing only until its registration, which holds for the process: this runs in a
// fresh run of the program.
TEST(InternalCalls, MissingFunctionRaisesMissingMethodAtFirstCallThenResolvesOnceRegistered)
{
    // The first call finds no function, and the exception's message is the signature that was
    // looked up. Registering the name without its parameter list is enough for the second call,
    // which turns 21 into 42 and sets the exception pointer back to null.
    EXPECT_IN_FRESH_PROCESS({
        MethodRecord* twice = ClassGetMethodFromName(Wrapper::ManagedClass(), "Twice", 1);
        std::int32_t value = 21;
        void* args[] = {&value};
        Exception* exception = nullptr;
        EXPECT_EQ(RuntimeInvoke(twice, nullptr, args, 1, &exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ObjectGetClass(exception), MissingMethodException::ManagedClass());
        EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "Zoo.Wrapper::Twice(System.Int32)");

        InternalCallRegisterFunction("Zoo.Wrapper::Twice", &Doubled);
        Object* result = RuntimeInvoke(twice, nullptr, args, 1, &exception);
        EXPECT_EQ(exception, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(*static_cast<std::int32_t*>(ObjectUnbox(result)), 42);
    });
}

namespace
{
float Halved(float value)
{
    return value / 2;
}
// Two floats of four bytes give size 8 and alignment 4, the two numbers in "struct(8,4)".
struct Pair
{
    float a;
    float b;
};
enum class Mode : std::int32_t
{
    kA
};
} // namespace

TEST(InternalCalls, TypeTextsDescribeWhatCrossesTheCall)
{
    struct Case
    {
        const char* actual;
        const char* expected;
    };
    // The text describes the machine form and not the C++ name. An enumeration appears as its
    // underlying integer, a structure as size and alignment, and const, pointer and reference to a
    // structure all give the same text. Two structures of equal layout therefore cannot be told
    // apart by it.
    const Case cases[] = {
        {InternalCallTypeText<void()>(), "void ()"},
        {InternalCallTypeText<bool(std::int32_t, std::uint64_t)>(), "bool (int32, uint64)"},
        {InternalCallTypeText<float(double, char16_t)>(), "float32 (float64, char)"},
        {InternalCallTypeText<void(Mode)>(), "void (int32)"},
        {InternalCallTypeText<void(const Pair*, Pair&)>(), "void (struct(8,4)*, struct(8,4)*)"},
        {InternalCallTypeText<Pair(Pair)>(), "struct(8,4) (struct(8,4))"},
        {InternalCallTypeText<Object*(String*, Array*, Wrapper*)>(), "object (string, array, object)"},
        {InternalCallTypeText<void(Exception**, void*, IntPtr)>(), "void (object&, native int, native int)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.actual, c.expected);
}

TEST(InternalCalls, ACallerOfAnotherTypeRaisesMissingMethodNamingBothTypes)
{
    ASSERT_TRUE(InternalCallRegisterFunction("Zoo.Typed::Halve", &Halved));
    EXPECT_STREQ(InternalCallLookupTypeText("Zoo.Typed::Halve(System.Single)"), "float32 (float32)");
    EXPECT_EQ(InternalCallCheckTyped("Zoo.Typed::Halve(System.Single)", InternalCallTypeText<float(float)>()),
              InternalCallCheck::kResolved);
    // The parameter list in the name does not decide this: the text before the parenthesis still
    // finds Halve, and the mismatch comes from comparing the two C++ types.
    EXPECT_EQ(InternalCallCheckTyped("Zoo.Typed::Halve(System.Int32)",
                                     InternalCallTypeText<std::int32_t(std::int32_t)>()),
              InternalCallCheck::kTypeMismatch);
    EXPECT_EQ(InternalCallCheckTyped("Zoo.Typed::Absent()", InternalCallTypeText<void()>()),
              InternalCallCheck::kMissing);

    InternalCall<float(float)> matching("Zoo.Typed::Halve(System.Single)");
    EXPECT_EQ(matching(3.0f), 1.5f);

    // Building the object with the wrong type raises nothing; the check comes with the call.
    InternalCall<std::int32_t(std::int32_t)> wrong("Zoo.Typed::Halve(System.Int32)");
    try
    {
        wrong(4);
        ADD_FAILURE() << "a mismatched caller must not reach the function";
    }
    catch (const Ra2DizExceptionWrapper& carrier)
    {
        EXPECT_EQ(ObjectGetClass(carrier.Get()), MissingMethodException::ManagedClass());
        EXPECT_EQ(Utf8(ExceptionGetMessage(carrier.Get())),
                  "Zoo.Typed::Halve(System.Int32): registered as float32 (float32), called as int32 (int32)");
    }
    // The refused call must not leave the function bound, or a second call would run it with the
    // wrong argument type.
    EXPECT_FALSE(wrong.IsResolved());

    // An untyped registration is not checked.
    ASSERT_TRUE(InternalCallRegister("Zoo.Typed::Untyped", reinterpret_cast<InternalCallFunction>(&Doubled)));
    // Without a type text there is nothing to compare, so even float() is accepted for a function
    // that takes an integer. The test only checks this pairing and does not call through it.
    EXPECT_EQ(InternalCallLookupTypeText("Zoo.Typed::Untyped"), nullptr);
    EXPECT_EQ(InternalCallCheckTyped("Zoo.Typed::Untyped()", InternalCallTypeText<float()>()),
              InternalCallCheck::kResolved);
}

namespace
{
SCRIPTING_INTERNAL_CALL(s_DeclaredHalve, "Zoo.Typed::DeclaredHalve(System.Single)", float(float));
}

TEST(InternalCalls, DeclaredSlotsAreListedWithTheirTypes)
{
    // The list can hold declarations from the whole program, so the test searches for its own and
    // relies on no position or total.
    bool found = false;
    for (std::size_t i = 0; i < InternalCallDeclarationCount(); ++i)
    {
        const InternalCallDeclaration declaration = InternalCallDeclarationAt(i);
        if (std::string(declaration.signature) == "Zoo.Typed::DeclaredHalve(System.Single)")
        {
            found = true;
            EXPECT_STREQ(declaration.typeText(), "float32 (float32)");
        }
    }
    EXPECT_TRUE(found);
    // An index one past the last entry answers an entry with a null signature and reads nothing
    // beyond the list.
    EXPECT_EQ(InternalCallDeclarationAt(InternalCallDeclarationCount()).signature, nullptr);
    // The slot was declared long before its function is registered. It resolves at the call, so 5
    // is halved to 2.5.
    ASSERT_TRUE(InternalCallRegisterFunction("Zoo.Typed::DeclaredHalve", &Halved));
    EXPECT_EQ(s_DeclaredHalve(5.0f), 2.5f);
}
