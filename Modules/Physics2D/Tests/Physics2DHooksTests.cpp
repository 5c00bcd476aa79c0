// The 2D physics module's engine hooks: the grid and tilemap messages listed with their options and
// parameter types, the two shader property names registered at start-up, and the idle and empty
// module registrations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Modules/Physics2D/Physics2DModuleHooks.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Checks the module's registrations against the engine's shared lists. The first test initialises
// the runtime statics, finds each message record by its address in the listed identifiers and sees
// one of them gone after the release. The second initialises the module callbacks, invokes them
// and then compares the property names with their strings. Both change state that outlives a
// single test, so each ends with ReleaseRuntimeStatics.
TEST(Physics2DHooksTests, GridAndTilemapMessagesAreListedAndUnsent)
{
    InitializeRuntimeStatics();
    // A reference to the live list, not a copy: the last check of this test sees the removal
    // through it.
    const dynamic_array<MessageIdentifier*>& listed = GetMessageIdentifierList();
    struct Expected
    {
        const MessageIdentifier* id;
        const char* name;
        const RuntimeTypeRecord* type;
    };
    // The names are compared as they are stored, the last two with their leading k. The grid
    // message carries no parameter, so its type is null.
    const Expected expected[] = {
        {&kOnGridDimensionsChanged, "OnGridDimensionsChanged", nullptr},
        {&kOnTilemapChanged, "OnTilemapChanged", GetTilemapChangeParameterType()},
        {&kOnTilemapTilePreChange, "kOnTilemapTilePreChange", GetTilemapTileChangeParameterType()},
        {&kOnTilemapTileChanged, "kOnTilemapTileChanged", GetTilemapTileChangeParameterType()},
    };
    for (const Expected& e : expected)
    {
        EXPECT_NE(std::find(listed.begin(), listed.end(), e.id), listed.end()) << e.name;
        EXPECT_STREQ(e.id->messageName, e.name);
        EXPECT_EQ(e.id->options, static_cast<uint32_t>(kMessageNoOptions)) << e.name;
        EXPECT_EQ(e.id->parameterType, e.type) << e.name;
    }
    // Two distinct records, neither registered with the type registry.
    EXPECT_NE(GetTilemapChangeParameterType(), GetTilemapTileChangeParameterType());
    EXPECT_FALSE(GetTilemapChangeParameterType()->HasAssignedIndex());
    EXPECT_FALSE(GetTilemapTileChangeParameterType()->HasAssignedIndex());
    ReleaseRuntimeStatics();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), &kOnTilemapChanged), listed.end());
}

TEST(Physics2DHooksTests, StartUpRegistersTheIdleModuleAndThePropertyNames)
{
    bool createdRegistry = false;
    ModuleCallbacks* record = GetModuleCallbacks();
    ASSERT_NE(record, nullptr);
    // Taken before InitializeModules, so the later check covers what that call adds. Other modules
    // may register too, hence at least one more.
    const size_t startupBefore = record->startup.Count();
    InitializeModules(record);
    ASSERT_TRUE(record->initialized);
    // The idle module is listed once with its three do-nothing callbacks.
    EXPECT_EQ(std::count(record->modules.begin(), record->modules.end(), GetIdleModuleInterface()), 1);
    EXPECT_GE(record->startup.Count(), startupBefore + 1);
    record->startup.InvokeAll();
    record->perModule.InvokeAll();

    // Creates the registry only when there is none and remembers that, so the test destroys at the
    // end only what it made itself.
    if (!IsPropertyNameRegistryCreated())
        createdRegistry = CreatePropertyNameRegistry();
    EXPECT_TRUE(GetMainTexPropertyName().IsValid());
    EXPECT_TRUE(GetMainTexTexelSizePropertyName().IsValid());
    EXPECT_EQ(GetMainTexPropertyName().index, FastPropertyNameFromString("_MainTex"));
    EXPECT_EQ(GetMainTexTexelSizePropertyName().index, FastPropertyNameFromString("_MainTex_TexelSize"));
    EXPECT_NE(GetMainTexPropertyName().index, GetMainTexTexelSizePropertyName().index);
    EXPECT_STREQ(FastPropertyNameGetName(GetMainTexPropertyName()), "_MainTex");

    // The shutdown callbacks run while the name registry still exists; it goes only after them.
    record->shutdown.InvokeAll();
    if (createdRegistry)
        DestroyPropertyNameRegistry();
    ReleaseRuntimeStatics();
}

} // namespace
