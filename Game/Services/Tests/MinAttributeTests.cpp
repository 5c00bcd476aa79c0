// The recorder's minimum attribute: a property attribute of the game's image whose argument reaches
// the attribute object made for a decorated field.

#include <gtest/gtest.h>

#include "Game/Core/GameAssembly.h"
#include "Game/Services/MinAttribute.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

namespace servicestests
{
// A managed class that exists to carry decorated fields. Its member list lives in one .inc file
// that is included three times, each time under another macro: to declare the members here, then
// to define and to register them below.
struct RecorderSettings : scripting::Object
{
    SCRIPTING_OBJECT(RecorderSettings, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Tests/RecorderSettings.members.inc"
};

namespace
{
// Looks the field up by name and returns its minimum attribute. Null means that there is no such
// field or that it does not carry exactly one such attribute, so the caller has to check before
// reading the minimum.
Game::MinAttribute* MinOf(const char* fieldName)
{
    scripting::FieldRecord* field =
        scripting::ClassGetFieldFromName(RecorderSettings::ManagedClass(), fieldName);
    if (field == nullptr)
        return nullptr;
    scripting::Array* attributes =
        scripting::FieldGetCustomAttributes(field, Game::MinAttribute::ManagedClass());
    if (scripting::ArrayLength(attributes) != 1)
        return nullptr;
    return static_cast<Game::MinAttribute*>(scripting::ArrayGetReference(attributes, 0));
}

TEST(MinAttribute, IsAPropertyAttributeCarryingItsMinimum)
{
    scripting::ClassRecord* klass = Game::MinAttribute::ManagedClass();
    EXPECT_STREQ(scripting::ClassGetName(klass), "MinAttribute");
    EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, RazezAraruz::PropertyAttribute::ManagedClass(), false));
    Game::MinAttribute* frameRate = MinOf("m_FrameRate");
    Game::MinAttribute* quality = MinOf("m_Quality");
    ASSERT_NE(frameRate, nullptr);
    ASSERT_NE(quality, nullptr);
    // The two fields expect different values, one of them negative, so an argument that was
    // dropped, shared between fields or stripped of its sign would show.
    EXPECT_EQ(frameRate->min, 1);
    EXPECT_EQ(quality->min, -5);
}
} // namespace
} // namespace servicestests

namespace servicestests
{
#define SCRIPTING_MEMBERS_DEFINE RecorderSettings
#include "Game/Services/Tests/RecorderSettings.members.inc"
} // namespace servicestests

// The registration names the game's image, the one MinAttribute belongs to. The member list
// included in the body has to match the declared one, which the shared .inc file ensures.
SCRIPTING_CLASS(servicestests::RecorderSettings, "ServicesTests", "RecorderSettings", Game::kGameImageName)
{
    using namespace servicestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Tests/RecorderSettings.members.inc"
}
