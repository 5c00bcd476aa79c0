#pragma once
// The canvas scaler ("RazezAraruz.UI.CanvasScaler"): the reference resolution (canvas units); each
// component that lies strictly between -0.00001 and 0.00001 is stored as 0.00001 with its sign (0
// counts as positive).
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"

namespace RazezAraruz::UI
{
struct CanvasScaler : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(CanvasScaler, EventSystems::UIBehaviour)

    Vector2 m_ReferenceResolution;

    void Construct();
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    void set_referenceResolution(Vector2 value);
};
} // namespace RazezAraruz::UI
