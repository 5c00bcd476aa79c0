#include "PlatformDependent/Linux/HostDebugPrompt.h"

#include "PlatformDependent/Linux/HostPlatform.h"

namespace
{
// Nobody to ask: the step runs once, as on a host whose prompt nobody can answer.
class AbsentDebugPrompt final : public HostDebugPrompt
{
public:
    void Show(const char*, DebugPromptStep step, void* userData) override
    {
        if (step != nullptr)
            step(userData);
    }
};
} // namespace

HostDebugPrompt& GetHostDebugPrompt()
{
    if (HostDebugPrompt* prompt = GetHostPlatform().debugPrompt)
        return *prompt;
    ReportUnfilledHostSeam("debug prompt");
    static AbsentDebugPrompt absent;
    return absent;
}
