// Samples.ParticleDriver: the particle sample's systems driven through the managed particle module
// only (the module structs' calls, ParticleSystem's play control and Emit), as a script would. The
// other systems are found among the loaded particle systems by their object's name.
#include "Managed/Samples/SampleParticleDriver.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/Samples/SampleParticlePropertyRound.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <string>

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

void Log(const std::string& text)
{
    RA::Debug::Log(scripting::StringNew(text.c_str()));
}

// The loaded particle system on the object named `name`, or null (logged).
RA::ParticleSystem* SystemNamed(const char* name)
{
    scripting::Array* systems = RA::Object::FindObjectsOfType<RA::ParticleSystem>();
    for (std::size_t i = 0; i < scripting::ArrayLength(systems); ++i)
    {
        auto* system = static_cast<RA::ParticleSystem*>(scripting::ArrayGetReference(systems, i));
        std::string systemName;
        scripting::StringToUtf8(system->get_name(), systemName);
        if (systemName == name)
            return system;
    }
    Log(FormatText(kDriverMissingFormat, name));
    return nullptr;
}
// Sets the time of the director on the object named `name`. The director's module is reached by
// name, as a script would through reflection, so the sample scripts need not link it; nothing (logged)
// when the object, the module or its director is missing.
void RewindDirector(const char* name, double seconds)
{
    scripting::ClassRecord* klass = scripting::ClassFromName(
        scripting::ImageFind("RazezAraruz.DirectorModule.dll"), "RazezAraruz.Playables", "PlayableDirector");
    scripting::Object* director = nullptr;
    scripting::Array* directors = klass != nullptr ? RA::Object::FindObjectsOfTypeAs(klass) : nullptr;
    for (std::size_t i = 0; i < scripting::ArrayLength(directors) && director == nullptr; ++i)
    {
        auto* each = static_cast<RA::Object*>(scripting::ArrayGetReference(directors, i));
        std::string holder;
        scripting::StringToUtf8(each->get_name(), holder);
        if (holder == name)
            director = each;
    }
    scripting::MethodRecord* setTime =
        klass != nullptr ? scripting::ClassGetMethodFromName(klass, "set_time", 1) : nullptr;
    if (director == nullptr || setTime == nullptr)
    {
        Log(FormatText(kDriverMissingFormat, name));
        return;
    }
    void* arguments[] = {&seconds};
    scripting::Exception* exception = nullptr;
    scripting::RuntimeInvoke(setTime, director, arguments, 1, &exception);
    if (exception == nullptr)
        Log(FormatText(kDriverRewindFormat, name, std::to_string(seconds).substr(0, 3).c_str()));
}
} // namespace

void ParticleDriver::Start()
{
    if (RA::ParticleSystem* fountain = SystemNamed("Fountain"))
    {
        RA::ParticleSystemMainModule::SetStartSizeXMultiplier(fountain, kDriverStartSizeMultiplier);
        RA::ParticleSystemEmissionModule::SetRateOverTimeMultiplier(fountain, kDriverRateMultiplier);
        RunParticlePropertyRound(fountain, get_gameObject()->GetComponent<RA::ParticleSystem>());
    }
}

void ParticleDriver::Update()
{
    ++m_Updates;
    if (m_Updates == (simulateAtUpdate > 0 ? simulateAtUpdate : kDriverSimulateUpdate))
    {
        if (RA::ParticleSystem* warm = SystemNamed("Warm"))
            warm->Simulate(kDriverSimulateSeconds, true, true, true);
    }
    if (m_Updates == (emitAtUpdate > 0 ? emitAtUpdate : kDriverEmitUpdate))
    {
        if (auto* own = get_gameObject()->GetComponent<RA::ParticleSystem>())
            own->Emit(kDriverEmitCount);
    }
    if (m_Updates == kDriverStopUpdate)
    {
        if (RA::ParticleSystem* fountain = SystemNamed("Fountain"))
            fountain->Stop(true, RA::ParticleSystemStopBehavior::StopEmitting);
    }
    else if (m_Updates == kDriverReportUpdate)
        Log(FormatText(kDriverCollisionsFormat, m_Collisions));
    else if (m_Updates == kDriverRewindUpdate)
        RewindDirector(kDriverDirectorObject, kDriverRewindSeconds);
}

void ParticleDriver::OnParticleSystemStopped()
{
    Log(kDriverStoppedText);
}

void ParticleDriver::OnParticleCollision(RA::GameObject*)
{
    ++m_Collisions;
}
#define SCRIPTING_MEMBERS_DEFINE ParticleDriver
#include "Managed/Samples/ParticleDriver.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::ParticleDriver, Samples::kSamplesNamespace, Samples::kParticleDriverClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ParticleDriver.members.inc"
}
