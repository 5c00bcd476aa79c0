/*
 * Decides whether worlds are complete, turns them into achievement identifiers and sends those to
 * the mobile services. The world checks and the managed-string overload all end in the
 * ReportAchievement() that takes a std::string, the one place that talks to the service about
 * progress. Nothing is remembered between calls, so a world that is still complete is reported
 * again each time. The text helpers are independent of this and share one replacement routine. The
 * end of the file registers both classes with the scripting runtime.
 */
#include "Game/Flow/AchievementReporter.h"
#include "Game/Core/GameAssembly.h"

#include <string>
#include <string_view>

#include "Game/Board/LevelAssets.h"
#include "Game/Board/LevelSelectData.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

#include "MobileServices/MobileServices.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace Game
{
namespace
{
// Uses the engine's own object-to-bool conversion instead of a comparison with nullptr, so the
// engine decides what counts as live.
bool IsLive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

// Replaces the first match by UTF-16 code units: "a-b-c" with "-" to "+" gives "a+b-c". A null
// text, a null search or no match returns the text object itself, not a copy. A null replacement
// removes the match, and an empty search matches at 0, which puts the replacement in front.
scripting::String* ReplaceFirstUnits(scripting::String* text, scripting::String* search,
                                     scripting::String* replacement)
{
    if (text == nullptr || search == nullptr)
        return text;
    const std::u16string_view whole(scripting::StringChars(text), scripting::StringLength(text));
    const std::u16string_view part(scripting::StringChars(search), scripting::StringLength(search));
    const std::size_t at = whole.find(part);
    if (at == std::u16string_view::npos)
        return text;
    std::u16string result(whole.substr(0, at));
    if (replacement != nullptr)
        result.append(scripting::StringChars(replacement), scripting::StringLength(replacement));
    result.append(whole.substr(at + part.size()));
    return scripting::StringNewUtf16(result.data(), result.size());
}
} // namespace

// The number is written without padding: 3 gives "world_3_complete".
std::string AchievementReporter::WorldAchievement(std::int32_t worldNumber)
{
    return std::string(kWorldAchievementPrefix) + std::to_string(worldNumber) + kWorldAchievementSuffix;
}

AchievementReporter* AchievementReporter::New()
{
    return NewObject<AchievementReporter>();
}

void AchievementReporter::ShowAchievements()
{
    if (!mobileservices::GetServices().ShowAchievements())
        RazezAraruz::Debug::Log(
            scripting::StringNew("Achievements: the player is not signed in; no view is shown."));
}

// True means that a report was sent, not that the service accepted it.
bool AchievementReporter::ReportWorld(LevelList* world)
{
    if (!IsLive(world))
        return false;
    const bool complete = world->m_Bonus ? world->AllExtraCompleted() : world->AllMainCompleted();
    if (!complete)
        return false;
    ReportAchievement(WorldAchievement(world->m_WorldNumber));
    return true;
}

// Asks for the extra levels of bonus and ordinary worlds alike, unlike ReportWorld(). Entries that
// are not live are skipped rather than counted as incomplete, and the first incomplete world ends
// the search.
bool AchievementReporter::ReportAllWorlds(LevelSelectData* worlds)
{
    if (!IsLive(worlds))
        return false;
    scripting::List<LevelList*>* list = worlds->get_Worlds();
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
    {
        LevelList* world = list->GetItem(i);
        if (IsLive(world) && !world->AllExtraCompleted())
            return false;
    }
    ReportAchievement(std::string(kAllWorldsAchievement));
    return true;
}

void AchievementReporter::ReportAchievement(scripting::String* identifier)
{
    ReportAchievement(Utf8Of(identifier));
}

void AchievementReporter::ReportAchievement(const std::string& identifier)
{
    // The callback captures the identifier by value, since it may run after this call has returned
    // and the reference is gone. An empty error means success.
    mobileservices::GetServices().ReportAchievement(
        identifier, 100.0,
        [identifier](const std::string& error)
        {
            if (!error.empty())
                RazezAraruz::Debug::LogWarning(scripting::StringNew(
                    ("Achievements: '" + identifier + "' was not reported: " + error).c_str()));
        });
}

scripting::String* FlowText::ReplaceFirst(scripting::String* text, scripting::String* search,
                                          scripting::String* replacement)
{
    return ReplaceFirstUnits(text, search, replacement);
}

// Gives the same result as ReplaceFirst(), whose comparison is already by code unit.
scripting::String* FlowText::ReplaceFirstOrdinal(scripting::String* text, scripting::String* search,
                                                 scripting::String* replacement)
{
    return ReplaceFirstUnits(text, search, replacement);
}
} // namespace Game

namespace Game
{
// The same member list is included for declaration in the header, for definition here and for
// registration below, so the three stay in step.
#define SCRIPTING_MEMBERS_DEFINE AchievementReporter
#include "Game/Flow/AchievementReporter.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::AchievementReporter, Game::kGameNamespace, "AchievementReporter", Game::kGameImageName)
{
    using Game::AchievementReporter;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/AchievementReporter.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE FlowText
#include "Game/Flow/FlowText.members.inc"
} // namespace Game

// Scripts find this class as "StringExtensions", not under its C++ name.
SCRIPTING_CLASS(Game::FlowText, Game::kGameNamespace, "StringExtensions", Game::kGameImageName)
{
    using Game::FlowText;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/FlowText.members.inc"
}
