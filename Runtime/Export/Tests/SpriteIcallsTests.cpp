// Sprites and late atlas binding through managed code: RazezAraruz.Sprite's members over the engine
// sprite (Create's checks, the native creation's refusal of a missing texture, UVs without a texture),
// and the native sprite atlas manager talking to RazezAraruz.U2D.SpriteAtlasManager: requests for
// missing tags, listeners answering with the registering action, sprites bound in arrival order,
// double and null registration, nobody listening, a listener that raises, and the purge of atlases
// that went away.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/SpriteAtlasManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace atlases
{
using ManagedAtlas = RazezAraruz::U2D::SpriteAtlas;
using RazezAraruz::U2D::SpriteAtlasAction;

// What the fixture listeners heard, and how the request listener answers.
struct Heard
{
    std::vector<std::string> requested;
    std::vector<int32_t> registered;
    ManagedAtlas* answer = nullptr; // registered at once from the request, when set
    bool raise = false;             // the request listener raises after recording
    std::function<void()> during;   // run by the request listener, when set
};
// The delegates in Listen are made with a null target, so the listener methods have no object of
// their own to keep state in. Tests hand them their orders and read back what they heard through
// this one global, which the fixture resets before and after each test.
inline Heard g_Heard;

// The member list file is included three times under different macros: here to declare the
// methods, below to define their managed entries, and last to register them with the class. Listen
// finds both methods by name and argument count, so a renamed method or changed parameter list
// must be matched there.
struct Listener : scripting::Object
{
    SCRIPTING_OBJECT(Listener, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/AtlasListener.members.inc"
};
// Recording comes first, so a tag is noted even when the call ends in an exception. The extra
// work, the answer and the raise then follow in that order, each on its own switch in g_Heard.
void Listener::Requested(scripting::String* tag, SpriteAtlasAction* action)
{
    std::string text;
    scripting::StringToUtf8(tag, text);
    g_Heard.requested.push_back(text);
    if (g_Heard.during)
        g_Heard.during();
    // Invoking the action registers the atlas before this method returns, so sprites waiting on
    // the tag are bound while the manager's Update is still running.
    if (g_Heard.answer != nullptr)
        action->Invoke(g_Heard.answer);
    if (g_Heard.raise)
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(),
                                                 "the listener failed"));
}
void Listener::Registered(ManagedAtlas* atlas)
{
    // The instance ID is kept instead of the managed pointer, so a test can compare it directly
    // with the native atlas.
    g_Heard.registered.push_back(ScriptingObjectGetInstanceID(atlas));
}

#define SCRIPTING_MEMBERS_DEFINE Listener
#include "Runtime/Export/Tests/AtlasListener.members.inc"
} // namespace atlases
} // namespace enginetests

SCRIPTING_CLASS(enginetests::atlases::Listener, "ExportTests", "AtlasListener",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/AtlasListener.members.inc"
}

namespace enginetests
{
namespace
{
using atlases::g_Heard;
using atlases::ManagedAtlas;
using ManagedSprite = RazezAraruz::Sprite;
using ManagedTexture2D = RazezAraruz::Texture2D;
using RazezAraruz::U2D::SpriteAtlasManager;

// Sprites and atlas entries both build their keys here, so equal words match and different words
// do not. Word 11 gives 11 in the first slot, 0xFFFFFFF4 in the last and 33 as the second part.
SpriteRenderDataKey KeyOf(uint32_t word)
{
    SpriteRenderDataKey key;
    key.first.data[0] = word;
    key.first.data[3] = ~word;
    // The cast comes before the multiplication so that a large word is tripled in 64 bits and does
    // not wrap at 32.
    key.second = int64_t(word) * 3;
    return key;
}

// Records the order in which sprites hear of changes to their render data.
class OrderUser : public SpriteUser
{
public:
    // The log is held by reference and must outlive this object, which is why tests declare the
    // vector before the users.
    OrderUser(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name)
    {
        node.user = this;
    }
    // The users are locals of the test. Unlinking takes the node out of the sprite's list, so that
    // the sprite cannot call a user that has gone out of scope.
    ~OrderUser() override { node.Unlink(); }
    void OnSpriteDestroyed(Sprite&) override { m_Log.push_back(m_Name + " destroyed"); }
    void OnSpriteRenderDataChanged(Sprite& sprite) override
    {
        // The word depends on the state at the moment of the call: " bound" when the render data's
        // UVs are marked dirty, " changed" otherwise. A test that expects "early bound" therefore
        // also checks that the mark is set before users are told.
        m_Log.push_back(m_Name + (sprite.GetRenderData().IsUVDirty() ? " bound" : " changed"));
    }
    SpriteUserNode node;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class SpriteAtlasBinding : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and registrations made on first use stay for the process, so allocations
        // under this label would otherwise look like leaks of whichever test came first.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Heard = atlases::Heard();
        ClearListeners();
        ASSERT_NE(GetSpriteAtlasManager(), nullptr);
    }
    void TearDown() override
    {
        ClearListeners();
        // Besides the recorded tags this drops the during callback, which may hold references to
        // locals of the test that has just ended.
        g_Heard = atlases::Heard();
        EngineTest::TearDown();
    }
    // The managed statics outlive a test: each starts with no listener.
    static void ClearListeners()
    {
        // Setting the static fields directly removes whatever was added, without needing the
        // delegates that a remove call would ask for.
        SpriteAtlasManager::Statics()->atlasRequested = nullptr;
        SpriteAtlasManager::Statics()->atlasRegistered = nullptr;
    }
    ::SpriteAtlasManager& Manager() { return *GetSpriteAtlasManager(); }
    ::Sprite* NewSprite(const char* name, std::vector<const char*> tags, uint32_t key)
    {
        // The sprite is made without a texture and is not bound: the caller chooses when
        // BindToAtlas runs, as the order of those calls is what several tests check.
        auto* sprite = static_cast<::Sprite*>(NewObjectOfType(::Sprite::GetClassRuntimeType()));
        sprite->SetName(name);
        for (const char* tag : tags)
            sprite->GetAtlasTags().push_back(core::string(tag));
        // This key is what the sprite is looked up by inside an atlas. The tag only selects which
        // atlases are considered.
        sprite->GetRenderDataKey() = KeyOf(key);
        return sprite;
    }
    ::Texture2D* NewPage(const char* name)
    {
        auto* page = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
        page->SetName(name);
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_TRUE(page->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
        return page;
    }
    // An atlas under the tag holding data for the keys, on the page.
    SpriteAtlas* NewAtlas(const char* tag, std::vector<uint32_t> keys, ::Texture2D* page)
    {
        auto* atlas = static_cast<SpriteAtlas*>(NewObjectOfType(SpriteAtlas::GetClassRuntimeType()));
        atlas->SetTag(tag);
        for (uint32_t key : keys)
        {
            SpriteAtlasData data;
            data.texture = PPtr<::Texture2D>(page);
            // The rectangle's x repeats the key, so a test can tell which entry a sprite received:
            // a sprite with key 11 must read x as 11.
            data.textureRect = SpriteRect{float(key), 0.0f, 8.0f, 8.0f};
            // The two bits are what the managed sprite later reports as packed and as packing mode
            // 1.
            data.settingsRaw = kSpriteSettingPacked | kSpriteSettingPackingMode;
            atlas->AddRenderData(KeyOf(key), data);
        }
        return atlas;
    }
    static ManagedAtlas* Wrapper(SpriteAtlas* atlas)
    {
        return static_cast<ManagedAtlas*>(ManagedObjectForNative(atlas));
    }
    // Both delegates are static ones, with a null target. The numbers 2 and 1 are the parameter
    // counts of Requested and Registered and are part of the lookup.
    static void Listen(bool requests, bool registrations)
    {
        if (requests)
            SpriteAtlasManager::add_atlasRequested(scripting::DelegateNew(
                RazezAraruz::U2D::RequestAtlasCallback::ManagedClass(), nullptr,
                scripting::ClassGetMethodFromName(atlases::Listener::ManagedClass(), "Requested", 2),
                nullptr));
        if (registrations)
            SpriteAtlasManager::add_atlasRegistered(scripting::DelegateNew(
                RazezAraruz::U2D::SpriteAtlasAction::ManagedClass(), nullptr,
                scripting::ClassGetMethodFromName(atlases::Listener::ManagedClass(), "Registered", 1),
                nullptr));
    }
};
} // namespace

TEST_F(SpriteAtlasBinding, UnregisteredTagsAreRequestedOnceEachInSortedOrder)
{
    Listen(true, false);
    ::Sprite* first = NewSprite("first", {"zeta", "alpha", "Mid"}, 1);
    ::Sprite* second = NewSprite("second", {"alpha", "al", "zeta"}, 2);
    // No atlas is registered yet, so both sprites stay unbound and are put on the waiting list of
    // each of their tags.
    first->BindToAtlas(true);
    second->BindToAtlas(true);
    EXPECT_EQ(first->GetSpriteAtlasInstanceID(), 0);
    // Six tags were given, but "alpha" and "zeta" occur in both sprites, which leaves Mid, al,
    // alpha and zeta.
    ASSERT_EQ(Manager().GetPendingSprites().size(), 4u);
    const auto alpha = Manager().GetPendingSprites().Find(core::string("alpha"));
    ASSERT_NE(alpha, Manager().GetPendingSprites().end());
    // The sprites waiting on one tag are kept in the order they asked, which later decides the
    // order in which they are bound.
    EXPECT_EQ(std::vector<int32_t>(alpha->second.begin(), alpha->second.end()),
              (std::vector<int32_t>{first->GetInstanceID(), second->GetInstanceID()}));
    EXPECT_TRUE(g_Heard.requested.empty()) << "requests wait for the update";

    Manager().Update();
    // Byte order: upper case before lower case, a prefix before the longer tag.
    EXPECT_EQ(g_Heard.requested, (std::vector<std::string>{"Mid", "al", "alpha", "zeta"}));
    // Being heard is enough to take a tag off the request list. The listener registered no atlas
    // here, and the sprites are still waiting.
    EXPECT_TRUE(Manager().GetRequestedTags().empty());
    EXPECT_FALSE(Manager().HasPendingRequests());
    Manager().Update();
    EXPECT_EQ(g_Heard.requested.size(), 4u) << "answered tags are not offered again";
    // A sprite waiting on an already pending tag asks for nothing new.
    NewSprite("third", {"zeta"}, 3)->BindToAtlas(true);
    Manager().Update();
    // "zeta" already has waiting sprites, so the third one joins them without putting the tag back
    // on the request list.
    EXPECT_EQ(g_Heard.requested.size(), 4u);
}

TEST_F(SpriteAtlasBinding, AnAtlasRegisteredFromTheRequestBindsTheWaitingSpritesInArrivalOrder)
{
    Listen(true, true);
    ::Texture2D* page = NewPage("page");
    // One atlas holds an entry for each of the two sprites, so a single registration has to bind
    // both.
    SpriteAtlas* atlas = NewAtlas("ui", {11, 12}, page);
    std::vector<std::string> log;
    ::Sprite* early = NewSprite("early", {"ui"}, 11);
    ::Sprite* late = NewSprite("late", {"ui"}, 12);
    OrderUser earlyUser(log, "early");
    OrderUser lateUser(log, "late");
    early->AddUser(earlyUser.node);
    late->AddUser(lateUser.node);
    early->BindToAtlas(true);
    late->BindToAtlas(true);
    EXPECT_EQ(early->GetTexture(), nullptr);

    // With the answer set, Update calls the listener once for "ui", the listener invokes the
    // action, and the registration binds the waiting sprites, all before Update returns.
    g_Heard.answer = Wrapper(atlas);
    Manager().Update();
    EXPECT_EQ(g_Heard.requested, (std::vector<std::string>{"ui"}));
    // Comparing the whole log also proves that each sprite told its user exactly once and that
    // nothing was reported while they were only waiting.
    EXPECT_EQ(log, (std::vector<std::string>{"early bound", "late bound"}));
    EXPECT_EQ(g_Heard.registered, (std::vector<int32_t>{atlas->GetInstanceID()}));
    EXPECT_EQ(early->GetSpriteAtlasInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(early->GetTexture(), page);
    EXPECT_EQ(early->GetTextureRect().x, 11.0f);
    EXPECT_EQ(late->GetTextureRect().x, 12.0f);
    // Once its atlas is known the tag has no more waiting sprites and its entry is removed, not
    // left empty.
    EXPECT_TRUE(Manager().GetPendingSprites().empty());

    // The managed sprite reads the bound data: packed in rectangle mode keeps its texture rectangle.
    auto* managed = static_cast<ManagedSprite*>(ManagedObjectForNative(late));
    EXPECT_TRUE(managed->get_packed());
    EXPECT_EQ(managed->get_packingMode(), 1);
    EXPECT_EQ(managed->get_textureRect().m_XMin, 12.0f);
    // The managed texture is turned back into its native object, since the wrapper itself cannot
    // be compared with the page.
    EXPECT_EQ(ManagedRefToNativeOrThrow(managed->get_texture()), page);
    EXPECT_TRUE(Wrapper(atlas)->CanBindTo(managed));
    // A sprite registered later finds the atlas at once.
    ::Sprite* after = NewSprite("after", {"other", "ui"}, 12);
    // "other" has no atlas but "ui" does, and one match is enough to bind without an Update. Key
    // 12 is already used by the late sprite: an atlas entry can serve more than one sprite.
    after->BindToAtlas(true);
    EXPECT_EQ(after->GetSpriteAtlasInstanceID(), atlas->GetInstanceID());
}

TEST_F(SpriteAtlasBinding, RegisteringTwiceKeepsOneEntryButTellsListenersTwiceAndNullDoesNothing)
{
    Listen(false, true);
    SpriteAtlas* atlas = NewAtlas("ui", {1}, NewPage("page"));
    SpriteAtlasManager::Register(Wrapper(atlas));
    SpriteAtlasManager::Register(Wrapper(atlas));
    const auto entry = Manager().GetAtlasesByTag().Find(core::string("ui"));
    ASSERT_NE(entry, Manager().GetAtlasesByTag().end());
    // The tag's list holds the atlas ID once after two registrations, so the second call adds no
    // duplicate.
    EXPECT_EQ(std::vector<int32_t>(entry->second.begin(), entry->second.end()),
              (std::vector<int32_t>{atlas->GetInstanceID()}));
    // The event follows the calls, not the changes to the table: two registrations of the same
    // atlas are heard twice.
    EXPECT_EQ(g_Heard.registered.size(), 2u);

    SpriteAtlasManager::Register(nullptr);
    // ObjectNew makes the wrapper without running a constructor, so no native atlas stands behind
    // it. Registering it must neither raise, add an entry nor reach the listener, just as with
    // null.
    auto* unbound = static_cast<ManagedAtlas*>(scripting::ObjectNew(ManagedAtlas::ManagedClass()));
    SpriteAtlasManager::Register(unbound);
    EXPECT_EQ(g_Heard.registered.size(), 2u);
    EXPECT_EQ(Manager().GetAtlasesByTag().size(), 1u);
    // An atlas wrapper without a native atlas cannot be asked.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->CanBindTo(nullptr); })),
              "System.NullReferenceException");
    // With a live atlas a null sprite is an ordinary answer of false. Only the missing receiver
    // above raises.
    EXPECT_FALSE(Wrapper(atlas)->CanBindTo(nullptr));
}

TEST_F(SpriteAtlasBinding, NobodyListeningStopsAtTheFirstTagAndKeepsAllRequested)
{
    ::Sprite* sprite = NewSprite("lonely", {"c", "a", "b"}, 1);
    // The tags are given out of order on purpose: the dispatch sorts them, so "a" is the one named
    // in the warning below.
    sprite->BindToAtlas(true);
    {
        // The capture has its own scope so that the second Update further down is counted apart
        // from this one.
        LogCapture capture;
        Manager().Update();
        EXPECT_EQ(capture.Count("SpriteAtlasManager.atlasRequested wasn't listened to while a requested."),
                  1u);
        // The shorter text would match a warning for any tag. A count of one shows that the
        // dispatch ended at "a" and did not go on to "b" and "c".
        EXPECT_EQ(capture.Count("wasn't listened to"), 1u);
    }
    std::vector<std::string> kept;
    for (const core::string& tag : Manager().GetRequestedTags())
        kept.push_back(tag.c_str());
    EXPECT_EQ(kept, (std::vector<std::string>{"a", "b", "c"}));
    // The list of tags and the pending flag are separate. The tags are kept, but the flag is
    // cleared, so an update with nothing new does not repeat the warning.
    EXPECT_FALSE(Manager().HasPendingRequests());
    {
        LogCapture capture;
        Manager().Update();
        EXPECT_EQ(capture.Count("wasn't listened to"), 0u) << "offered again only after a new request";
    }
    // A new waiting tag dispatches again: the first tag is offered first, now to a listener.
    Listen(true, false);
    // Asking for "d" sets the flag again, and the next dispatch walks the whole list, so the three
    // tags left over from before are offered along with the new one.
    NewSprite("another", {"d"}, 2)->BindToAtlas(true);
    Manager().Update();
    EXPECT_EQ(g_Heard.requested, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(Manager().GetRequestedTags().empty());
}

TEST_F(SpriteAtlasBinding, ATagThatStartsWaitingDuringTheDispatchIsOfferedAtTheNextUpdate)
{
    Listen(true, false);
    NewSprite("first", {"a"}, 1)->BindToAtlas(true);
    // The callback runs for every request, including the one for "b" in the second Update. The
    // flag keeps it from making a further sprite then.
    bool made = false;
    g_Heard.during = [&]
    {
        if (made)
            return;
        made = true;
        // This binds a sprite while Update is still going through the tags, so the request list
        // grows during its own dispatch.
        NewSprite("second", {"b"}, 2)->BindToAtlas(true);
    };
    Manager().Update();
    EXPECT_EQ(g_Heard.requested, (std::vector<std::string>{"a"}));
    // The size is asserted before the first element is read, as indexing an empty list would be
    // invalid.
    ASSERT_EQ(Manager().GetRequestedTags().size(), 1u);
    EXPECT_EQ(Manager().GetRequestedTags()[0], "b");
    // The end of the first dispatch clears only what it offered. The request made in the middle
    // must leave the flag set, or "b" would wait until some other sprite asked for a tag.
    EXPECT_TRUE(Manager().HasPendingRequests());
    Manager().Update();
    EXPECT_EQ(g_Heard.requested, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Manager().GetRequestedTags().empty());
    EXPECT_FALSE(Manager().HasPendingRequests());
}

TEST_F(SpriteAtlasBinding, AListenerThatRaisesIsLoggedWithTheContextAndStopsTheDispatch)
{
    Listen(true, false);
    g_Heard.raise = true;
    // "a" sorts before "b", so it is the tag the listener fails on.
    NewSprite("s", {"b", "a"}, 1)->BindToAtlas(true);
    LogCapture capture;
    Manager().Update();
    // The managed exception does not come out of Update: it is caught there and logged once with
    // this text.
    EXPECT_EQ(capture.Count(kSpriteAtlasRequestExceptionText), 1u);
    EXPECT_EQ(g_Heard.requested, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(Manager().HasPendingRequests());
    // Both tags stay, even "a", which the listener did hear before it raised. With the flag
    // cleared they are not retried on every update, only after a new request.
    EXPECT_EQ(Manager().GetRequestedTags().size(), 2u);
}

TEST_F(SpriteAtlasBinding, SeveralMatchingAtlasesWarnAndTheLowestInstanceIDWins)
{
    ::Texture2D* page = NewPage("page");
    SpriteAtlas* first = NewAtlas("one", {5}, page);
    SpriteAtlas* second = NewAtlas("two", {5}, page);
    // Registration order and the sprite's tag order both put "two" first, while the winner is
    // decided by instance ID alone.
    SpriteAtlasManager::Register(Wrapper(second));
    SpriteAtlasManager::Register(Wrapper(first));
    ::Sprite* sprite = NewSprite("both", {"two", "one"}, 5);
    LogCapture capture;
    sprite->BindToAtlas(true);
    // Which atlas gets the lower ID is not assumed. The expected text lists the tags in ID order
    // with a comma after each, so the last one has a trailing comma too.
    const bool firstIsLower = first->GetInstanceID() < second->GetInstanceID();
    const std::string tags = firstIsLower ? "one,two," : "two,one,";
    EXPECT_EQ(
        capture.Count(
            ("Sprite both matches more than one atlases (" + tags + "). Default to first atlas.").c_str()),
        1u);
    EXPECT_EQ(sprite->GetSpriteAtlasInstanceID(), std::min(first->GetInstanceID(), second->GetInstanceID()));
}

TEST_F(SpriteAtlasBinding, AnAtlasThatWentAwayIsSkippedThenPurged)
{
    Listen(true, false);
    SpriteAtlas* atlas = NewAtlas("ui", {1}, NewPage("page"));
    SpriteAtlasManager::Register(Wrapper(atlas));
    // The table refers to atlases by instance ID, so destroying the atlas leaves its entry behind
    // under "ui".
    DestroyObjectImmediately(atlas);
    ::Sprite* sprite = NewSprite("s", {"ui"}, 1);
    sprite->BindToAtlas(true);
    EXPECT_EQ(sprite->GetSpriteAtlasInstanceID(), 0);
    // Binding finds only an ID with no atlas behind it. It skips the entry and marks the table as
    // stale but leaves the removal to the next update, so the tag is still counted here.
    EXPECT_TRUE(Manager().HasStaleAtlasEntries());
    EXPECT_EQ(Manager().GetAtlasesByTag().size(), 1u);
    Manager().Update();
    EXPECT_FALSE(Manager().HasStaleAtlasEntries());
    EXPECT_EQ(Manager().GetAtlasesByTag().size(), 0u) << "the tag's only atlas went, so did the tag";
    // The dead entry did not count as an answer: the sprite was put on the waiting list, and the
    // same update that purges the table also requests the tag.
    EXPECT_EQ(g_Heard.requested, (std::vector<std::string>{"ui"}));
}

TEST_F(SpriteAtlasBinding, RequestAtlasWithoutListenersAnswersFalseAndTheActionIsCached)
{
    EXPECT_FALSE(SpriteAtlasManager::RequestAtlas(scripting::StringNew("x")));
    SpriteAtlasManager::PostRegisteredAtlas(nullptr); // no listener: nothing happens
    // The second call must return the same delegate, not an equal new one, so pointers are
    // compared.
    RazezAraruz::U2D::SpriteAtlasAction* action = SpriteAtlasManager::RegisterAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(SpriteAtlasManager::RegisterAction(), action);
    // A delegate of another class is refused by both events.
    scripting::Delegate* other = scripting::DelegateNew(
        scripting::Action::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(atlases::Listener::ManagedClass(), "Registered", 1), nullptr);
    // If no delegate can be made from this class and method there is nothing to pass in, and the
    // two checks are left out.
    if (other != nullptr)
    {
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { SpriteAtlasManager::add_atlasRequested(other); })),
                  "System.InvalidCastException");
        EXPECT_EQ(ExceptionClassName(CatchManaged([&] { SpriteAtlasManager::add_atlasRegistered(other); })),
                  "System.InvalidCastException");
    }
}

class SpriteMembers : public SpriteAtlasBinding
{
protected:
    ManagedTexture2D* NewManagedTexture(int width, int height)
    {
        auto* wrapper =
            static_cast<ManagedTexture2D*>(scripting::ObjectNew(ManagedTexture2D::ManagedClass()));
        // ObjectNew only allocates the wrapper. This call plays the part of the managed
        // constructor and makes the native texture.
        wrapper->ConstructWithFormat(width, height, kTexFormatRGBA32, false);
        // The texture is handed over by instance ID, not by pointer, as a test may destroy it
        // before tear down.
        if (Object* native = NativePtrFromManagedObject(wrapper))
            DestroyAtTearDown(native->GetInstanceID());
        return wrapper;
    }
    // Null is the answer both for a wrapper with no native object and for one whose object is not
    // a sprite, so callers need just one check.
    static ::Sprite* Native(ManagedSprite* sprite)
    {
        Object* object = NativePtrFromManagedObject(sprite);
        return object != nullptr && object->Is<::Sprite>() ? static_cast<::Sprite*>(object) : nullptr;
    }
    // The sprite is passed through so that the call can be wrapped around Create. If Create
    // raises, Keep is not reached and there is nothing to clean up.
    static ManagedSprite* Keep(ManagedSprite* sprite)
    {
        if (::Sprite* native = Native(sprite))
            DestroyAtTearDown(native->GetInstanceID());
        return sprite;
    }
};

TEST_F(SpriteMembers, CreateChecksItsArgumentsAndMakesTheSprite)
{
    ManagedTexture2D* texture = NewManagedTexture(64, 32);
    using RazezAraruz::Rect;
    using RazezAraruz::SpriteMeshType;
    using RazezAraruz::Vector2;
    using RazezAraruz::Vector4;
    struct Case
    {
        const char* what;
        Rect rect;
        Vector2 pivot;
        float pixelsPerUnit;
        SpriteMeshType meshType;
        const char* raised; // "" when a sprite is made
        // The offset is in pixels from the rectangle's centre: a pivot of (0, 0) on 40 x 20 gives
        // (0 - 0.5) * 40 = -20 and (0 - 0.5) * 20 = -10, and a centred pivot gives 0.
        float offsetX, offsetY;
        bool tightBit;
    };
    // The texture is 64 x 32. An end exactly on the edge is accepted, as with 0 + 64 = 64 and 1 +
    // 31 = 32, while 64.5 and 1 + 32 = 33 are refused.
    const Case cases[] = {
        {"a rectangle ending on the edge",
         {0, 0, 64, 32},
         {0.5f, 0.5f},
         100,
         SpriteMeshType::FullRect,
         "",
         0,
         0,
         false},
        {"pivot at the lower left",
         {0, 0, 40, 20},
         {0, 0},
         50,
         SpriteMeshType::FullRect,
         "",
         -20,
         -10,
         false},
        {"a 31-pixel tight request",
         {1, 1, 31, 31},
         {0.5f, 0.5f},
         100,
         SpriteMeshType::Tight,
         "",
         0,
         0,
         true},
        {"past the right edge",
         {0, 0, 64.5f, 8},
         {0.5f, 0.5f},
         100,
         SpriteMeshType::FullRect,
         "System.ArgumentException",
         0,
         0,
         false},
        {"past the top edge",
         {0, 1, 8, 32},
         {0.5f, 0.5f},
         100,
         SpriteMeshType::FullRect,
         "System.ArgumentException",
         0,
         0,
         false},
        {"pixels per unit 0",
         {0, 0, 8, 8},
         {0.5f, 0.5f},
         0,
         SpriteMeshType::FullRect,
         "System.ArgumentException",
         0,
         0,
         false},
        {"pixels per unit below 0",
         {0, 0, 8, 8},
         {0.5f, 0.5f},
         -1,
         SpriteMeshType::FullRect,
         "System.ArgumentException",
         0,
         0,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManagedSprite* made = nullptr;
        const std::string raised = ExceptionClassName(CatchManaged(
            [&] {
                made = Keep(ManagedSprite::Create(texture, c.rect, c.pivot, c.pixelsPerUnit, 0, c.meshType));
            }));
        EXPECT_EQ(raised, c.raised);
        if (*c.raised != '\0')
            continue;
        ::Sprite* native = Native(made);
        // A failed assertion leaves the whole test, so the cases after it do not run. The trace
        // names the case at fault.
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(made->get_rect().m_Width, c.rect.m_Width);
        EXPECT_EQ(made->get_pixelsPerUnit(), c.pixelsPerUnit);
        // The pivot goes in as a fraction of the rectangle and comes back in pixels: 0.5 on a
        // width of 64 reads as 32.
        EXPECT_EQ(made->get_pivot().x, c.pivot.x * c.rect.m_Width);
        EXPECT_EQ(native->GetOffset().x, c.offsetX);
        EXPECT_EQ(native->GetOffset().y, c.offsetY);
        EXPECT_EQ((native->GetRenderData().settingsRaw & kSpriteSettingTightMesh) != 0, c.tightBit);
        // Six indices are the two triangles of a plain quad. The 31-pixel tight request gets the
        // quad as well, although its tight bit stays set.
        EXPECT_EQ(native->GetRenderData().GetSharedMesh().GetIndexCount(), 6u);
        EXPECT_EQ(ManagedRefToNativeOrThrow(made->get_texture()), NativePtrFromManagedObject(texture));
        EXPECT_FALSE(made->get_packed());
        EXPECT_GT(native->GetSpriteID(), 0u);
    }
    // The four-argument form asks for a tight mesh, no border and no physics shape.
    ManagedSprite* shortForm =
        Keep(ManagedSprite::Create(texture, Rect{0, 0, 32, 32}, Vector2{0.5f, 0.5f}, 100));
    ASSERT_NE(Native(shortForm), nullptr);
    EXPECT_NE(Native(shortForm)->GetRenderData().settingsRaw & kSpriteSettingTightMesh, 0u);
    EXPECT_EQ(shortForm->get_border().x, 0.0f);
    EXPECT_EQ(Native(shortForm)->GetExtrude(), 0u);
    EXPECT_TRUE(Native(shortForm)->GetPhysicsShape().empty());

    // A null texture: Create answers null, even with a bad scale; the native creation refuses it.
    EXPECT_EQ(ManagedSprite::Create(nullptr, Rect{0, 0, 8, 8}, Vector2{0.5f, 0.5f}, 0), nullptr);
    LogCapture capture;
    const ScriptingExceptionPtr refused = CatchManaged(
        [&]
        {
            // This calls the native creation directly, without Create's own null check, which
            // would have answered null before the engine was reached.
            ManagedSprite::CreateSprite(nullptr, Rect{0, 0, 8, 8}, Vector2{0.5f, 0.5f}, 100, 0,
                                        SpriteMeshType::Tight, Vector4{0, 0, 0, 0}, false);
        });
    EXPECT_EQ(ExceptionClassName(refused), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(refused), "texture");
    EXPECT_EQ(capture.Count(""), 0u) << "nothing was made, nothing logged";
}

TEST_F(SpriteMembers, WithoutItsTextureASpriteReportsWholeUVsAndNoTexture)
{
    ManagedTexture2D* texture = NewManagedTexture(64, 64);
    using RazezAraruz::Rect;
    using RazezAraruz::Vector2;
    ManagedSprite* sprite =
        Keep(ManagedSprite::Create(texture, Rect{16, 16, 16, 16}, Vector2{0.5f, 0.5f}, 100));
    // The rectangle starts at 16 and ends at 32 on a 64-pixel texture, so the UVs run from 16 / 64
    // = 0.25 to 32 / 64 = 0.5.
    const RazezAraruz::Vector4 outer = sprite->GetOuterUVs();
    EXPECT_FLOAT_EQ(outer.x, 0.25f);
    EXPECT_FLOAT_EQ(outer.z, 0.5f);
    // Only the native texture goes away. The sprite lives on with a reference that no longer leads
    // to an object.
    DestroyObjectImmediately(NativePtrFromManagedObject(texture));
    EXPECT_EQ(sprite->get_texture(), nullptr);
    // All three ways of asking must agree on the fallback, which is the full range from 0 to 1 and
    // not the 0.25 to 0.5 read before.
    for (const RazezAraruz::Vector4 uvs : {sprite->GetOuterUVs(), sprite->GetInnerUVs(),
                                           RazezAraruz::Sprites::DataUtility::GetOuterUV(sprite)})
    {
        EXPECT_EQ(uvs.x, 0.0f);
        EXPECT_EQ(uvs.y, 0.0f);
        EXPECT_EQ(uvs.z, 1.0f);
        EXPECT_EQ(uvs.w, 1.0f);
    }
    // The bounds come from the sprite's own data and survive the loss of the texture: 16 pixels at
    // 100 per unit are 0.16 wide, half of which is 0.08. The depth extent does not follow from the
    // rectangle.
    const RazezAraruz::Bounds bounds = sprite->get_bounds();
    EXPECT_FLOAT_EQ(bounds.m_Extents.x, 0.08f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.z, 0.1f);
    // A wrapper without a sprite raises from every member.
    auto* dead = static_cast<ManagedSprite*>(scripting::ObjectNew(ManagedSprite::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { dead->get_rect(); })), "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { dead->GetPadding(); })), "System.NullReferenceException");
    // The static helper has no receiver, but a null sprite argument ends in the same exception as
    // an unbound one.
    EXPECT_EQ(
        ExceptionClassName(CatchManaged([&] { RazezAraruz::Sprites::DataUtility::GetMinSize(nullptr); })),
        "System.NullReferenceException");
}
} // namespace enginetests
