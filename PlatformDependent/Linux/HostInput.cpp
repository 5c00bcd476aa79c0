/*
 * Hands the engine the installed host's touch object, or a fallback that reports zero touches and
 * refuses scripted ones while the record's input pointer is null.
 */
#include "PlatformDependent/Linux/HostInput.h"

#include "PlatformDependent/Linux/HostPlatform.h"

namespace
{
// No touch screen and no scripted touches.
class AbsentInput final : public HostInput
{
public:
    int ActiveTouchCount() const override { return 0; }
    int TouchCount() const override { return 0; }
    bool GetTouch(int, Touch&) const override { return false; }
    bool GetTouchRecord(int, TouchRecord&) const override { return false; }
    bool SetScriptedTouches(const Touch*, size_t) override { return false; }
    void ClearScriptedTouches() override {}
};
} // namespace

HostInput& GetHostInput()
{
    // The record is read again on each call, so a host installed later replaces the fallback from
    // the next call on.
    if (HostInput* input = GetHostPlatform().input)
        return *input;
    ReportUnfilledHostSeam("input");
    static AbsentInput absent;
    return absent;
}
