// Generic methods: an open definition and the closed forms registered for it. Name look-ups skip
// both; the definition is found as such and leads to each registered closed form, which runs as any
// method; type arguments never registered close over nothing; a closed form without a definition
// is reported.

#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace genericfix
{
using scripting::Object;

inline constexpr const char* kImage = "GenericMethodFixture.dll";

// Keeper.Feed<T>(T animal): one closed form per animal class, each answering its own mark.
struct Keeper : Object
{
    SCRIPTING_OBJECT(Keeper, Object)
    std::int32_t m_Fed;

    template <class T>
    std::int32_t Feed(T*)
    {
        ++m_Fed;
        return std::is_same_v<T, fixture::Dog> ? 2 : 1;
    }
    std::int32_t Feed(Object*) { return -1; } // a plain method of the same name is not the generic
};

// A closed form registered with no definition of its name.
struct Stray : Object
{
    SCRIPTING_OBJECT(Stray, Object)
    void Walk(fixture::Dog*) {}
};
} // namespace genericfix

SCRIPTING_CLASS(genericfix::Keeper, "GenericFix", "Keeper", genericfix::kImage)
{
    using genericfix::Keeper;
    builder.Field<&Keeper::m_Fed>("fed");
    builder.Method<static_cast<std::int32_t (Keeper::*)(scripting::Object*)>(&Keeper::Feed)>("Feed");
    builder.GenericMethodDefinition<std::int32_t(scripting::Object*)>("Feed", 1);
    builder.InflatedMethod<&Keeper::Feed<fixture::Animal>>("Feed", {fixture::Animal::ManagedClass()});
    builder.InflatedMethod<&Keeper::Feed<fixture::Dog>>("Feed", {fixture::Dog::ManagedClass()});
}

SCRIPTING_CLASS(genericfix::Stray, "GenericFix", "Stray", genericfix::kImage)
{
    builder.InflatedMethod<&genericfix::Stray::Walk>("Walk", {fixture::Dog::ManagedClass()});
}

namespace
{
using namespace scripting;

TEST(GenericMethods, TheDefinitionLeadsToEachRegisteredClosedForm)
{
    ClassRecord* keeper = genericfix::Keeper::ManagedClass();
    MethodRecord* plain = ClassGetMethodFromName(keeper, "Feed", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(MethodIsGenericDefinition(plain)) << "name look-ups skip the generic forms";
    EXPECT_FALSE(MethodIsInflated(plain));

    MethodRecord* definition = ClassGetGenericMethodDefinition(keeper, "Feed", 1);
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(MethodIsGenericDefinition(definition));
    EXPECT_EQ(ClassGetGenericMethodDefinition(keeper, "Feed", 2), nullptr);
    EXPECT_EQ(ClassGetGenericMethodDefinition(keeper, "Starve", 1), nullptr);

    auto* object = static_cast<genericfix::Keeper*>(ObjectNew(keeper));
    ASSERT_NE(object, nullptr);
    const struct
    {
        ClassRecord* argument;
        std::int32_t mark;
    } cases[] = {{fixture::Animal::ManagedClass(), 1}, {fixture::Dog::ManagedClass(), 2}};
    for (const auto& c : cases)
    {
        MethodRecord* closed = MethodInflate(definition, {c.argument});
        ASSERT_NE(closed, nullptr) << ClassGetName(c.argument);
        EXPECT_TRUE(MethodIsInflated(closed));
        EXPECT_EQ(MethodGetGenericDefinition(closed), definition);
        ASSERT_EQ(MethodGetGenericArgumentCount(closed), 1u);
        EXPECT_EQ(MethodGetGenericArgument(closed, 0), c.argument);
        EXPECT_EQ(MethodGetGenericArgument(closed, 1), nullptr);
        Object* animal = ObjectNew(c.argument);
        void* arguments[] = {animal};
        Exception* exception = nullptr;
        Object* result = RuntimeInvoke(closed, object, arguments, 1, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(*static_cast<std::int32_t*>(ObjectUnbox(result)), c.mark);
    }
    EXPECT_EQ(object->m_Fed, 2);
    EXPECT_EQ(MethodInflate(definition, {fixture::Cage::ManagedClass()}), nullptr) << "never registered";
    EXPECT_EQ(MethodInflate(definition, {}), nullptr);
    EXPECT_EQ(MethodInflate(plain, {fixture::Dog::ManagedClass()}), nullptr) << "not a definition";
    EXPECT_EQ(MethodInflate(nullptr, {fixture::Dog::ManagedClass()}), nullptr);
}

// The report comes when the class is first made, once a process: this runs in a fresh run of the
// program.
TEST(GenericMethods, AClosedFormWithoutADefinitionIsReported)
{
    EXPECT_IN_FRESH_PROCESS({
        RuntimeLogCapture log;
        ClassRecord* stray = genericfix::Stray::ManagedClass();
        ASSERT_GT(ClassGetMethodCount(stray), 0u);
        MethodRecord* walk = ClassGetMethod(stray, 0);
        EXPECT_TRUE(MethodIsInflated(walk));
        EXPECT_EQ(MethodGetGenericDefinition(walk), nullptr);
        EXPECT_EQ(ClassGetMethodFromName(stray, "Walk", 1), nullptr);
        EXPECT_TRUE(log.Contains("Stray.Walk: a closed generic method registered before its definition"));
    });
}
} // namespace
