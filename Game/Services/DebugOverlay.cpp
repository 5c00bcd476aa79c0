#include "Game/Services/DebugOverlay.h"

#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringBuilder.h"

namespace Game
{
struct DebugOverlayStatics
{
    scripting::StringBuilder* s_FrameText;
    scripting::StringBuilder* s_Scratch;
};

namespace
{
DebugOverlayStatics& Statics()
{
    DebugOverlayStatics* statics = scripting::StaticsOf<DebugOverlay, DebugOverlayStatics>();
    if (statics->s_FrameText == nullptr)
        statics->s_FrameText = scripting::StringBuilderNew();
    if (statics->s_Scratch == nullptr)
        statics->s_Scratch = scripting::StringBuilderNew();
    return *statics;
}
} // namespace

void DebugOverlay::AppendLine(scripting::String* text)
{
    Statics().s_FrameText->AppendLine(text);
}

void DebugOverlay::AppendKeyValueLine(scripting::String* key, scripting::String* value)
{
    AppendLine(Format(key, value));
}

scripting::String* DebugOverlay::Format(scripting::String* key, scripting::String* value)
{
    scripting::StringBuilder* scratch = Statics().s_Scratch;
    scratch->Clear();
    scratch->Append(key);
    scratch->Append(scripting::StringNew(kSeparator));
    scratch->Append(value);
    return scratch->ToString();
}

scripting::String* DebugOverlay::get_FrameText()
{
    return Statics().s_FrameText->ToString();
}

scripting::String* DebugOverlay::TakeFrameText()
{
    scripting::StringBuilder* frame = Statics().s_FrameText;
    scripting::String* text = frame->ToString();
    frame->Clear();
    return text;
}
} // namespace Game

SCRIPTING_CLASS(Game::DebugOverlay, Game::kGameNamespace, "DebugOverlay", Game::kGameImageName)
{
    using Game::DebugOverlay;
    scripting::StaticField<&Game::DebugOverlayStatics::s_FrameText>(builder, "frameText", scripting::kFieldPrivate);
    scripting::StaticField<&Game::DebugOverlayStatics::s_Scratch>(builder, "scratch", scripting::kFieldPrivate);
    SCRIPTING_METHOD(AppendLine);
    builder.Method<&DebugOverlay::AppendKeyValueLine>("AppendLine");
    SCRIPTING_METHOD(Format);
    SCRIPTING_METHOD(get_FrameText);
    SCRIPTING_METHOD(TakeFrameText);
}
