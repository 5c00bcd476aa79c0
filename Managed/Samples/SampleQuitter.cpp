// Samples.Quitter: Application.Quit from Update, through the core module's managed members only
// (Application.Quit, Debug.Log), as a script would.
#include "Managed/Samples/SampleQuitter.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
// Counts its own updates and asks the application to quit on the one whose number equals
// quitAfterUpdates; zero or a negative value never asks. Because the test is for equality, the
// request is made once: with 3, updates 1 and 2 return early, update 3 logs and quits, and update
// 4 returns again.
void Quitter::Update()
{
    ++m_Updates;
    if (quitAfterUpdates <= 0 || m_Updates != quitAfterUpdates)
        return;
    // Logged before the request, so this line precedes the one from OnApplicationQuit.
    RazezAraruz::Debug::Log(scripting::StringNew(FormatText(kQuitterAsksFormat, m_Updates).c_str()));
    RazezAraruz::Application::Quit();
}

void Quitter::OnApplicationQuit()
{
    RazezAraruz::Debug::Log(scripting::StringNew(kQuitterHearsText));
}
#define SCRIPTING_MEMBERS_DEFINE Quitter
#include "Managed/Samples/Quitter.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::Quitter, Samples::kSamplesNamespace, Samples::kQuitterClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Quitter.members.inc"
}
