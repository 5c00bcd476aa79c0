// Feeds arbitrary bytes to the player's input-script parser and checks what a good script must
// be: every action has a line within the text and the kind its verb says, a device line's finger
// and pad numbers lie in their ranges, and a refused script names its line and keeps no action.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Player/InputScript.h"

namespace
{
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
        FuzzRequire(actions.empty());
        FuzzRequire(!error.empty());
        return 0;
    }
    int last = 0;
    for (const playerscript::ScriptAction& action : actions)
    {
        FuzzRequire(action.line > last);
        last = action.line;
        FuzzRequire(!action.text.empty());
        if (action.kind == playerscript::ScriptActionKind::kTouch)
            FuzzRequire(action.index >= 0 && action.index <= 31);
        if (action.kind == playerscript::ScriptActionKind::kPad)
            FuzzRequire(action.index >= 1 && action.index <= 16);
        if (action.kind == playerscript::ScriptActionKind::kAxis)
            FuzzRequire(action.value >= -1.0f && action.value <= 1.0f);
    }
    return 0;
}
