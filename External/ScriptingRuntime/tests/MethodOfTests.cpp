/*
 * Verifies that a C++ member given as a template argument leads to the method record registered
 * with it. ClassFindMethodOf searches the given class, then its base, and answers null when no
 * record matches. The record found can be called through its invoker or bound into a delegate by
 * DelegateNewOf, which raises a managed exception when the lookup fails. The message of that
 * exception names the member through MemberSpelling, which cuts the name out of the text
 * SignatureNaming returns.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace scripting;

namespace methodoftests
{
// Keeper registers Open under its own name, Close under another and Count twice; Child adds Reset
// and names its own Open; Loose is registered nowhere.
struct Keeper : Object
{
    SCRIPTING_OBJECT(Keeper, Object)
    std::int32_t m_Value;

    // Open, CloseBody and Loose all have empty bodies, yet they are separate members: the tests
    // expect a different record for the first two and none for Loose.
    void Open() {}
    void CloseBody() {}
    std::int32_t Count() { return m_Value; }
    void Add(std::int32_t amount) { m_Value += amount; }
    void Loose() {}
    static std::int32_t Make() { return 3; }
};
struct Child : Keeper
{
    SCRIPTING_OBJECT(Child, Keeper)
    void Reset() {}
    // Hides Keeper::Open without overriding it. They are two members with a record each, and a
    // search from Child can reach either one.
    void Open() {}
};
} // namespace methodoftests

SCRIPTING_CLASS(methodoftests::Keeper, "Tests", "Keeper", "MethodOfTests.dll")
{
    SCRIPTING_METHOD(Open);
    builder.Method<&methodoftests::Keeper::CloseBody>("Close");
    // Order matters for these two: a search by member gives the record registered first, so
    // swapping them would change the expected name to Count.
    builder.Method<&methodoftests::Keeper::Count>("get_Count");
    builder.Method<&methodoftests::Keeper::Count>("Count");
    SCRIPTING_METHOD(Add);
    SCRIPTING_METHOD(Make);
}

SCRIPTING_CLASS(methodoftests::Child, "Tests", "Child", "MethodOfTests.dll")
{
    SCRIPTING_METHOD(Reset);
    SCRIPTING_METHOD(Open);
}

namespace methodoftests
{
namespace
{
// Gives a printable text for a null record too, so a failed comparison can show it.
std::string NameOf(MethodRecord* method)
{
    return method != nullptr ? MethodGetName(method) : "<none>";
}

TEST(MethodOf, AMemberFindsTheRecordRegisteredWithIt)
{
    ClassRecord* keeper = Keeper::ManagedClass();
    // owner is the class that holds the record, not the class the search starts from: Keeper::Add
    // looked up from Child still belongs to Keeper.
    const struct
    {
        MethodRecord* found;
        const char* name;
        ClassRecord* owner;
    } cases[] = {
        {ClassFindMethodOf<&Keeper::Open>(keeper), "Open", keeper},
        {ClassFindMethodOf<&Keeper::CloseBody>(keeper), "Close", keeper},
        {ClassFindMethodOf<&Keeper::Count>(keeper), "get_Count", keeper}, // the first of two
        {ClassFindMethodOf<&Keeper::Add>(keeper), "Add", keeper},
        {ClassFindMethodOf<&Keeper::Make>(keeper), "Make", keeper},
        // From the derived class: its own members, then the base's.
        {ClassFindMethodOf<&Child::Reset>(Child::ManagedClass()), "Reset", Child::ManagedClass()},
        {ClassFindMethodOf<&Child::Open>(Child::ManagedClass()), "Open", Child::ManagedClass()},
        {ClassFindMethodOf<&Keeper::Open>(Child::ManagedClass()), "Open", keeper},
        {ClassFindMethodOf<&Keeper::Add>(Child::ManagedClass()), "Add", keeper},
    };
    for (const auto& row : cases)
    {
        ASSERT_NE(row.found, nullptr) << row.name;
        EXPECT_EQ(NameOf(row.found), row.name);
        EXPECT_EQ(MethodGetClass(row.found), row.owner) << row.name;
    }
    // Both ways of searching must give the very same record, not merely an equal one.
    EXPECT_EQ(ClassFindMethodOf<&Keeper::Add>(keeper), ClassGetMethodFromName(keeper, "Add", 1));
}

TEST(MethodOf, NothingAnswersForAMemberNotRegisteredOnTheChain)
{
    EXPECT_EQ(ClassFindMethodOf<&Keeper::Loose>(Keeper::ManagedClass()), nullptr);
    EXPECT_EQ(ClassFindMethodOf<&Child::Reset>(Keeper::ManagedClass()), nullptr)
        << "a base never sees a derived member";
    // Keeper has a method called Open as well, but a shared name is not enough: Child::Open is
    // another member.
    EXPECT_EQ(ClassFindMethodOf<&Child::Open>(Keeper::ManagedClass()), nullptr);
    EXPECT_EQ(ClassFindMethodOf<&Keeper::Open>(nullptr), nullptr);
    EXPECT_EQ(ClassFindMethodByInvoker(Keeper::ManagedClass(), nullptr), nullptr);
}

TEST(MethodOf, TheFoundRecordCallsTheMember)
{
    auto* keeper = static_cast<Keeper*>(ObjectNew(Keeper::ManagedClass()));
    keeper->m_Value = 4;
    std::int32_t amount = 5;
    void* arguments[1] = {&amount};
    MethodRecord* add = ClassFindMethodOf<&Keeper::Add>(Keeper::ManagedClass());
    ASSERT_NE(add, nullptr);
    // The invoker takes the receiver and an array of pointers to the arguments, with no boxing
    // needed here: 4 + 5 = 9.
    add->m_Invoker(keeper, arguments);
    EXPECT_EQ(keeper->m_Value, 9);
}
TEST(MethodOf, TheMemberIsSpeltAsEitherCompilerPrintsIt)
{
    // The spelling runs from after "F = " to the next ';' or ']', or to the end of the text if
    // neither follows. A text without that marker comes back whole.
    const struct
    {
        const char* signature;
        const char* spelling;
    } cases[] = {
        {"const char *scripting::SignatureNaming() [F = &Game::Hud::OnUndo]", "&Game::Hud::OnUndo"},
        {"const char* scripting::SignatureNaming() [with auto F = &Game::Hud::OnUndo]", "&Game::Hud::OnUndo"},
        {"const char* scripting::SignatureNaming() [with auto F = &A::B; T = int]", "&A::B"},
        {"no argument here", "no argument here"},
        {"[F = &A::B", "&A::B"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(MemberSpelling(row.signature), row.spelling) << row.signature;
    // Unlike the fixed texts above, this one comes from the compiler that builds the test, so it
    // ties the parsing to real output.
    EXPECT_EQ(MemberSpelling(SignatureNaming<&Keeper::Loose>()), "&methodoftests::Keeper::Loose");
    EXPECT_EQ(MemberSpelling(nullptr), "");
}

TEST(MethodOf, ADelegateOfAMemberCallsItAndNamesAMemberNeverRegistered)
{
    auto* keeper = static_cast<Keeper*>(ObjectNew(Keeper::ManagedClass()));
    keeper->m_Value = 1;
    Delegate* add = DelegateNewOf<&Keeper::Add>(Action::ManagedClass(), keeper);
    ASSERT_NE(add, nullptr);
    // The delegate must hold the registered record itself, so comparing pointers is enough.
    EXPECT_EQ(add->m_Method, ClassGetMethodFromName(Keeper::ManagedClass(), "Add", 1));
    EXPECT_EQ(add->m_Target, keeper);

    // Loose has no record and so no registered name; the message has to fall back on its C++
    // spelling.
    Exception* missing = Caught([&] { DelegateNewOf<&Keeper::Loose>(Action::ManagedClass(), keeper); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(ObjectGetClass(missing), MissingMethodException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(missing)),
              "The class Keeper has no registered method for the handler &methodoftests::Keeper::Loose.");
    // Open is registered, so the null target alone is the cause here.
    Exception* null = Caught([&] { DelegateNewOf<&Keeper::Open>(Action::ManagedClass(), nullptr); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(ObjectGetClass(null), ArgumentNullException::ManagedClass());
}
} // namespace
} // namespace methodoftests
