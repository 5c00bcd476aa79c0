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
    ISocialBackend* s_Platform;
};
HolderStatics* Holder()
{
    return scripting::StaticsOf<SocialPlatformHolder, HolderStatics>();
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE SocialPlatformHolder
#include "Managed/RazezAraruz.GameCenterModule/SocialPlatformHolder.members.inc"
ISocialBackend* SocialPlatformHolder::Get()
{
    if (Holder()->s_Platform != nullptr)
        return Holder()->s_Platform;
    Holder()->s_Platform = CreatePlatform();
    return Holder()->s_Platform;
}

ISocialBackend* SocialPlatformHolder::CreatePlatform()
{
    return reinterpret_cast<ISocialBackend*>(GameCenter::GameCenterPlatform::New());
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
#define SCRIPTING_MEMBERS_DEFINE ISocialBackend
#include "Managed/RazezAraruz.GameCenterModule/ISocialBackend.members.inc"
} // namespace RazezAraruz::SocialPlatforms

namespace RazezAraruz
{
namespace
{
using SocialPlatforms::ISocialBackend;

// Calls the interface operation on the active platform (its override, found by the runtime's
// virtual lookup) and answers its result.
scripting::Object* Forward(const char* operation, void* const* arguments, std::size_t count)
{
    ISocialBackend* platform = SocialPlatforms::SocialPlatformHolder::Get();
    if (platform == nullptr)
        scripting::RaiseNullReference();
    scripting::MethodRecord* declared =
        scripting::ClassGetMethodFromName(ISocialBackend::ManagedClass(), operation, int(count));
    return scripting::RuntimeInvoke(scripting::ObjectGetVirtualMethod(platform, declared), platform,
                                    arguments, count, nullptr);
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE SocialApi
#include "Managed/RazezAraruz.GameCenterModule/SocialApi.members.inc"
SocialPlatforms::ISocialBackend* SocialApi::get_CurrentPlatform()
{
    return SocialPlatforms::SocialPlatformHolder::Get();
}
scripting::Object* SocialApi::GetLocalUser()
{
    return Forward("get_localUser", nullptr, 0);
}
void SocialApi::LoadUsers(scripting::Array* userIDs, scripting::Delegate* callback)
{
    void* arguments[] = {userIDs, callback};
    Forward("LoadUsers", arguments, 2);
}
void SocialApi::ReportProgress(scripting::String* achievementID, double progress,
                               scripting::Delegate* callback)
{
    void* arguments[] = {achievementID, &progress, callback};
    Forward("ReportProgress", arguments, 3);
}
void SocialApi::ReportScore(std::int64_t score, scripting::String* board, scripting::Delegate* callback)
{
    void* arguments[] = {&score, board, callback};
    Forward("ReportScore", arguments, 3);
}
scripting::Object* SocialApi::NewLeaderboard()
{
    return Forward("CreateLeaderboard", nullptr, 0);
}
void SocialApi::ShowAchievementsUI()
{
    Forward("ShowAchievementsUI", nullptr, 0);
}
void SocialApi::ShowLeaderboardUI()
{
    Forward("ShowLeaderboardUI", nullptr, 0);
}
} // namespace RazezAraruz

using RazezAraruz::SocialApi;
using RazezAraruz::Texture2D;
using RazezAraruz::SocialPlatforms::SocialPlatformHolder;
using RazezAraruz::SocialPlatforms::GameCenter::AchievementInfo;
using RazezAraruz::SocialPlatforms::GameCenter::GameCenterPlatform;
using RazezAraruz::SocialPlatforms::GameCenter::GcAchievementDescriptionData;

namespace sp = RazezAraruz::SocialPlatforms;
namespace gc = RazezAraruz::SocialPlatforms::GameCenter;

SCRIPTING_IMAGE(RazezAraruz::kGameCenterModuleFileName)

SCRIPTING_INTERFACE(sp::ISocialBackend, "RazezAraruz.SocialPlatforms", "ISocialBackend",
                    RazezAraruz::kGameCenterModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/ISocialBackend.members.inc"
}

SCRIPTING_CLASS(sp::SocialPlatformHolder, "RazezAraruz.SocialPlatforms", "SocialPlatformHolder",
                RazezAraruz::kGameCenterModuleFileName)
{
    builder.Flags(scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/SocialPlatformHolder.members.inc"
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

SCRIPTING_CLASS(RazezAraruz::SocialApi, "RazezAraruz", "SocialApi", RazezAraruz::kGameCenterModuleFileName)
{
    using RazezAraruz::SocialApi;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/SocialApi.members.inc"
}
