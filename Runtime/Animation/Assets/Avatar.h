#pragma once
// Avatar: the holder of a compiled avatar constant, its skeleton with the default pose and the optional
// human description, in an allocator of its own. This is the holder's least form: the constant is built
// from records in memory; the stored form (and the avatar's place among the engine's object classes)
// come with the avatar asset's reader.
//
// Threads: built and replaced on the main thread; the constant is read-only for the evaluations that use
// it while the avatar lives.

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/CoreString.h"

// "OnDidModifyAvatar": an avatar tells the animators that use it that its constant changed.
extern MessageIdentifier kDidModifyAvatarMessage;

class Avatar
{
public:
    Avatar();
    ~Avatar();
    Avatar(const Avatar&) = delete;
    Avatar& operator=(const Avatar&) = delete;

    // Replaces the constant with one built from the records (see CreateAvatarConstant); false, with the
    // avatar left without a constant, when it cannot be built.
    bool SetAvatarConstant(const vovoraz::Skeleton& skeleton, const vovoraz::SkeletonPose& pose,
                           const vovoraz::HumanConstant* human);
    // Takes over a constant made in this avatar's allocator (GetAllocator); null clears it.
    void AdoptAvatarConstant(vovoraz::AvatarConstant* constant);
    void ClearAvatarConstant();

    const vovoraz::AvatarConstant* GetAvatarConstant() const { return m_Constant; }
    // The name messages about the avatar show.
    const char* GetName() const { return m_Name.c_str(); }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    vovoraz::memory::RuntimeBaseAllocator& GetAllocator() { return m_Allocator; }

private:
    vovoraz::memory::HeapAllocator m_Allocator;
    vovoraz::AvatarConstant* m_Constant = nullptr;
    core::string m_Name;
};

// True when the avatar has a constant with a human description whose skeleton has a node; false for null.
bool AvatarHasHuman(const Avatar* avatar);
