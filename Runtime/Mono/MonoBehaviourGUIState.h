#pragma once
// A behaviour's immediate-mode GUI state, created on the first OnGUI dispatch and owned by the
// behaviour (MonoBehaviour::GetOrCreateGUIState): the control IDs its OnGUI allocated, replayed from
// the start in every pass so that a control keeps its ID between the layout and the event pass, and
// the keyboard-focus bookkeeping of the current pass. The IMGUI module reads and writes the fields.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

// One control ID the behaviour's OnGUI allocated.
struct GUIControlIDEntry
{
    int32_t hint = 0;
    int32_t controlID = 0;
    bool focusable = false;
    Rectf rect{-1.0f, -1.0f, -1.0f, -1.0f};
};

// The focus search of one pass.
enum class GUITabState : int32_t
{
    kNone = 0,
    kLookingForKeyboardControl = 1,
    kFoundKeyboardControl = 2,
    kFoundNextControl = 3,
};

struct MonoBehaviourGUIState
{
    GUITabState tabState = GUITabState::kNone;
    // Control IDs, -1 none.
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    int32_t idListFirstFocusable = -1;
    int32_t idListLastFocusable = -1;
    bool hasKeyboardControl = false;
    dynamic_array<GUIControlIDEntry> idList{kMemEditorGui};
    // Where the next lookup in idList starts.
    uint32_t idListCursor = 0;
};
