// The member tables of this program's test fixtures: each row's member is registered on its class
// with the row's parameter and result types and flags, so a fixture's row and its registration cannot
// drift apart; and the class templates that read their tables inside the template register the
// table's fields on each closed class.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemberRows/MemberRowChecks.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace coremodulefixturerows
{
namespace
{
// The offset of a member from the start of an instance, header included (the registry's measure).
template <class Class, class Member>
std::size_t OffsetOf(Member Class::*member)
{
    alignas(Class) static unsigned char storage[sizeof(Class)];
    auto* instance = reinterpret_cast<Class*>(storage);
    return static_cast<std::size_t>(reinterpret_cast<unsigned char*>(&(instance->*member)) - storage);
}

// Every row of the fixtures' tables registers its member with the row's types and flags.
ENGINE_MEMBER_ROW_SUITE(CoreModule, CoreModuleFixtureRow,
                        enginetests::MemberRowsUnder({"AttributeFixtures.", "BehavioursTests.",
                                                      "CoreModuleCoroutinesTests.", "CoreModuleEventsTests.",
                                                      "JsonFixtures.", "RectTransformTests.", "ScenesTests.",
                                                      "SyncTests.", "Tests."}));

// The handlers' table lists its fourteen static members in the order they are registered.
TEST(CoreModuleFixtureRows, TheHandlersTableKeepsItsRegistrationOrder)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    std::vector<std::string> members;
    for (const scripting::MemberRow& row : enginetests::MemberRowsUnder({"Tests.Handlers"}))
        members.emplace_back(row.member);
    const std::vector<std::string> expected = {"MainLog",  "ThreadedLog", "Agree", "Refuse", "Fail",
                                               "Quitting", "LowMemory",   "First", "Second", "Raising",
                                               "Message",  "Other",       "Trace", "Traced"};
    EXPECT_EQ(members, expected);
}

// ExposedReference`1 reads its table inside the class template: each closed class registers both
// fields under their managed names, at the offsets of the members the table declares.
TEST(CoreModuleFixtureRows, EachExposedReferenceRegistersItsTableFieldsAtTheirOffsets)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    using Reference = RazezAraruz::ExposedReference<RazezAraruz::GameObject>;
    scripting::ClassRecord* klass = Reference::ManagedClass();
    ASSERT_NE(klass, nullptr);
    struct Case
    {
        const char* name;
        std::size_t offset;
    };
    const Case cases[] = {{"exposedName", OffsetOf(&Reference::exposedName)},
                          {"defaultValue", OffsetOf(&Reference::defaultValue)}};
    for (const Case& c : cases)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(klass, c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->m_Offset, c.offset) << c.name;
        EXPECT_EQ(field->m_Flags, scripting::kFieldPublic) << c.name;
    }
    EXPECT_EQ(scripting::ClassGetFieldFromName(klass, "defaultValue")->m_Type,
              scripting::ClassGetType(RazezAraruz::GameObject::ManagedClass()))
        << "the default value is typed as the type argument";
}

// The event templates read their field tables inside the class template: each closed class registers
// the table's fields under their names and flags, at the offsets of the members the table declares.
TEST(CoreModuleFixtureRows, EachEventClassRegistersItsTableFieldsAtTheirOffsets)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    using namespace RazezAraruz::Events;
    using Call = EventCall<std::int32_t>;
    using Fixed = FixedArgumentCall<std::int32_t>;
    using Event = DurezEvent<std::int32_t>;
    const std::uint16_t hidden = scripting::kFieldPrivate | scripting::kFieldNotSerialized;
    struct Case
    {
        scripting::ClassRecord* klass;
        const char* name;
        std::size_t offset;
        std::uint16_t flags;
    };
    const Case cases[] = {
        {Call::ManagedClass(), "m_Callback", OffsetOf(&Call::m_Callback), scripting::kFieldPrivate},
        {Call::ManagedClass(), "m_TargetIsEngineObject", OffsetOf(&Call::m_TargetIsEngineObject), hidden},
        {Call::ManagedClass(), "m_PreparedCallback", OffsetOf(&Call::m_PreparedCallback), hidden},
        {EventCall<>::ManagedClass(), "m_Callback", OffsetOf(&EventCall<>::m_Callback),
         scripting::kFieldPrivate},
        {Fixed::ManagedClass(), "m_Argument", OffsetOf(&Fixed::m_Argument), scripting::kFieldPrivate},
        {Event::ManagedClass(), "m_ArgumentArray", OffsetOf(&Event::m_ArgumentArray), hidden},
    };
    for (const Case& c : cases)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->m_Offset, c.offset) << c.name;
        EXPECT_EQ(field->m_Flags, c.flags) << c.name;
    }
}
} // namespace
} // namespace coremodulefixturerows
