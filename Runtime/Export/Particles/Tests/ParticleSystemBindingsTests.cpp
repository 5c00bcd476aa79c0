// The particle system's internal calls: every expected text (ParticleCallTexts.h) whose class is bound here
// resolves through the registered bindings and shows its entry kind on a module struct without a
// system (checked calls raise the module message, lenient ones answer their zero value, plain ones
// raise without a message); every setter completes a pending update job and marks the system as
// changed by a script; the main module's clamps, the system's own calls, and the curve and gradient
// conversions in each mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Export/Particles/Tests/ParticleBindingsFixture.h"
#include "Runtime/Export/Particles/Tests/ParticleCallTexts.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestWorld.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::ExceptionClassName;
using enginetests::ExceptionMessage;
using particlebindings::Call;
using particlebindings::NameOf;
using particlebindings::ParticleBindings;

// The row keeps only the text, since the class and the member can be cut out of it again by the
// helpers below.
struct CallRow
{
    const char* text;
};
// Takes the three arguments that the list passes for each call and uses the last. The trailing
// comma belongs to the macro because the expansions follow one another directly inside the
// initialiser.
#define PARTICLE_CALL_ROW(Class, member, text) CallRow{text},
// Stays in the order of the list, which the registration order test relies on.
const CallRow kAllCalls[] = {PARTICLE_ALL_CALLS(PARTICLE_CALL_ROW)};
#undef PARTICLE_CALL_ROW

// Returns the part before "::", so a text for MainModule's SetDuration gives
// "RazezAraruz.ParticleSystem/MainModule". A slash separates a nested struct from its outer class.
std::string ClassOf(const char* text)
{
    const std::string name = NameOf(text);
    return name.substr(0, name.find("::"));
}
// Returns what follows "::", and so expects a name that contains it; the 2 skips the separator
// itself.
std::string MemberOf(const char* text)
{
    const std::string name = NameOf(text);
    return name.substr(name.find("::") + 2);
}

// Compares whole class names, so a nested struct is not accepted merely because its outer class is
// listed. A newly bound class has to be added here, and the totals in the tests below grow with
// it.
bool BoundHere(const char* text)
{
    const std::string c = ClassOf(text);
    for (const char* bound : {"RazezAraruz.ParticleSystem",
                              "RazezAraruz.ParticleSystemRenderer",
                              "RazezAraruz.ParticleSystem/MainModule",
                              "RazezAraruz.ParticleSystem/EmissionModule",
                              "RazezAraruz.ParticleSystem/ShapeModule",
                              "RazezAraruz.ParticleSystem/VelocityOverLifetimeModule",
                              "RazezAraruz.ParticleSystem/LimitVelocityOverLifetimeModule",
                              "RazezAraruz.ParticleSystem/InheritVelocityModule",
                              "RazezAraruz.ParticleSystem/ForceOverLifetimeModule",
                              "RazezAraruz.ParticleSystem/ExternalForcesModule",
                              "RazezAraruz.ParticleSystem/ColorOverLifetimeModule",
                              "RazezAraruz.ParticleSystem/ColorBySpeedModule",
                              "RazezAraruz.ParticleSystem/SizeOverLifetimeModule",
                              "RazezAraruz.ParticleSystem/SizeBySpeedModule",
                              "RazezAraruz.ParticleSystem/RotationOverLifetimeModule",
                              "RazezAraruz.ParticleSystem/RotationBySpeedModule",
                              "RazezAraruz.ParticleSystem/NoiseModule",
                              "RazezAraruz.ParticleSystem/CollisionModule",
                              "RazezAraruz.ParticleSystem/TriggerModule",
                              "RazezAraruz.ParticleSystem/TextureSheetAnimationModule",
                              "RazezAraruz.ParticleSystem/SubEmittersModule",
                              "RazezAraruz.ParticleSystem/LightsModule",
                              "RazezAraruz.ParticleSystem/TrailModule"})
        if (c == bound)
            return true;
    return false;
}
// A module struct's class among the bound ones.
bool BoundModule(const char* text)
{
    // Calling rfind with position 0 can match only at the start, which makes it a prefix test. The
    // slash in the prefix keeps out the system itself and also ParticleSystemRenderer, whose name
    // begins with the same letters.
    return BoundHere(text) && ClassOf(text).rfind("RazezAraruz.ParticleSystem/", 0) == 0;
}

// The three ways in which a call can react to a null receiver. The entry kind test switches over
// them and expects a different exception or answer for each.
enum class EntryKind
{
    kChecked,
    kLenient,
    kPlain,
};
// The entry kind the call's text implies.
EntryKind KindOf(const char* text)
{
    const std::string c = ClassOf(text);
    const std::string m = MemberOf(text);
    // Has to come before the prefix test: the system's and the renderer's own calls are plain even
    // when the member's name begins with "Set".
    if (c == "RazezAraruz.ParticleSystem" || c == "RazezAraruz.ParticleSystemRenderer")
        return EntryKind::kPlain;
    // These module members are exceptions to the naming rule. Without this step they would fall
    // through to lenient, and the test would expect a zero answer where they raise.
    for (const char* plain : {"AddSubEmitter", "RemoveSubEmitter", "GetSubEmitterSystem", "GetSubEmitterType",
                              "GetSubEmitterProperties"})
        if (m == plain)
            return EntryKind::kPlain;
    // The full text is searched here because the parameter types are what matters. A getter that
    // fills a MinMaxCurve& or MinMaxGradient& counts as checked, while one that fills a vector
    // stays lenient.
    const std::string s(text);
    if (m.rfind("Set", 0) == 0 || m.rfind("INTERNAL_CALL_Set", 0) == 0 ||
        s.find("MinMaxCurve&") != std::string::npos || s.find("MinMaxGradient&") != std::string::npos)
        return EntryKind::kChecked;
    return EntryKind::kLenient;
}

// Walks all registered lists and returns the first entry with this name, or null. Unlike
// FindIcallFunction it yields the whole entry, whose type text is needed to choose a matching
// invoker.
const IcallEntry* EntryNamed(const std::string& name)
{
    for (size_t i = 0; i < GetIcallListCount(); ++i)
    {
        const IcallList list = GetIcallList(i);
        for (size_t k = 0; k < list.count; ++k)
            if (name == list.entries[k].name)
                return &list.entries[k];
    }
    return nullptr;
}

// What one call made: the exception it raised, or the value it answered (as a double).
struct Outcome
{
    // Null means that the call returned normally.
    ScriptingExceptionPtr exception = nullptr;
    // Stays 0 when the call raised or returns nothing, so it says something only together with a
    // null exception. A returned pointer is reduced to 1 or 0, for non-null or null.
    double value = 0.0;
};

// Calls an entry of type R(object, A...) with the given receiver and zero arguments; pointer arguments
// point to zeroed values.
template <class R, class... A>
Outcome Invoke(const void* function, ScriptingObjectPtr self)
{
    Outcome outcome;
    // The cast is unchecked, so R and A must be the exact types of the function behind the
    // pointer. Callers make sure of that by choosing the invoker through the entry's type text.
    auto* f = reinterpret_cast<R (*)(ScriptingObjectPtr, A...)>(const_cast<void*>(function));
    // Shared by all pointer arguments of a call, so a type passed by pointer has to fit in 256
    // bytes and need no more than 16-byte alignment. Getters that return a value through a pointer
    // write it here, and it is discarded.
    alignas(16) unsigned char scratch[256] = {};
    // Picks an argument by type alone. The T* parameter exists only to let T be deduced and is
    // never dereferenced, which is why null pointers are passed below. Pointer types receive the
    // address of the zeroed buffer and not null; other types receive their zero value.
    auto argument = [&scratch]<class T>(T*) -> T
    {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(static_cast<void*>(scratch));
        else
            return T{};
    };
    outcome.exception = CatchManaged(
        [&]
        {
            // The branch is chosen at compile time, because a void result cannot be converted and
            // a pointer cannot be cast to double. The pack expansion creates one argument for each
            // type in A, after the receiver.
            if constexpr (std::is_void_v<R>)
                f(self, argument(static_cast<A*>(nullptr))...);
            else if constexpr (std::is_pointer_v<R>)
                outcome.value = f(self, argument(static_cast<A*>(nullptr))...) != nullptr ? 1.0 : 0.0;
            else
                outcome.value = double(f(self, argument(static_cast<A*>(nullptr))...));
        });
    return outcome;
}

// Pairs the text of a function type with the Invoke instance for that type, so that a function
// known only by address and text can be called with the right signature.
struct Invoker
{
    const char* typeText;
    // A plain function pointer with the same shape for each instance, which is what lets different
    // signatures sit in one table.
    Outcome (*invoke)(const void*, ScriptingObjectPtr);
};
template <class R, class... A>
Invoker InvokerOf()
{
    // The receiver is put in front of the argument types here, so the rows in Invokers() leave it
    // out. InvokerOf<void, float>() stands for void(ScriptingObjectPtr, float).
    return Invoker{scripting::InternalCallTypeText<R(ScriptingObjectPtr, A...)>(), &Invoke<R, A...>};
}
const std::vector<Invoker>& Invokers()
{
    // Built at the first call and never changed, so the pointers that InvokerFor returns remain
    // valid. A call with a new combination of result and argument types needs a row here before
    // the tests can invoke it.
    static const std::vector<Invoker> invokers = {
        InvokerOf<bool>(),
        InvokerOf<float>(),
        InvokerOf<int32_t>(),
        InvokerOf<uint32_t>(),
        InvokerOf<ScriptingObjectPtr>(),
        InvokerOf<void, float>(),
        InvokerOf<void, bool>(),
        InvokerOf<void, int32_t>(),
        InvokerOf<void, uint32_t>(),
        InvokerOf<void, ScriptingObjectPtr>(),
        InvokerOf<void, ScriptingMinMaxCurve*>(),
        InvokerOf<void, ScriptingMinMaxGradient*>(),
        InvokerOf<void, Vector2f*>(),
        InvokerOf<void, Vector3f*>(),
        InvokerOf<void, float, bool, bool, bool>(),
        InvokerOf<void, bool, int32_t>(),
        InvokerOf<void, ParticleRecord*>(),
        InvokerOf<void, ParticleEmitParameters*, int32_t>(),
        InvokerOf<void, ScriptingObjectPtr, int32_t, int32_t>(),
        InvokerOf<ScriptingObjectPtr, int32_t>(),
        InvokerOf<int32_t, int32_t>(),
    };
    return invokers;
}
const Invoker* InvokerFor(const char* typeText)
{
    // Compares the characters, because equal type texts from different translation units need not
    // share an address.
    for (const Invoker& invoker : Invokers())
        if (std::strcmp(invoker.typeText, typeText) == 0)
            return &invoker;
    return nullptr;
}

// Goes from the expected text to the registered entry, then to an invoker of its type, and calls
// it with a null receiver. What happens is compared with the kind that KindOf derives from the
// text alone, so neither side takes its answer from the other.
TEST_F(ParticleBindings, EveryBoundRowResolvesAndShowsItsEntryKindWithoutASystem)
{
    size_t bound = 0;
    for (const CallRow& row : kAllCalls)
    {
        if (!BoundHere(row.text))
            continue;
        ++bound;
        SCOPED_TRACE(row.text);
        const IcallEntry* entry = EntryNamed(NameOf(row.text));
        // Fatal, because the entry is dereferenced on the next line; the first unregistered call
        // therefore ends the whole test.
        ASSERT_NE(entry, nullptr) << "registered";
        // The lookup by name has to arrive at the same function as the list entry, which would
        // fail if another registration under that name were found first.
        EXPECT_EQ(FindIcallFunction(NameOf(row.text).c_str()), entry->function);
        const Invoker* invoker = InvokerFor(entry->typeText);
        ASSERT_NE(invoker, nullptr) << entry->typeText;
        // The arguments are zeros or zeroed storage, so the null receiver is the one thing left
        // for a call to object to.
        const Outcome outcome = invoker->invoke(entry->function, nullptr);
        switch (KindOf(row.text))
        {
            case EntryKind::kChecked:
                EXPECT_EQ(ExceptionClassName(outcome.exception), "System.NullReferenceException");
                EXPECT_EQ(ExceptionMessage(outcome.exception), kParticleModuleMissingSystemMessage);
                break;
            case EntryKind::kLenient:
                EXPECT_EQ(outcome.exception, nullptr);
                EXPECT_EQ(outcome.value, 0.0);
                break;
            case EntryKind::kPlain:
                EXPECT_EQ(ExceptionClassName(outcome.exception), "System.NullReferenceException");
                EXPECT_EQ(ExceptionMessage(outcome.exception), "");
                break;
        }
    }
    // Counts per class or group of related classes, beginning with the system's 17, the renderer's
    // 1 and the main module's 66. They add up to 461, the size of the full list checked next, so
    // no row may be skipped as unbound.
    EXPECT_EQ(bound, 17u + 1u + 66u + 10u + 36u + 70u + 78u + 94u + 28u + 7u + 24u + 30u);
    EXPECT_EQ(sizeof(kAllCalls) / sizeof(kAllCalls[0]), 461u);
}

// Covers a managed object that still exists while its link to the native system is gone, as
// opposed to the null receiver of the test above. The setter has to treat both alike.
TEST_F(ParticleBindings, ADestroyedSystemCountsAsMissing)
{
    ParticleSystem* system = NewSystem("Gone");
    ScriptingObjectPtr wrapper = Wrapper(system);
    ASSERT_NE(wrapper, nullptr);
    // Only the link is cut. The native system stays alive, so its parameters can still be
    // inspected after the call.
    SetManagedCachedPtr(wrapper, nullptr);
    const ScriptingExceptionPtr raised = CatchManaged(
        [&] {
            Call<void(ScriptingObjectPtr, float)>(icall::ParticleSystem::MainModule::SetDuration)(wrapper,
                                                                                                  2.0f);
        });
    EXPECT_EQ(ExceptionMessage(raised), kParticleModuleMissingSystemMessage);
    // The duration still has its initial 5 and not the 2 that was passed, so the refusal came
    // before any write.
    EXPECT_EQ(system->GetParameters().lengthInSec, 5.0f) << "nothing written";
}

// Every bound module setter, called with a plain value while the system's update job is pending.
TEST_F(ParticleBindings, EverySetterCompletesThePendingJobAndMarksTheSystem)
{
    // One system serves all setters, and the zero values they write pile up on it, so each round
    // has to be able to start a job with whatever the earlier rounds left.
    ParticleSystem* system = NewSystem("Busy");
    ScriptingObjectPtr wrapper = Wrapper(system);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    size_t setters = 0;
    for (const CallRow& row : kAllCalls)
    {
        const std::string member = MemberOf(row.text);
        // Selects setters by name: "Set" for direct calls and "INTERNAL_CALL_Set" for the others.
        // The system's own setters are left out because BoundModule accepts nested structs only.
        if (!BoundModule(row.text) ||
            (member.rfind("Set", 0) != 0 && member.rfind("INTERNAL_CALL_Set", 0) != 0))
            continue;
        SCOPED_TRACE(row.text);
        ++setters;
        // The job has to be set up again for each row, because the setter of the previous round
        // has just completed it.
        system->Play();
        manager.Add(*system);
        ScheduleAll(manager, ParticleTestFrameTime(0.02f), 1.0f);
        // Without a job really pending, the check after the call would pass without proving
        // anything.
        ASSERT_TRUE(system->jobPending);
        // Cleared after playing and scheduling, immediately before the call, so that a true flag
        // afterwards comes from the setter.
        system->GetState().ParticleStateChangedByScript = false;
        const IcallEntry* entry = EntryNamed(NameOf(row.text));
        ASSERT_NE(entry, nullptr);
        // The lookup result is used directly, so the parameter types of each setter must have a
        // row in Invokers().
        const Outcome outcome = InvokerFor(entry->typeText)->invoke(entry->function, wrapper);
        EXPECT_EQ(outcome.exception, nullptr);
        EXPECT_FALSE(system->jobPending);
        EXPECT_TRUE(system->GetState().ParticleStateChangedByScript);
    }
    // The groups add up to 219 setters. For most modules this is half of the calls counted in the
    // entry kind test, one setter for each getter: main has 33 of 66 and lights 12 of 24. The
    // sub-emitters have 1 of 7. The exact total catches setters that the name filter no longer
    // finds.
    EXPECT_EQ(setters, 33u + 5u + 18u + 35u + 39u + 47u + 14u + 1u + 12u + 15u)
        << "main, emission, shape, velocity and force, colour, size and rotation, noise, collision and "
           "trigger, texture sheet, sub-emitters, lights and trail";
}
// The managed particle module's slots: each one declared with a text of the list resolves to a
// registered function of its own type; its later slots are not registered yet.
TEST(ParticleManagedSlots, ResolveToFunctionsOfTheirType)
{
    size_t checked = 0;
    // Goes through two tables with one loop body: first the slots that must resolve now, then
    // those declared for later.
    for (bool later : {false, true})
    {
        const size_t count = later ? scripting::InternalCallLaterDeclarationCount()
                                   : scripting::InternalCallDeclarationCount();
        for (size_t i = 0; i < count; ++i)
        {
            const scripting::InternalCallDeclaration declaration =
                later ? scripting::InternalCallLaterDeclarationAt(i)
                      : scripting::InternalCallDeclarationAt(i);
            // Looks for an exact match of the whole signature. Declarations that are not in the
            // list belong to other classes and are skipped without being counted.
            bool listed = false;
            for (const CallRow& row : kAllCalls)
                listed = listed || std::strcmp(row.text, declaration.signature) == 0;
            if (!listed)
                continue;
            SCOPED_TRACE(declaration.signature);
            ++checked;
            if (later)
            {
                // A later slot has to be missing in both places, in BoundHere and in the registry.
                // Once a class is bound, its declarations therefore have to move out of the later
                // table.
                EXPECT_FALSE(BoundHere(declaration.signature));
                EXPECT_EQ(FindIcallFunction(NameOf(declaration.signature).c_str()), nullptr);
                continue;
            }
            // Checks the type as well as the name, so a slot whose declared parameters differ from
            // the registered function fails even though the name is found.
            EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                      scripting::InternalCallCheck::kResolved)
                << declaration.typeText();
        }
    }
    // Guards against a loop that matches nothing and passes. The sum is 460, the full list without
    // the renderer's single call, and it is a lower limit, so further matches are accepted.
    EXPECT_GE(checked, 17u + 66u + 10u + 36u + 70u + 78u + 94u + 28u + 7u + 24u + 30u)
        << "the system's members, the main, emission, shape, velocity, force, colour, size, rotation, "
           "noise, collision, trigger, texture sheet, sub-emitters, lights and trail modules";
}
// Each class's member table registers its calls as one list in the order of the class's expected
// texts; which list registers first is the link's.
TEST(ParticleCallOrder, EachUnitRegistersInTableOrder)
{
    // Links the label of a registration list to the classes whose texts it should contain. Each
    // unit below has one class, but the comparison would also handle several.
    struct Unit
    {
        const char* name;
        std::vector<std::string> classes;
    };
    const Unit units[] = {
        {"RazezAraruz.ParticleSystem", {"RazezAraruz.ParticleSystem"}},
        {"RazezAraruz.ParticleSystemRenderer", {"RazezAraruz.ParticleSystemRenderer"}},
        {"RazezAraruz.ParticleSystem/MainModule", {"RazezAraruz.ParticleSystem/MainModule"}},
        {"RazezAraruz.ParticleSystem/EmissionModule", {"RazezAraruz.ParticleSystem/EmissionModule"}},
        {"RazezAraruz.ParticleSystem/ShapeModule", {"RazezAraruz.ParticleSystem/ShapeModule"}},
        {"RazezAraruz.ParticleSystem/VelocityOverLifetimeModule",
         {"RazezAraruz.ParticleSystem/VelocityOverLifetimeModule"}},
        {"RazezAraruz.ParticleSystem/LimitVelocityOverLifetimeModule",
         {"RazezAraruz.ParticleSystem/LimitVelocityOverLifetimeModule"}},
        {"RazezAraruz.ParticleSystem/InheritVelocityModule",
         {"RazezAraruz.ParticleSystem/InheritVelocityModule"}},
        {"RazezAraruz.ParticleSystem/ForceOverLifetimeModule",
         {"RazezAraruz.ParticleSystem/ForceOverLifetimeModule"}},
        {"RazezAraruz.ParticleSystem/ExternalForcesModule",
         {"RazezAraruz.ParticleSystem/ExternalForcesModule"}},
        {"RazezAraruz.ParticleSystem/ColorOverLifetimeModule",
         {"RazezAraruz.ParticleSystem/ColorOverLifetimeModule"}},
        {"RazezAraruz.ParticleSystem/ColorBySpeedModule", {"RazezAraruz.ParticleSystem/ColorBySpeedModule"}},
        {"RazezAraruz.ParticleSystem/SizeOverLifetimeModule",
         {"RazezAraruz.ParticleSystem/SizeOverLifetimeModule"}},
        {"RazezAraruz.ParticleSystem/SizeBySpeedModule", {"RazezAraruz.ParticleSystem/SizeBySpeedModule"}},
        {"RazezAraruz.ParticleSystem/RotationOverLifetimeModule",
         {"RazezAraruz.ParticleSystem/RotationOverLifetimeModule"}},
        {"RazezAraruz.ParticleSystem/RotationBySpeedModule",
         {"RazezAraruz.ParticleSystem/RotationBySpeedModule"}},
        {"RazezAraruz.ParticleSystem/NoiseModule", {"RazezAraruz.ParticleSystem/NoiseModule"}},
        {"RazezAraruz.ParticleSystem/CollisionModule", {"RazezAraruz.ParticleSystem/CollisionModule"}},
        {"RazezAraruz.ParticleSystem/TriggerModule", {"RazezAraruz.ParticleSystem/TriggerModule"}},
        {"RazezAraruz.ParticleSystem/TextureSheetAnimationModule",
         {"RazezAraruz.ParticleSystem/TextureSheetAnimationModule"}},
        {"RazezAraruz.ParticleSystem/SubEmittersModule", {"RazezAraruz.ParticleSystem/SubEmittersModule"}},
        {"RazezAraruz.ParticleSystem/LightsModule", {"RazezAraruz.ParticleSystem/LightsModule"}},
        {"RazezAraruz.ParticleSystem/TrailModule", {"RazezAraruz.ParticleSystem/TrailModule"}},
    };
    for (const Unit& unit : units)
    {
        SCOPED_TRACE(unit.name);
        std::vector<std::string> registered;
        for (size_t i = 0; i < GetIcallListCount(); ++i)
        {
            const IcallList list = GetIcallList(i);
            // Lists that carry the same label are joined in registry order. The order between
            // different labels is not compared, so it may vary with linking.
            if (std::string(list.unit) == unit.name)
                for (size_t k = 0; k < list.count; ++k)
                    registered.push_back(list.entries[k].name);
        }
        std::vector<std::string> expected;
        // The table is the outer loop, so the expected names follow its order even for a unit with
        // several classes.
        for (const CallRow& row : kAllCalls)
            for (const std::string& c : unit.classes)
                if (ClassOf(row.text) == c)
                    expected.push_back(NameOf(row.text));
        // Comparing the whole vectors catches a missing, an extra, a repeated or a misplaced call
        // in one check.
        EXPECT_EQ(registered, expected);
    }
}
// The member tables of the system and its module structs make exactly the expected texts: every row
// with a slot of a particle class is listed, and every listed text is a row's.
TEST(ParticleMemberTables, MakeExactlyTheExpectedTexts)
{
    // Keeps duplicates on purpose, so that the count at the end can find a text that two rows
    // produce.
    std::vector<std::string> made;
    for (size_t i = 0; i < scripting::MemberRowCount(); ++i)
    {
        const scripting::MemberRow& row = *scripting::MemberRowAt(i);
        const std::string c = row.className;
        // Rows without a signature have no internal call and are skipped, as are rows of other
        // classes. The prefix accepts any struct nested in the system, including one that
        // BoundHere does not list, so a new module's calls are noticed here.
        if (row.signature == nullptr ||
            (c != "RazezAraruz.ParticleSystem" && c != "RazezAraruz.ParticleSystemRenderer" &&
             c.rfind("RazezAraruz.ParticleSystem/", 0) != 0))
            continue;
        made.push_back(row.signature);
        bool listed = false;
        for (const CallRow& expected : kAllCalls)
            listed = listed || made.back() == expected.text;
        // This direction catches rows that the expected list lacks; the loop below covers the
        // opposite one.
        EXPECT_TRUE(listed) << made.back();
    }
    // Exactly one is required: 0 means that no row makes the text, and 2 or more that it was
    // declared repeatedly.
    for (const CallRow& expected : kAllCalls)
        EXPECT_EQ(std::count(made.begin(), made.end(), std::string(expected.text)), 1) << expected.text;
}
} // namespace
