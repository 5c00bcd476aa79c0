// The Game Center module's classes (see GameCenterModule.h).

#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"

#include <cstdio>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::SocialPlatforms
{
namespace
{
struct HolderStatics
{
    SocialPlatform* s_Platform;
};
HolderStatics* Holder()
{
    return scripting::StaticsOf<ActiveSocialPlatform, HolderStatics>();
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE ActiveSocialPlatform
#include "Managed/RazezAraruz.GameCenterModule/ActiveSocialPlatform.members.inc"
SocialPlatform* ActiveSocialPlatform::Get()
{
    if (Holder()->s_Platform != nullptr)
        return Holder()->s_Platform;
    Holder()->s_Platform = CreatePlatform();
    return Holder()->s_Platform;
}

SocialPlatform* ActiveSocialPlatform::CreatePlatform()
{
    return reinterpret_cast<SocialPlatform*>(GameCenter::GameCenterPlatform::New());
}

scripting::Object* CallActivePlatform(SocialPlatformSlot slot, void* const* arguments, std::size_t count)
{
    SocialPlatform* platform = ActiveSocialPlatform::Get();
    if (platform == nullptr)
        scripting::RaiseNullReference();
    scripting::MethodRecord* declared =
        scripting::ClassGetMethod(SocialPlatform::ManagedClass(), static_cast<std::size_t>(slot));
    if (declared == nullptr || scripting::MethodGetParamCount(declared) != count)
        scripting::RaiseNullReference();
    return scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(platform, declared), platform,
                                    arguments, count, nullptr);
}
} // namespace RazezAraruz::SocialPlatforms

namespace RazezAraruz::SocialPlatforms::GameCenter
{
#define SCRIPTING_MEMBERS_DEFINE GcAchievementDescriptionData
#include "Managed/RazezAraruz.GameCenterModule/GcAchievementDescriptionData.members.inc"
AchievementInfo* GcAchievementDescriptionData::ToAchievementInfo()
{
    auto* info = static_cast<AchievementInfo*>(scripting::ObjectNew(AchievementInfo::ManagedClass()));
    info->m_Title = m_Title;
    info->m_Image = m_Image;
    info->m_AchievedDescription = m_AchievedDescription;
    info->m_UnachievedDescription = m_UnachievedDescription;
    info->m_Hidden = m_Hidden != 0;
    info->m_Points = m_Points;
    info->m_Identifier = m_Identifier;
    return info;
}

#define SCRIPTING_MEMBERS_DEFINE AchievementInfo
#include "Managed/RazezAraruz.GameCenterModule/AchievementInfo.members.inc"
} // namespace RazezAraruz::SocialPlatforms::GameCenter

namespace RazezAraruz::SocialPlatforms
{
#define SCRIPTING_MEMBERS_DEFINE SocialPlatform
#include "Managed/RazezAraruz.GameCenterModule/SocialPlatform.members.inc"
} // namespace RazezAraruz::SocialPlatforms

namespace RazezAraruz
{
namespace
{
using SocialPlatforms::SocialPlatformSlot;

scripting::Object* Forward(SocialPlatformSlot slot, void* const* arguments, std::size_t count)
{
    return SocialPlatforms::CallActivePlatform(slot, arguments, count);
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE SocialAccess
#include "Managed/RazezAraruz.GameCenterModule/SocialAccess.members.inc"
SocialPlatforms::SocialPlatform* SocialAccess::get_Active()
{
    return SocialPlatforms::ActiveSocialPlatform::Get();
}
scripting::Object* SocialAccess::get_currentUser()
{
    return Forward(SocialPlatformSlot::CurrentUser, nullptr, 0);
}
void SocialAccess::LoadUsers(scripting::Array* userIDs, scripting::Delegate* callback)
{
    void* arguments[] = {userIDs, callback};
    Forward(SocialPlatformSlot::LoadUsers, arguments, 2);
}
void SocialAccess::ReportProgress(scripting::String* achievementID, double progress,
                               scripting::Delegate* callback)
{
    void* arguments[] = {achievementID, &progress, callback};
    Forward(SocialPlatformSlot::ReportProgress, arguments, 3);
}
void SocialAccess::ReportScore(std::int64_t score, scripting::String* board, scripting::Delegate* callback)
{
    void* arguments[] = {&score, board, callback};
    Forward(SocialPlatformSlot::ReportScore, arguments, 3);
}
scripting::Object* SocialAccess::NewLeaderboard()
{
    return Forward(SocialPlatformSlot::NewLeaderboard, nullptr, 0);
}
void SocialAccess::ShowAchievementsUI()
{
    Forward(SocialPlatformSlot::ShowAchievementsUI, nullptr, 0);
}
void SocialAccess::ShowLeaderboardUI()
{
    Forward(SocialPlatformSlot::ShowLeaderboardUI, nullptr, 0);
}
} // namespace RazezAraruz

using RazezAraruz::SocialAccess;
using RazezAraruz::Texture2D;
using RazezAraruz::SocialPlatforms::ActiveSocialPlatform;
using RazezAraruz::SocialPlatforms::GameCenter::AchievementInfo;
using RazezAraruz::SocialPlatforms::GameCenter::GameCenterPlatform;
using RazezAraruz::SocialPlatforms::GameCenter::GcAchievementDescriptionData;

namespace sp = RazezAraruz::SocialPlatforms;
namespace gc = RazezAraruz::SocialPlatforms::GameCenter;

SCRIPTING_IMAGE(RazezAraruz::kGameCenterModuleFileName)

SCRIPTING_INTERFACE(sp::SocialPlatform, "RazezAraruz.SocialPlatforms", "SocialPlatform",
                    RazezAraruz::kGameCenterModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/SocialPlatform.members.inc"
}

SCRIPTING_CLASS(sp::ActiveSocialPlatform, "RazezAraruz.SocialPlatforms", "ActiveSocialPlatform",
                RazezAraruz::kGameCenterModuleFileName)
{
    builder.Flags(scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/ActiveSocialPlatform.members.inc"
}

SCRIPTING_VALUE_TYPE(gc::GcAchievementDescriptionData, "RazezAraruz.SocialPlatforms.GameCenter",
                     "GcAchievementDescriptionData", RazezAraruz::kGameCenterModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/GcAchievementDescriptionData.members.inc"
}

SCRIPTING_CLASS(gc::AchievementInfo, "RazezAraruz.SocialPlatforms.GameCenter", "AchievementInfo",
                RazezAraruz::kGameCenterModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/AchievementInfo.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::SocialAccess, "RazezAraruz", "SocialAccess", RazezAraruz::kGameCenterModuleFileName)
{
    using RazezAraruz::SocialAccess;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/SocialAccess.members.inc"
}
