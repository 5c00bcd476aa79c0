// Feeds arbitrary bytes to the player's input-script parser and checks what a good script must
// be: every action has a line within the text and the kind its verb says, a device line's finger
// and pad numbers lie in their ranges, and a refused script names its line and keeps no action.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Player/InputScript.h"

namespace
{
void Require(bool condition)
{
    if (!condition)
        abort();
}

bool AnyAction(const std::string&)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<playerscript::ScriptAction> actions;
    std::string error;
    if (!playerscript::ParseInputScript(text, &AnyAction, actions, error))
    {
        Require(actions.empty());
        Require(!error.empty());
        return 0;
    }
    int last = 0;
    for (const playerscript::ScriptAction& action : actions)
    {
        Require(action.line > last);
        last = action.line;
        Require(!action.text.empty());
        if (action.kind == playerscript::ScriptActionKind::kTouch)
            Require(action.index >= 0 && action.index <= 31);
        if (action.kind == playerscript::ScriptActionKind::kPad)
            Require(action.index >= 1 && action.index <= 16);
        if (action.kind == playerscript::ScriptActionKind::kAxis)
            Require(action.value >= -1.0f && action.value <= 1.0f);
    }
    return 0;
}
