// ParticleSystem over its internal calls: each member is one call with the arguments unchanged and
// the short forms pass the defaults (children included, stop emitting); an unregistered call raises
// MissingMethodException naming its text; every text the module declares is well formed and unique.
// The tests register recording natives of their own under the texts.

#include <gtest/gtest.h>

#include <cstring>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorSizeRotationModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsTrailModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseCollisionTriggerModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetSubEmittersModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/FreshProcess.h"
#include "Tests/MemoryLabelLeakListener.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    // The AddressSanitizer runtime looks this function up by its C name at start-up, so the name
    // and linkage must stay. With the option off, locals remain on the real stack where the
    // collector finds them; the price is that use after return goes undetected in this program.
    return "detect_stack_use_after_return=0";
}

namespace
{
using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemStopBehavior;

// Googletest runs SetUp once, before the first test, so every test can create managed objects
// without starting the runtime itself.
class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { scripting::RuntimeInitialize(scripting::RuntimeOptions{}); }
};
// The initializer runs before main, which is early enough for googletest to pick the environment
// up. Googletest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// The trailing "::" matters when this is used as a filter: it keeps out texts of nested types,
// which go on with '/', and of classes whose names merely begin alike, such as
// ParticleSystemRenderer.
constexpr const char* kPrefix = "RazezAraruz.ParticleSystem::";
// The '/' is how a text names a nested type, so this prefix and the one above never match the same
// text.
constexpr const char* kEmissionPrefix = "RazezAraruz.ParticleSystem/EmissionModule::";

// The meeting point of the fake natives and the tests: the natives write what they were given, the
// tests read it afterwards. A test assigns a fresh Recorder before acting, or it would see the
// calls of an earlier step.
struct Recorder
{
    // The system passed to the latest call only. It starts as null, so a null here proves a null
    // argument only together with an entry in calls.
    ParticleSystem* self = nullptr;
    std::vector<std::string> calls;
    // Doubles as input and output: Play and Stop set it, and tests also set it by hand to choose
    // what the getters answer.
    bool playing = false;
    // The record the last Internal_EmitOld was handed, and where it lived.
    RazezAraruz::ParticleSystemParticle emitted{};
    // Kept only to be compared with the caller's address. The record it points to may be gone once
    // Emit has returned, so it must not be read through.
    const void* emittedAt = nullptr;
};
// The natives are registered as plain function pointers and cannot carry a captured object, so
// they reach the recorder through this one static, which lasts for the process.
Recorder& Recorded()
{
    static Recorder recorder;
    return recorder;
}

// Spells booleans out so that the expected texts read as "Play true" and not "Play 1".
std::string Flag(bool value)
{
    return value ? "true" : "false";
}

// Every recorder goes through here, so a call leaves exactly one entry. The pointer is stored
// without being read, which lets a null system be recorded too.
void Note(ParticleSystem* self, const std::string& call)
{
    Recorded().self = self;
    Recorded().calls.push_back(call);
}

bool RecordIsPlaying(ParticleSystem* self)
{
    Note(self, "get_isPlaying");
    return Recorded().playing;
}
// Derived from the same flag as get_isPlaying, so in these fakes the two are always opposites.
// Pausing leaves the flag alone.
bool RecordIsStopped(ParticleSystem* self)
{
    Note(self, "get_isStopped");
    return !Recorded().playing;
}
bool RecordIsPaused(ParticleSystem* self)
{
    Note(self, "get_isPaused");
    return false;
}
// 1.25 is exactly representable as a float, so the test can compare with plain equality.
float RecordGetTime(ParticleSystem* self)
{
    Note(self, "get_time");
    return 1.25f;
}
void RecordSetTime(ParticleSystem* self, float value)
{
    Note(self, "set_time " + std::to_string(value));
}
// The value lies above 2147483647, the largest signed 32-bit integer, so the top bit of the seed
// is in use.
std::uint32_t RecordGetSeed(ParticleSystem* self)
{
    Note(self, "get_randomSeed");
    return 4000000000u;
}
void RecordSetSeed(ParticleSystem* self, std::uint32_t value)
{
    Note(self, "set_randomSeed " + std::to_string(value));
}
bool RecordGetAutoSeed(ParticleSystem* self)
{
    Note(self, "get_useAutoRandomSeed");
    return true;
}
void RecordSetAutoSeed(ParticleSystem* self, bool value)
{
    Note(self, "set_useAutoRandomSeed " + Flag(value));
}
// std::to_string prints a float with six decimals, so a time of 0.5 is recorded as "0.500000"; the
// expected texts must be written that way.
void RecordSimulate(ParticleSystem* self, float t, bool children, bool restart, bool fixedStep)
{
    Note(self, "Simulate " + std::to_string(t) + " " + Flag(children) + " " + Flag(restart) + " " +
                   Flag(fixedStep));
}
void RecordPlay(ParticleSystem* self, bool children)
{
    Recorded().playing = true;
    Note(self, "Play " + Flag(children));
}
void RecordPause(ParticleSystem* self, bool children)
{
    Note(self, "Pause " + Flag(children));
}
// The behaviour is recorded as its number, so StopAndClear shows as 0 and the default of the short
// form as 1.
void RecordStop(ParticleSystem* self, bool children, ParticleSystemStopBehavior behavior)
{
    Recorded().playing = false;
    Note(self, "Stop " + Flag(children) + " " + std::to_string(static_cast<std::int32_t>(behavior)));
}
void RecordClear(ParticleSystem* self, bool children)
{
    Note(self, "Clear " + Flag(children));
}

void RecordEmit(ParticleSystem* self, std::int32_t count)
{
    Note(self, "Emit " + std::to_string(count));
}
// The order counts: the record is copied into the recorder before the seed is overwritten. The
// recorder then holds what the caller sent, while the change to 0xdead shows whether Emit passed a
// copy or the caller's own value.
void RecordEmitOld(ParticleSystem* self, RazezAraruz::ParticleSystemParticle* particle)
{
    Note(self, "EmitOld " + std::to_string(particle->startLifetime));
    Recorded().emitted = *particle;
    Recorded().emittedAt = particle;
    // The native side may write its copy: the caller's value must not change.
    particle->randomSeed = 0xdeadu;
}
// Three things are noted: one override flag, one field of the nested particle and the count. That
// is enough to see that the struct arrived with its flag and its particle in the right places.
void RecordEmitWithParams(ParticleSystem* self, RazezAraruz::ParticleSystemEmitParams* parameters,
                          std::int32_t count)
{
    Note(self, "EmitParams " + Flag(parameters->m_StartColorSet) + " " +
                   std::to_string(parameters->particle.randomSeed) + " " + std::to_string(count));
}

// The playing flag is borrowed as the answer here, so a test can choose the result without another
// field.
bool RecordEmissionGetEnabled(ParticleSystem* self)
{
    Note(self, "EmissionModule.GetEnabled");
    return Recorded().playing;
}
// As the native side does, a missing system is refused by the call itself.
void RecordEmissionSetEnabled(ParticleSystem* self, bool value)
{
    // The call is noted before the refusal, so a test can tell that the null system really got
    // this far and was not stopped on the managed side.
    Note(self, "EmissionModule.SetEnabled " + Flag(value));
    if (self == nullptr)
        scripting::RaiseNullReference();
}

// Each text must match the declared one character for character, with managed type names, '&' for
// by-reference and no spaces. Several tests call this in the same process, so the same functions
// are registered under the same texts more than once.
void RegisterRecorders()
{
    const std::string p = kPrefix;
    scripting::InternalCallRegisterFunction((p + "get_isPlaying()").c_str(), &RecordIsPlaying);
    scripting::InternalCallRegisterFunction((p + "get_isStopped()").c_str(), &RecordIsStopped);
    scripting::InternalCallRegisterFunction((p + "get_isPaused()").c_str(), &RecordIsPaused);
    scripting::InternalCallRegisterFunction((p + "get_time()").c_str(), &RecordGetTime);
    scripting::InternalCallRegisterFunction((p + "set_time(System.Single)").c_str(), &RecordSetTime);
    scripting::InternalCallRegisterFunction((p + "get_randomSeed()").c_str(), &RecordGetSeed);
    scripting::InternalCallRegisterFunction((p + "set_randomSeed(System.UInt32)").c_str(), &RecordSetSeed);
    scripting::InternalCallRegisterFunction((p + "get_useAutoRandomSeed()").c_str(), &RecordGetAutoSeed);
    scripting::InternalCallRegisterFunction((p + "set_useAutoRandomSeed(System.Boolean)").c_str(),
                                            &RecordSetAutoSeed);
    scripting::InternalCallRegisterFunction(
        (p + "Simulate(System.Single,System.Boolean,System.Boolean,System.Boolean)").c_str(),
        &RecordSimulate);
    scripting::InternalCallRegisterFunction((p + "Play(System.Boolean)").c_str(), &RecordPlay);
    scripting::InternalCallRegisterFunction((p + "Pause(System.Boolean)").c_str(), &RecordPause);
    scripting::InternalCallRegisterFunction(
        (p + "Stop(System.Boolean,RazezAraruz.ParticleSystemStopBehavior)").c_str(), &RecordStop);
    scripting::InternalCallRegisterFunction((p + "Clear(System.Boolean)").c_str(), &RecordClear);
    // This text lists the system as an explicit parameter, while those above leave the instance
    // out. The native function looks the same in both cases: the system comes first.
    scripting::InternalCallRegisterFunction(
        (p + "INTERNAL_CALL_Emit(RazezAraruz.ParticleSystem,System.Int32)").c_str(), &RecordEmit);
    scripting::InternalCallRegisterFunction(
        (p + "Internal_EmitOld(RazezAraruz.ParticleSystem/Particle&)").c_str(), &RecordEmitOld);
    scripting::InternalCallRegisterFunction(
        (p + "Internal_Emit(RazezAraruz.ParticleSystem/EmitParams&,System.Int32)").c_str(),
        &RecordEmitWithParams);
    // Calls of the nested module are static, so their texts name the system as a parameter and the
    // prefix p does not fit them.
    scripting::InternalCallRegisterFunction(
        "RazezAraruz.ParticleSystem/EmissionModule::GetEnabled(RazezAraruz.ParticleSystem)",
        &RecordEmissionGetEnabled);
    scripting::InternalCallRegisterFunction(
        "RazezAraruz.ParticleSystem/EmissionModule::SetEnabled(RazezAraruz.ParticleSystem,System.Boolean)",
        &RecordEmissionSetEnabled);
}

// The system's own slots and the emission switch.
std::vector<scripting::InternalCallDeclaration> ModuleDeclarations()
{
    // The declarations come from two lists, the ordinary one and the later one. Both must be
    // walked, or calls found only in one of them would escape the checks on form and uniqueness.
    std::vector<scripting::InternalCallDeclaration> declarations;
    for (bool later : {false, true})
    {
        const std::size_t count = later ? scripting::InternalCallLaterDeclarationCount()
                                        : scripting::InternalCallDeclarationCount();
        for (std::size_t i = 0; i < count; ++i)
        {
            const scripting::InternalCallDeclaration declaration =
                later ? scripting::InternalCallLaterDeclarationAt(i)
                      : scripting::InternalCallDeclarationAt(i);
            // Calling rfind with position 0 can match only at the start, so the comparison with 0
            // is a starts-with test. "Enabled(" then picks both GetEnabled and SetEnabled of the
            // emission module.
            const std::string signature = declaration.signature;
            // The emission switch has recorders here; the module structs' other calls resolve against
            // the engine's bindings in their own tests.
            const bool emissionSwitch =
                signature.rfind(kEmissionPrefix, 0) == 0 && signature.find("Enabled(") != std::string::npos;
            if (signature.rfind(kPrefix, 0) == 0 || emissionSwitch)
                declarations.push_back(declaration);
        }
    }
    return declarations;
}

// Registrations hold for the process: this runs in a fresh run of the program, where nothing has
// registered the calls yet.
std::int32_t CountFourMeshes(RazezAraruz::ParticleSystemRenderer*)
{
    // Any fixed number other than zero will do, since the test only has to recognise it as this
    // function's answer.
    return 4;
}

// A miss raises MissingMethodException naming the call's text and keeps nothing: once the call is
// registered, the next use of the same member reaches it.
TEST(ParticleSystemModule, AnUnregisteredCallRaisesMissingMethodNamingItsText)
{
    // The other tests register get_isPlaying, and a registration cannot be undone. Sharing their
    // process would make the outcome depend on the order of the tests.
    EXPECT_IN_FRESH_PROCESS({
        // Class records, array classes, System.Type objects and internal-call registrations made on first
        // use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        using RazezAraruz::ParticleSystemRenderer;
        auto* system = static_cast<ParticleSystem*>(scripting::ObjectNew(ParticleSystem::ManagedClass()));
        auto* renderer =
            static_cast<ParticleSystemRenderer*>(scripting::ObjectNew(ParticleSystemRenderer::ManagedClass()));
        struct Case
        {
            // The text serves both for the lookup and as what the exception's message must
            // contain; the two functions keep using the member apart from registering it, so the
            // loop decides the order.
            const char* text;
            std::function<std::int32_t()> use;
            std::function<void()> registerIt;
            std::int32_t expected;
        };
        const Case cases[] = {
            {"RazezAraruz.ParticleSystem::get_isPlaying()", [&] { return system->get_isPlaying() ? 1 : 0; },
             [] {
                 // The flag is set to true so that the expected answer, 1, cannot be confused with
                 // a default false.
                 Recorded() = Recorder{};
                 Recorded().playing = true;
                 scripting::InternalCallRegisterFunction("RazezAraruz.ParticleSystem::get_isPlaying()",
                                                         &RecordIsPlaying);
             },
             1},
            {"RazezAraruz.ParticleSystemRenderer::Internal_GetMeshCount()",
             [&] { return renderer->Internal_GetMeshCount(); },
             [] {
                 scripting::InternalCallRegisterFunction(
                     "RazezAraruz.ParticleSystemRenderer::Internal_GetMeshCount()", &CountFourMeshes);
             },
             4},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            // The precondition of the whole case: if the text were already registered, use would
            // succeed and the checks below would prove nothing.
            ASSERT_EQ(scripting::InternalCallLookup(c.text), nullptr);
            // The second attempt checks that the first miss left nothing behind that would change
            // the outcome, such as an empty slot taken for a resolved one.
            for (int attempt = 0; attempt < 2; ++attempt)
            {
                // Declared afresh for each attempt, so an exception from the first one cannot pass
                // for the second.
                scripting::Exception* raised = nullptr;
                try
                {
                    c.use();
                }
                catch (const scripting::Ra2DizExceptionWrapper& carrier)
                {
                    raised = carrier.Get();
                }
                ASSERT_NE(raised, nullptr) << "attempt " << attempt;
                EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::MissingMethodException::ManagedClass());
                std::string message;
                scripting::StringToUtf8(raised->m_Message, message);
                EXPECT_NE(message.find(c.text), std::string::npos) << message;
            }
            // Registration comes after both misses on purpose: the same member that has just
            // failed twice must now find the function without any reset.
            c.registerIt();
            EXPECT_EQ(c.use(), c.expected) << "a miss is not kept";
        }
    });
}

// The full forms declare the defaults their short forms pass; the short forms and the emit forms
// declare nothing.
TEST(ParticleSystemModule, TheFullFormsDeclareTheShortFormsDefaults)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The table uses only 0 and 1 as real defaults, so -1 is free to mark a parameter that must be
    // given.
    constexpr std::int32_t kNone = -1;
    struct Case
    {
        // Name and arity together pick one overload, so Simulate/4 is the full form and Simulate/3
        // the short one that passes useFixedStep itself.
        const char* name;
        std::size_t arity;
        std::vector<std::string> names; // empty: nothing declared
        std::vector<std::int32_t> defaults; // kNone: a required parameter
    };
    // The numbers are what the short forms are expected to send: Stop/2 declares 1 and 1, that is
    // true and stop mode 1, which agrees with the "Stop true 1" recorded for Stop() in the test of
    // the calls.
    const Case cases[] = {
        {"Simulate", 4, {"simulationTime", "includeChildren", "restartFirst", "useFixedStep"}, {kNone, 1, 1, 1}},
        {"Simulate", 3, {}, {}},
        {"Play", 1, {"includeChildren"}, {1}},
        {"Pause", 1, {"includeChildren"}, {1}},
        {"Clear", 1, {"includeChildren"}, {1}},
        {"Stop", 2, {"includeChildren", "stopMode"}, {1, 1}},
        {"Stop", 0, {}, {}},
        {"Emit", 1, {}, {}},
    };
    scripting::ClassRecord* klass = ParticleSystem::ManagedClass();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << "/" << c.arity);
        const scripting::MethodRecord* method =
            scripting::ClassGetMethodFromName(klass, c.name, static_cast<int>(c.arity));
        ASSERT_NE(method, nullptr);
        const auto& declared = method->m_ParameterDeclarations;
        // This has to stop the test on a mismatch, because the loop indexes the case's lists by
        // the declared count.
        ASSERT_EQ(declared.size(), c.names.size());
        for (std::size_t i = 0; i < declared.size(); ++i)
        {
            EXPECT_EQ(std::string(declared[i].m_Name), c.names[i]);
            if (c.defaults[i] == kNone)
            {
                // A required parameter has no default function at all, which is different from a
                // default of zero or false.
                EXPECT_EQ(declared[i].m_Default, nullptr);
                continue;
            }
            ASSERT_NE(declared[i].m_Default, nullptr);
            // The default is a function that makes a boxed object when called, not a stored value,
            // so it has to be called before its class and content can be looked at.
            scripting::Object* boxed = declared[i].m_Default();
            const bool isStopMode = c.names[i] == "stopMode";
            EXPECT_EQ(scripting::ObjectGetClass(boxed),
                      isStopMode ? scripting::ManagedClassOf<ParticleSystemStopBehavior>::Get()
                                 : scripting::ManagedClassOf<bool>::Get());
            // The cast follows the boxed type: the stop mode is read as a 32-bit integer and the
            // others as a bool. Reading a boxed bool as an integer would take in bytes beyond its
            // single one.
            const std::int32_t value = isStopMode ? *static_cast<std::int32_t*>(scripting::ObjectUnbox(boxed))
                                                  : (*static_cast<bool*>(scripting::ObjectUnbox(boxed)) ? 1 : 0);
            EXPECT_EQ(value, c.defaults[i]);
        }
    }
}

TEST(ParticleSystemModule, EachMemberIsOneCallAndTheShortFormsPassTheDefaults)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // Needed before any member is used, since an unregistered call raises MissingMethodException.
    RegisterRecorders();
    // A bare managed object is enough: the recorders only store the pointer and never look inside
    // it.
    auto* system = static_cast<ParticleSystem*>(scripting::ObjectNew(ParticleSystem::ManagedClass()));
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* call;
    };
    // Pairs of short and full forms show both halves of the rule. Play() must send true by itself,
    // while Play(false) must send what it was given. Simulate with three arguments ends in true,
    // its implied fixed step.
    const Case cases[] = {
        {"Play()", [&] { system->Play(); }, "Play true"},
        {"Play(false)", [&] { system->Play(false); }, "Play false"},
        {"Stop()", [&] { system->Stop(); }, "Stop true 1"},
        {"Stop(false, StopAndClear)", [&] { system->Stop(false, ParticleSystemStopBehavior::StopAndClear); },
         "Stop false 0"},
        {"Clear()", [&] { system->Clear(); }, "Clear true"},
        {"Clear(false)", [&] { system->Clear(false); }, "Clear false"},
        {"Pause()", [&] { system->Pause(); }, "Pause true"},
        {"Simulate(3)", [&] { system->Simulate(0.5f, true, false); }, "Simulate 0.500000 true false true"},
        {"Simulate(4)", [&] { system->Simulate(2.0f, false, true, false); },
         "Simulate 2.000000 false true false"},
        {"set_time", [&] { system->set_time(0.75f); }, "set_time 0.750000"},
        {"set_randomSeed", [&] { system->set_randomSeed(4000000001u); }, "set_randomSeed 4000000001"},
        {"set_useAutoRandomSeed", [&] { system->set_useAutoRandomSeed(false); },
         "set_useAutoRandomSeed false"},
        {"Emit(25)", [&] { system->Emit(25); }, "Emit 25"},
        {"Emit(particle)",
         [&]
         {
             RazezAraruz::ParticleSystemParticle particle{};
             particle.startLifetime = 2.5f;
             system->Emit(particle);
         },
         "EmitOld 2.500000"},
        {"Emit(params, 3)",
         [&]
         {
             // One flag and one particle field are set and the rest stay zero, so "true 77 3" can
             // come only from these two values and the count.
             RazezAraruz::ParticleSystemEmitParams parameters{};
             parameters.m_StartColorSet = true;
             parameters.particle.randomSeed = 77u;
             system->Emit(parameters, 3);
         },
         "EmitParams true 77 3"},
    };
    for (const Case& c : cases)
    {
        // The fresh recorder makes the comparison strict: the list must hold this one call and
        // nothing else, so an extra native call by a member fails the case.
        Recorded() = Recorder{};
        c.act();
        EXPECT_EQ(Recorded().calls, std::vector<std::string>{c.call}) << c.what;
        EXPECT_EQ(Recorded().self, system) << c.what;
    }

    // From here the calls run as a sequence on one recorder, so the state left by Play and Stop
    // can be read back through the getters.
    Recorded() = Recorder{};
    EXPECT_FALSE(system->get_isPlaying());
    system->Play();
    EXPECT_TRUE(system->get_isPlaying());
    EXPECT_FALSE(system->get_isStopped());
    system->Stop();
    EXPECT_FALSE(system->get_isPlaying());
    EXPECT_FALSE(system->get_isPaused());
    EXPECT_EQ(system->get_time(), 1.25f);
    EXPECT_EQ(system->get_randomSeed(), 4000000000u);
    EXPECT_TRUE(system->get_useAutoRandomSeed());
    // Ten members have been used since the reset: Play, Stop and eight reads, three of them of
    // get_isPlaying. The total shows that every read went to the native side and none was answered
    // from a cached value.
    EXPECT_EQ(Recorded().calls.size(), 10u);
}

// The deprecated five-argument Emit hands the native side one record: the position and velocity, a
// uniform start size, equal remaining and start lifetimes, the colour, seed 5 and zero for every
// other field (rotation and spin included); the one-particle form hands it a copy of the caller's.
TEST(ParticleSystemModule, TheDeprecatedEmitFormsHandOverOneRecord)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    RegisterRecorders();
    auto* system = static_cast<ParticleSystem*>(scripting::ObjectNew(ParticleSystem::ManagedClass()));
    using RazezAraruz::Color32;
    using RazezAraruz::Vector3;
    // Only the five arguments vary; the lifetime also labels the case in a failure message.
    struct Case
    {
        Vector3 position, velocity;
        float size, lifetime;
        Color32 color;
    };
    // The second case has zero size and a negative lifetime. Its record must arrive with -1 in
    // both lifetime fields, which shows that Emit neither clamps nor drops such values.
    const Case cases[] = {
        {{1, 2, 3}, {-4, 0.5f, 6}, 0.25f, 2.0f, {10, 20, 30, 40}},
        {{0, 0, 0}, {0, 0, 0}, 0.0f, -1.0f, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lifetime);
        Recorded() = Recorder{};
        system->Emit(c.position, c.velocity, c.size, c.lifetime, c.color);
        ASSERT_EQ(Recorded().calls.size(), 1u);
        // Value initialisation zeroes the whole record, so each field not assigned below states
        // that Emit must leave it zero.
        RazezAraruz::ParticleSystemParticle expected{};
        expected.position = c.position;
        expected.linearVelocity = c.velocity;
        // One size becomes three equal components: 0.25 is expected as (0.25, 0.25, 0.25).
        expected.startSize3D = Vector3{c.size, c.size, c.size};
        expected.remainingLifetime = c.lifetime;
        expected.startLifetime = c.lifetime;
        expected.startColor = c.color;
        // The seed is written as a number and not through kEmitWithParametersSeed, so changing the
        // constant fails this test.
        expected.randomSeed = 5u;
        // Comparing all 120 bytes also covers the fields that have no assignment above. A field
        // added to the particle and filled by Emit would be noticed without touching the test.
        EXPECT_EQ(std::memcmp(&Recorded().emitted, &expected, sizeof expected), 0)
            << "every field but the given ones is zero";
    }

    // The one-particle form: the native side reads (and may write) a copy, never the caller's value.
    RazezAraruz::ParticleSystemParticle mine{};
    // The recorder overwrites the seed of whatever it is handed with 0xdead. The value 42 must
    // therefore appear in the recorded copy and still be in the caller's particle afterwards.
    mine.randomSeed = 42u;
    mine.startLifetime = 1.5f;
    Recorded() = Recorder{};
    system->Emit(mine);
    EXPECT_EQ(Recorded().emitted.randomSeed, 42u);
    // The address check catches a shared record directly, even if a native function happened not
    // to write to it.
    EXPECT_NE(Recorded().emittedAt, static_cast<const void*>(&mine));
    EXPECT_EQ(mine.randomSeed, 42u);
}

TEST(ParticleSystemModule, TheEmissionModuleActsOnItsSystemAndADefaultOneIsTheNativesToRefuse)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    RegisterRecorders();
    auto* system = static_cast<ParticleSystem*>(scripting::ObjectNew(ParticleSystem::ManagedClass()));
    Recorded() = Recorder{};
    // The accessor returns the module by value. It makes no internal call of its own, as the list
    // checked below holds only the three calls on the switch.
    const RazezAraruz::ParticleSystemEmissionModule emission = system->get_emission();
    emission.set_enabled(false);
    emission.set_enabled(true);
    // The earlier set_enabled calls do not change this flag, because the fake only records them.
    // It is set by hand so that get_enabled has a true to return.
    Recorded().playing = true;
    EXPECT_TRUE(emission.get_enabled());
    EXPECT_EQ(Recorded().calls,
              (std::vector<std::string>{"EmissionModule.SetEnabled false", "EmissionModule.SetEnabled true",
                                        "EmissionModule.GetEnabled"}));
    EXPECT_EQ(Recorded().self, system);

    Recorded() = Recorder{};
    // Initialises the module's one field, the system, with null; this is what a default module
    // value holds.
    const RazezAraruz::ParticleSystemEmissionModule unowned{nullptr};
    scripting::Exception* raised = nullptr;
    try
    {
        unowned.set_enabled(true);
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        raised = carrier.Get();
    }
    // The managed side adds no check of its own: the null system reaches the call, which refuses it.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
    // Both checks are needed: self is null after a reset as well, so only the recorded call proves
    // that the null was actually passed.
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"EmissionModule.SetEnabled true"}));
    EXPECT_EQ(Recorded().self, nullptr);

    // The module is the value type nested in ParticleSystem that the accessor returns.
    scripting::ClassRecord* module =
        scripting::ManagedClassOf<RazezAraruz::ParticleSystemEmissionModule>::Get();
    // The module's class must name ParticleSystem as its declaring type, which is what makes its
    // full name ParticleSystem/EmissionModule in the texts.
    EXPECT_EQ(scripting::ClassGetDeclaringType(module), ParticleSystem::ManagedClass());
    EXPECT_TRUE(scripting::ClassIsValueType(module));
    EXPECT_NE(scripting::ClassGetMethodFromName(module, "set_enabled", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(ParticleSystem::ManagedClass(), "get_emission", 0), nullptr);
}

// The exception a call raised, or null.
scripting::Exception* RaisedBy(const std::function<void()>& call)
{
    // Only the managed carrier is caught. Any other C++ exception passes through and fails the
    // test, and null means that the call returned normally.
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return carrier.Get();
    }
    return nullptr;
}

// Holds the two conversions as functions without the module's type, so that all the modules can
// sit in one list and share one loop.
struct ModuleRefusal
{
    std::string name;
    std::function<void()> toNative, fromNative;
};
// The type is given as a template argument and the managed name as text, since the C++ name
// carries a prefix that the managed name lacks.
template <class Module>
ModuleRefusal Refusals(const char* name)
{
    // The native pointer is null on purpose in both directions: the refusal must come before
    // anything is read from or written to it.
    return ModuleRefusal{name, [] { Module::ConvertToNative(Module{}, nullptr); },
                         []
                         {
                             // Reading back needs a module to write into, so a local one is
                             // supplied; its content is not looked at.
                             Module module{};
                             Module::ConvertFromNative(nullptr, module);
                         }};
}

// A module value holds its system by reference, so it has no plain native form in either
// direction: each refusal names the field and the module.
TEST(ParticleSystemModule, EveryModuleValueRefusesANativeFormNamingItsSystemField)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The names are the short nested ones, because the message quotes them that way. A new module
    // type has to be added here by hand to be covered.
    const std::vector<ModuleRefusal> modules = {
        Refusals<RazezAraruz::ParticleSystemCollisionModule>("CollisionModule"),
        Refusals<RazezAraruz::ParticleSystemColorBySpeedModule>("ColorBySpeedModule"),
        Refusals<RazezAraruz::ParticleSystemColorOverLifetimeModule>("ColorOverLifetimeModule"),
        Refusals<RazezAraruz::ParticleSystemEmissionModule>("EmissionModule"),
        Refusals<RazezAraruz::ParticleSystemExternalForcesModule>("ExternalForcesModule"),
        Refusals<RazezAraruz::ParticleSystemForceOverLifetimeModule>("ForceOverLifetimeModule"),
        Refusals<RazezAraruz::ParticleSystemInheritVelocityModule>("InheritVelocityModule"),
        Refusals<RazezAraruz::ParticleSystemLightsModule>("LightsModule"),
        Refusals<RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule>("LimitVelocityOverLifetimeModule"),
        Refusals<RazezAraruz::ParticleSystemMainModule>("MainModule"),
        Refusals<RazezAraruz::ParticleSystemNoiseModule>("NoiseModule"),
        Refusals<RazezAraruz::ParticleSystemRotationBySpeedModule>("RotationBySpeedModule"),
        Refusals<RazezAraruz::ParticleSystemRotationOverLifetimeModule>("RotationOverLifetimeModule"),
        Refusals<RazezAraruz::ParticleSystemShapeModule>("ShapeModule"),
        Refusals<RazezAraruz::ParticleSystemSizeBySpeedModule>("SizeBySpeedModule"),
        Refusals<RazezAraruz::ParticleSystemSizeOverLifetimeModule>("SizeOverLifetimeModule"),
        Refusals<RazezAraruz::ParticleSystemSubEmittersModule>("SubEmittersModule"),
        Refusals<RazezAraruz::ParticleSystemTextureSheetAnimationModule>("TextureSheetAnimationModule"),
        Refusals<RazezAraruz::ParticleSystemTrailModule>("TrailModule"),
        Refusals<RazezAraruz::ParticleSystemTriggerModule>("TriggerModule"),
        Refusals<RazezAraruz::ParticleSystemVelocityOverLifetimeModule>("VelocityOverLifetimeModule"),
    };
    for (const ModuleRefusal& m : modules)
    {
        SCOPED_TRACE(m.name);
        // The full text is compared and not just a part of it, so the wording, the quotes and the
        // field's name are all fixed by this test.
        const std::string expected = "Cannot marshal field 'm_ParticleSystem' of type '" + m.name +
                                     "': Reference type field marshaling is not supported.";
        for (const std::function<void()>& convert : {m.toNative, m.fromNative})
        {
            scripting::Exception* raised = RaisedBy(convert);
            ASSERT_NE(raised, nullptr);
            EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::MarshalDirectiveException::ManagedClass());
            std::string message;
            EXPECT_TRUE(scripting::StringToUtf8(scripting::ExceptionGetMessage(raised), message));
            EXPECT_EQ(message, expected);
        }
    }
}

TEST(ParticleSystemModule, TheClassIsAComponentInTheModuleImage)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The class is looked up by image, namespace and name, the way managed code would find it, and
    // must be the very record that ManagedClass returns and not a second one.
    scripting::ImageRecord* image = scripting::ImageFind(RazezAraruz::kParticleSystemModuleFileName);
    ASSERT_NE(image, nullptr);
    scripting::ClassRecord* klass = scripting::ClassFromName(image, "RazezAraruz", "ParticleSystem");
    ASSERT_EQ(klass, ParticleSystem::ManagedClass());
    EXPECT_EQ(scripting::ClassGetParent(klass), RazezAraruz::Component::ManagedClass());
    scripting::ClassRecord* behavior =
        scripting::ClassFromName(image, "RazezAraruz", "ParticleSystemStopBehavior");
    ASSERT_NE(behavior, nullptr);
    EXPECT_TRUE(scripting::ClassIsEnum(behavior));
    // Play, Stop and Clear have several forms, so -1 asks for the name with any number of
    // parameters.
    for (const char* method : {"Play", "Stop", "Clear", "get_isPlaying"})
        EXPECT_NE(scripting::ClassGetMethodFromName(klass, method, -1), nullptr) << method;
}

// "Namespace.Class::member(Type,Type)": a dotted class name, one "::", an identifier, and a
// parameter list of dotted type names ('/' for nested types, an optional "[]", an optional '&' for
// by-reference), without spaces.
bool IsIdentifierChar(char c, bool first)
{
    // Digits are accepted only after the first character: "Int32" passes and "3D" does not.
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

bool IsTypeName(const std::string& text)
{
    std::string name = text;
    // The '&' is removed before the brackets because it stands last: "System.Int32[]&" becomes
    // "System.Int32[]" and then "System.Int32".
    if (!name.empty() && name.back() == '&')
        name.pop_back();
    // One pair of brackets is removed, and only when a name stands before it. A bare "[]" and a
    // double "[][]" keep a '[' that the loop below refuses.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0)
        name.resize(name.size() - 2);
    // True at the start and after each '.' or '/', that is, whenever a new part of the name must
    // begin.
    bool first = true;
    for (char c : name)
    {
        if (c == '.' || c == '/')
        {
            // A separator where a part should begin means an empty part, as in
            // "RazezAraruz..ParticleSystem" or a leading dot.
            if (first)
                return false;
            first = true;
            continue;
        }
        if (!IsIdentifierChar(c, first))
            return false;
        first = false;
    }
    // Still waiting for a part means the text was empty or ended in a separator; both are refused.
    return !first;
}

bool IsWellFormedSignature(const std::string& text)
{
    const std::size_t scope = text.find("::");
    const std::size_t open = text.find('(');
    // The name starts at scope + 2, so open must be at least scope + 3 to leave it one character:
    // in "A::b()" scope is 1 and open is 4. The earlier tests make sure the text is not empty
    // before back() is called.
    if (scope == std::string::npos || open == std::string::npos || open < scope + 3 || text.back() != ')' ||
        text.find("::", scope + 2) != std::string::npos)
        return false;
    if (!IsTypeName(text.substr(0, scope)))
        return false;
    for (std::size_t i = scope + 2; i < open; ++i)
        if (!IsIdentifierChar(text[i], i == scope + 2))
            return false;
    // Takes what lies between the brackets. For "A::b(C)" the size is 7 and open is 4, so one
    // character is taken from position 5. The final ')' checked above keeps the subtraction from
    // going below zero.
    const std::string parameters = text.substr(open + 1, text.size() - open - 2);
    if (parameters.empty())
        return true;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = parameters.find(',', start);
        // An empty piece is not a type name, so "(,)" fails at once and a trailing comma fails on
        // the next turn, when start stands at the end. A space after a comma fails for the same
        // reason as any other stray character.
        if (!IsTypeName(
                parameters.substr(start, comma == std::string::npos ? std::string::npos : comma - start)))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// The five retired shape values each carry one warning note of their own; the values that replaced
// them carry none.
TEST(ParticleSystemModule, TheRetiredShapeTypesCarryTheirDeprecationNotes)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* shapes = scripting::ManagedClassOf<RazezAraruz::ParticleSystemShapeType>::Get();
    ASSERT_NE(shapes, nullptr);
    scripting::ClassRecord* obsolete = scripting::ObsoleteAttribute::ManagedClass();
    for (const char* retired : {"SphereShell", "HemisphereShell", "ConeShell", "ConeVolumeShell", "CircleEdge"})
    {
        // The enum's values are fields of its class, so a note on a single value is found on the
        // field and not on the class.
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(shapes, retired);
        ASSERT_NE(field, nullptr) << retired;
        scripting::Array* notes = scripting::FieldGetCustomAttributes(field, obsolete);
        ASSERT_EQ(scripting::ArrayLength(notes), 1u) << retired;
        // The array holds references, so the element's address points to a pointer and has to be
        // followed once to reach the attribute.
        auto* note = *static_cast<scripting::ObsoleteAttribute**>(scripting::ArrayElementAddress(notes, 0));
        std::string text;
        scripting::StringToUtf8(note->GetMessage(), text);
        EXPECT_EQ(text, std::string(retired) +
                            " is deprecated and does nothing. Please use ShapeModule.radiusThickness instead, "
                            "to control edge emission.");
        EXPECT_FALSE(note->GetIsError()) << retired << ": a warning, not an error";
    }
    // The counterpart of the loop above: it would catch notes attached to the whole enum or to a
    // neighbouring value.
    for (const char* kept : {"Sphere", "Hemisphere", "Cone", "ConeVolume", "Circle", "Donut"})
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(shapes, kept);
        ASSERT_NE(field, nullptr) << kept;
        EXPECT_EQ(scripting::ArrayLength(scripting::FieldGetCustomAttributes(field, obsolete)), 0u) << kept;
    }
}

TEST(ParticleSystemModule, TheSignatureCheckRefusesMalformedTexts)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        const char* text;
        bool wellFormed;
    };
    // Each malformed text breaks a single rule: no closing bracket, a space, one colon, empty
    // parameters, an empty name part and an empty class. A failure therefore points to the rule
    // that no longer holds.
    const Case cases[] = {
        {"RazezAraruz.ParticleSystem::get_isPlaying()", true},
        {"RazezAraruz.ParticleSystem::Stop(System.Boolean,RazezAraruz.ParticleSystemStopBehavior)", true},
        {"RazezAraruz.ParticleSystem::Internal_Emit(RazezAraruz.ParticleSystem/EmitParams&,System.Int32)",
         true},
        {"RazezAraruz.ParticleSystem::Play(System.Boolean", false},
        {"RazezAraruz.ParticleSystem::Play(System.Boolean, System.Int32)", false},
        {"RazezAraruz.ParticleSystem:Play()", false},
        {"RazezAraruz.ParticleSystem::Play(,)", false},
        {"RazezAraruz..ParticleSystem::Play()", false},
        {"::Play()", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWellFormedSignature(c.text), c.wellFormed) << c.text;
}

TEST(ParticleSystemModule, EveryDeclaredTextIsWellFormedUniqueAndResolvesWithItsType)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    // The recorders stand in for the native side, so each declared text has something to resolve
    // to; a declaration without a recorder fails the last check below.
    RegisterRecorders();
    const std::vector<scripting::InternalCallDeclaration> declarations = ModuleDeclarations();
    // Seventeen calls of ParticleSystem itself and two of the emission switch. A new declaration
    // under either prefix changes this number and needs a recorder as well.
    EXPECT_EQ(declarations.size(), 19u);
    // A set drops repeats, so a size smaller than the list's means that two members share one
    // text.
    std::set<std::string> unique;
    for (const scripting::InternalCallDeclaration& declaration : declarations)
        unique.insert(declaration.signature);
    EXPECT_EQ(unique.size(), declarations.size()) << "a text declared twice";
    for (const scripting::InternalCallDeclaration& declaration : declarations)
    {
        EXPECT_TRUE(IsWellFormedSignature(declaration.signature)) << declaration.signature;
        // Finding the text is not enough: the declared function type is handed over too, so a
        // member whose C++ parameters differ from the registered function's must not count as
        // resolved.
        EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << declaration.signature << " " << declaration.typeText();
    }
}
} // namespace
