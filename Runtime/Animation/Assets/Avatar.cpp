#include "Runtime/Animation/Assets/Avatar.h"

MessageIdentifier kDidModifyAvatarMessage("OnDidModifyAvatar", kMessageNoOptions);

Avatar::Avatar() : m_Allocator(kMemAnimation) {}

Avatar::~Avatar()
{
    ClearAvatarConstant();
}

bool Avatar::SetAvatarConstant(const vovoraz::Skeleton& skeleton, const vovoraz::SkeletonPose& pose,
                               const vovoraz::HumanConstant* human)
{
    ClearAvatarConstant();
    m_Constant = vovoraz::CreateAvatarConstant(skeleton, pose, human, m_Allocator);
    return m_Constant != nullptr;
}

void Avatar::AdoptAvatarConstant(vovoraz::AvatarConstant* constant)
{
    if (constant == m_Constant)
        return;
    ClearAvatarConstant();
    m_Constant = constant;
}

void Avatar::ClearAvatarConstant()
{
    vovoraz::DestroyAvatarConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
}

bool AvatarHasHuman(const Avatar* avatar)
{
    return avatar != nullptr && avatar->GetAvatarConstant() != nullptr &&
           vovoraz::AvatarConstantIsHumanoid(*avatar->GetAvatarConstant());
}
