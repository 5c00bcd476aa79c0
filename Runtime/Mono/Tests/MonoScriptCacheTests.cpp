/*
 * Builds script caches from the fixture classes and checks what they hold: script kind, fixed and
 * per-message method entries, execution order, key and reference count. Cases go through Build,
 * which makes a cache outside the manager's map and leaves its release to TearDown; the two map
 * tests at the end use AcquireScriptCache and balance the references by hand. Where log text
 * matters, a LogCapture is opened before Build so that whatever the build reports is counted. Slot
 * and callback registrations outlive a cache, so the tests that change them put them back before
 * asserting on the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/MonoScriptTestClasses.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

using namespace monoscripttests;

namespace
{
// Owns one reference per cache made by Build, so a test body can leave early through a failed
// ASSERT and the caches are still released.
class ScriptCacheTest : public monotests::MonoTest
{
protected:
    // A fresh cache of the fixture class (not entered in the manager's map); released by TearDown.
    MonoScriptCache* Build(const char* className, int32_t order = 0)
    {
        // A null name skips the ScriptClass lookup and hands the builder a null class, which is
        // how the kMissing case is produced.
        MonoScriptCache* cache =
            BuildScriptCache(className != nullptr ? ScriptClass(className) : nullptr, nullptr, order);
        // A null result is returned for the test's own ASSERT to report, but not recorded, so
        // TearDown has no null to release.
        if (cache != nullptr)
            built.push_back(cache);
        return cache;
    }
    void TearDown() override
    {
        // The caches go before the base teardown runs, while the environment they were built in is
        // still up.
        for (MonoScriptCache* cache : built)
            ReleaseScriptCache(cache);
        built.clear();
        MonoTest::TearDown();
    }

    // One entry per successful Build, not per class: StartCoroutine is built twice in one test and
    // is released twice.
    std::vector<MonoScriptCache*> built;
};

// Names the class that declares the method, which for an inherited method is the base class. A
// null method gives "", so an empty entry can be compared like any other row.
std::string OwnerName(ScriptingMethodPtr method)
{
    return method != nullptr ? ScriptingClassGetName(ScriptingMethodGetClass(method)) : "";
}

// One row: build className, read the entry at slot, compare its declaring class and the log. A row
// without scriptError demands that no "Script error" text was logged, so an entry that is dropped
// silently is told apart from one that is reported.
struct FixedEntryCase
{
    const char* className;
    ScriptMethodSlot slot;
    const char* owner;       // class declaring the entry's method; "" for an empty entry
    const char* scriptError; // expected "Script error" text, or null for none
};

// A coroutine Start fills only kCoroutineStart, while a plain Start fills both start entries.
// Static and uncallable Updates leave the entry empty without a message; a coroutine Update or one
// with parameters is reported. InheritsUpdate resolves to BaseUpdate's method, but OverridesUpdate
// to its own.
const FixedEntryCase kFixedEntryCases[] = {
    {"UpdateCoroutine", ScriptMethodSlot::kUpdate, "",
     "Script error (UpdateCoroutine): Update() can not be a coroutine."},
    {"StartCoroutine", ScriptMethodSlot::kStart, "", nullptr},
    {"StartCoroutine", ScriptMethodSlot::kCoroutineStart, "StartCoroutine", nullptr},
    {"PlainStart", ScriptMethodSlot::kStart, "PlainStart", nullptr},
    {"PlainStart", ScriptMethodSlot::kCoroutineStart, "PlainStart", nullptr},
    {"BaseUpdate", ScriptMethodSlot::kUpdate, "BaseUpdate", nullptr},
    {"InheritsUpdate", ScriptMethodSlot::kUpdate, "BaseUpdate", nullptr},
    {"OverridesUpdate", ScriptMethodSlot::kUpdate, "OverridesUpdate", nullptr},
    {"StaticUpdate", ScriptMethodSlot::kUpdate, "", nullptr},
    {"UpdateWithParameter", ScriptMethodSlot::kUpdate, "",
     "Script error (UpdateWithParameter): Update() can not take parameters."},
    {"RenderImageTextures", ScriptMethodSlot::kRenderImage, "RenderImageTextures", nullptr},
    {"RenderImageObjects", ScriptMethodSlot::kRenderImage, "RenderImageObjects", nullptr},
    {"RenderImageInts", ScriptMethodSlot::kRenderImage, "",
     "Script error(RenderImageInts): OnRenderImage.\nThe function parameters have to be of type: "
     "RenderTexture "
     "and RenderTexture.\nThe function will be ignored."},
    {"UncallableUpdate", ScriptMethodSlot::kUpdate, "", nullptr},
};

TEST_F(ScriptCacheTest, FixedEntriesFollowTheCallbackRules)
{
    for (const FixedEntryCase& c : kFixedEntryCases)
    {
        // The slot number is part of the trace because StartCoroutine and PlainStart each have two
        // rows, which the class name alone would not tell apart.
        SCOPED_TRACE(std::string(c.className) + " entry " + std::to_string(static_cast<int>(c.slot)));
        // Opened anew for each row, so the counts below start from zero and one class's error is
        // not charged to the next.
        LogCapture capture;
        MonoScriptCache* cache = Build(c.className);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->m_ScriptKind, ScriptKind::kBehaviour);
        EXPECT_EQ(OwnerName(cache->GetMethod(c.slot)), c.owner);
        if (c.scriptError != nullptr)
        {
            EXPECT_EQ(capture.Count(c.scriptError), 1u);
            bool found = false;
            // The count above shows that the text was logged once; this pass finds that entry and
            // checks its mode, source file and context.
            for (const CapturedLogEntry& entry : capture.entries())
                if (entry.message.find(c.scriptError) != std::string::npos)
                {
                    found = true;
                    EXPECT_EQ(entry.mode, 2052u);
                    EXPECT_EQ(entry.file, "Runtime/Mono/MonoScriptCache");
                    // The context is the manager's instance ID, carried in errorCode rather than
                    // in instanceId.
                    EXPECT_EQ(entry.errorCode, manager->GetInstanceID());
                }
            // Without this flag a loop that matched no entry would pass, since none of the checks
            // inside it would have run.
            EXPECT_TRUE(found);
        }
        else
            EXPECT_EQ(capture.Count("Script error"), 0u);
    }
}

TEST_F(ScriptCacheTest, TheTableHasTwentySevenFixedEntriesThenOneEntryPerMessage)
{
    MonoScriptCache* cache = Build("MessageReceiver");
    ASSERT_NE(cache, nullptr);
    const MessageHandler& handler = GetMessageHandler();
    // A negative ID would still give a valid index here: -1 would land on 26, the last fixed
    // entry, and the lookup would read the wrong method.
    ASSERT_GE(kTestIntMessage.messageID, 0);
    // Asserted before the table is indexed, because the message entries exist only if the table
    // was sized for every message.
    ASSERT_EQ(cache->m_Methods.size(), kScriptMethodFixedCount + handler.GetMessageCount());
    // Message k is entry 27 + k, directly after entry 26.
    ScriptingMethodPtr onInt = cache->m_Methods[kScriptMethodFixedCount + kTestIntMessage.messageID];
    EXPECT_EQ(std::string(ScriptingMethodGetName(onInt)), "OnTestInt");
    EXPECT_EQ(cache->GetMessageMethod(kTestIntMessage.messageID), onInt);
    EXPECT_STREQ(GetScriptMethodSlotName(13), "OnRenderImage");
    EXPECT_STREQ(GetScriptMethodSlotName(19), "OnDidApplyAnimationProperties");
    // The fixed count is the first index past the fixed entries: 27 has no name and, like -1, is
    // refused for registration.
    EXPECT_EQ(GetScriptMethodSlotName(kScriptMethodFixedCount), nullptr);
    EXPECT_FALSE(RegisterScriptMethodSlot(kScriptMethodFixedCount, nullptr, "OnTooFar"));
    EXPECT_FALSE(RegisterScriptMethodSlot(-1, nullptr, "OnTooLow"));
}

TEST_F(ScriptCacheTest, AnimatorSlotsTakeTheRegisteredNameAndChecker)
{
    // The checker is a plain function pointer, so its lambda can capture nothing and counts
    // through a static. The reset on the next line keeps a repeated run in the same process from
    // starting at the old count.
    static int checked = 0;
    checked = 0;
    ScriptMethodChecker checker = [](ScriptingMethodPtr method, ScriptingClassPtr, const Object*)
    {
        ++checked;
        return method;
    };
    // The slot is pointed at a name that PlainStart really has, so the build finds a method and
    // has something to pass to the checker. This must come before Build, which reads the
    // registration.
    ASSERT_TRUE(RegisterScriptMethodSlot(kScriptMethodAnimatorFirst, checker, "Start"));
    MonoScriptCache* cache = Build("PlainStart");
    // Registered again without the checker before the first assertion on the cache; otherwise a
    // failed ASSERT would leave the slot looking for Start in later tests.
    ASSERT_TRUE(RegisterScriptMethodSlot(kScriptMethodAnimatorFirst, nullptr, "OnStateEnter"));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(OwnerName(cache->GetMethodAt(kScriptMethodAnimatorFirst)), "PlainStart");
}

// One row: whether the class's handler for the message ends up in the table, and the error
// expected when it does not. The identifier is held by pointer, so its messageID is read when the
// row runs.
struct MessageEntryCase
{
    const char* className;
    const MessageIdentifier* message;
    bool accepted;
    const char* scriptError;
};

TEST_F(ScriptCacheTest, MessageMethodsAreCheckedAgainstTheMessageArgument)
{
    // An int message fits a handler taking int or object. A float parameter is refused, although
    // an int could be converted to it: this check wants a matching type, unlike the numeric
    // conversion done when a method is invoked with an argument.
    const MessageEntryCase cases[] = {
        {"MessageReceiver", &kTestIntMessage, true, nullptr},
        {"MessageReceiver", &kTestPlainMessage, true, nullptr},
        {"MessageObjectParameter", &kTestIntMessage, true, nullptr},
        {"MessageFloatParameter", &kTestIntMessage, false,
         "Script error: OnTestInt\nThis message parameter has to be of type: int\nThe message will be "
         "ignored."},
        {"MessageTwoParameters", &kTestIntMessage, false,
         "Script error: OnTestInt\nThe message must have 0 or 1 parameters.\nThe message will be ignored."},
        {"PlainWithParameter", &kTestPlainMessage, false,
         "Script error: OnTestPlain\nThe message may not have any parameters.\nThe message will be ignored."},
    };
    for (const MessageEntryCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + " " + c.message->messageName);
        LogCapture capture;
        MonoScriptCache* cache = Build(c.className);
        ASSERT_NE(cache, nullptr);
        ScriptingMethodPtr method = cache->GetMessageMethod(c.message->messageID);
        EXPECT_EQ(method != nullptr, c.accepted);
        if (c.scriptError != nullptr)
            EXPECT_EQ(capture.Count(c.scriptError), 1u);
        else
            EXPECT_EQ(capture.Count("Script error"), 0u);
    }
}

// One row: the kind a class is given and the text for that kind, which is empty for the usable
// kinds.
struct KindCase
{
    const char* className; // null: no class
    ScriptKind kind;
    const char* message;
};

TEST_F(ScriptCacheTest, BadClassesGetANegativeKindAndNoMethods)
{
    const KindCase cases[] = {
        {nullptr, ScriptKind::kMissing, "The referenced script (Unknown) on this Behaviour is missing!"},
        {"AbstractScript", ScriptKind::kAbstract,
         "The class named 'AbstractScript' is abstract. The script class can't be abstract!"},
        {"GenericScript", ScriptKind::kGeneric,
         "The class named 'GenericScript' is generic. Generic MonoBehaviours are not supported!"},
        {"IPing", ScriptKind::kInterface,
         "The class named 'IPing' is an interface. The script can't be an interface!"},
        {"NotDerived", ScriptKind::kNotDerived,
         "The class named 'NotDerived' is not derived from MonoBehaviour or ScriptableObject!"},
        {"PlainStart", ScriptKind::kBehaviour, ""},
        {"ScriptableFixture", ScriptKind::kScriptableObject, ""},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.className != nullptr ? c.className : "(null)");
        MonoScriptCache* cache = Build(c.className);
        // A bad class still yields a cache, one that records why it can't be used; null is not how
        // the builder reports it.
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->m_ScriptKind, c.kind);
        // The single reference belongs to the caller of the build, here the fixture, since no map
        // holds this cache.
        EXPECT_EQ(cache->m_RefCount.load(), 1);
        // Holds for the null class as well, so a missing script has a key too.
        EXPECT_EQ(cache->m_Key, ScriptCacheKeyForClass(cache->m_Class));
        // Ties the two together in both directions: a bad kind has no method table, and a valid
        // one has a filled table even if the class declares few callbacks.
        EXPECT_EQ(cache->m_Methods.empty(), !IsValidScriptKind(c.kind));
        EXPECT_EQ(std::string(GetScriptKindErrorMessage(c.kind, c.className).c_str()), c.message);
    }
    EXPECT_TRUE(IsValidScriptKind(ScriptKind::kScriptableObjectLike));
    EXPECT_FALSE(IsValidScriptKind(3));
    // No row above builds a cache of kind kNotFound, so its text is checked directly.
    EXPECT_EQ(std::string(GetScriptKindErrorMessage(ScriptKind::kNotFound, "Gone").c_str()),
              "The class named 'Gone' does not exist!");
}

TEST_F(ScriptCacheTest, ANonZeroOrderIsKeptAndZeroTakesTheClassDefault)
{
    // Zero stands for "no order given", so a negative order has to be kept as it is and not
    // treated as unset.
    MonoScriptCache* ordered = Build("PlainStart", -100);
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(ordered->m_ExecutionOrder, -100);
    // The fixture class has no default of its own: the helper answers 0.
    MonoScriptCache* plain = Build("BaseUpdate", 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_ExecutionOrder, 0);
}

TEST_F(ScriptCacheTest, BuiltCachesAreAnnounced)
{
    static MonoScriptCache* announced = nullptr;
    announced = nullptr;
    // Kept in a variable because the same pointer is needed to unregister. The lambda captures
    // nothing, which lets it convert to a function pointer and is why the result goes through a
    // static.
    void (*callback)(MonoScriptCache*) = [](MonoScriptCache* cache) { announced = cache; };
    CallbackArray& array = GlobalCallbacksGet()[kGlobalCallbackScriptCacheBuilt];
    ASSERT_TRUE(array.RegisterWith(callback));
    MonoScriptCache* cache = Build("PlainStart");
    // Unregistered before the check, so that later builds in the process do not call back into
    // this test.
    array.UnregisterWith(callback);
    EXPECT_EQ(announced, cache);
}

TEST_F(ScriptCacheTest, SharedCachesLeaveTheMapWhenOnlyTheMapHoldsThem)
{
    ScriptingClassPtr klass = ScriptClass("PlainStart");
    // Acquire enters the cache in the map with one reference and gives the caller none of its own,
    // hence the separate Retain.
    MonoScriptCache* cache = AcquireScriptCache(klass, nullptr, 5);
    ASSERT_NE(cache, nullptr);
    RetainScriptCache(cache); // first holder; the build's reference is the map's
    EXPECT_EQ(FindScriptCache(*manager, ScriptCacheKeyForClass(klass)), cache);
    EXPECT_EQ(AcquireScriptCache(klass, nullptr, 0), cache) << "shared per class";
    EXPECT_EQ(AcquireScriptCache(klass, nullptr, 7), cache);
    EXPECT_EQ(cache->m_ExecutionOrder, 7) << "a non-zero order replaces the shared cache's";
    RetainScriptCache(cache); // second holder
    // One reference for the map and one for each of the two holders; the repeated Acquire calls
    // added nothing.
    EXPECT_EQ(cache->m_RefCount.load(), 3);
    ReleaseScriptCache(cache);
    // The count went from 3 to 2, so a holder remains and the entry stays. The next release leaves
    // just the map's own reference, which is what triggers the removal.
    EXPECT_EQ(FindScriptCache(*manager, ScriptCacheKeyForClass(klass)), cache);
    ReleaseScriptCache(cache); // the last holder: the map's entry goes too (ASan sees the free)
    EXPECT_EQ(FindScriptCache(*manager, ScriptCacheKeyForClass(klass)), nullptr);
}

TEST_F(ScriptCacheTest, TheManagersMapReleasesItsReferencesWhenTheManagerGoes)
{
    MonoScriptCache* cache = AcquireScriptCache(ScriptClass("BaseUpdate"), nullptr, 0);
    ASSERT_NE(cache, nullptr);
    RetainScriptCache(cache);
    EXPECT_EQ(cache->m_RefCount.load(), 2);
    // Takes the count from 2 to 1: the map gives up its reference without freeing a cache that
    // someone still holds.
    DeleteObjectInternal(manager);
    // Cleared so that the fixture's teardown does not go on to use the deleted manager.
    manager = nullptr;
    EXPECT_EQ(cache->m_RefCount.load(), 1) << "the map's reference went with the manager";
    // The last holder frees it (LeakSanitizer reports a cache that stays).
    ReleaseScriptCache(cache);
}
} // namespace
