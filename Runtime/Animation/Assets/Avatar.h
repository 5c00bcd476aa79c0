#pragma once
// Avatar: the engine object (persistent class 90) holding a compiled avatar constant: its skeleton with
// the default pose, the optional human description and the node maps between them, and a table of
// strings turning the constant's path hashes back into text. A stored avatar keeps its constant in a
// chained allocator of its own; one built by code (SetAvatarConstant, AdoptAvatarConstant) keeps it in a
// heap allocator, so that replacing it gives the blocks back.
//
// Stored form (version 1): "m_Name", align, "m_AvatarSize" (the constant's packed size), "m_Avatar" (the
// constant's records inline, absent parts as empty records), "m_TOS" (hash to path), align. A read
// constant whose indices do not fit what they index is dropped whole (logged; the avatar then has none,
// and an animator using it animates as without an avatar).
//
// Users: the animators that take the avatar link themselves into GetUsers(); a replaced or cleared
// constant, and a wake after a read, send them "OnDidModifyAvatar" (on the main thread).
//
// Threads: built, loaded and replaced on the main thread; the constant is read-only for the evaluations
// that use it while the avatar lives.

#include <cstdint>

#include "Runtime/Animation/Assets/AnimatorControllerRecords.h"
#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/UserList.h"

// "OnDidModifyAvatar": an avatar tells the animators that use it that its constant changed.
extern MessageIdentifier kDidModifyAvatarMessage;

inline constexpr int32_t kAvatarClassID = 90;
inline constexpr int16_t kAvatarVersion = 1;

class Avatar : public NamedObject
{
    DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    DECLARE_OBJECT_TRANSFER(Avatar)
public:
    // A holder made by code outside the object tables (animation label).
    Avatar();
    Avatar(MemLabelId label, ObjectCreationMode mode);
    ~Avatar() override;
    Avatar(const Avatar&) = delete;
    Avatar& operator=(const Avatar&) = delete;

    // The constant goes; the users are told and unlinked.
    void MainThreadCleanup() override;
    // The users are told of the constant a read left.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Replaces the constant with one built from the records (see CreateAvatarConstant); false, with the
    // avatar left without a constant, when it cannot be built.
    bool SetAvatarConstant(const vovoraz::Skeleton& skeleton, const vovoraz::SkeletonPose& pose,
                           const vovoraz::HumanConstant* human);
    // Takes over a constant made in this avatar's allocator (GetAllocator); null clears it.
    void AdoptAvatarConstant(vovoraz::AvatarConstant* constant);
    void ClearAvatarConstant();

    const vovoraz::AvatarConstant* GetAvatarConstant() const { return m_Constant; }
    vovoraz::memory::RuntimeBaseAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    void SetAvatarSize(uint32_t size) { m_AvatarSize = size; }

    // Hash to path text for the constant's node IDs.
    ControllerStringTable& GetStringTable() { return m_TOS; }
    // The text stored under hash, or the empty string.
    const char* StringFromID(uint32_t hash) const { return ::StringFromID(m_TOS, hash); }

    UserList& GetUsers() { return m_Users; }

    static bool RegisterAvatarClass(const char* moduleName);

private:
    void ReleaseConstant();
    void NotifyUsers();

    UserList m_Users;
    vovoraz::memory::HeapAllocator m_Allocator;
    vovoraz::memory::ChainedAllocator m_StoredAllocator;
    vovoraz::AvatarConstant* m_Constant = nullptr;
    bool m_ConstantIsStored = false; // in m_StoredAllocator, else in m_Allocator
    uint32_t m_AvatarSize = 0;
    ControllerStringTable m_TOS;
};

// True when the avatar has a constant with a human description whose skeleton has a node; false for null.
bool AvatarHasHuman(const Avatar* avatar);
