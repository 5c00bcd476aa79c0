/*
 * Checks the identifiers from GetModuleMessageIdentifiers against a hand-written table, then the
 * numbering and script masks built on them, then the binding of a parameter type to the trigger
 * messages. The identifiers are global objects shared by the tests, so a test that numbers or
 * binds them restores them before it ends. The table test depends on that: it expects identifiers
 * without IDs and trigger messages without a parameter type, whichever test ran before it.
 */
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
struct DeclaredMessage
{
    const char* name;
    uint32_t options;
    const char* parameterTypeName; // null: none
};

// Rows are compared by index, so their order is part of the expectation. Options are written as
// plain numbers and are sums of bits: 9 is 8 + 1 and 13 is 8 + 4 + 1, so both contain the mask
// option 8. If the count constant grows without a new row, the extra row has a null name and the
// name check fails.
const DeclaredMessage kDeclared[kModuleMessageIdentifierCount] = {
    {"OnAnimatorMove", 13, nullptr},
    {"OnAnimatorMoveBuiltin", 0, "RootMotionData"},
    {"OnAnimatorIK", 13, "int"},
    {"OnParticleCollision", 1, "GameObject"},
    {"OnParticleTrigger", 1, nullptr},
    {"OnParticleSystemStopped", 1, nullptr},
    {"OnTriggerEnter", 1, nullptr}, // Collider once the physics module binds it
    {"OnTriggerExit", 1, nullptr},
    {"OnTriggerStay", 9, nullptr},
    {"OnCollisionEnter", 9, "Collision"},
    {"OnCollisionExit", 9, "Collision"},
    {"OnCollisionStay", 9, "Collision"},
    {"OnJointBreak", 1, "float"},
    {"OnDidVelocityChange", 12, "Vector3f"},
};

// Types are matched by address. A type that is set but not recognised gives "unknown", which
// matches no row of the table, so it cannot pass for a message without a parameter.
const char* TypeName(const MessageIdentifier& id)
{
    if (id.parameterType == GameObject::GetClassRuntimeType())
        return "GameObject";
    for (int32_t i = 0; i < kMessageParameterTypeCount; ++i)
    {
        const MessageParameterType type = MessageParameterType(kFirstMessageParameterTypeID + i);
        if (id.parameterType == GetMessageParameterType(type))
            return GetMessageParameterTypeName(type);
    }
    return id.parameterType == nullptr ? nullptr : "unknown";
}

bool SameName(const char* a, const char* b)
{
    // strcmp must not receive null, so null is settled first: two nulls are equal, one null is a
    // mismatch.
    return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// The script of a test behaviour implements the handlers named here.
bool Implements(const char* messageName, void* userData)
{
    const std::set<std::string>& handlers = *static_cast<const std::set<std::string>*>(userData);
    return handlers.count(messageName) != 0;
}
} // namespace

TEST(ModuleMessageIdentifiers, FourteenAreDeclaredInOrderWithTheirOptionsAndParameters)
{
    const MessageIdentifier* const* declared = GetModuleMessageIdentifiers();
    for (size_t i = 0; i < kModuleMessageIdentifierCount; ++i)
    {
        const MessageIdentifier& id = *declared[i];
        EXPECT_STREQ(id.messageName, kDeclared[i].name) << i;
        EXPECT_EQ(id.options, kDeclared[i].options) << id.messageName;
        EXPECT_TRUE(SameName(TypeName(id), kDeclared[i].parameterTypeName)) << id.messageName;
        EXPECT_EQ(id.messageID, kMessageIDNotNumbered) << id.messageName;
    }
}

// Numbered with the rest of the engine's messages: every identifier gets its own ID, the mask
// messages (option 8) take the lowest ones, and a script's mask has bits only for the mask
// messages it implements.
TEST(ModuleMessageIdentifiers, MaskMessagesSetTheBitsOfTheHandlersAScriptImplements)
{
    InitializeRuntimeStatics();
    const dynamic_array<MessageIdentifier*>& listed = GetMessageIdentifierList();
    const MessageIdentifier* const* declared = GetModuleMessageIdentifiers();
    for (size_t i = 0; i < kModuleMessageIdentifierCount; ++i)
        EXPECT_NE(std::find(listed.begin(), listed.end(), declared[i]), listed.end())
            << declared[i]->messageName;

    MessageHandler& handler = GetMessageHandler();
    InitializeMessageHandler(handler, Object::GetClassRuntimeType());
    std::set<int32_t> ids;
    for (size_t i = 0; i < kModuleMessageIdentifierCount; ++i)
    {
        const MessageIdentifier& id = *declared[i];
        // Stops the test on a negative ID, because the size_t casts below would turn it into a
        // huge number that passes the EXPECT_GE branch.
        ASSERT_GE(id.messageID, 0) << id.messageName;
        ids.insert(id.messageID);
        EXPECT_EQ(handler.GetIdentifierByID(id.messageID), &id);
        if ((id.options & kMessageUseLowestIDs) != 0)
            EXPECT_LT(size_t(id.messageID), handler.GetFirstMessageCount()) << id.messageName;
        else
            EXPECT_GE(size_t(id.messageID), handler.GetFirstMessageCount()) << id.messageName;
    }
    // The set drops duplicates, so a full-sized set proves that no two identifiers share an ID.
    EXPECT_EQ(ids.size(), kModuleMessageIdentifierCount);
    // The expected mask below shifts by this ID, so it has to lie within the mask's bits.
    ASSERT_LT(kOnTriggerStay.messageID, kMessageMaskBitCount);

    // Only OnTriggerStay and OnCollisionEnter have option 8 here. OnTriggerEnter and OnJointBreak
    // have options 1, and Update is not in the table. With IDs 2 and 5, for example, the mask
    // would be 4 | 32 = 36.
    const std::set<std::string> script = {"OnTriggerEnter", "OnTriggerStay", "OnCollisionEnter",
                                          "OnJointBreak", "Update"};
    const uint32_t mask =
        BuildImplementedMessageMask(handler, &Implements, const_cast<std::set<std::string>*>(&script));
    EXPECT_EQ(mask, (1u << kOnTriggerStay.messageID) | (1u << kOnCollisionEnter.messageID));
    std::set<std::string> none;
    EXPECT_EQ(BuildImplementedMessageMask(handler, &Implements, &none), 0u);
    EXPECT_EQ(BuildImplementedMessageMask(handler, nullptr, nullptr), 0u);

    CleanupMessageHandler(handler);
    ReleaseRuntimeStatics();
    // Cleanup must take the IDs away again, or the table test would fail when run after this one.
    EXPECT_EQ(kOnTriggerStay.messageID, kMessageIDNotNumbered);
}

TEST(ModuleMessageIdentifiers, ThePhysicsModuleBindsColliderToTheTriggerMessagesOnly)
{
    RuntimeTypeRecord collider;
    collider.className = "Collider";
    SetColliderMessageParameterType(&collider);
    const MessageIdentifier* const* declared = GetModuleMessageIdentifiers();
    for (size_t i = 0; i < kModuleMessageIdentifierCount; ++i)
    {
        // 9 is the length of "OnTrigger", so this selects by prefix and leaves out
        // OnParticleTrigger.
        const bool trigger = std::strncmp(declared[i]->messageName, "OnTrigger", 9) == 0;
        EXPECT_EQ(declared[i]->parameterType == &collider, trigger) << declared[i]->messageName;
    }
    // The global identifiers point to the local record, so they must be unbound before it goes out
    // of scope.
    SetColliderMessageParameterType(nullptr);
    EXPECT_EQ(kOnTriggerEnter.parameterType, nullptr);
}
