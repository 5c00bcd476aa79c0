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
