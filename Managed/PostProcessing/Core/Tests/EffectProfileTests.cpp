// Effect profiles: one settings object per exact type in the order added, the made settings hidden,
// named after their type and enabled, objects added as they are, both refusals with their messages
// leaving the list and the dirty flag unchanged, exact-type queries (a derived type does not count),
// OnEnable dropping destroyed and null entries, a wrong type refused before anything is made, and
// the typed forms (TryFindSettings exact, FindSettings taking a derived type).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace posttests::profilefixtures
{
using namespace Vantorel::Post;

// Settings with one parameter of their own. They are also the base of ProfileProbeDerived, which
// lets the tests tell exact matches from derived ones.
struct ProfileProbeA : EffectSettings
{
    SCRIPTING_OBJECT(ProfileProbeA, EffectSettings)
    FloatParam* amount;
    void Construct()
    {
        // The base part is constructed first, then this type's own parameter is made.
        EffectSettings::Construct();
        amount = FloatParam::New();
    }
};
// A sibling of ProfileProbeA, related to it only through EffectSettings, so neither can match a
// search for the other.
struct ProfileProbeB : EffectSettings
{
    SCRIPTING_OBJECT(ProfileProbeB, EffectSettings)
};
// Adds no members: only its class and its parent matter to the lookups.
struct ProfileProbeDerived : ProfileProbeA
{
    SCRIPTING_OBJECT(ProfileProbeDerived, ProfileProbeA)
};
// A scriptable object that is not an effect's settings.
struct ProfileStrayAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(ProfileStrayAsset, RazezAraruz::ScriptableObject)
};
} // namespace posttests::profilefixtures

using namespace posttests::profilefixtures;

// The namespace and class name given here appear in the refusal messages, as
// "PostTests.ProfileProbeA", and the class name alone is the name of settings made by type.
// Changing them means changing the expected texts below.
SCRIPTING_CLASS(ProfileProbeA, "PostTests", "ProfileProbeA", enginetests::kExportTestAssembly)
{
    builder.Field<&ProfileProbeA::amount>("amount");
    builder.Constructor<&ProfileProbeA::Construct>();
}
SCRIPTING_CLASS(ProfileProbeB, "PostTests", "ProfileProbeB", enginetests::kExportTestAssembly) {}
SCRIPTING_CLASS(ProfileProbeDerived, "PostTests", "ProfileProbeDerived", enginetests::kExportTestAssembly) {}
SCRIPTING_CLASS(ProfileStrayAsset, "PostTests", "ProfileStrayAsset", enginetests::kExportTestAssembly) {}

namespace posttests
{
namespace
{
// The initialiser is there for its call, which adds the assembly during static initialisation. The
// value itself is not read.
[[maybe_unused]] const bool g_PostAssembly = enginetests::AddTestAssembly(kPostProcessingFileName);

scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
{
    return RazezAraruz::Component::SystemTypeOf(klass);
}

// Objects made through the helpers are handed to Track. A test that calls AddSettings directly has
// to track the result itself.
class EffectProfileTest : public enginetests::ScriptedEngineTest
{
protected:
    EffectProfile* MakeProfile()
    {
        EffectProfile* profile = RazezAraruz::ScriptableObject::CreateInstance<EffectProfile>();
        Track(profile);
        return profile;
    }
    // Makes settings outside a profile, so they have not been through the naming and enabling that
    // AddSettings does. These are the objects to pass to AddSettingsObject.
    template <class T>
    T* MakeSettings()
    {
        T* settings = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Track(settings);
        return settings;
    }
    // Settings the profile made are tracked too, so tear-down destroys them.
    template <class T>
    T* Added(EffectProfile* profile)
    {
        T* made = profile->AddSettings<T>();
        Track(made);
        return made;
    }
    // Copies the list out so that one comparison covers the count, the order and the identity of
    // the entries.
    static std::vector<EffectSettings*> Entries(EffectProfile* profile)
    {
        std::vector<EffectSettings*> out;
        for (std::int32_t i = 0; i < profile->Count(); ++i)
            out.push_back(profile->At(i));
        return out;
    }
    // Counts the objects of a type that exist, whether or not a profile lists them; a null result
    // counts as 0. Tests compare the count before and after a call, so objects that were there
    // already do no harm.
    static std::size_t LiveCount(scripting::ClassRecord* klass)
    {
        scripting::Array* found = RazezAraruz::Object::FindObjectsOfType(TypeOf(klass));
        return found != nullptr ? scripting::ArrayLength(found) : 0;
    }
    // The exception's class and message.
    static void ExpectRaised(scripting::Exception* raised, scripting::ClassRecord* klass,
                             const std::string& message)
    {
        // A failed assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_NE(raised, nullptr);
        // The class record is compared by address, so an exception of a derived class would not
        // pass.
        EXPECT_EQ(raised->m_Class, klass);
        // An empty message means that only the class is checked.
        if (!message.empty())
        {
            EXPECT_EQ(Text(scripting::ExceptionGetMessage(raised)), message);
        }
    }
};

// Runs adds, finds, removals and refusals one after another on the test fixture. The results are
// ignored here, as the tests below check them.
class EffectProfileWarmUp : public enginetests::WarmUpRun<EffectProfileTest>
{
protected:
    void Exercise() override
    {
        // Each round needs a new profile, because one that already holds ProfileProbeA would
        // refuse the first add.
        for (int i = 0; i < 2; ++i)
        {
            EffectProfile* profile = MakeProfile();
            Added<ProfileProbeA>(profile);
            profile->AddSettingsObject(MakeSettings<ProfileProbeB>());
            (void)Raised([&] { profile->AddSettings<ProfileProbeA>(); });
            (void)Raised([&] { profile->RemoveSettings<ProfileProbeDerived>(); });
            (void)Raised([&] { profile->AddSettings(TypeOf(ProfileStrayAsset::ManagedClass())); });
            (void)Raised([&] { profile->AddSettings(nullptr); });
            // After the refused calls the profile still holds the A and B entries, so both finds
            // below have a match.
            ProfileProbeA* found = nullptr;
            profile->TryFindSettings(&found);
            profile->FindSettings<ProfileProbeA>();
            for (scripting::ClassRecord* klass :
                 {ProfileProbeA::ManagedClass(), ProfileProbeDerived::ManagedClass(),
                  EffectSettings::ManagedClass()})
                profile->HasSettings(TypeOf(klass));
            // Succeeds because B was added above. A stays in the list, which gives OnEnable a live
            // entry to look at.
            profile->RemoveSettings(TypeOf(ProfileProbeB::ManagedClass()));
            profile->OnEnable();
            LiveCount(ProfileStrayAsset::ManagedClass());
            LiveCount(ProfileProbeA::ManagedClass());
            (void)scripting::FieldGetCustomAttributes(
                scripting::ClassGetField(EffectProfile::ManagedClass(), 0),
                RazezAraruz::FieldTooltipAttribute::ManagedClass());
            RunFrames(1);
        }
    }
};
// Only the registration happens during static initialisation; the fixture object is built when the
// function is called.
[[maybe_unused]] const bool g_ProfileWarmUp = enginetests::AddTestWarmUp(
    []
    {
        EffectProfileWarmUp warm;
        warm.Run();
    });

TEST_F(EffectProfileTest, ANewProfileIsEmptyAndDirtyWithItsFieldsInOrder)
{
    EffectProfile* profile = MakeProfile();
    ASSERT_NE(profile->settings, nullptr);
    EXPECT_EQ(profile->Count(), 0);
    EXPECT_TRUE(profile->isDirty);
    // A new profile is already dirty, so the flag is cleared first to show that Reset sets it.
    profile->isDirty = false;
    profile->Reset();
    EXPECT_TRUE(profile->isDirty);

    scripting::ClassRecord* klass = EffectProfile::ManagedClass();
    // Further fields may follow, but "settings" must stay at index 0 and "isDirty" at index 1.
    ASSERT_GE(scripting::ClassGetFieldCount(klass), 2u);
    scripting::FieldRecord* list = scripting::ClassGetField(klass, 0);
    EXPECT_STREQ(scripting::FieldGetName(list), "settings");
    EXPECT_STREQ(scripting::FieldGetName(scripting::ClassGetField(klass, 1)), "isDirty");
    scripting::Array* tips =
        scripting::FieldGetCustomAttributes(list, RazezAraruz::FieldTooltipAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(tips), 1u);
    EXPECT_EQ(
        Text(
            static_cast<RazezAraruz::FieldTooltipAttribute*>(scripting::ArrayGetReference(tips, 0))->tooltip),
        "A list of all settings & overrides.");
}

TEST_F(EffectProfileTest, SettingsMadeByTypeAreHiddenNamedAndEnabled)
{
    EffectProfile* profile = MakeProfile();
    profile->isDirty = false;
    // This is the form that takes a type object; the typed form is used for the second entry
    // below.
    EffectSettings* made = profile->AddSettings(TypeOf(ProfileProbeA::ManagedClass()));
    Track(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Class, ProfileProbeA::ManagedClass());
    EXPECT_EQ(static_cast<std::int32_t>(made->get_hideFlags()), 3);
    EXPECT_EQ(Text(made->get_name()), "ProfileProbeA");
    ASSERT_NE(made->enabled, nullptr);
    // Settings made outside a profile start with enabled false, as a later test asserts, so both
    // values here come from the add.
    EXPECT_TRUE(made->enabled->value);
    EXPECT_TRUE(made->enabled->overridden);
    // The flag was cleared before the add, so the add must have set it.
    EXPECT_TRUE(profile->isDirty);
    EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{made}));

    // Added in order, one per type.
    auto* second = Added<ProfileProbeB>(profile);
    EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{made, second}));
    EXPECT_TRUE(profile->HasSettings(TypeOf(ProfileProbeA::ManagedClass())));
    EXPECT_TRUE(profile->HasSettings<ProfileProbeB>());
}

TEST_F(EffectProfileTest, TheSecondAddOfATypeIsRefusedAndChangesNothing)
{
    EffectProfile* profile = MakeProfile();
    // This entry holds the type's place in the list; each case below tries to add the same type
    // again.
    auto* first = Added<ProfileProbeA>(profile);
    // Another live object of the same type that the profile does not list. The object case is thus
    // refused for its type and not for being the same object. It is made before the count, so it
    // is part of liveBefore.
    auto* other = MakeSettings<ProfileProbeA>();
    const std::size_t liveBefore = LiveCount(ProfileProbeA::ManagedClass());
    struct Case
    {
        const char* label;
        std::function<void()> call;
    };
    // The three ways to add settings must refuse with the same exception class and message.
    const std::vector<Case> cases = {
        {"by type", [&] { profile->AddSettings(TypeOf(ProfileProbeA::ManagedClass())); }},
        {"typed", [&] { profile->AddSettings<ProfileProbeA>(); }},
        {"as an object", [&] { profile->AddSettingsObject(other); }},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that a case which sets the flag does not make the next ones
        // fail as well.
        profile->isDirty = false;
        ExpectRaised(Raised(c.call), scripting::InvalidOperationException::ManagedClass(),
                     "Effect type PostTests.ProfileProbeA is already in the profile.");
        EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{first})) << c.label;
        EXPECT_FALSE(profile->isDirty) << c.label;
    }
    // No object was made by the refused calls.
    EXPECT_EQ(LiveCount(ProfileProbeA::ManagedClass()), liveBefore);
}

TEST_F(EffectProfileTest, AnAddedObjectKeepsItsOwnStateAndOnlyTheExactTypeCounts)
{
    EffectProfile* profile = MakeProfile();
    auto* base = MakeSettings<ProfileProbeA>();
    base->set_name(scripting::StringNew("kept name"));
    // The object has to start disabled, or the check after the add could not show that the add
    // left the value alone.
    ASSERT_FALSE(base->enabled->value);
    profile->isDirty = false;
    // The very object passed in is returned and listed, not a copy.
    EXPECT_EQ(profile->AddSettingsObject(base), base);
    EXPECT_TRUE(profile->isDirty);
    EXPECT_FALSE(base->enabled->value);
    EXPECT_EQ(Text(base->get_name()), "kept name");

    // A derived type is another type: absent until added, then both are listed.
    EXPECT_FALSE(profile->HasSettings<ProfileProbeDerived>());
    // The profile already holds the base type, yet this add is accepted, since the duplicate rule
    // compares exact types too.
    auto* derived = MakeSettings<ProfileProbeDerived>();
    profile->AddSettingsObject(derived);
    EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{base, derived}));
    // And the base type does not count as present through the derived one.
    EffectProfile* onlyDerived = MakeProfile();
    onlyDerived->AddSettingsObject(MakeSettings<ProfileProbeDerived>());
    EXPECT_FALSE(onlyDerived->HasSettings<ProfileProbeA>());
    // The common base class matches nothing either, although the one entry derives from it.
    EXPECT_FALSE(onlyDerived->HasSettings(TypeOf(EffectSettings::ManagedClass())));

    // A null object raises NullReferenceException, whereas a null type raises
    // ArgumentNullException. The count after it shows that no null entry was added.
    ExpectRaised(Raised([&] { profile->AddSettingsObject(nullptr); }),
                 scripting::NullReferenceException::ManagedClass(), "");
    EXPECT_EQ(profile->Count(), 2);
}

TEST_F(EffectProfileTest, RemovingTakesTheExactTypeOutWithoutDestroyingIt)
{
    EffectProfile* profile = MakeProfile();
    profile->isDirty = false;
    // The list is still empty here, so the refusal does not depend on other entries being present.
    ExpectRaised(Raised([&] { profile->RemoveSettings(TypeOf(ProfileProbeB::ManagedClass())); }),
                 scripting::InvalidOperationException::ManagedClass(),
                 "Effect type PostTests.ProfileProbeB is not in the profile.");
    EXPECT_FALSE(profile->isDirty);

    // The list becomes A, derived, B. Taking A out must leave derived and B in that order, which
    // also shows that the derived entry was not taken for an A.
    auto* a = Added<ProfileProbeA>(profile);
    auto* derived = MakeSettings<ProfileProbeDerived>();
    profile->AddSettingsObject(derived);
    auto* b = Added<ProfileProbeB>(profile);
    profile->isDirty = false;
    profile->RemoveSettings<ProfileProbeA>();
    EXPECT_TRUE(profile->isDirty);
    EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{derived, b}));
    EXPECT_FALSE(profile->HasSettings<ProfileProbeA>());
    EXPECT_TRUE(profile->HasSettings<ProfileProbeDerived>());
    // Removing again refuses: the derived entry is not the type.
    profile->isDirty = false;
    ExpectRaised(Raised([&] { profile->RemoveSettings<ProfileProbeA>(); }),
                 scripting::InvalidOperationException::ManagedClass(),
                 "Effect type PostTests.ProfileProbeA is not in the profile.");
    EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{derived, b}));
    EXPECT_FALSE(profile->isDirty);
    // Running a frame gives a destruction put off to the end of the frame time to happen, so the
    // check after it covers that as well.
    RunFrames(1);
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(a));
}

TEST_F(EffectProfileTest, OnEnableDropsDestroyedAndNullEntriesInOrder)
{
    EffectProfile* profile = MakeProfile();
    auto* a = Added<ProfileProbeA>(profile);
    auto* b = Added<ProfileProbeB>(profile);
    auto* derived = MakeSettings<ProfileProbeDerived>();
    profile->AddSettingsObject(derived);
    // Added straight to the list, because AddSettingsObject raises on null.
    profile->settings->Add(nullptr);
    // A null entry is passed over by the queries.
    EXPECT_TRUE(profile->HasSettings<ProfileProbeDerived>());
    // No entry has this type, so a false answer means that the null entry was looked at and passed
    // over too.
    EXPECT_FALSE(profile->HasSettings(TypeOf(ProfileStrayAsset::ManagedClass())));
    // The profile is not told of this, so the list still has the destroyed object's entry until
    // OnEnable runs.
    RazezAraruz::Object::DestroyImmediate(b);
    profile->OnEnable();
    // The list went from A, destroyed B, derived, null to A, derived: the live entries keep their
    // order.
    EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{a, derived}));
    // Now every entry is dead, and OnEnable has to leave an empty list.
    RazezAraruz::Object::DestroyImmediate(a);
    RazezAraruz::Object::DestroyImmediate(derived);
    profile->OnEnable();
    EXPECT_EQ(profile->Count(), 0);
    // Live entries only: nothing to drop.
    auto* again = Added<ProfileProbeA>(profile);
    profile->OnEnable();
    EXPECT_EQ(Entries(profile), (std::vector<EffectSettings*>{again}));
}

TEST_F(EffectProfileTest, AWrongOrMissingTypeIsRefusedBeforeAnythingIsMade)
{
    EffectProfile* profile = MakeProfile();
    // The count is able to see such an object.
    const std::size_t before = LiveCount(ProfileStrayAsset::ManagedClass());
    auto* control = MakeSettings<ProfileStrayAsset>();
    // Shows that the count notices one more object. Without this, the equal count after the
    // refusal would prove nothing.
    ASSERT_EQ(LiveCount(ProfileStrayAsset::ManagedClass()), before + 1);
    profile->isDirty = false;
    ExpectRaised(Raised([&] { profile->AddSettings(TypeOf(ProfileStrayAsset::ManagedClass())); }),
                 scripting::InvalidCastException::ManagedClass(), "");
    // The one extra object is the control. Had the refused call made an object before checking the
    // type, the count would be before + 2.
    EXPECT_EQ(LiveCount(ProfileStrayAsset::ManagedClass()), before + 1);
    ExpectRaised(Raised([&] { profile->AddSettings(nullptr); }),
                 scripting::ArgumentNullException::ManagedClass(), "");
    ExpectRaised(Raised([&] { profile->HasSettings(nullptr); }),
                 scripting::ArgumentNullException::ManagedClass(), "");
    ExpectRaised(Raised([&] { profile->RemoveSettings(nullptr); }),
                 scripting::ArgumentNullException::ManagedClass(), "");
    // The flag was cleared before the first refusal, so these two checks cover all four refused
    // calls.
    EXPECT_EQ(profile->Count(), 0);
    EXPECT_FALSE(profile->isDirty);
    (void)control;
}

TEST_F(EffectProfileTest, TypedFindsMatchExactOrDerivedTypes)
{
    EffectProfile* profile = MakeProfile();
    auto* derived = MakeSettings<ProfileProbeDerived>();
    profile->AddSettingsObject(derived);
    ProfileProbeA* found = derived; // overwritten by the call
    EXPECT_FALSE(profile->TryFindSettings<ProfileProbeA>(&found));
    // A failed search writes null, so a caller is not left with the old pointer.
    EXPECT_EQ(found, nullptr);
    // The same type that TryFindSettings has just missed is found here through the derived entry.
    EXPECT_EQ(profile->FindSettings<ProfileProbeA>(), derived);
    EXPECT_EQ(profile->FindSettings<ProfileProbeB>(), nullptr);
    ProfileProbeDerived* exact = nullptr;
    EXPECT_TRUE(profile->TryFindSettings<ProfileProbeDerived>(&exact));
    EXPECT_EQ(exact, derived);

    // The first in list order wins for the derived search.
    auto* base = Added<ProfileProbeA>(profile);
    EXPECT_EQ(profile->FindSettings<ProfileProbeA>(), derived);
    // The list is now derived, base. FindSettings stops at derived, which is also a ProfileProbeA,
    // while TryFindSettings passes over it and gives base.
    EXPECT_TRUE(profile->TryFindSettings<ProfileProbeA>(&found));
    EXPECT_EQ(found, base);
    // Each entry is an EffectSettings, so this search gives the first one in the list.
    EXPECT_EQ(profile->FindSettings<EffectSettings>(), derived);
}
} // namespace
} // namespace posttests
