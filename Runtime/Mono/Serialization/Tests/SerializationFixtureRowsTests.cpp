// The serialization fixtures' typed rows give their fields the core-module class their row names
// (every fixture row is checked against its registration by SerializationMemberTableTests.cpp).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Mono/Serialization/Tests/SerializationModelFixtures.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace serializationfixturerows
{
namespace
{
// The wrapped script's first two fields are held as objects and typed as the core module's classes.
TEST(SerializationFixtureRows, TypedRowsTypeTheirFieldsAsTheCoreModulesClasses)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* script = modelfixture::WrappedScript::ManagedClass();
    scripting::ClassRecord* fieldClasses[] = {
        scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                 "Gradient"),
        scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName), "RazezAraruz",
                                 "AnimationCurve")};
    const char* names[] = {"gradient", "curve"};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(fieldClasses[i], nullptr) << names[i];
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(script, names[i]);
        ASSERT_NE(field, nullptr) << names[i];
        EXPECT_EQ(field->m_Type, scripting::ClassGetType(fieldClasses[i])) << names[i];
    }
}
} // namespace
} // namespace serializationfixturerows
