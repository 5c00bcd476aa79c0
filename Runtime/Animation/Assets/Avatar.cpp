/*
 * Holds one compiled constant at a time and tells the linked users when it changes. Code-built
 * constants live in the heap allocator and read ones in the chained allocator, and a flag records
 * which of the two must free the current one. Setting, adopting and clearing release the old
 * constant, store the new pointer and notify at once. A read sends nothing itself, since it may
 * run on the loading thread, and leaves the message to the main-thread wake.
 */
#include "Runtime/Animation/Assets/Avatar.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

MessageIdentifier kDidModifyAvatarMessage("OnDidModifyAvatar", kMessageNoOptions);

IMPLEMENT_OBJECT_CLASS(Avatar, kAvatarClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Avatar)

Avatar::Avatar() : Avatar(kMemAnimation, kCreateObjectDefault) {}

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this, label), m_Allocator(label), m_StoredAllocator(label)
{
}

Avatar::~Avatar()
{
    ReleaseConstant();
}

bool Avatar::RegisterAvatarClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

// The constant is cleared while the users are still linked, so they hear that it is gone;
// unlinking first would leave them unaware of it.
void Avatar::MainThreadCleanup()
{
    ClearAvatarConstant();
    UserListClear(m_Users);
    Super::MainThreadCleanup();
}

// A stored constant goes by releasing its whole chained allocator, a built one through
// DestroyAvatarConstant. The flag falls back to false, so a pointer assigned afterwards counts as
// heap-made unless the caller sets the flag again.
void Avatar::ReleaseConstant()
{
    if (m_ConstantIsStored)
        m_StoredAllocator.Release();
    else
        vovoraz::DestroyAvatarConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
    m_ConstantIsStored = false;
}

void Avatar::NotifyUsers()
{
    MessageData data;
    UserListSendMessage(m_Users, kDidModifyAvatarMessage, data);
}

bool Avatar::SetAvatarConstant(const vovoraz::Skeleton& skeleton, const vovoraz::SkeletonPose& pose,
                               const vovoraz::HumanConstant* human)
{
    // The old constant is freed before the arguments are read, so none of them may point into it.
    ReleaseConstant();
    m_Constant = vovoraz::CreateAvatarConstant(skeleton, pose, human, m_Allocator);
    NotifyUsers();
    return m_Constant != nullptr;
}

void Avatar::AdoptAvatarConstant(vovoraz::AvatarConstant* constant)
{
    // Adopting the constant already held must stop here, or the release below would free the
    // memory about to be kept.
    if (constant == m_Constant)
        return;
    ReleaseConstant();
    m_Constant = constant;
    NotifyUsers();
}

void Avatar::ClearAvatarConstant()
{
    if (m_Constant == nullptr)
        return;
    ReleaseConstant();
    NotifyUsers();
}

template <class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAvatarVersion);
    transfer.Align();
    // The constant and the string table hold no object references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        if constexpr (TransferFunction::IsReading())
        {
            ReleaseConstant();
            vovoraz::AvatarConstant* read = nullptr;
            vovoraz::TransferAvatarConstantPair(transfer, m_AvatarSize, read, m_StoredAllocator);
            // Set even when the read gave no constant, so the next ReleaseConstant also gives back
            // whatever the read placed in the chained allocator.
            m_ConstantIsStored = true;
            // A constant whose indices the evaluation could not follow is dropped whole (logged once).
            if (read != nullptr && !vovoraz::CheckAvatarConstant(*read, GetName()))
            {
                m_StoredAllocator.Release();
                read = nullptr;
            }
            m_Constant = read;
        }
        else
        {
            // An avatar without a constant is stored with an empty one, which it keeps.
            vovoraz::AvatarConstant* constant = m_Constant;
            vovoraz::TransferAvatarConstantPair(transfer, m_AvatarSize, constant, m_StoredAllocator);
            // Only a constant made during the write is taken over; the flag sends it back to the
            // allocator that made it.
            if (m_Constant == nullptr && constant != nullptr)
            {
                m_Constant = constant;
                m_ConstantIsStored = true;
            }
        }
        TransferStringTable(transfer, m_TOS, "m_TOS");
    }
    transfer.Align();
}

void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A read may have replaced the constant (reads may run on the loading thread; this is the main one).
    NotifyUsers();
}

bool AvatarHasHuman(const Avatar* avatar)
{
    return avatar != nullptr && avatar->GetAvatarConstant() != nullptr &&
           vovoraz::AvatarConstantIsHumanoid(*avatar->GetAvatarConstant());
}
