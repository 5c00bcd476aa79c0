// The legacy animation classes (AnimationLegacy.h) over their internal calls, and the native forms of
// the bone records.

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationManagedNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{

// A new zero-terminated UTF-8 copy of the string (null for null), owned by the native record.
char* NewNativeString(scripting::String* text)
{
    if (text == nullptr)
        return nullptr;
    std::string utf8;
    scripting::StringToUtf8(text, utf8);
    // The extra byte holds the terminator, so a three-byte name takes four bytes. An empty string
    // still gets a one-byte block and so stays distinct from a null string. The block comes from
    // malloc because Release gives it back with std::free.
    char* native = static_cast<char*>(std::malloc(utf8.size() + 1));
    // The raise has to leave this function, since the copy below writes through the pointer.
    if (native == nullptr)
        scripting::RaiseByName(scripting::CorlibImage(), "System", "OutOfMemoryException",
                               "A native copy of a bone name could not be allocated.");
    // c_str() ends in a zero, so copying size() + 1 bytes brings the terminator along.
    std::memcpy(native, utf8.c_str(), utf8.size() + 1);
    return native;
}
// The reverse of NewNativeString: a null pointer gives a null string. The native text is read and
// not freed, so the record keeps owning it until ReleaseNative.
scripting::String* ManagedStringOf(const char* native)
{
    return native != nullptr ? scripting::StringNew(native) : nullptr;
}

// Shared by both bone records. The plain pointer must lead to at least sizeof(native.plain)
// readable bytes: 44 for HumanBone, 40 for SkeletonBone. Old pointers in the record are
// overwritten without being freed, so a record that still holds strings has to be released before
// it is filled again. On success the record owns both strings; when a conversion throws, both
// pointers are null.
template <class Native>
void ToNative(scripting::String* first, scripting::String* second, const void* plain, Native& native)
{
    // Both pointers are cleared before anything can throw, so a failure in the first conversion
    // leaves a record that Release accepts.
    native.firstName = nullptr;
    native.secondName = nullptr;
    native.firstName = NewNativeString(first);
    try
    {
        // By now the first string is allocated. If this conversion throws, the handler frees that
        // string before passing the exception on, so a caller need not release a record whose
        // conversion failed.
        native.secondName = NewNativeString(second);
    }
    catch (...)
    {
        std::free(native.firstName);
        // Cleared so that a later Release does not free the same block twice.
        native.firstName = nullptr;
        throw;
    }
    std::memcpy(native.plain, plain, sizeof(native.plain));
}
// Freeing a null pointer does nothing, so null names need no test. Clearing the pointers
// afterwards makes a second call harmless. The plain bytes are left as they are.
template <class Native>
void Release(Native& native)
{
    std::free(native.firstName);
    std::free(native.secondName);
    native.firstName = nullptr;
    native.secondName = nullptr;
}
} // namespace

// ---- Motion and AnimationClip ----

#define SCRIPTING_MEMBERS_DEFINE Motion
#include "Managed/RazezAraruz.AnimationModule/Motion.members.inc"

// The managed wrapper already exists at this point; the internal call receives it and binds the
// new native clip to it.
void AnimationClip::Construct()
{
    AnimationClip::s_Internal_CreateAnimationClip(this);
}
// The same .members.inc table is expanded in several ways, chosen by the macro set before the
// include: declared in the header, defined here, registered in the class blocks further down. Each
// include has to leave the macro undefined, because the next block defines it with another name.
#define SCRIPTING_MEMBERS_DEFINE AnimationClip
#include "Managed/RazezAraruz.AnimationModule/AnimationClip.members.inc"

// ---- AnimationState ----

#define SCRIPTING_MEMBERS_DEFINE AnimationState
#include "Managed/RazezAraruz.AnimationModule/AnimationState.members.inc"
// Nothing to set up: states are made by the native side, which also keeps the values the members
// read.
void AnimationState::Construct() {}

// ---- Animation ----

#define SCRIPTING_MEMBERS_DEFINE Animation
#include "Managed/RazezAraruz.AnimationModule/Animation.members.inc"
void Animation::Stop()
{
    s_INTERNAL_CALL_Stop(this);
}
// Plays with mode 0, so states on other layers keep playing. The result is whatever the internal
// call reports.
bool Animation::Play()
{
    return PlayDefaultAnimation(PlayMode::StopSameLayer);
}
bool Animation::Play(PlayMode mode)
{
    return PlayDefaultAnimation(mode);
}
// Both Play overloads end here, which keeps the internal call in one place.
bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    return s_PlayDefaultAnimation(this, mode);
}
std::int32_t Animation::GetStateCount()
{
    return s_GetStateCount(this);
}
// The index is passed on as it is, with no range check on this side.
AnimationState* Animation::GetStateAtIndex(std::int32_t index)
{
    return s_GetStateAtIndex(this, index);
}
// The enumerator keeps a reference to the component, not a snapshot of its states. Its index
// starts at -1, before the first state, so MoveNext has to run before the first read.
Animation::Enumerator* Animation::GetEnumerator()
{
    auto* enumerator =
        static_cast<Enumerator*>(scripting::ObjectNew(scripting::ManagedClassOf<Enumerator>::Get()));
    enumerator->m_Outer = this;
    enumerator->m_CurrentIndex = -1;
    return enumerator;
}

void Animation::Enumerator::Reset()
{
    m_CurrentIndex = -1;
}

// With two states the index goes from -1 to 0 and 1, both returning true, then to 2, which returns
// false. Calls after the end still advance the index, and Reset puts it back to -1.
bool Animation::Enumerator::MoveNext()
{
    // GetEnumerator sets m_Outer. An enumerator without one raises here instead of calling through
    // a null pointer.
    if (m_Outer == nullptr)
        scripting::RaiseNullReference();
    const std::int32_t count = m_Outer->GetStateCount();
    // The index stops at the largest value rather than wrapping.
    if (m_CurrentIndex < INT32_MAX)
        ++m_CurrentIndex;
    return m_CurrentIndex < count;
}
// Fetches the state anew on each read and caches nothing. The index names a state after MoveNext
// has returned true; before the first step it is -1, and at the first false it equals the count.
scripting::Object* Animation::Enumerator::get_Current()
{
    if (m_Outer == nullptr)
        scripting::RaiseNullReference();
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

// ---- AnimationEvent ----

void AnimationEvent::Construct()
{
    m_Time = 0.0f;
    // Both strings start empty rather than null, so code reading a fresh event can use them
    // without a null test.
    m_FunctionName = scripting::StringNew("");
    m_StringParameter = scripting::StringNew("");
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    m_Source = AnimationEventSource::NoSource;
    m_StateSender = nullptr;
    // Value initialization clears both records, so a new event carries no leftover animator data.
    m_AnimatorStateInfo = AnimatorStateInfo{};
    m_AnimatorClipInfo = AnimatorClipInfo{};
}
// Raises before touching either argument, so the native memory is left as it was.
// ConvertFromNative does the same for the event.
void AnimationEvent::ConvertToNative(const AnimationEvent*, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_StateSender", "AnimationEvent");
}
void AnimationEvent::ConvertFromNative(const void*, AnimationEvent*)
{
    scripting::RaiseReferenceFieldNotMarshalable("m_StateSender", "AnimationEvent");
}

// ---- HumanBone and SkeletonBone ----

void HumanBone::ConvertToNative(const HumanBone& bone, Native& native)
{
    // The plain part is sized by sizeof(HumanLimit), so the copy covers the limits exactly and
    // cannot run past them.
    ToNative(bone.m_BoneName, bone.m_HumanName, &bone.limit, native);
}
// Makes new managed strings and leaves the native ones alone; the native record still needs
// ReleaseNative afterwards.
void HumanBone::ConvertFromNative(const Native& native, HumanBone& bone)
{
    bone.m_BoneName = ManagedStringOf(native.firstName);
    bone.m_HumanName = ManagedStringOf(native.secondName);
    std::memcpy(&bone.limit, native.plain, sizeof(native.plain));
}
void HumanBone::ReleaseNative(Native& native)
{
    Release(native);
}

// Packs the pose into one block, as ToNative copies a single run of bytes: position at 0 to 11,
// rotation at 12 to 27, scale at 28 to 39, 40 bytes in all.
void SkeletonBone::ConvertToNative(const SkeletonBone& bone, Native& native)
{
    // Ties the 40 in the header to the real field sizes. It checks the sum alone, so a change to
    // one field's size also means changing the literal sizes and offsets in both conversions.
    static_assert(sizeof(Native::plain) ==
                  sizeof(bone.position) + sizeof(bone.rotation) + sizeof(bone.scale));
    unsigned char plain[sizeof(Native::plain)];
    std::memcpy(plain, &bone.position, 12);
    std::memcpy(plain + 12, &bone.rotation, 16);
    std::memcpy(plain + 28, &bone.scale, 12);
    ToNative(bone.name, bone.parentName, plain, native);
}
// Reads with the same offsets as ConvertToNative (0, 12 and 28); the two have to change together.
void SkeletonBone::ConvertFromNative(const Native& native, SkeletonBone& bone)
{
    bone.name = ManagedStringOf(native.firstName);
    bone.parentName = ManagedStringOf(native.secondName);
    std::memcpy(&bone.position, native.plain, 12);
    std::memcpy(&bone.rotation, native.plain + 12, 16);
    std::memcpy(&bone.scale, native.plain + 28, 12);
}
void SkeletonBone::ReleaseNative(Native& native)
{
    Release(native);
}
#define SCRIPTING_MEMBERS_DEFINE AnimationEvent
#include "Managed/RazezAraruz.AnimationModule/AnimationEvent.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HumanLimit
#include "Managed/RazezAraruz.AnimationModule/HumanLimit.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HumanBone
#include "Managed/RazezAraruz.AnimationModule/HumanBone.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SkeletonBone
#include "Managed/RazezAraruz.AnimationModule/SkeletonBone.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

// The values are written as literals, so a change to the enum in the header has to be repeated
// here. They are not consecutive: 4 follows 0.
SCRIPTING_VALUE_TYPE(RazezAraruz::PlayMode, "RazezAraruz", "PlayMode", kAnimationModuleFileName)
{
    builder.Value("StopSameLayer", 0);
    builder.Value("StopAll", 4);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::AnimationEventSource, "RazezAraruz", "AnimationEventSource",
                     kAnimationModuleFileName)
{
    builder.Value("NoSource", 0);
    builder.Value("Legacy", 1);
    builder.Value("Animator", 2);
}

// Motion is not marked sealed, since AnimationClip derives from it.
SCRIPTING_CLASS(RazezAraruz::Motion, "RazezAraruz", "Motion", kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/Motion.members.inc"
} SCRIPTING_CLASS(RazezAraruz::AnimationClip, "RazezAraruz", "AnimationClip", kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationClip.members.inc"
}
SCRIPTING_CLASS(RazezAraruz::AnimationState, "RazezAraruz", "AnimationState", kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationState.members.inc"
}
SCRIPTING_CLASS(RazezAraruz::Animation, "RazezAraruz", "Animation", kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/Animation.members.inc"
}
namespace RazezAraruz
{
using AnimationEnumerator = Animation::Enumerator;
// The alias gives the nested class a name without a scope operator, matching the name of its
// member table.
#define SCRIPTING_MEMBERS_DEFINE AnimationEnumerator
#include "Managed/RazezAraruz.AnimationModule/AnimationEnumerator.members.inc"
} // namespace RazezAraruz

// A nested class is registered with its outer class in place of a namespace and image name.
SCRIPTING_NESTED_CLASS(RazezAraruz::Animation::Enumerator, RazezAraruz::Animation, "Enumerator")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
    // Lets managed code drive the enumerator through the interface, whose members are MoveNext,
    // Current and Reset.
    builder.Implements<scripting::IEnumerator>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationEnumerator.members.inc"
}
SCRIPTING_CLASS(RazezAraruz::AnimationEvent, "RazezAraruz", "AnimationEvent", kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimationEvent.members.inc"
}
// The three records below are value types, so managed code holds them by value and not as objects
// of their own.
SCRIPTING_VALUE_TYPE(RazezAraruz::HumanLimit, "RazezAraruz", "HumanLimit", kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/HumanLimit.members.inc"
} SCRIPTING_VALUE_TYPE(RazezAraruz::HumanBone, "RazezAraruz", "HumanBone", kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/HumanBone.members.inc"
} SCRIPTING_VALUE_TYPE(RazezAraruz::SkeletonBone, "RazezAraruz", "SkeletonBone", kAnimationModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/SkeletonBone.members.inc"
}
