/*
 * Collects diagnostic text in static stores and hands it to a screen text component once per
 * frame. The static append functions write to two stores in one shared statics record: a builder
 * for the frame's text and a list of timed lines. Update copies the timed lines still current into
 * the builder, shows the result and empties the builder. The stores are made on first use, not by
 * Create, so the appends do not depend on the component existing.
 */
#include "Game/Services/DebugOverlay.h"

#include "Game/Core/GameAssembly.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/StringBuilder.h"

namespace Game
{
using TimedLines = scripting::List<DebugOverlayTimedLine>;

struct DebugOverlayStatics
{
    DebugOverlay* s_Instance;
    bool s_Visible;
    RazezAraruz::GUIText* s_Text;
    scripting::StringBuilder* s_FrameText;
    TimedLines* s_TimedLines;
    scripting::StringBuilder* s_Scratch;
};

namespace
{
// Everything here reaches the statics through this function, because it fills in the three stores
// on first use; code that took the record directly could meet null pointers.
DebugOverlayStatics& Statics()
{
    DebugOverlayStatics* statics = scripting::StaticsOf<DebugOverlay, DebugOverlayStatics>();
    if (statics->s_FrameText == nullptr)
        statics->s_FrameText = scripting::StringBuilderNew();
    if (statics->s_Scratch == nullptr)
        statics->s_Scratch = scripting::StringBuilderNew();
    if (statics->s_TimedLines == nullptr)
        statics->s_TimedLines = TimedLines::New();
    return *statics;
}

// While hidden the frame's text keeps its last kFrameTextLimit characters; it is cut back only once
// it is a quarter over, so a long run of small appends costs linear time.
void Bound(scripting::StringBuilder* frame)
{
    // With a limit of 65536 the slack is 16384, so nothing is cut until the text passes 81920
    // characters; one cut then brings it back to 65536 by dropping the oldest.
    constexpr std::int32_t kSlack = DebugOverlay::kFrameTextLimit / 4;
    const std::int32_t length = frame->GetLength();
    if (length > DebugOverlay::kFrameTextLimit + kSlack)
        frame->Remove(0, length - DebugOverlay::kFrameTextLimit);
}

// Copies the visible flag to the text component if that is alive. The flag itself is the state of
// record, so it can change before Create or after the component is destroyed.
void ShowEnabled()
{
    DebugOverlayStatics& statics = Statics();
    if (RazezAraruz::Object::IsAlive(statics.s_Text))
        statics.s_Text->set_enabled(statics.s_Visible);
}

void AppendToFrame(scripting::String* text, bool lineEnd)
{
    scripting::StringBuilder* frame = Statics().s_FrameText;
    if (lineEnd)
        frame->AppendLine(text);
    else
        frame->Append(text);
    // Only hidden text needs the bound: while visible, Update empties the builder each frame.
    if (!Statics().s_Visible)
        Bound(frame);
}
} // namespace

void DebugOverlay::Create()
{
    DebugOverlayStatics& statics = Statics();
    // The test is for a live object, not just a non-null pointer, so a destroyed overlay can be
    // created again while a second call on a living one does nothing.
    if (RazezAraruz::Object::IsAlive(statics.s_Instance))
        return;
    auto* holder = NewObject<RazezAraruz::GameObject>();
    holder->ConstructWithName(scripting::StringNew(kObjectName));
    // The text component is added before the overlay, which declares that it requires one; this
    // way its pointer is at hand for the statics.
    auto* text = holder->AddComponent<RazezAraruz::GUIText>();
    DebugOverlay* overlay = holder->AddComponent<DebugOverlay>();
    statics.s_Instance = overlay;
    RazezAraruz::Object::DontDestroyOnLoad(holder);
    holder->set_hideFlags(static_cast<RazezAraruz::HideFlags>(3));
    // Screen text is placed in viewport units from 0 to 1, so (0, 1) is the top-left corner; with
    // the upper-left anchor the text runs right and down from there.
    holder->get_transform()->set_position(RazezAraruz::Vector3{0.0f, 1.0f, 0.0f});
    statics.s_Text = text;
    if (text != nullptr)
    {
        text->set_text(scripting::StringNew(kInitialText));
        text->set_anchor(RazezAraruz::TextAnchor::UpperLeft);
        text->set_alignment(RazezAraruz::TextAlignment::Left);
        text->set_fontSize(kFontSize);
        text->set_color(RazezAraruz::Color{0.1f, 0.1f, 0.1f, 0.9f});
    }
    // Applies a flag that may have been toggled before the component existed.
    ShowEnabled();
}

DebugOverlay* DebugOverlay::get_Instance()
{
    return Statics().s_Instance;
}

bool DebugOverlay::get_Visible()
{
    return Statics().s_Visible;
}

void DebugOverlay::Toggle()
{
    DebugOverlayStatics& statics = Statics();
    statics.s_Visible = !statics.s_Visible;
    ShowEnabled();
}

void DebugOverlay::Append(scripting::String* text)
{
    AppendToFrame(text, false);
}

void DebugOverlay::Append(scripting::String* key, scripting::String* value)
{
    AppendToFrame(Format(key, value), false);
}

void DebugOverlay::AppendLine(scripting::String* text)
{
    AppendToFrame(text, true);
}

void DebugOverlay::AppendKeyValueLine(scripting::String* key, scripting::String* value)
{
    AppendToFrame(Format(key, value), true);
}

void DebugOverlay::AppendTimed(scripting::String* text, float duration)
{
    Statics().s_TimedLines->Add(
        DebugOverlayTimedLine{text, RazezAraruz::Time::get_realtimeSinceStartup() + duration});
}

// The pair is joined at once, so later changes to what the value describes do not alter the stored
// line.
void DebugOverlay::AppendTimed(scripting::String* key, scripting::String* value, float duration)
{
    AppendTimed(Format(key, value), duration);
}

// Joins through a scratch builder of its own, so the frame's text is not disturbed. The builder is
// shared by all calls and must be cleared first; "fps" and "60" give "fps: 60".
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

// Reads and empties in one step, unlike get_FrameText, which leaves the text in place.
scripting::String* DebugOverlay::TakeFrameText()
{
    scripting::StringBuilder* frame = Statics().s_FrameText;
    scripting::String* text = frame->ToString();
    frame->Clear();
    return text;
}

std::int32_t DebugOverlay::get_TimedLineCount()
{
    return Statics().s_TimedLines->GetCount();
}

void DebugOverlay::Clear()
{
    Statics().s_FrameText->Clear();
    Statics().s_TimedLines->Clear();
}

// The key is read before the visibility test, since otherwise a hidden overlay could never be
// shown again. Text appended after this has run in a frame appears with the next one.
void DebugOverlay::Update()
{
    if (RazezAraruz::Input::GetKeyDown(kToggleKey))
        Toggle();
    DebugOverlayStatics& statics = Statics();
    if (!statics.s_Visible)
        return;
    const float now = RazezAraruz::Time::get_realtimeSinceStartup();
    TimedLines* lines = statics.s_TimedLines;
    // Compacts the list in place: kept never exceeds i, so a write cannot overwrite a line not yet
    // read. With A expired and B and C current, B moves to 0, C to 1, kept ends at 2 and the last
    // slot is removed.
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < lines->GetCount(); ++i)
    {
        const DebugOverlayTimedLine line = lines->GetItem(i);
        // The comparison is strict, so a line whose expiry equals the current time is still shown.
        if (line.expiry < now)
            continue;
        lines->SetItem(kept++, line);
        statics.s_FrameText->AppendLine(line.text);
    }
    while (lines->GetCount() > kept)
        lines->RemoveAt(lines->GetCount() - 1);
    // Taken before the component is checked, so the builder is emptied even when there is nothing
    // left to display it.
    scripting::String* text = TakeFrameText();
    if (RazezAraruz::Object::IsAlive(statics.s_Text))
        statics.s_Text->set_text(text);
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE DebugOverlayTimedLine
#include "Game/Services/DebugOverlayTimedLine.members.inc"
} // namespace Game

SCRIPTING_VALUE_TYPE(Game::DebugOverlayTimedLine, Game::kGameNamespace, "TimedLine", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/DebugOverlayTimedLine.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE DebugOverlay
#include "Game/Services/DebugOverlay.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::DebugOverlay, Game::kGameNamespace, "DebugOverlay", Game::kGameImageName)
{
    using Game::DebugOverlay;
    using Game::DebugOverlayStatics;
    // Declares that the overlay's object must also carry the text component.
    builder.Attribute<RazezAraruz::RequiresComponents>(RazezAraruz::GUIText::ManagedClass());
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/DebugOverlay.members.inc"
}
