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
namespace
{
struct PlatformStatics
{
    scripting::Array* s_DescriptionCache; // AchievementInfo[]
};
PlatformStatics* Platform()
{
    return scripting::StaticsOf<GameCenterPlatform, PlatformStatics>();
}

[[noreturn]] void RaiseIndexOutOfRange()
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), nullptr));
}

// The operations this module does not serve yet.
[[noreturn]] void RaiseMissing(const char* operation)
{
    char message[160];
    std::snprintf(message, sizeof(message), "RazezAraruz.SocialPlatforms.GameCenter.GameCenterPlatform.%s",
                  operation);
    scripting::Raise(scripting::ExceptionNew(scripting::MissingMethodException::ManagedClass(), message));
}

AchievementInfo*& CacheEntry(scripting::Array* cache, std::int32_t number)
{
    return *static_cast<AchievementInfo**>(scripting::ArrayElementAddress(cache, std::size_t(number)));
}
} // namespace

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

GameCenterPlatform* GameCenterPlatform::New()
{
    return static_cast<GameCenterPlatform*>(scripting::ObjectNew(GameCenterPlatform::ManagedClass()));
}

scripting::Array* GameCenterPlatform::GetDescriptionCache()
{
    return Platform()->s_DescriptionCache;
}

#define SCRIPTING_MEMBERS_DEFINE GameCenterPlatform
#include "Managed/RazezAraruz.GameCenterModule/GameCenterPlatform.members.inc"
void GameCenterPlatform::StaticConstructor()
{
    Platform()->s_DescriptionCache = scripting::ArrayNew(AchievementInfo::ManagedClass(), 0, nullptr);
}

void GameCenterPlatform::ClearAchievementDescriptions(std::int32_t size)
{
    scripting::Array* cache = Platform()->s_DescriptionCache;
    if (cache != nullptr && size >= 0 && scripting::ArrayLength(cache) == std::size_t(size))
        return;
    // A negative size raises OverflowException from the array's creation, as any array creation does.
    scripting::Array* made = scripting::ArrayNew(AchievementInfo::ManagedClass(), size, nullptr);
    Platform()->s_DescriptionCache = made;
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t number)
{
    AchievementInfo* info = data.ToAchievementInfo();
    scripting::Array* cache = Platform()->s_DescriptionCache;
    if (cache == nullptr)
        scripting::RaiseNullReference();
    if (std::uint32_t(number) >= scripting::ArrayLength(cache))
        RaiseIndexOutOfRange();
    CacheEntry(cache, number) = info;
}

void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, std::int32_t number)
{
    scripting::Array* cache = Platform()->s_DescriptionCache;
    if (cache == nullptr)
        scripting::RaiseNullReference();
    if (number < 0 || std::size_t(number) >= scripting::ArrayLength(cache))
    {
        char message[96];
        std::snprintf(message, sizeof(message), kDescriptionImageIndexMessage, number);
        Debug::Log(scripting::StringNew(message));
        return;
    }
    AchievementInfo* info = CacheEntry(cache, number);
    if (info == nullptr)
        scripting::RaiseNullReference();
    info->m_Image = texture;
}

scripting::Object* GameCenterPlatform::get_localUser()
{
    RaiseMissing("get_localUser");
}
void GameCenterPlatform::LoadUsers(scripting::Array*, scripting::Delegate*)
{
    RaiseMissing("LoadUsers");
}
void GameCenterPlatform::ReportProgress(scripting::String*, double, scripting::Delegate*)
{
    RaiseMissing("ReportProgress");
}
void GameCenterPlatform::ReportScore(std::int64_t, scripting::String*, scripting::Delegate*)
{
    RaiseMissing("ReportScore");
}
scripting::Object* GameCenterPlatform::CreateLeaderboard()
{
    RaiseMissing("CreateLeaderboard");
}
void GameCenterPlatform::ShowAchievementsUI()
{
    RaiseMissing("ShowAchievementsUI");
}
void GameCenterPlatform::ShowLeaderboardUI()
{
    RaiseMissing("ShowLeaderboardUI");
}
void GameCenterPlatform::Authenticate(scripting::Object*, scripting::Delegate*)
{
    RaiseMissing("Authenticate");
}
void GameCenterPlatform::LoadFriends(scripting::Object*, scripting::Delegate*)
{
    RaiseMissing("LoadFriends");
}
void GameCenterPlatform::LoadScores(scripting::Object*, scripting::Delegate*)
{
    RaiseMissing("LoadScores");
}
void GameCenterPlatform::LoadLocalUserScore(scripting::Object*, scripting::Delegate*)
{
    RaiseMissing("LoadLocalUserScore");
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

SCRIPTING_CLASS(gc::GameCenterPlatform, "RazezAraruz.SocialPlatforms.GameCenter", "GameCenterPlatform",
                RazezAraruz::kGameCenterModuleFileName)
{
    using gc::GameCenterPlatform;
    builder.Flags(scripting::kTypePublic);
    builder.Implements<sp::ISocialBackend>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/GameCenterPlatform.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::SocialApi, "RazezAraruz", "SocialApi", RazezAraruz::kGameCenterModuleFileName)
{
    using RazezAraruz::SocialApi;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/SocialApi.members.inc"
}
