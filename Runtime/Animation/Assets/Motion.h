#pragma once
// Motion: the abstract base of everything an animator state can play (animation clips today). A
// motion keeps the list of its users (controllers, playables) as a UserList owned by itself, and
// tells them about changes with a message; the users link themselves with AddUser.
//
// Stored form: the named object's ("m_Name") in every transfer kind.
// Threads: main thread, or the loading thread while the motion is being read.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/UserList.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
struct MessageIdentifier;

inline constexpr int32_t kMotionClassID = 207;

using AnimationClipReferences = dynamic_array<PPtr<AnimationClip>>;

class Motion : public NamedObject
{
    DECLARE_OBJECT_CLASS(Motion, NamedObject)
public:
    Motion(MemLabelId label, ObjectCreationMode mode);

    // Unlinks every user.
    void MainThreadCleanup() override;

    // The motion's answers for the animator; a motion without compiled data gives the neutral values.
    virtual float GetClipDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    // Appends the clips the motion plays to the list.
    virtual void GetAnimationClips(AnimationClipReferences& clips) = 0;
    virtual bool IsLegacy() const = 0;
    // Links the user's list with this motion's users, both ways.
    virtual void AddUser(UserList& user);

    // Sends the message (no value) to the owner of every linked user list.
    void SendMessageToUsers(const MessageIdentifier& message);

    UserList& GetUsers() { return m_Users; }

    static bool RegisterMotionClass(const char* moduleName);

private:
    UserList m_Users;
};

// Sends the message (no value) to the owner of every list linked with the motion's users.
void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message);
