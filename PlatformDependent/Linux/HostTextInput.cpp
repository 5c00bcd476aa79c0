/*
 * Supplies the installed host's text input, or one whose line sources are already over, so a
 * reader that loops until Ended stops at once.
 */
#include "PlatformDependent/Linux/HostTextInput.h"

#include "PlatformDependent/Linux/HostPlatform.h"

namespace
{
// No input: a source that has ended before it began.
class EndedLineSource final : public HostLineSource
{
public:
    bool Poll() override { return false; }
    bool NextLine(Line&) override { return false; }
    bool Ended() const override { return true; }
};

class AbsentTextInput final : public HostTextInput
{
public:
    // The line limit is unused because no line is ever produced. The caller owns the returned
    // source, as with a real host.
    std::unique_ptr<HostLineSource> OpenStandardInput(std::size_t) override
    {
        return std::make_unique<EndedLineSource>();
    }
};
} // namespace

HostTextInput& GetHostTextInput()
{
    // Looked up per call; sources already opened are unaffected by this choice.
    if (HostTextInput* input = GetHostPlatform().textInput)
        return *input;
    ReportUnfilledHostSeam("text input");
    static AbsentTextInput absent;
    return absent;
}
