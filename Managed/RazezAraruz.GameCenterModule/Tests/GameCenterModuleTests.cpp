// The social entry points and the Game Center description cache: the platform is made on first use
// and kept, SocialAccess hands its arguments unchanged to the active platform and answers its results,
// and the description cache goes through the glue's cycles (clear, set, image) with its index
// checks, reached by name as the glue reaches it; the platform's requests before sign-in and its
// sign-in without the kit.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "Managed/RazezAraruz.GameCenterModule/SocialRecords.h"
#include "Modules/GameCenter/GameCenterAchievements.h"
#include "Modules/GameCenter/GameCenterCore.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace socialtests
{
// Shared by the recording platform, the recording callbacks and the tests: each recorded call
// appends one line, and the tests compare the lines as text, mostly as a whole list. Order and
// repeats therefore count. SetUp empties it, and tests that run a table of cases empty it again
// before each case, because a line left from an earlier case would fail the next comparison.
std::vector<std::string> g_Calls;
// The callback the forwarding test passes ("cb" in the records).
scripting::Delegate* g_Callback = nullptr;

// Turns a scripting string into UTF-8 for comparison. A null reference reads "null", so in the
// records it looks the same as a string that holds that word.
std::string Text(scripting::String* text)
{
    std::string out = "null";
    if (text != nullptr)
        scripting::StringToUtf8(text, out);
    return out;
}

// The local user and the query the record-forwarding test passes ("user", "query").
scripting::Object* g_User = nullptr;
// Whoever sets these two must set them back to null afterwards: they outlive the test, and Tag
// compares bare pointers, so a stale one could match an unrelated object later.
scripting::Object* g_Query = nullptr;

// Names an object by identity first and reads it as a string last. An object that is none of the
// three known ones must therefore really be a string, such as the results of get_currentUser and
// NewLeaderboard on the recording platform. A test that passes a delegate, user or query has to
// store it in the matching global before the call.
std::string Tag(scripting::Object* object)
{
    // The null test has to come first: the three globals are null while unset, so a null argument
    // would otherwise equal g_Callback and read "cb".
    if (object == nullptr)
        return "null";
    if (object == g_Callback)
        return "cb";
    if (object == g_User)
        return "user";
    if (object == g_Query)
        return "query";
    // An unchecked cast. A delegate that was not stored in g_Callback would end up here and be
    // read as if it were a string.
    return Text(reinterpret_cast<scripting::String*>(object));
}

// A platform that records what reaches it; its results are texts so the tests can tell them apart.
struct RecordingBackend : scripting::Object
{
    SCRIPTING_OBJECT(RecordingBackend, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.GameCenterModule/Tests/RecordingBackend.members.inc"
};

// The same member list is read for the declarations in the struct, for the definitions here and
// once more for the registration in SCRIPTING_CLASS below, so the three stay in step when a row
// changes. The function bodies that follow are what those rows call.
#define SCRIPTING_MEMBERS_DEFINE RecordingBackend
#include "Managed/RazezAraruz.GameCenterModule/Tests/RecordingBackend.members.inc"
// The result is declared as a plain object, which lets a string stand in for the user record; Tag
// then reads it back as "the user".
scripting::Object* RecordingBackend::get_currentUser()
{
    g_Calls.push_back("currentUser");
    return scripting::StringNew("the user");
}
void RecordingBackend::LoadUsers(scripting::Array* ids, scripting::Delegate* callback)
{
    // A null array is written as length 0, so null and empty identifier lists give the same line.
    // Only the length is noted, which is why tests may pass an array whose elements were never
    // filled.
    g_Calls.push_back("LoadUsers " + std::to_string(ids != nullptr ? scripting::ArrayLength(ids) : 0) + " " +
                      Tag(callback));
}
void RecordingBackend::ReportProgress(scripting::String* id, double progress, scripting::Delegate* callback)
{
    // std::to_string prints a double with six decimals, so 100.0 is recorded as "100.000000" and
    // -0.5 as "-0.500000"; expected texts must be written that way.
    g_Calls.push_back("ReportProgress " + Text(id) + " " + std::to_string(progress) + " " + Tag(callback));
}
void RecordingBackend::ReportScore(std::int64_t score, scripting::String* board,
                                   scripting::Delegate* callback)
{
    g_Calls.push_back("ReportScore " + std::to_string(score) + " " + Text(board) + " " + Tag(callback));
}
scripting::Object* RecordingBackend::NewLeaderboard()
{
    g_Calls.push_back("NewLeaderboard");
    return scripting::StringNew("a board");
}
void RecordingBackend::ShowAchievementsUI()
{
    g_Calls.push_back("ShowAchievementsUI");
}
void RecordingBackend::ShowLeaderboardUI()
{
    g_Calls.push_back("ShowLeaderboardUI");
}
// Records nothing. It gives the forwarding tests a method to build a delegate on, where only the
// delegate's identity matters and nobody calls it.
void RecordingBackend::Done() {}
void RecordingBackend::OnFlag(bool value)
{
    g_Calls.push_back(std::string("flag ") + (value ? "True" : "False"));
}
void RecordingBackend::OnFlagText(bool value, scripting::String* text)
{
    g_Calls.push_back(std::string("flagText ") + (value ? "True " : "False ") + Text(text));
}
// Notes the length and the element class, because most answers here are empty arrays and only the
// element class tells them apart: an empty list of achievements reads "array 0 AchievementRecord",
// one of users "array 0 UserRecord". Null gets its own text, as it has no class to ask.
void RecordingBackend::OnArray(scripting::Array* array)
{
    if (array == nullptr)
    {
        g_Calls.push_back("array null");
        return;
    }
    g_Calls.push_back("array " + std::to_string(scripting::ArrayLength(array)) + " " +
                      scripting::ClassGetName(scripting::ClassGetElementClass(scripting::ObjectGetClass(array))));
}
// The two sign-in forms write different prefixes, so a call that lands in the wrong one of the two
// slots shows up in the recorded line.
void RecordingBackend::Authenticate(scripting::Object* user, scripting::ActionOf<bool>* callback)
{
    g_Calls.push_back("Authenticate(bool) " + Tag(user) + " " + Tag(callback));
}
void RecordingBackend::AuthenticateWithText(scripting::Object* user,
                                            scripting::ActionOf<bool, scripting::String*>* callback)
{
    g_Calls.push_back("Authenticate(bool, string) " + Tag(user) + " " + Tag(callback));
}
void RecordingBackend::LoadFriends(scripting::Object* user, scripting::Delegate* callback)
{
    g_Calls.push_back("LoadFriends " + Tag(user) + " " + Tag(callback));
}
void RecordingBackend::LoadScores(scripting::Object* query, scripting::Delegate* callback)
{
    g_Calls.push_back("LoadScores " + Tag(query) + " " + Tag(callback));
}
bool RecordingBackend::IsLoading(scripting::Object* query)
{
    g_Calls.push_back("IsLoading " + Tag(query));
    // The answer is a fixed true, whereas the Game Center platform answers false before sign-in.
    return true;
}
} // namespace socialtests

SCRIPTING_CLASS(socialtests::RecordingBackend, "Tests", "RecordingBackend", "GameCenterModuleTests.dll")
{
    using socialtests::RecordingBackend;
    // Declaring the interface is what lets a call made through an interface slot find this class's
    // operation, so the class can take the place of the Game Center platform as the active one.
    builder.Implements<RazezAraruz::SocialPlatforms::SocialPlatform>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.GameCenterModule/Tests/RecordingBackend.members.inc"
}

namespace enginetests
{
namespace
{
using RazezAraruz::SocialAccess;
using RazezAraruz::SocialPlatforms::ActiveSocialPlatform;
using RazezAraruz::SocialPlatforms::SocialPlatform;
using RazezAraruz::SocialPlatforms::GameCenter::AchievementInfo;
using RazezAraruz::SocialPlatforms::GameCenter::GameCenterPlatform;
using RazezAraruz::SocialPlatforms::GameCenter::GcAchievementDescriptionData;
using socialtests::g_Calls;

// The initialiser runs for its effect, before the first test body: the tests look up classes,
// methods and fields in this module by name. Nothing reads the value itself, hence the
// maybe_unused.
[[maybe_unused]] const bool g_ModuleLoaded = AddTestAssembly(RazezAraruz::kGameCenterModuleFileName);

// Gives each test the same starting state and wraps the by-name calls of the native glue. The
// active platform, the platform's caches and the call records are all static and survive a test,
// so SetUp resets them. The helpers pass arguments in the runtime's raw form and hand back a
// raised exception as a result, which lets a test check for null or for the exception's class.
class SocialTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records, statics blocks and internal-call registrations made on first use stay.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Calls.clear();
        // Every test starts without an active platform, and with the platform's statics as its type
        // initialiser leaves them (nobody signed in, empty caches): a test that signs in must not
        // leave the next one signed in.
        SetPlatform(nullptr);
        // Runs after the active platform is dropped, and works on the class's statics alone. A
        // GameCenterPlatform made later in the test therefore starts from these empty values,
        // whichever instance it is.
        GameCenterPlatform::StaticConstructor();
    }
    void TearDown() override
    {
        // The records' images are run-time textures; nothing unloads them in a test.
        dynamic_array<::Object*> textures(kMemTempAlloc);
        // All textures are gathered first and destroyed afterwards, so the search is finished
        // before the set of live objects starts to change. The order does not matter here, so no
        // sorting is asked for.
        FindAllObjectsOfType(::Texture2D::GetClassRuntimeType(), textures, ObjectSortMode::kUnsorted);
        for (::Object* texture : textures)
            DestroyObjectImmediately(texture);
        EngineTest::TearDown();
    }
    static void SetPlatform(scripting::Object* platform)
    {
        // Writes the holder's static field directly by its name, with no instance since it is
        // static. With null stored, the next access through the holder makes a new Game Center
        // platform. Renaming the field means changing the text here as well.
        scripting::FieldExchange(
            scripting::ClassGetFieldFromName(ActiveSocialPlatform::ManagedClass(), "s_Platform"), nullptr,
            platform);
    }
    // Runs the class's type initialiser again: empty caches, no user, no pending callbacks.
    static void ResetPlatformStatics()
    {
        scripting::MethodRecord* initialiser =
            scripting::ClassGetMethodFromName(GameCenterPlatform::ManagedClass(), ".cctor", 0);
        // An ASSERT in a helper only leaves the helper; the calling test goes on with a failure
        // recorded.
        ASSERT_NE(initialiser, nullptr);
        scripting::RuntimeInvoke(initialiser, nullptr, nullptr, 0, nullptr);
    }
    // Calls a GameCenterPlatform static by name with the arguments, as the native glue does.
    static ScriptingExceptionPtr CallByName(const char* name, std::vector<void*> arguments)
    {
        // The number of arguments also picks the method, so the list must hold an entry for each
        // parameter, with nullptr for a null reference. A reference argument is the object pointer
        // itself, while a number or a struct is passed as the address of its value.
        scripting::MethodRecord* method = scripting::ClassGetMethodFromName(
            GameCenterPlatform::ManagedClass(), name, int(arguments.size()));
        EXPECT_NE(method, nullptr) << name;
        scripting::Exception* raised = nullptr;
        // With a place given for the exception, a raise in the called method comes back as a value
        // instead of leaving this function. Null means the call ended normally.
        scripting::RuntimeInvoke(method, nullptr, arguments.data(), arguments.size(), &raised);
        return raised;
    }
    static ScriptingExceptionPtr Clear(std::int32_t size)
    {
        // The address of the parameter is enough, since the call has finished before this function
        // returns. The same holds for the data and number in Set and SetImage.
        return CallByName("ClearAchievementDescriptions", {&size});
    }
    // A new cache of `size` (not 0) null entries, whatever an earlier load left.
    static void Fresh(std::int32_t size)
    {
        // Clearing to the length the cache already has keeps the old array with its entries. Going
        // through 0 first forces a change of length: a cache of 2 filled entries becomes 0, then a
        // new array of 2 nulls, where a direct Clear(2) would have left the entries in place.
        ASSERT_EQ(Clear(0), nullptr);
        ASSERT_EQ(Clear(size), nullptr);
    }
    static ScriptingExceptionPtr Set(GcAchievementDescriptionData data, std::int32_t number)
    {
        return CallByName("SetAchievementDescription", {&data, &number});
    }
    static ScriptingExceptionPtr SetImage(scripting::Object* texture, std::int32_t number)
    {
        // The texture is a reference and goes in as it is; the number is a value and goes in by
        // address. Mixing the two up would still compile, as both become void pointers.
        return CallByName("SetAchievementDescriptionImage", {texture, &number});
    }
    static GcAchievementDescriptionData Description(const char* id, std::int32_t hidden, std::int32_t points)
    {
        // Value initialisation zeroes the struct before the known fields are set. The title is
        // built from the identifier, "secret" giving "title of secret", so a mix-up of the two
        // texts shows in a test.
        GcAchievementDescriptionData data{};
        data.m_Identifier = scripting::StringNew(id);
        data.m_Title = scripting::StringNew((std::string("title of ") + id).c_str());
        data.m_AchievedDescription = scripting::StringNew("done");
        data.m_UnachievedDescription = scripting::StringNew("to do");
        data.m_Hidden = hidden;
        data.m_Points = points;
        return data;
    }
    static scripting::Array* Cache() { return GameCenterPlatform::GetDescriptionCache(); }
    static AchievementInfo* Entry(std::size_t index)
    {
        // The element address points at the slot, and the slot holds a reference, hence the extra
        // dereference. The cache is fetched anew on each call, so the entry comes from the current
        // array even after a clear has replaced it. The index must lie inside the cache.
        return *static_cast<AchievementInfo**>(scripting::ArrayElementAddress(Cache(), index));
    }
    // A delegate over one of the recording callbacks.
    template <typename... T>
    static scripting::ActionOf<T...>* Callback(const char* name)
    {
        // The parameter pack picks both the delegate's class and the parameter count for the
        // method lookup: Callback<bool, scripting::String*>("OnFlagText") makes a two-argument
        // action over the two-parameter method. The types must match that method's parameters,
        // because the lookup compares only the name and the count. There is no target object.
        return static_cast<scripting::ActionOf<T...>*>(scripting::DelegateNew(
            scripting::ActionOf<T...>::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(socialtests::RecordingBackend::ManagedClass(), name,
                                              int(sizeof...(T))),
            nullptr));
    }
    static RazezAraruz::Texture2D* NewTexture()
    {
        return static_cast<RazezAraruz::Texture2D*>(
            scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    }
};

TEST_F(SocialTest, ThePlatformIsAGameCenterPlatformMadeOnFirstUseAndKept)
{
    // The first call of any member makes it (here one that finds nobody signed in and logs).
    {
        LogCapture capture;
        // SetUp left no active platform, so this call has to make one before it can be forwarded.
        // The single log line shows that the call reached a Game Center platform and found nobody
        // signed in.
        SocialAccess::ShowAchievementsUI();
        EXPECT_EQ(capture.Count(RazezAraruz::SocialPlatforms::GameCenter::kNotAuthenticatedMessage), 1u);
    }
    SocialPlatform* platform = SocialAccess::get_Active();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(platform), GameCenterPlatform::ManagedClass());
    EXPECT_EQ(SocialAccess::get_Active(), platform);
    EXPECT_EQ(ActiveSocialPlatform::Get(), platform);
    // CreatePlatform hands out a new object on each call; keeping one is the holder's part. Code
    // that needs the shared platform must therefore ask Get or get_Active.
    EXPECT_NE(ActiveSocialPlatform::CreatePlatform(), platform) << "a new one each time";
}

TEST_F(SocialTest, TheFacadeTheHolderAndThePlatformStaticsAreRegisteredUnderTheirNames)
{
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kGameCenterModuleFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* access = scripting::ClassFromName(image, "RazezAraruz", "SocialAccess");
    ASSERT_EQ(access, SocialAccess::ManagedClass());
    scripting::ClassRecord* holder =
        scripting::ClassFromName(image, "RazezAraruz.SocialPlatforms", "ActiveSocialPlatform");
    ASSERT_EQ(holder, ActiveSocialPlatform::ManagedClass());
    // These names must not resolve: each class is registered under one name only, and a lookup by
    // another has to answer null. The checks on methods and on the field further down work the
    // same way.
    EXPECT_EQ(scripting::ClassFromName(image, "RazezAraruz", "SocialApi"), nullptr);
    EXPECT_EQ(scripting::ClassFromName(image, "RazezAraruz.SocialPlatforms", "SocialPlatformHolder"), nullptr);
    // A parameter count of -1 matches any count, so one loop covers methods with none and with
    // several parameters.
    for (const char* method : {"get_Active", "get_currentUser", "LoadUsers", "ReportProgress", "ReportScore",
                               "NewLeaderboard", "ShowAchievementsUI", "ShowLeaderboardUI"})
        EXPECT_NE(scripting::ClassGetMethodFromName(access, method, -1), nullptr) << method;
    for (const char* gone : {"get_CurrentPlatform", "GetLocalUser"})
        EXPECT_EQ(scripting::ClassGetMethodFromName(access, gone, -1), nullptr) << gone;
    // The platform's statics by name, in their declared order.
    std::size_t previous = 0;
    // The first field has no predecessor, and previous starts at 0. A first field at offset 0
    // would fail the strict comparison, so it is skipped. From the second on, each offset must be
    // larger than the one before, which proves the declared order.
    bool first = true;
    for (const char* name : {"authenticateCallback", "descriptionCache", "friendsCache", "usersCache",
                             "resetCallback", "localUserRecord", "leaderboardLoads"})
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(GameCenterPlatform::ManagedClass(), name);
        ASSERT_NE(field, nullptr) << name;
        const std::size_t offset = scripting::FieldGetOffset(field);
        if (!first)
            EXPECT_GT(offset, previous) << name;
        previous = offset;
        first = false;
    }
    EXPECT_EQ(scripting::ClassGetFieldFromName(GameCenterPlatform::ManagedClass(), "s_AuthenticateCallback"), nullptr);
}

// The platform interface's operations in their slots: each slot's name, parameter classes and
// result, and a call through each slot reaching the implementation's operation of that slot (the
// two sign-ins told apart by their callback's class).
TEST_F(SocialTest, ThePlatformInterfaceHoldsItsOperationsInSlotOrder)
{
    using RazezAraruz::SocialPlatforms::SocialPlatformSlot;
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kGameCenterModuleFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* platformClass =
        scripting::ClassFromName(image, "RazezAraruz.SocialPlatforms", "SocialPlatform");
    ASSERT_EQ(platformClass, SocialPlatform::ManagedClass());
    EXPECT_EQ(scripting::ClassFromName(image, "RazezAraruz.SocialPlatforms", "ISocialBackend"), nullptr);
    struct Slot
    {
        // One row per interface operation. The slot number is the method's index in the interface
        // class, and the recorded text is what the recording platform writes when all references
        // are null and all numbers are 0.
        SocialPlatformSlot slot;
        const char* name;
        std::vector<std::string> parameters; // class names
        const char* result;
        const char* recorded; // what the recording platform notes for a call with null arguments
    };
    // The two sign-ins share the name "Authenticate", so the name cannot tell their rows apart.
    // The callback's class does: "Action`1" takes the flag alone, "Action`2" the flag and the
    // text.
    const Slot slots[] = {
        {SocialPlatformSlot::CurrentUser, "get_currentUser", {}, "Object", "currentUser"},
        {SocialPlatformSlot::LoadUsers, "LoadUsers", {"Array", "Delegate"}, "Void", "LoadUsers 0 null"},
        {SocialPlatformSlot::ReportProgress,
         "ReportProgress",
         {"String", "Double", "Delegate"},
         "Void",
         "ReportProgress null 0.000000 null"},
        {SocialPlatformSlot::ReportScore,
         "ReportScore",
         {"Int64", "String", "Delegate"},
         "Void",
         "ReportScore 0 null null"},
        {SocialPlatformSlot::NewLeaderboard, "NewLeaderboard", {}, "Object", "NewLeaderboard"},
        {SocialPlatformSlot::ShowAchievementsUI, "ShowAchievementsUI", {}, "Void", "ShowAchievementsUI"},
        {SocialPlatformSlot::ShowLeaderboardUI, "ShowLeaderboardUI", {}, "Void", "ShowLeaderboardUI"},
        {SocialPlatformSlot::Authenticate,
         "Authenticate",
         {"Object", "Action`1"},
         "Void",
         "Authenticate(bool) null null"},
        {SocialPlatformSlot::AuthenticateWithText,
         "Authenticate",
         {"Object", "Action`2"},
         "Void",
         "Authenticate(bool, string) null null"},
        {SocialPlatformSlot::LoadFriends,
         "LoadFriends",
         {"Object", "Delegate"},
         "Void",
         "LoadFriends null null"},
        {SocialPlatformSlot::LoadScores,
         "LoadScores",
         {"Object", "Delegate"},
         "Void",
         "LoadScores null null"},
        {SocialPlatformSlot::IsLoading, "IsLoading", {"Object"}, "Boolean", "IsLoading null"},
    };
    // Ties the table to the interface: an operation added to the interface fails here until it has
    // a row, so no slot goes untested.
    ASSERT_EQ(scripting::ClassGetMethodCount(platformClass), std::size(slots));
    SetPlatform(scripting::ObjectNew(socialtests::RecordingBackend::ManagedClass()));
    for (const Slot& s : slots)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethod(platformClass, std::size_t(s.slot));
        ASSERT_NE(method, nullptr) << s.name;
        EXPECT_STREQ(scripting::MethodGetName(method), s.name);
        std::vector<std::string> parameters;
        for (std::size_t i = 0; i < scripting::MethodGetParamCount(method); ++i)
            parameters.emplace_back(
                scripting::ClassGetName(scripting::TypeGetClass(scripting::MethodGetParamType(method, i))));
        EXPECT_EQ(parameters, s.parameters) << s.name;
        EXPECT_STREQ(scripting::ClassGetName(scripting::TypeGetClass(scripting::MethodGetReturnType(method))),
                     s.result)
            << s.name;

        g_Calls.clear();
        std::int64_t score = 0;
        double progress = 0.0;
        // Three entries are enough, as no row has more than three parameters. Null serves for
        // references, but a number is read through its address, so the two reports need a real
        // variable in the right place: progress is the second parameter, the score the first.
        void* arguments[3] = {nullptr, nullptr, nullptr};
        if (s.slot == SocialPlatformSlot::ReportProgress)
            arguments[1] = &progress;
        if (s.slot == SocialPlatformSlot::ReportScore)
            arguments[0] = &score;
        RazezAraruz::SocialPlatforms::CallActivePlatform(s.slot, arguments, s.parameters.size());
        // Comparing with a list of exactly one line catches a call that reaches the wrong
        // operation as well as one that is forwarded twice.
        EXPECT_EQ(g_Calls, std::vector<std::string>{s.recorded}) << s.name;
    }
    // The Game Center platform's own public operations by their names (parameter counts).
    const std::pair<const char*, int> own[] = {{"LoadAchievementDescriptions", 1},
                                               {"LoadAchievements", 1},
                                               {"LoadScores", 2},
                                               {"IsLoading", 1},
                                               {"NewAchievement", 0},
                                               {"ResetAllAchievements", 1},
                                               {"ShowDefaultAchievementBanner", 1},
                                               {"ShowLeaderboardUI", 2}};
    for (const auto& [name, count] : own)
    {
        scripting::MethodRecord* method = scripting::ClassFindMethod(GameCenterPlatform::ManagedClass(), name,
                                                                     count, scripting::kFindInstanceOnly);
        ASSERT_NE(method, nullptr) << name;
        // The low three bits of the flags hold the access level, so masking them leaves out
        // unrelated bits, such as those for virtual methods, that would spoil a plain comparison.
        EXPECT_EQ(scripting::MethodGetFlags(method) & 0x7, scripting::kMethodPublic) << name;
    }
    EXPECT_EQ(scripting::ClassGetMethodFromName(GameCenterPlatform::ManagedClass(),
                                                "ShowDefaultAchievementCompletionBanner", -1),
              nullptr);
    // The Game Center platform fills every slot with an operation of its own.
    scripting::Object* gameCenter = GameCenterPlatform::New();
    for (const Slot& s : slots)
    {
        scripting::MethodRecord* declared = scripting::ClassGetMethod(platformClass, std::size_t(s.slot));
        // Resolves the interface's declaration to the method this object would run. The class of
        // that method must be GameCenterPlatform itself, which rules out an empty slot and an
        // inherited operation.
        scripting::MethodRecord* own = scripting::ObjectGetVirtualMethod(gameCenter, declared);
        ASSERT_NE(own, nullptr) << s.name;
        EXPECT_EQ(scripting::MethodGetClass(own), GameCenterPlatform::ManagedClass()) << s.name;
    }
}

TEST_F(SocialTest, EveryMemberHandsItsArgumentsToTheActivePlatformAndAnswersItsResult)
{
    SetPlatform(scripting::ObjectNew(socialtests::RecordingBackend::ManagedClass()));
    scripting::Array* ids = scripting::ArrayNew(scripting::StringClass(), 2, nullptr);
    scripting::Delegate* callback = scripting::DelegateNew(
        scripting::Action::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(socialtests::RecordingBackend::ManagedClass(), "Done", 0), nullptr);
    // Needed before the first forwarded call, since Tag recognises the delegate only through this
    // global.
    socialtests::g_Callback = callback;
    EXPECT_EQ(socialtests::Tag(SocialAccess::get_currentUser()), "the user");
    SocialAccess::LoadUsers(ids, callback);
    SocialAccess::LoadUsers(nullptr, nullptr);
    SocialAccess::ReportProgress(scripting::StringNew("first-win"), 100.0, callback);
    // A progress below 0 has to arrive as it was given, "-0.500000": the facade neither limits nor
    // rounds values. Nulls pass through too, and judging them is left to the platform.
    SocialAccess::ReportProgress(nullptr, -0.5, nullptr);
    // The score does not fit in 32 bits, so a narrowing anywhere on the way would change the
    // recorded number.
    SocialAccess::ReportScore(-9000000000, scripting::StringNew("high"), callback);
    EXPECT_EQ(socialtests::Tag(SocialAccess::NewLeaderboard()), "a board");
    SocialAccess::ShowAchievementsUI();
    SocialAccess::ShowLeaderboardUI();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{
                           "currentUser",
                           "LoadUsers 2 cb",
                           "LoadUsers 0 null",
                           "ReportProgress first-win 100.000000 cb",
                           "ReportProgress null -0.500000 null",
                           "ReportScore -9000000000 high cb",
                           "NewLeaderboard",
                           "ShowAchievementsUI",
                           "ShowLeaderboardUI",
                       }));
}

// The local user's and the query's requests go to the active platform with the record itself.
TEST_F(SocialTest, TheRecordsRequestsGoToTheActivePlatformWithTheRecord)
{
    SetPlatform(scripting::ObjectNew(socialtests::RecordingBackend::ManagedClass()));
    scripting::Delegate* callback = scripting::DelegateNew(
        scripting::Action::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(socialtests::RecordingBackend::ManagedClass(), "Done", 0), nullptr);
    socialtests::g_Callback = callback;
    auto* user = static_cast<RazezAraruz::SocialPlatforms::LocalUserRecord*>(
        scripting::ObjectNew(RazezAraruz::SocialPlatforms::LocalUserRecord::ManagedClass()));
    RazezAraruz::SocialPlatforms::LeaderboardQuery* query = RazezAraruz::SocialPlatforms::LeaderboardQuery::New();
    socialtests::g_User = user;
    socialtests::g_Query = query;
    // Each sign-in form reaches the platform's operation of the same callback kind.
    scripting::ActionOf<bool>* flagOnly = Callback<bool>("OnFlag");
    scripting::ActionOf<bool, scripting::String*>* withText =
        Callback<bool, scripting::String*>("OnFlagText");
    // The global follows the delegate that is passed next. Each line then reads "cb" only if that
    // very delegate arrived, and not a copy or the one from the call before.
    socialtests::g_Callback = flagOnly;
    user->Authenticate(flagOnly);
    socialtests::g_Callback = withText;
    user->AuthenticateWithText(withText);
    socialtests::g_Callback = callback;
    user->LoadFriends(nullptr);
    query->LoadScores(callback);
    socialtests::g_User = nullptr;
    socialtests::g_Query = nullptr;
    EXPECT_EQ(g_Calls, (std::vector<std::string>{
                           "Authenticate(bool) user cb",
                           "Authenticate(bool, string) user cb",
                           "LoadFriends user null",
                           "LoadScores query cb",
                       }));
    // Without a platform the Game Center one is made, and it answers at once before sign-in.
    SetPlatform(nullptr);
    scripting::Delegate* flag = Callback<bool>("OnFlag");
    query->LoadScores(flag);
    // Only the last line is looked at, because the four lines of the recording platform are still
    // in the list.
    EXPECT_EQ(g_Calls.back(), "flag False");
}

// Before sign-in every request that needs it logs once and answers at once: false, or an empty array
// of the records it would have loaded; a missing callback is not called.
TEST_F(SocialTest, BeforeSignInEveryRequestLogsOnceAndAnswersAtOnce)
{
    ResetPlatformStatics();
    GameCenterPlatform* platform = GameCenterPlatform::New();
    scripting::Delegate* flag = Callback<bool>("OnFlag");
    scripting::Delegate* array = Callback<scripting::Array*>("OnArray");
    RazezAraruz::SocialPlatforms::LeaderboardQuery* query = RazezAraruz::SocialPlatforms::LeaderboardQuery::New();
    scripting::String* board = scripting::StringNew("board");
    struct Case
    {
        // A case passes when its call leaves exactly these answers and exactly one log line. An
        // empty list means that nothing may be called back, either because no callback was given
        // or because the operation has none.
        const char* name;
        std::function<void()> call;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"LoadFriends", [&] { platform->LoadFriends(nullptr, flag); }, {"flag False"}},
        {"LoadFriends without a callback", [&] { platform->LoadFriends(nullptr, nullptr); }, {}},
        {"LoadAchievementDescriptions",
         [&] { platform->LoadAchievementDescriptions(array); },
         {"array 0 AchievementInfo"}},
        {"LoadAchievements", [&] { platform->LoadAchievements(array); }, {"array 0 AchievementRecord"}},
        {"ReportProgress", [&] { platform->ReportProgress(board, 100.0, flag); }, {"flag False"}},
        {"ReportScore", [&] { platform->ReportScore(7, board, flag); }, {"flag False"}},
        {"LoadScores of a category",
         [&] { platform->LoadScoresOfCategory(board, array); },
         {"array 0 ScoreRecord"}},
        {"LoadScores of a query", [&] { platform->LoadScores(query, flag); }, {"flag False"}},
        {"LoadUsers", [&] { platform->LoadUsers(nullptr, array); }, {"array 0 UserRecord"}},
        {"IsLoading", [&] { EXPECT_FALSE(platform->IsLoading(query)); }, {}},
        {"ShowAchievementsUI", [&] { platform->ShowAchievementsUI(); }, {}},
        {"ShowLeaderboardUI", [&] { platform->ShowLeaderboardUI(); }, {}},
    };
    for (const Case& c : cases)
    {
        // Both the records and the log capture are renewed for each case, so the count of 1
        // belongs to this call alone.
        g_Calls.clear();
        LogCapture capture;
        c.call();
        EXPECT_EQ(g_Calls, c.answers) << c.name;
        EXPECT_EQ(capture.Count(RazezAraruz::SocialPlatforms::GameCenter::kNotAuthenticatedMessage), 1u) << c.name;
    }
    // Requests refused before sign-in must leave no trace in the list of running loads. The list
    // has to exist and be empty; null would not do.
    EXPECT_TRUE(GameCenterPlatform::Statics()->leaderboardLoads != nullptr &&
                scripting::ArrayLength(GameCenterPlatform::Statics()->leaderboardLoads) == 0)
        << "nothing was loaded";

    // Those that need nobody signed in.
    LogCapture capture;
    // From here to the end of the test one capture watches all the calls, and its final count of 0
    // shows that making records and reading the local user need no sign-in.
    auto* made = platform->NewLeaderboard();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(made), RazezAraruz::SocialPlatforms::LeaderboardQuery::ManagedClass());
    auto* achievement = static_cast<RazezAraruz::SocialPlatforms::AchievementRecord*>(platform->NewAchievement());
    ASSERT_NE(achievement, nullptr);
    EXPECT_EQ(socialtests::Text(achievement->get_id()), RazezAraruz::SocialPlatforms::kPlaceholderLeaderboardID);
    auto* user = static_cast<RazezAraruz::SocialPlatforms::LocalUserRecord*>(platform->get_currentUser());
    ASSERT_NE(user, nullptr);
    // The local user is made on first request and then kept, so scripts may hold on to it and see
    // later changes in the same object.
    EXPECT_EQ(platform->get_currentUser(), user) << "made once";
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_EQ(socialtests::Text(user->get_id()), RazezAraruz::SocialPlatforms::kPlaceholderUserID);
    EXPECT_EQ(capture.Count(RazezAraruz::SocialPlatforms::GameCenter::kNotAuthenticatedMessage), 0u);
}

// Without the kit the glue reports at once that Game Center is not supported; either callback kind
// gets the answer, and the stored one is cleared after use.
TEST_F(SocialTest, SigningInWithoutTheKitAnswersThatGameCenterIsNotSupported)
{
    ResetPlatformStatics();
    GameCenterPlatform* platform = GameCenterPlatform::New();
    // The answer arrives inside the call itself, so the records can be checked right after without
    // running a frame. The second sign-in also shows that the first one's callback is gone: it
    // gets its own answer, and the text form is not called again.
    platform->AuthenticateWithText(nullptr, Callback<bool, scripting::String*>("OnFlagText"));
    platform->Authenticate(nullptr, Callback<bool>("OnFlag"));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"flagText False GameCenter is not supported", "flag False"}));
    EXPECT_EQ(GameCenterPlatform::Statics()->authenticateCallback, nullptr);
    auto* user = static_cast<RazezAraruz::SocialPlatforms::LocalUserRecord*>(platform->get_currentUser());
    EXPECT_FALSE(user->get_authenticated());
    // The result without a pending callback only refreshes the user.
    std::int32_t result = 1;
    // The pending callback was cleared with its answer, so a further result finds none. The call
    // must end without an exception and without a new line, which leaves the count at the 2 from
    // the sign-ins above.
    EXPECT_EQ(CallByName("AuthenticateCallbackWrapper", {&result, nullptr}), nullptr);
    EXPECT_EQ(g_Calls.size(), 2u);
}

// The result statics the glue calls by name answer their callbacks; the reset callback stays stored,
// an empty description cache is answered with one log line, and a missing callback is not called.
TEST_F(SocialTest, TheResultStaticsAnswerTheirCallbacks)
{
    ResetPlatformStatics();
    scripting::Delegate* flag = Callback<bool>("OnFlag");
    scripting::Delegate* array = Callback<scripting::Array*>("OnArray");
    std::int32_t one = 1;
    std::int32_t zero = 0;
    struct Case
    {
        const char* name;
        // In the raw form CallByName takes, in each method's own parameter order. The callback is
        // a reference passed as it is, or null for none, and the numbers are addresses of the two
        // locals above, which outlive the table.
        std::vector<void*> arguments;
        const char* answer;
    };
    const Case cases[] = {
        {"ProgressCallbackWrapper", {flag, &one}, "flag True"},
        {"ProgressCallbackWrapper", {flag, &zero}, "flag False"},
        {"ScoreCallbackWrapper", {flag, &one}, "flag True"},
        {"ScoreCallbackWrapper", {flag, &zero}, "flag False"},
        {"LeaderboardCallbackWrapper", {flag, &one}, "flag True"},
        {"TriggerFriendsCallbackWrapper", {flag, &zero}, "flag False"},
        {"TriggerUsersCallbackWrapper", {array}, "array 0 UserRecord"},
        {"ScoreLoaderCallbackWrapper", {array, nullptr}, "array 0 ScoreRecord"},
        {"ProgressCallbackWrapper", {nullptr, &one}, nullptr},
        {"ScoreLoaderCallbackWrapper", {nullptr, nullptr}, nullptr},
        {"TriggerResetAchievementCallback", {&one}, nullptr},
    };
    for (const Case& c : cases)
    {
        g_Calls.clear();
        EXPECT_EQ(CallByName(c.name, c.arguments), nullptr) << c.name;
        EXPECT_EQ(g_Calls, c.answer != nullptr ? std::vector<std::string>{c.answer} : std::vector<std::string>{})
            << c.name;
    }

    g_Calls.clear();
    // The callback is stored in a static, so the results below find it although this platform
    // object is not used again. Before this call the same result static had nothing stored and
    // called nobody, as the last table row shows. Unlike the sign-in callback it is not cleared on
    // use, so both results answer it.
    GameCenterPlatform::New()->ResetAllAchievements(flag);
    EXPECT_EQ(CallByName("TriggerResetAchievementCallback", {&one}), nullptr);
    EXPECT_EQ(CallByName("TriggerResetAchievementCallback", {&zero}), nullptr);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"flag True", "flag False"})) << "the callback stays stored";

    g_Calls.clear();
    {
        LogCapture capture;
        EXPECT_EQ(CallByName("TriggerAchievementDescriptionCallback", {array}), nullptr);
        EXPECT_EQ(capture.Count(RazezAraruz::SocialPlatforms::GameCenter::kEmptyDescriptionsMessage), 1u);
        // Two null entries already count as a filled cache: the callback gets an array of 2, and
        // the message for an empty one is not logged a second time. The call with a null callback
        // adds neither a line nor an answer.
        Fresh(2);
        EXPECT_EQ(CallByName("TriggerAchievementDescriptionCallback", {array}), nullptr);
        EXPECT_EQ(CallByName("TriggerAchievementDescriptionCallback", {nullptr}), nullptr);
        EXPECT_EQ(capture.Count(RazezAraruz::SocialPlatforms::GameCenter::kEmptyDescriptionsMessage), 1u);
    }
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"array 0 AchievementInfo", "array 2 AchievementInfo"}));

    // An image for a profile that never arrived has nowhere to go; it is logged.
    std::int32_t two = 2;
    // Gives room for two users without filling either, so number 1 below is within range but names
    // no user. That case is logged and returns normally, whereas an achievement image for an
    // unfilled entry raises.
    ASSERT_EQ(CallByName("ClearUsers", {&two}), nullptr);
    LogCapture capture;
    EXPECT_EQ(CallByName("SetUserImage", {NewTexture(), &one}), nullptr);
    EXPECT_EQ(capture.entries().size(), 1u);
}

// The Game Center glue finds the statics by name and hands a description over by value, as its
// description loads do.
TEST_F(SocialTest, TheGlueFillsTheCacheByName)
{
    Fresh(1);
    // This is the native glue's own way in, unlike CallByName elsewhere. The cache starts at
    // length 1, so the length 2 afterwards can only come from this call.
    CallGameCenterMethod("ClearAchievementDescriptions", 2);
    ASSERT_EQ(scripting::ArrayLength(Cache()), 2u);
    ::GcAchievementDescriptionData data;
    // The global qualifier matters: this is the glue's struct, while the bare name would mean the
    // managed one through the using-declaration above. The glue's struct is read on the other side
    // as the managed one, so the layouts of the two must agree; the text, flag and number checks
    // below would show a shift.
    data.m_Identifier = scripting::StringNew("from-glue");
    data.m_Title = scripting::StringNew("Glued");
    data.m_Hidden = 1;
    data.m_Points = 25;
    CallGameCenterMethod("SetAchievementDescription", &data, 1);
    ASSERT_NE(Entry(1), nullptr);
    EXPECT_EQ(socialtests::Text(Entry(1)->m_Identifier), "from-glue");
    EXPECT_EQ(socialtests::Text(Entry(1)->m_Title), "Glued");
    EXPECT_TRUE(Entry(1)->m_Hidden);
    EXPECT_EQ(Entry(1)->m_Points, 25);
    RazezAraruz::Texture2D* texture = NewTexture();
    CallGameCenterMethod("SetAchievementDescriptionImage", texture, 1);
    EXPECT_EQ(Entry(1)->m_Image, texture);
    // The cache becomes an array of length 0 and not null, so readers can go on asking for its
    // length.
    CallGameCenterMethod("ClearAchievementDescriptions", 0);
    EXPECT_EQ(scripting::ArrayLength(Cache()), 0u) << "a failed load clears the cache";
}

TEST_F(SocialTest, TheClassInitialisationMakesTheCacheAnEmptyArray)
{
    ASSERT_NE(Cache(), nullptr) << "an array from the first access on";
    // Puts something in place for the initialiser to replace; the cache is already empty after
    // SetUp, so without this the length check below would prove nothing.
    Fresh(2);
    scripting::MethodRecord* initialiser =
        scripting::ClassGetMethodFromName(GameCenterPlatform::ManagedClass(), ".cctor", 0);
    ASSERT_NE(initialiser, nullptr);
    scripting::RuntimeInvoke(initialiser, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(Cache(), nullptr);
    EXPECT_EQ(scripting::ArrayLength(Cache()), 0u);
    EXPECT_EQ(scripting::ObjectGetClass(Cache()),
              scripting::ArrayClassOf(AchievementInfo::ManagedClass(), 1));
}

// Loads of the same size keep the array and its entries; any other size (0 included) gives a new
// array of null entries.
TEST_F(SocialTest, ClearingKeepsAnArrayOfTheSameLengthAndReplacesAnyOther)
{
    Fresh(3);
    scripting::Array* first = Cache();
    ASSERT_EQ(scripting::ArrayLength(first), 3u);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Entry(std::size_t(i)), nullptr);
        ASSERT_EQ(Set(Description(("a" + std::to_string(i)).c_str(), 0, 10 * i), i), nullptr);
    }
    // Remembered by address to show that a clear of the same length leaves the very entry in its
    // slot, not merely an equal one.
    AchievementInfo* kept = Entry(1);
    struct Step
    {
        std::int32_t size;
        bool sameArray;
    };
    // Each step is compared with the array left by the step before, starting at length 3. So 3 to
    // 3 keeps the array, 3 to 2 replaces it, 2 to 2 keeps it, 2 to 0 replaces it, 0 to 0 keeps it,
    // and 0 to 3 makes a new one with null entries, although an array of 3 existed at the start.
    const Step steps[] = {{3, true}, {2, false}, {2, true}, {0, false}, {0, true}, {3, false}};
    for (const Step& step : steps)
    {
        scripting::Array* before = Cache();
        ASSERT_EQ(Clear(step.size), nullptr);
        EXPECT_EQ(Cache() == before, step.sameArray) << step.size;
        ASSERT_EQ(scripting::ArrayLength(Cache()), std::size_t(step.size));
        if (!step.sameArray)
        {
            for (std::size_t i = 0; i < std::size_t(step.size); ++i)
                EXPECT_EQ(Entry(i), nullptr) << step.size;
        }
        // True for the first step only. The last step also has size 3, but it makes a new array
        // and falls under the null check above.
        if (step.size == 3 && step.sameArray)
        {
            EXPECT_EQ(Entry(1), kept) << "entries kept";
        }
    }
}

TEST_F(SocialTest, ADescriptionIsStoredAsItsInfoAndIndicesOutsideTheCacheRaise)
{
    Fresh(2);
    ASSERT_EQ(Set(Description("secret", 2, 50), 1), nullptr);
    AchievementInfo* info = Entry(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(socialtests::Text(info->m_Identifier), "secret");
    EXPECT_EQ(socialtests::Text(info->m_Title), "title of secret");
    EXPECT_EQ(socialtests::Text(info->m_AchievedDescription), "done");
    EXPECT_EQ(socialtests::Text(info->m_UnachievedDescription), "to do");
    EXPECT_TRUE(info->m_Hidden) << "hidden 2 reads as hidden";
    EXPECT_EQ(info->m_Points, 50);
    EXPECT_EQ(info->m_Image, nullptr);

    // The cache has 2 entries, so these are the first index past the end, a negative one and one
    // far beyond. Each must raise before anything is written, which the two checks on the entries
    // confirm.
    for (std::int32_t number : {2, -1, 1 << 30})
    {
        EXPECT_EQ(ExceptionClassName(Set(Description("x", 0, 1), number)), "System.IndexOutOfRangeException")
            << number;
        EXPECT_EQ(Entry(0), nullptr);
        EXPECT_EQ(Entry(1), info) << "unchanged";
    }
    ASSERT_EQ(Set(Description("again", 0, 5), 1), nullptr);
    // Setting a filled index makes a new info object instead of rewriting the old one, so a script
    // that kept the earlier object still holds it unchanged.
    EXPECT_NE(Entry(1), info) << "replaced";
    EXPECT_FALSE(Entry(1)->m_Hidden);
}

TEST_F(SocialTest, AnImageOutsideTheCacheOnlyLogsAndAnUnsetEntryRaises)
{
    Fresh(2);
    ASSERT_EQ(Set(Description("one", 0, 1), 0), nullptr);
    RazezAraruz::Texture2D* texture = NewTexture();
    {
        LogCapture capture;
        // The nearest indices outside a cache of 2. Unlike SetAchievementDescription, which raises
        // for such numbers, the image call logs and returns normally.
        for (std::int32_t number : {-1, 2})
        {
            EXPECT_EQ(SetImage(texture, number), nullptr);
            const std::string message =
                "SetAchievementDescriptionImage: index " + std::to_string(number) + " is out of range";
            EXPECT_EQ(capture.Count(message.c_str()), 1u) << number;
        }
        // One line for each of the two numbers and nothing else, so the message is neither
        // repeated nor joined by another.
        EXPECT_EQ(capture.entries().size(), 2u);
        EXPECT_EQ(Entry(0)->m_Image, nullptr);
    }
    // Index 1 passes the range check but its entry is still null, and storing an image needs an
    // object to store it in. A description therefore has to be set before its image.
    EXPECT_EQ(ExceptionClassName(SetImage(texture, 1)), "System.NullReferenceException") << "never set";
    ASSERT_EQ(SetImage(texture, 0), nullptr);
    EXPECT_EQ(Entry(0)->m_Image, texture);
    ASSERT_EQ(SetImage(nullptr, 0), nullptr);
    EXPECT_EQ(Entry(0)->m_Image, nullptr) << "a null texture is stored as null";
}
} // namespace
} // namespace enginetests
