// Feeds arbitrary bytes to the immediate-mode GUI's dispatch: GUI events of any type, position,
// delta, modifiers, character and display index, queued input events, and the clip pushes, pops and
// GUI matrices a sample OnGUI performs while it runs (on the null device, so repaints set the
// projection and clip-texture matrix up too). The dispatch never crashes or hangs, events of
// displays outside 0 to 7 are never dispatched, the context stack is balanced after every event,
// and an event leaves each pass in screen coordinates.
//
// The bytes are records: an operation byte, then its operands.
//   0 TYPE(u8) X Y DX DY(f32) MODS(u8) CHAR(u16) DISPLAY(i32)   dispatch an event (a repaint when
//                                                             TYPE is 7, else as input)
//   1 X Y W H SX SY(f32) RESET(u8)                             the sample's next pass pushes a clip
//   2                                                          ... pops a clip
//   3 M(16 x f32)                                              ... sets GUI.matrix
//   4 TYPE(u8) X Y(f32) DISPLAY(i32)                           queue an input event and send the queue
//   5                                                          the sample's next pass uses the event
//
// Seeds are made by our own writer: with GUI_EVENTS_SEED_DIR set, the target writes a few records
// (a clicked panel, a tab through fields, a repaint with nested clips) into that folder and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoBehaviourGUIState.h"

namespace
{
class FuzzScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 750; }
    int32_t GetHeight() const override { return 1334; }
};

struct ClipOp
{
    uint8_t kind; // 1 push, 2 pop, 3 matrix, 5 use
    Rectf rect;
    Vector2f scroll;
    bool reset;
    Matrix4x4f matrix;
};

struct Sample
{
    MonoBehaviourListNode node;
    MonoBehaviourGUIState object;
    std::vector<ClipOp> ops;
    bool layout = true;
    int32_t instanceID = 0;
};

Sample* g_Samples[2] = {};

Sample* ByNode(MonoBehaviourListNode& node)
{
    for (Sample* sample : g_Samples)
        if (&sample->node == &node)
            return sample;
    return nullptr;
}

// The sample's OnGUI: two fields, then the queued clip operations, then a button-like control.
void* SampleOnGUI(void* context)
{
    Sample& sample = *static_cast<Sample*>(context);
    GUIState& state = *GetCurrentGUIContextState();
    GUIEvent& event = state.GetEvent();
    GUIClipState& clips = state.GetClipState();
    state.GetControlID(1, GUIFocusType::kKeyboard, Rectf(0, 0, 10, 10));
    state.GetControlID(2, GUIFocusType::kKeyboard);
    for (const ClipOp& op : sample.ops)
    {
        if (op.kind == 1)
            clips.Push(event, op.rect, op.scroll, Vector2f(0, 0), op.reset);
        else if (op.kind == 2)
            clips.Pop(event);
        else if (op.kind == 3)
            clips.SetUserMatrix(event, op.matrix);
        else if (op.kind == 5)
            event.Use();
        const int32_t id = state.GetControlID(3, GUIFocusType::kPassive);
        state.GetEventTypeForControl(event, id);
        clips.Unclip(clips.Clip(event.mousePosition));
        SnapGUIRectToPixels(clips.GetVisibleRect());
    }
    state.GetEventType(event);
    return nullptr;
}

const GUIBehaviourAccess kSampleAccess{
    [](MonoBehaviourListNode& node) { return ByNode(node)->instanceID; },
    [](int32_t id) { return id == 1 || id == 2; },
    [](MonoBehaviourListNode& node) { return ByNode(node)->layout; },
    [](MonoBehaviourListNode&) { return 0xFF; },
    [](MonoBehaviourListNode& node, bool useLayout, int32_t skinMode, int32_t display)
    {
        Sample& sample = *ByNode(node);
        GUIState* state = GetGUIStateForDisplay(display);
        FuzzRequire(state != nullptr);
        const bool used =
            RunGUIPass(*state, &sample.object, useLayout, skinMode, sample.instanceID, &SampleOnGUI, &sample);
        // The pass leaves the clip stack empty unless it ended used or ignored.
        const int32_t type = state->GetEvent().type;
        FuzzRequire(type == kGUIEventUsed || type == kGUIEventIgnore ||
                    state->GetClipState().GetClipCount() == 0);
        FuzzRequire(GetGUITargetSize().x == 0.0f);
        return used;
    },
    [](MonoBehaviourListNode& node) { return &ByNode(node)->object; },
};

GfxDeviceNull* g_Device = nullptr;
FuzzScreen* g_Screen = nullptr;

void Run(const uint8_t* data, size_t size)
{
    FuzzRequire(CreateGUIStates());
    GUIManager* manager = new GUIManager(kSampleAccess);
    Sample samples[2];
    samples[0].instanceID = 1;
    samples[1].instanceID = 2;
    samples[1].layout = false;
    g_Samples[0] = &samples[0];
    g_Samples[1] = &samples[1];
    manager->RegisterBehaviour(samples[0].node);
    manager->RegisterBehaviour(samples[1].node);
    GUIEventManager* queue = GetInputEventQueue();
    FuzzRecordReader in{data, size};
    uint8_t op = 0;
    while (in.Read(op))
    {
        switch (op % 6)
        {
            case 0:
            {
                uint8_t type = 0, modifiers = 0;
                float x = 0, y = 0, dx = 0, dy = 0;
                uint16_t character = 0;
                int32_t display = 0;
                if (!in.Read(type) || !in.Read(x) || !in.Read(y) || !in.Read(dx) || !in.Read(dy) ||
                    !in.Read(modifiers) || !in.Read(character) || !in.Read(display))
                    break;
                GUIEvent event(display);
                event.type = type;
                event.mousePosition = Vector2f(x, y);
                event.delta = Vector2f(dx, dy);
                event.modifiers = modifiers;
                event.character = character;
                const bool dispatched = manager->DoGUIEvent(event, type != kGUIEventRepaint);
                FuzzRequire(!dispatched || IsValidGUIDisplay(display));
                if (!IsValidGUIDisplay(display))
                    FuzzRequire(event.type == type);
                FuzzRequire(PopContext() == -1);
                samples[0].ops.clear();
                break;
            }
            case 1:
            {
                ClipOp clip{};
                clip.kind = 1;
                uint8_t reset = 0;
                if (!in.Read(clip.rect.x) || !in.Read(clip.rect.y) || !in.Read(clip.rect.width) ||
                    !in.Read(clip.rect.height) || !in.Read(clip.scroll.x) || !in.Read(clip.scroll.y) ||
                    !in.Read(reset))
                    break;
                clip.reset = (reset & 1) != 0;
                samples[0].ops.push_back(clip);
                break;
            }
            case 2:
            case 5:
            {
                ClipOp clip{};
                clip.kind = op % 6;
                samples[0].ops.push_back(clip);
                break;
            }
            case 3:
            {
                ClipOp clip{};
                clip.kind = 3;
                bool complete = true;
                for (int i = 0; i < 16 && complete; ++i)
                    complete = in.Read(clip.matrix.m_Data[i]);
                if (complete)
                    samples[0].ops.push_back(clip);
                break;
            }
            case 4:
            {
                uint8_t type = 0;
                float x = 0, y = 0;
                int32_t display = 0;
                if (queue == nullptr || !in.Read(type) || !in.Read(x) || !in.Read(y) || !in.Read(display))
                    break;
                InputEvent input;
                input.type = InputEventType(type % 4);
                input.mousePositionX = x;
                input.mousePositionY = y;
                input.displayIndex = display;
                queue->QueueEvent(input);
                manager->SendQueuedEvents();
                FuzzRequire(PopContext() == -1);
                samples[0].ops.clear();
                break;
            }
        }
    }
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        manager->RepaintDisplay(display);
    if (queue != nullptr)
        queue->Clear();
    samples[0].node.Unlink();
    samples[1].node.Unlink();
    delete manager;
    DestroyGUIStates();
    ResetGUIDrawingState();
}

void Put(std::vector<uint8_t>& out, const void* value, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

void AppendEvent(std::vector<uint8_t>& out, uint8_t type, float x, float y, uint16_t character = 0,
                 uint8_t modifiers = 0, int32_t display = 0)
{
    out.push_back(0);
    out.push_back(type);
    const float values[4] = {x, y, 0.0f, 0.0f};
    Put(out, values, sizeof(values));
    out.push_back(modifiers);
    Put(out, &character, sizeof(character));
    Put(out, &display, sizeof(display));
}

void AppendPush(std::vector<uint8_t>& out, Rectf rect, uint8_t reset)
{
    out.push_back(1);
    const float values[6] = {rect.x, rect.y, rect.width, rect.height, 0.0f, 0.0f};
    Put(out, values, sizeof(values));
    out.push_back(reset);
}

void WriteSeeds(const char* folder)
{
    std::vector<uint8_t> click;
    AppendPush(click, Rectf(10, 10, 200, 100), 0);
    click.push_back(5);
    AppendEvent(click, kGUIEventMouseDown, 50, 40);
    AppendEvent(click, kGUIEventMouseUp, 50, 40);
    AppendEvent(click, kGUIEventRepaint, 50, 40);
    FuzzWriteSeedBytes(folder, 0, click);

    std::vector<uint8_t> tab;
    AppendEvent(tab, kGUIEventRepaint, 0, 0);
    AppendEvent(tab, kGUIEventKeyDown, 0, 0, 9);
    AppendEvent(tab, kGUIEventKeyDown, 0, 0, 25, 1);
    AppendEvent(tab, kGUIEventKeyDown, 0, 0, 9, 0, 9);
    FuzzWriteSeedBytes(folder, 1, tab);

    std::vector<uint8_t> nested;
    AppendPush(nested, Rectf(0, 0, 60, 60), 0);
    AppendPush(nested, Rectf(-20, 5, 100, 50), 0);
    nested.push_back(3);
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10, 6, 0, 1};
    Put(nested, scale, sizeof(scale));
    AppendPush(nested, Rectf(0, 0, 100, 50), 1);
    nested.push_back(2);
    AppendEvent(nested, kGUIEventRepaint, 30, 30);
    nested.push_back(4);
    nested.push_back(0);
    const float at[2] = {5, 5};
    Put(nested, at, sizeof(at));
    const int32_t display = 0;
    Put(nested, &display, sizeof(display));
    FuzzWriteSeedBytes(folder, 2, nested);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("GUI_EVENTS_SEED_DIR", &WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    g_Device = new GfxDeviceNull();
    SetGfxDevice(g_Device);
    g_Screen = new FuzzScreen();
    SetScreenManager(g_Screen);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
