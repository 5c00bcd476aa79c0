#pragma once
// The controller base shared by the animator controller and the override controllers of the animator
// subsystem, and the seam through which the animator subsystem builds a controller's animation set
// bindings (the merged value layout of all of its clips).
//
// RuntimeAnimatorController keeps two user lists: m_Users, whose peers are the objects that play the
// controller (animators, override controllers), and m_UsedMotions, whose peers are the user lists of
// the motions the controller plays, so that a motion's change message reaches the controller.
// RebuildMotionDependencies rebuilds the second from CopyAnimationClips.
//
// Stored form: the named object's ("m_Name") in every transfer kind.
// Threads: main thread, or the loading thread while the controller is being read.

#include <cstdint>

#include "Runtime/Animation/Assets/AnimatorControllerRecords.h"
#include "Runtime/Animation/Assets/Motion.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrByName.h"
#include "Runtime/Misc/UserList.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
struct AnimationSetBindings;
struct AnimationClipOverrides;
struct MessageIdentifier;

namespace vovoraz
{
struct ControllerConstant;
namespace memory
{
class RuntimeBaseAllocator;
}
} // namespace vovoraz

// State-machine behaviours are script objects, whose class lives in the scripting module above this one.
using StateMachineBehaviourReferences = dynamic_array<PPtrByName<"MonoBehaviour">>;

// Builds the animation set bindings of the clips inside the allocator; null when nothing is built.
using AnimationSetBuilder = AnimationSetBindings* (*)(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                      vovoraz::memory::RuntimeBaseAllocator& allocator);

// The builder the animator subsystem installs when it starts (null puts back the one that builds
// nothing, which is what runs until then).
void SetAnimationSetBuilder(AnimationSetBuilder builder);
AnimationSetBindings* BuildAnimationSet(const dynamic_array<PPtr<AnimationClip>>& clips,
                                        vovoraz::memory::RuntimeBaseAllocator& allocator);

inline constexpr int32_t kRuntimeAnimatorControllerClassID = 93;

// "OnDidModifyAnimatorController": a controller tells its users it changed or is going away.
extern MessageIdentifier kDidModifyAnimatorControllerMessage;
// "OnDidModifyOverrideClip": listed for receivers of override-clip changes; nothing here sends it.
extern MessageIdentifier kDidModifyOverrideClipMessage;

class RuntimeAnimatorController : public NamedObject
{
    DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
public:
    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);

    // Sends "OnDidModifyAnimatorController" to the users, then unlinks both lists.
    void MainThreadCleanup() override;

    // The lookups the animator plays a controller through. The base answers as a controller without
    // data: no constant, no bindings, no clips, behaviours or strings, no clip overrides.
    virtual vovoraz::ControllerConstant* GetControllerConstant(bool forEvaluation = false) const;
    virtual AnimationSetBindings* GetAnimationSetBindings() const { return nullptr; }
    virtual const AnimationClipReferences& GetAnimationClipList() const;
    // The text of a name hash used in the constant; the empty string for an unknown hash.
    virtual const char* StringFromID(uint32_t hash) const;
    virtual const StateMachineBehaviourReferences& GetStateMachineBehaviours() const;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const;
    virtual bool GetMultiThreadedStateMachine() const { return true; }
    // The override controllers' clip table; null for a plain controller.
    virtual const AnimationClipOverrides* GetClipOverrides() const { return nullptr; }
    // The clips the controller plays, as a new array under the controller's label.
    virtual AnimationClipReferences CopyAnimationClips() const = 0;

    // Unlinks the used motions, then links the user list of every clip of CopyAnimationClips that
    // resolves to a live clip (references that do not resolve are skipped).
    void RebuildMotionDependencies();

    // Sends the message (no value) to the owner of every linked user list.
    void SendMessageToUsers(const MessageIdentifier& message);

    UserList& GetUsers() { return m_Users; }
    UserList& GetUsedMotions() { return m_UsedMotions; }

    static bool RegisterRuntimeAnimatorControllerClass(const char* moduleName);

private:
    UserList m_Users;
    UserList m_UsedMotions;
};

// Sends the message (no value) to the owner of every list linked with the controller's users.
void NotifyControllerUsers(RuntimeAnimatorController& controller, const MessageIdentifier& message);
