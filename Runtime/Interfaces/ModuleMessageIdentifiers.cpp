/*
 * Defines the message identifiers as mutable globals and lists their addresses in one constant
 * table. Parameter types known here are looked up while the globals are constructed. The trigger
 * messages start without one and receive it later through SetColliderMessageParameterType. Because
 * the table holds pointers, its readers see that later change too.
 */
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"

namespace
{
constexpr uint32_t kScripts = kMessageSendToScripts;                              // 1
constexpr uint32_t kScriptsInMask = kMessageSendToScripts | kMessageUseLowestIDs; // 9
// Bits 4 + 8 = 12, without bit 1, so a message with these options is not delivered to scripts by
// method name.
constexpr uint32_t kInMaskOption4 = kMessageOption4 | kMessageUseLowestIDs;       // 12
constexpr uint32_t kScriptsInMaskOption4 =
    kMessageSendToScripts | kMessageOption4 | kMessageUseLowestIDs; // 13

const RuntimeTypeRecord* Plain(MessageParameterType type)
{
    return GetMessageParameterType(type);
}
} // namespace

// The animation group (one initialiser).
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", kScriptsInMaskOption4);
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageNoOptions,
                                         Plain(MessageParameterType::kRootMotionData));
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", kScriptsInMaskOption4, Plain(MessageParameterType::kInt));

// The particle and physics group (a second initialiser).
MessageIdentifier kOnParticleCollision("OnParticleCollision", kScripts, GameObject::GetClassRuntimeType());
MessageIdentifier kOnParticleTrigger("OnParticleTrigger", kScripts);
MessageIdentifier kOnParticleSystemStopped("OnParticleSystemStopped", kScripts);
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kScripts);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kScripts);
// Of the three trigger messages, this alone has bit 8 and so appears in the implemented-message
// mask; the collision messages all have it.
MessageIdentifier kOnTriggerStay("OnTriggerStay", kScriptsInMask);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kScriptsInMask,
                                    Plain(MessageParameterType::kCollision));
MessageIdentifier kOnCollisionExit("OnCollisionExit", kScriptsInMask,
                                   Plain(MessageParameterType::kCollision));
MessageIdentifier kOnCollisionStay("OnCollisionStay", kScriptsInMask,
                                   Plain(MessageParameterType::kCollision));
MessageIdentifier kOnJointBreak("OnJointBreak", kScripts, Plain(MessageParameterType::kFloat));
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", kInMaskOption4,
                                       Plain(MessageParameterType::kVector3f));

namespace
{
// Keep the definition order here. A fifteenth entry would not compile, but a forgotten one would
// leave a null pointer at the end.
const MessageIdentifier* const kAll[kModuleMessageIdentifierCount] = {
    &kOnAnimatorMove,    &kOnAnimatorMoveBuiltin,   &kOnAnimatorIK,    &kOnParticleCollision,
    &kOnParticleTrigger, &kOnParticleSystemStopped, &kOnTriggerEnter,  &kOnTriggerExit,
    &kOnTriggerStay,     &kOnCollisionEnter,        &kOnCollisionExit, &kOnCollisionStay,
    &kOnJointBreak,      &kOnDidVelocityChange,
};
} // namespace

const MessageIdentifier* const* GetModuleMessageIdentifiers()
{
    return kAll;
}

void SetColliderMessageParameterType(const RuntimeTypeRecord* colliderType)
{
    // Writes to the globals themselves, since kAll gives only const access. Passing null returns
    // the three to having no parameter type.
    for (MessageIdentifier* trigger : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
        trigger->parameterType = colliderType;
}
