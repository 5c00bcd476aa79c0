// Drives a managed OnGUI through the GUI's real passes with arbitrary bytes: the panel's shape (labels,
// boxes, buttons and toggles at fixed rects, textures in each scale mode, the same controls placed by
// the automatic layout, wrapped labels, nested rows and columns, boxed or plain, sliders and scroll
// bars, groups, fixed and laid-out scroll views, areas, a window, text fields through the desktop and
// the touch handling, and an event used part-way) comes
// from the head of the input; the rest is a sequence of events of any type, position,
// delta, key code, character, modifiers, click count and button, sent as the engine sends input (a
// Layout pass, then the event's pass), repaints, touch-driven mouse events through the input queue,
// and key events made by Event.FromKeyDescription from texts of the bytes.
//
// What must hold: no crash or hang; every pass of the input hands the panel's probes the same control
// IDs (the Layout pass and each event's pass walk the same controls); no pass ends in an exception
// other than the argument errors the GUI raises by design (ArgumentException and its kin); the GUI
// context stack is balanced after every dispatch.
//
// The bytes: SHAPE-COUNT(u8), then that many (KIND(u8) PARAM(u8)) controls (see Shape below), then
// records: an operation byte, then its operands.
//   0 TYPE(u8) X Y DX DY(f32) MODS(u8) KEY(u16) CHAR(u16) CLICKS(u8) BUTTON(u8)  an input event
//   1                                                                          a repaint
//   2 LENGTH(u8) UNITS(LENGTH x u16)     Event.FromKeyDescription of the text, sent as an input event
//   3 TYPE(u8) X Y(f32)                  a queued mouse event of the touch-driven mouse, then the queue sent
//   4 AT(u8)                             the panel uses the current event at control AT from now on
//
// Seeds are made by our own writer: with IMGUI_PASS_SEED_DIR set, the target writes a few inputs (a
// laid-out panel clicked, keys typed through descriptions, a textured panel repainted, text fields
// typed into) and exits.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Modules/IMGUI/GUIEvent.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
// The styles managed statics keep for the process's life (the skin made in code when the data carries
// none, GUIStyle.none, the plain style text editors start with, the layout's spacing style, the skin's
// error style): their engine records would be reported by the leak check, which does not scan the
// collector's heap.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:RazezAraruz::GUIUtility::GetDefaultSkin\n"
           "leak:RazezAraruz::GUIStyle::get_none\n"
           "leak:RazezAraruz::GUIStyle::get_plain\n"
           "leak:RazezAraruz::GUILayoutUtility::get_spacingStyle\n"
           "leak:RazezAraruz::GUISkin::get_errorStyle\n";
}
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace imguifuzz
{
constexpr const char* kProgram = "fuzz_imgui_pass";
constexpr const char* kFuzzAssembly = "ImguiPassFuzz.dll";
constexpr std::size_t kMaxControls = 48;
constexpr std::size_t kMaxGroupDepth = 8;

enum class Kind : std::uint8_t
{
    Label,
    Box,
    Button,
    Toggle,
    Texture,
    LayoutLabel,
    LayoutButton,
    LayoutToggle,
    LayoutTexture,
    BeginRow,
    BeginColumn,
    BeginBoxedColumn,
    EndGroup,
    Slider,
    Scrollbar,
    BeginGroup,
    BeginScrollView,
    BeginLayoutScrollView,
    BeginArea,
    Window,
    TextField,
    Count,
};

// What an EndGroup closes: the innermost container open.
enum class Container : std::uint8_t
{
    LayoutGroup,
    Group,
    ScrollView,
    LayoutScrollView,
    Area,
};

struct Control
{
    Kind kind;
    std::uint8_t param;
};

struct Shape
{
    std::vector<Control> controls;
    std::vector<bool> toggles;
    std::vector<float> values;
    std::vector<RazezAraruz::Vector2> scrolls;
    // The texts of the text fields, as each pass hands them back.
    std::vector<std::u16string> texts;
    // The control from which on the panel uses the current event; past the end: never.
    std::size_t useAt = kMaxControls;
};

Shape g_Shape;
// The control IDs the probes got in the first complete pass of the input, and in the current pass.
std::vector<std::int32_t> g_Reference;
std::vector<std::int32_t> g_Current;
RazezAraruz::Texture* g_Texture = nullptr;
RazezAraruz::WindowFunction* g_Window = nullptr;
// What the platform test answers for the text field being driven.
bool g_TouchTextField = false;
bool ReadTouchTextField()
{
    return g_TouchTextField;
}
// A field's text is kept to this many units across passes.
constexpr std::size_t kMaxFieldUnits = 4096;

struct Panel : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Panel, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Fuzz/Panel.members.inc"
};

using RazezAraruz::GUI;
using RazezAraruz::GUIContent;
using RazezAraruz::GUILayout;
using RazezAraruz::GUILayoutGroup;
using RazezAraruz::GUILayoutOption;
using RazezAraruz::GUILayoutUtility;
using RazezAraruz::GUIStyle;
using RazezAraruz::Rect;

RazezAraruz::Rect FixedRect(std::uint8_t param)
{
    return Rect{float(param & 15) * 40.0f, float(param >> 4) * 60.0f, 120.0f, 30.0f};
}

scripting::Array* SizeOptions(std::uint8_t param)
{
    if ((param & 3) == 0)
        return nullptr;
    return GUILayoutOption::NewArray(
        {(param & 1) != 0 ? GUILayout::Width(float(param)) : GUILayout::ExpandWidth((param & 4) != 0),
         (param & 2) != 0 ? GUILayout::Height(float(param >> 2)) : GUILayout::ExpandHeight(true)});
}

GUIContent* Text(std::uint8_t param)
{
    static const char* const kTexts[] = {"", "OK", "A longer label that wraps across the width of its place",
                                         "\xE2\x9C\x93 tick", "line\nbreak"};
    return GUIContent::Temp(scripting::StringNew(kTexts[param % 5]));
}

void Close(Container container, std::uint8_t param)
{
    switch (container)
    {
        case Container::LayoutGroup:
            GUILayoutUtility::EndGroup();
            break;
        case Container::Group:
            GUI::EndGroup();
            break;
        case Container::ScrollView:
            GUI::EndScrollView((param & 1) == 0);
            break;
        case Container::LayoutScrollView:
            GUILayout::EndScrollView();
            break;
        case Container::Area:
            GUILayout::EndArea();
            break;
    }
}

void Panel::Window(std::int32_t id)
{
    GUIContent* content = Text(std::uint8_t(id));
    GUI::Label(GUILayoutUtility::GetRect(content, GUI::get_skin()->get_label(), nullptr), content);
    static float value = 0.0f;
    value =
        GUI::Slider(Rect{0, 20, 80, 16}, value, 0.0f, 0.0f, 10.0f, GUI::get_skin()->get_horizontalSlider(),
                    GUI::get_skin()->get_horizontalSliderThumb(), true, 0);
}

void Panel::OnGUI()
{
    g_Current.clear();
    RazezAraruz::GUISkin* skin = GUI::get_skin();
    std::vector<Container> open;
    bool windowPending = false;
    std::uint8_t windowParam = 0;
    std::size_t index = 0;
    for (const Control& control : g_Shape.controls)
    {
        if (index == g_Shape.useAt)
            RazezAraruz::Event::get_current()->Use();
        // A used event hands out no IDs (-1); any other hands out the pass's next one.
        const bool used = RazezAraruz::Event::get_current()->get_rawType() == RazezAraruz::EventType::Used;
        const std::int32_t probe = RazezAraruz::GUIUtility::GetControlID(RazezAraruz::FocusType::Passive);
        FuzzRequire(used == (probe == -1));
        g_Current.push_back(probe);
        const std::uint8_t p = control.param;
        switch (control.kind)
        {
            case Kind::Label:
                GUI::Label(FixedRect(p), Text(p));
                break;
            case Kind::Box:
                GUI::Box(FixedRect(p), Text(p));
                break;
            case Kind::Button:
                GUI::Button(FixedRect(p), Text(p));
                break;
            case Kind::Toggle:
                g_Shape.toggles[index] = GUI::Toggle(FixedRect(p), g_Shape.toggles[index], Text(p));
                break;
            case Kind::Texture:
                GUI::DrawTexture(FixedRect(p), (p & 128) != 0 ? nullptr : g_Texture,
                                 RazezAraruz::ScaleMode(p % 3));
                break;
            case Kind::LayoutLabel:
            {
                GUIContent* content = Text(p);
                GUI::Label(GUILayoutUtility::GetRect(content, skin->get_label(), SizeOptions(p)), content);
                break;
            }
            case Kind::LayoutButton:
            {
                GUIContent* content = Text(p);
                GUI::Button(GUILayoutUtility::GetRect(content, skin->get_button(), SizeOptions(p)), content);
                break;
            }
            case Kind::LayoutToggle:
            {
                GUIContent* content = Text(p);
                g_Shape.toggles[index] =
                    GUI::Toggle(GUILayoutUtility::GetRect(content, skin->get_toggle(), SizeOptions(p)),
                                g_Shape.toggles[index], content);
                break;
            }
            case Kind::LayoutTexture:
                GUI::DrawTexture(GUILayoutUtility::GetRect(float(p), float(p), GUIStyle::get_none(), nullptr),
                                 g_Texture, RazezAraruz::ScaleMode(p % 3));
                break;
            case Kind::BeginRow:
            case Kind::BeginColumn:
            case Kind::BeginBoxedColumn:
            {
                if (open.size() == kMaxGroupDepth)
                    break;
                GUIStyle* style =
                    control.kind == Kind::BeginBoxedColumn ? skin->get_box() : GUIStyle::get_none();
                GUILayoutGroup* group = GUILayoutUtility::BeginGroup(
                    style, SizeOptions(p), scripting::ClassGetSystemType(GUILayoutGroup::ManagedClass()));
                group->isVertical = control.kind != Kind::BeginRow;
                // A box takes an ID in every event: drawn in each, placed after the Layout event.
                if (control.kind == Kind::BeginBoxedColumn)
                    GUI::Box(group->m_Rect, GUIContent::get_none());
                open.push_back(Container::LayoutGroup);
                break;
            }
            case Kind::EndGroup:
                if (!open.empty())
                {
                    Close(open.back(), p);
                    open.pop_back();
                }
                break;
            case Kind::Slider:
            {
                const bool reversed = (p & 2) != 0;
                const bool horizontal = (p & 4) == 0;
                g_Shape.values[index] = GUI::Slider(
                    FixedRect(p), g_Shape.values[index], (p & 1) != 0 ? 10.0f : 0.0f,
                    reversed ? 100.0f : 0.0f, reversed ? 0.0f : 100.0f,
                    horizontal ? skin->get_horizontalSlider() : skin->get_verticalSlider(),
                    horizontal ? skin->get_horizontalSliderThumb() : skin->get_verticalSliderThumb(),
                    horizontal, 0);
                break;
            }
            case Kind::Scrollbar:
            {
                const float start = (p & 2) != 0 ? 100.0f : 0.0f;
                const Rect rect = FixedRect(p);
                g_Shape.values[index] =
                    (p & 1) != 0
                        ? GUI::HorizontalScrollbar(rect, g_Shape.values[index], float(p & 31), start,
                                                   100.0f - start, skin->get_horizontalScrollbar())
                        : GUI::VerticalScrollbar(Rect{rect.m_XMin, rect.m_YMin, 20.0f, 120.0f},
                                                 g_Shape.values[index], float(p & 31), start, 100.0f - start);
                break;
            }
            case Kind::BeginGroup:
                if (open.size() == kMaxGroupDepth)
                    break;
                GUI::BeginGroup(FixedRect(p), (p & 1) != 0 ? Text(p) : GUIContent::get_none(),
                                (p & 2) != 0 ? skin->get_box() : GUIStyle::get_none());
                open.push_back(Container::Group);
                break;
            case Kind::BeginScrollView:
            {
                if (open.size() == kMaxGroupDepth)
                    break;
                const Rect rect{float(p & 15) * 30.0f, float(p >> 4) * 40.0f, 160.0f, 120.0f};
                const Rect view{0.0f, 0.0f, 40.0f + float(p) * 2.0f, 30.0f + float(p ^ 0x5a) * 2.0f};
                GUIStyle* none = GUIStyle::get_none();
                const bool plainBars = (p & 4) != 0;
                g_Shape.scrolls[index] =
                    GUI::BeginScrollView(rect, g_Shape.scrolls[index], view, (p & 1) != 0, (p & 2) != 0,
                                         plainBars ? none : skin->get_horizontalScrollbar(),
                                         plainBars ? none : skin->get_verticalScrollbar(),
                                         (p & 8) != 0 ? none : skin->get_scrollView());
                open.push_back(Container::ScrollView);
                break;
            }
            case Kind::BeginLayoutScrollView:
                if (open.size() == kMaxGroupDepth)
                    break;
                g_Shape.scrolls[index] = GUILayout::BeginScrollView(g_Shape.scrolls[index], SizeOptions(p));
                open.push_back(Container::LayoutScrollView);
                break;
            case Kind::BeginArea:
                if (open.size() == kMaxGroupDepth)
                    break;
                GUILayout::BeginArea(Rect{float(p & 15) * 30.0f, float(p >> 4) * 40.0f, 200.0f, 150.0f});
                open.push_back(Container::Area);
                break;
            case Kind::Window:
                // Windows run outside the behaviour's own layout: after its controls.
                windowPending = true;
                windowParam = p;
                break;
            case Kind::TextField:
            {
                // The touch handling (on-screen keyboard) or the desktop one; single- or multi-line,
                // with or without a maximum length and a secure text.
                g_TouchTextField = (p & 8) != 0;
                std::u16string& text = g_Shape.texts[index];
                GUIContent* content = GUIContent::Temp(scripting::StringNewUtf16(text.data(), text.size()));
                const Rect rect = FixedRect(p);
                const std::int32_t id =
                    RazezAraruz::GUIUtility::GetControlID(0, RazezAraruz::FocusType::Keyboard, rect);
                scripting::String* secure = (p & 4) != 0 ? content->get_text() : nullptr;
                GUI::DoTextField(rect, id, content, (p & 1) != 0, (p & 2) != 0 ? std::int32_t(p >> 4) : -1,
                                 (p & 1) != 0 ? skin->get_textArea() : skin->get_textField(), secure, u'*');
                scripting::String* edited = content->get_text();
                const char16_t* units = scripting::StringChars(static_cast<const scripting::String*>(edited));
                text.assign(units, units + scripting::StringLength(edited));
                if (text.size() > kMaxFieldUnits)
                    text.resize(kMaxFieldUnits);
                break;
            }
            case Kind::Count:
                break;
        }
        ++index;
    }
    for (; !open.empty(); open.pop_back())
        Close(open.back(), 0);
    if (windowPending)
    {
        GUI::CallWindowDelegate(g_Window, 1000 + windowParam, 0, skin, windowParam & 1, 100.0f + windowParam,
                                60.0f + windowParam, skin->get_window());
        // The pass's own layout state is current again for its end.
        GUILayoutUtility::SelectLayoutState(GetInstanceID(), false);
    }
    // Every complete pass of the input walks the same controls: the same IDs, where the event was
    // not used yet in either pass.
    if (g_Reference.empty())
        g_Reference = g_Current;
    FuzzRequire(g_Current.size() == g_Reference.size());
    for (std::size_t i = 0; i < g_Current.size(); ++i)
    {
        if (g_Reference[i] == -1)
            g_Reference[i] = g_Current[i];
        else if (g_Current[i] != -1)
            FuzzRequire(g_Current[i] == g_Reference[i]);
    }
}

// The console: a logged managed exception ("Name: message", the name maybe with its namespace) other
// than the argument errors is a finding; every line is dropped.
int Console(int, const char* format, va_list args)
{
    char line[1024];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr)
        return 0;
    std::string name(line, std::size_t(colon - line));
    if (name.find(' ') != std::string::npos || name.size() < 9 ||
        name.compare(name.size() - 9, 9, "Exception") != 0)
        return 0;
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(0, dot + 1);
    for (const char* allowed : {"ArgumentException", "ArgumentNullException", "ArgumentOutOfRangeException"})
        if (name == allowed)
            return 0;
    std::fprintf(stderr, "%s: unexpected exception: %s\n", kProgram, line);
    std::abort();
}

void Dispatch(GUIEvent& event)
{
    if (GUIManager* manager = GetGUIManager())
        manager->DoGUIEvent(event, true);
    FuzzRequire(PopContext() == -1);
}

void SendDescription(FuzzRecordReader& in)
{
    std::uint8_t length = 0;
    if (!in.Read(length))
        return;
    std::u16string units;
    for (std::uint8_t i = 0; i < length; ++i)
    {
        std::uint16_t unit = 0;
        if (!in.Read(unit))
            break;
        units.push_back(char16_t(unit));
    }
    RazezAraruz::Event* described = nullptr;
    try
    {
        described =
            RazezAraruz::Event::FromKeyDescription(scripting::StringNewUtf16(units.data(), units.size()));
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // A description is outside data: it names a key or it does not, it never raises.
        std::abort();
    }
    FuzzRequire(described != nullptr);
    FuzzRequire(described->get_rawType() == RazezAraruz::EventType::KeyDown);
    GUIEvent event(0);
    event.type = kGUIEventKeyDown;
    event.keyCode = std::uint16_t(described->get_keyCode());
    event.character = described->get_character();
    event.modifiers = std::int32_t(described->get_modifiers());
    described->Finalize();
    Dispatch(event);
}

void Run(const std::uint8_t* data, std::size_t size)
{
    FuzzRecordReader in{data, size};
    g_Shape = Shape();
    g_Reference.clear();
    std::uint8_t count = 0;
    in.Read(count);
    for (std::uint8_t i = 0; i < count && g_Shape.controls.size() < kMaxControls; ++i)
    {
        Control control{};
        std::uint8_t kind = 0;
        if (!in.Read(kind) || !in.Read(control.param))
            break;
        control.kind = Kind(kind % std::uint8_t(Kind::Count));
        g_Shape.controls.push_back(control);
    }
    g_Shape.toggles.assign(g_Shape.controls.size(), false);
    g_Shape.values.assign(g_Shape.controls.size(), 0.0f);
    g_Shape.scrolls.assign(g_Shape.controls.size(), RazezAraruz::Vector2{0.0f, 0.0f});
    g_Shape.texts.assign(g_Shape.controls.size(), std::u16string(u"edit me"));
    // Each input starts without a hot or focused control.
    if (GUIState* state = GetGUIStateForDisplay(0))
    {
        state->SetHotControl(0);
        state->SetKeyboardControl(0);
    }
    GUIEventManager* queue = GetInputEventQueue();
    std::uint8_t op = 0;
    while (in.Read(op))
    {
        switch (op % 5)
        {
            case 0:
            {
                std::uint8_t type = 0, modifiers = 0, clicks = 0, button = 0;
                float x = 0, y = 0, dx = 0, dy = 0;
                std::uint16_t key = 0, character = 0;
                if (!in.Read(type) || !in.Read(x) || !in.Read(y) || !in.Read(dx) || !in.Read(dy) ||
                    !in.Read(modifiers) || !in.Read(key) || !in.Read(character) || !in.Read(clicks) ||
                    !in.Read(button))
                    break;
                GUIEvent event(0);
                event.type = type;
                event.mousePosition = Vector2f(x, y);
                event.delta = Vector2f(dx, dy);
                event.modifiers = modifiers;
                event.keyCode = key;
                event.character = character;
                event.clickCount = clicks;
                event.button = button;
                Dispatch(event);
                break;
            }
            case 1:
                IMGUIRepaintDisplay(0);
                FuzzRequire(PopContext() == -1);
                break;
            case 2:
                SendDescription(in);
                break;
            case 3:
            {
                std::uint8_t type = 0;
                float x = 0, y = 0;
                if (queue == nullptr || !in.Read(type) || !in.Read(x) || !in.Read(y))
                    break;
                InputEvent input;
                input.type = InputEventType(type % 4);
                input.mousePositionX = x;
                input.mousePositionY = y;
                queue->QueueEvent(input);
                IMGUISendQueuedEvents();
                FuzzRequire(PopContext() == -1);
                break;
            }
            case 4:
            {
                std::uint8_t at = 0;
                if (in.Read(at))
                    g_Shape.useAt = at;
                break;
            }
        }
    }
    IMGUIRepaintDisplay(0);
    FuzzRequire(PopContext() == -1);
    if (queue != nullptr)
        queue->Clear();
}

// ---- Seeds ----

void Put(std::vector<std::uint8_t>& out, const void* value, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

void PutShape(std::vector<std::uint8_t>& out, std::initializer_list<Control> controls)
{
    out.push_back(std::uint8_t(controls.size()));
    for (const Control& control : controls)
    {
        out.push_back(std::uint8_t(control.kind));
        out.push_back(control.param);
    }
}

void PutEvent(std::vector<std::uint8_t>& out, std::uint8_t type, float x, float y, std::uint16_t key = 0,
              std::uint16_t character = 0, std::uint8_t modifiers = 0)
{
    out.push_back(0);
    out.push_back(type);
    const float values[4] = {x, y, 0.0f, 0.0f};
    Put(out, values, sizeof(values));
    out.push_back(modifiers);
    Put(out, &key, sizeof(key));
    Put(out, &character, sizeof(character));
    out.push_back(1);
    out.push_back(0);
}

void PutWheel(std::vector<std::uint8_t>& out, float x, float y, float dx, float dy)
{
    out.push_back(0);
    out.push_back(kGUIEventScrollWheel);
    const float values[4] = {x, y, dx, dy};
    Put(out, values, sizeof(values));
    out.push_back(0);
    const std::uint16_t none = 0;
    Put(out, &none, sizeof(none));
    Put(out, &none, sizeof(none));
    out.push_back(0);
    out.push_back(0);
}
void PutDescription(std::vector<std::uint8_t>& out, const char* text)
{
    out.push_back(2);
    out.push_back(std::uint8_t(std::strlen(text)));
    for (const char* c = text; *c != 0; ++c)
    {
        const std::uint16_t unit = std::uint8_t(*c);
        Put(out, &unit, sizeof(unit));
    }
}

void WriteSeeds(const char* folder)
{
    // The laid-out panel: a boxed column with a wrapped label, a row of two buttons and a toggle;
    // the second button clicked, then a repaint.
    std::vector<std::uint8_t> panel;
    PutShape(panel, {{Kind::BeginBoxedColumn, 0},
                     {Kind::LayoutLabel, 2},
                     {Kind::BeginRow, 0},
                     {Kind::LayoutButton, 1},
                     {Kind::LayoutButton, 1},
                     {Kind::EndGroup, 0},
                     {Kind::LayoutToggle, 1},
                     {Kind::EndGroup, 0}});
    PutEvent(panel, kGUIEventMouseDown, 150, 40);
    PutEvent(panel, kGUIEventMouseUp, 150, 40);
    panel.push_back(1);
    FuzzWriteSeedBytes(folder, 0, panel);

    // Fixed controls with keys typed through descriptions.
    std::vector<std::uint8_t> keys;
    PutShape(keys, {{Kind::Button, 0x11}, {Kind::Toggle, 0x21}, {Kind::Label, 0x31}, {Kind::Box, 0x00}});
    PutDescription(keys, "#a");
    PutDescription(keys, "^home");
    PutDescription(keys, "#return");
    PutDescription(keys, "f15");
    PutEvent(keys, kGUIEventKeyDown, 0, 0, 9, 9);
    FuzzWriteSeedBytes(folder, 1, keys);

    // Textures in each scale mode, fixed and laid out, with the event used part-way.
    std::vector<std::uint8_t> textures;
    PutShape(textures, {{Kind::Texture, 0x00},
                        {Kind::Texture, 0x41},
                        {Kind::Texture, 0x82},
                        {Kind::BeginColumn, 1},
                        {Kind::LayoutTexture, 40},
                        {Kind::LayoutTexture, 41},
                        {Kind::EndGroup, 0}});
    textures.push_back(4);
    textures.push_back(2);
    PutEvent(textures, kGUIEventMouseDown, 60, 20);
    textures.push_back(3);
    textures.push_back(0);
    const float at[2] = {60, 1300};
    Put(textures, at, sizeof(at));
    textures.push_back(1);
    FuzzWriteSeedBytes(folder, 2, textures);
    // Value controls and containers: a slider dragged, a scroll bar's button held over repaints, a
    // scroll view and a laid-out one in an area wheeled, a group and a window.
    std::vector<std::uint8_t> containers;
    PutShape(containers, {{Kind::Slider, 0x00},
                          {Kind::Scrollbar, 0x13},
                          {Kind::BeginScrollView, 0x21},
                          {Kind::Button, 0x00},
                          {Kind::EndGroup, 0},
                          {Kind::BeginArea, 0x42},
                          {Kind::BeginLayoutScrollView, 0x03},
                          {Kind::LayoutLabel, 2},
                          {Kind::EndGroup, 0},
                          {Kind::EndGroup, 0},
                          {Kind::BeginGroup, 0x53},
                          {Kind::Label, 0x00},
                          {Kind::EndGroup, 0},
                          {Kind::Window, 0x01}});
    PutEvent(containers, kGUIEventMouseDown, 10, 10);
    PutEvent(containers, kGUIEventMouseDrag, 60, 10);
    PutEvent(containers, kGUIEventMouseUp, 60, 10);
    PutEvent(containers, kGUIEventMouseDown, 150, 70);
    containers.push_back(1);
    containers.push_back(1);
    PutEvent(containers, kGUIEventMouseUp, 150, 70);
    PutWheel(containers, 40, 100, 0, 1);
    containers.push_back(1);
    PutWheel(containers, 100, 200, 1, -3);
    containers.push_back(1);
    FuzzWriteSeedBytes(folder, 3, containers);
    // Text fields: a desktop line pressed and typed into, then a secure multi-line touch field with
    // a maximum length pressed (its keyboard opened) and repainted.
    std::vector<std::uint8_t> fields;
    PutShape(fields, {{Kind::TextField, 0x00}, {Kind::TextField, 0x1f}});
    PutEvent(fields, kGUIEventMouseDown, 20, 10);
    PutEvent(fields, kGUIEventMouseUp, 20, 10);
    PutEvent(fields, kGUIEventKeyDown, 0, 0, 0, 'x');
    PutEvent(fields, kGUIEventKeyDown, 0, 0, 0, 10, 4);
    PutDescription(fields, "#left");
    PutDescription(fields, "backspace");
    PutEvent(fields, kGUIEventKeyDown, 0, 0, 9, 9);
    fields.push_back(1);
    PutEvent(fields, kGUIEventMouseDown, 20, 70);
    fields.push_back(1);
    FuzzWriteSeedBytes(folder, 4, fields);
}

void Start()
{
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram, {RazezAraruz::kIMGUIModuleFileName, kFuzzAssembly});
    if (!StartIMGUIModule())
        levelfuzz::Fail(kProgram, "the GUI module did not start");
    auto* native = static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0,
                                                                 kMemBaseObject, kCreateObjectDefault));
    if (native == nullptr || !native->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1))
        levelfuzz::Fail(kProgram, "no texture");
    g_Texture = static_cast<RazezAraruz::Texture*>(ManagedObjectForNative(native));
    scripting::GCHandleNew(g_Texture, false);
    GameObject* holder = levelfuzz::NewGameObject("Panel", true);
    if (holder == nullptr || levelfuzz::AddScript(*holder, Panel::ManagedClass()) == nullptr)
        levelfuzz::Fail(kProgram, "no panel");
    scripting::MethodRecord* window = scripting::ClassFindMethod(Panel::ManagedClass(), "Window", 1, 0);
    g_Window = window != nullptr ? static_cast<RazezAraruz::WindowFunction*>(scripting::DelegateNew(
                                       RazezAraruz::WindowFunction::ManagedClass(), nullptr, window, nullptr))
                                 : nullptr;
    if (g_Window == nullptr)
        levelfuzz::Fail(kProgram, "no window function");
    scripting::GCHandleNew(g_Window, false);
    GUI::SetMobilePlatformReader(&ReadTouchTextField);
    SetConsoleHook(&Console);
}
} // namespace imguifuzz

namespace imguifuzz
{
#define SCRIPTING_MEMBERS_DEFINE Panel
#include "Fuzz/Panel.members.inc"
} // namespace imguifuzz

SCRIPTING_CLASS(imguifuzz::Panel, "ImguiPassFuzz", "Panel", imguifuzz::kFuzzAssembly)
{
    using namespace imguifuzz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/Panel.members.inc"
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("IMGUI_PASS_SEED_DIR", &imguifuzz::WriteSeeds);
    imguifuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    imguifuzz::Run(data, size);
    return 0;
}
