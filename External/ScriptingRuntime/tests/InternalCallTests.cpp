#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Invoke.h"

#include <gtest/gtest.h>

using namespace scripting;

namespace
{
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
        static InternalCall<std::int32_t(std::int32_t)> call("Zoo.Wrapper::Twice(System.Int32)");
        return call(value);
    }
};
} // namespace

SCRIPTING_CLASS(Wrapper, "Zoo", "Wrapper", fixture::kImage)
{
    builder.Method<&Wrapper::Twice>("Twice");
}

TEST(InternalCalls, ExactTextFirstThenTheTextBeforeTheParameterList)
{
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
}

TEST(InternalCalls, MissingFunctionRaisesMissingMethodAtFirstCallThenResolvesOnceRegistered)
{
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
}
