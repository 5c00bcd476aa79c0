#pragma once
// The mouse logic shared by sliders and the bars of scroll bars: for one control and one event it
// draws the trough and the thumb, starts and follows a thumb drag, and turns a press in the trough
// into a jump to the mouse or into page steps repeated while the press lasts. GUI.Slider makes one per
// call; the drag survives between events in the control's SliderState.
//
// A plain value: it owns nothing and is made again for every event. All measures are along the
// slider's axis (x and width when horizontal, y and height otherwise).
//
// Threads: the main thread (OnGUI passes).

#include <cstdint>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"

namespace RazezAraruz
{
struct SliderHandler
{
    Rect position;
    float currentValue;
    // The thumb's extent in value units: 0 for a plain slider, the visible amount for a scroll bar.
    float size;
    float start;
    // May be below start (a reversed slider).
    float end;
    GUIStyle* slider;
    GUIStyle* thumb;
    bool horizontal;
    std::int32_t id;

    SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle* slider,
                  GUIStyle* thumb, bool horizontal, std::int32_t id);

    // The new value: the current one for missing styles and for events other than mouse down, up,
    // drag and repaint.
    float Handle();

    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();

    float MinValue() const;
    float MaxValue() const;
    float Clamp(float value) const;
    float ClampedCurrentValue() const;
    float ThumbSize() const;
    // Negative when end is below start.
    float PixelsPerValue() const;
    float MousePosition() const;
    Rect ThumbRect() const;
    // The thumb rect grown symmetrically to at least 12 x 12.
    Rect ThumbHitRect() const;
    float ValueAtMouse() const;
    float PageBound() const;
    std::int32_t TroughSide() const;
    float PageStepValue() const;
    bool SupportsPageMovement() const;
    bool IsEmpty() const;
    SliderState* GetSliderState() const;
    void StartDragging(float dragStartValue) const;

    // No plain native form (the handler refers to its styles): both directions raise
    // MarshalDirectiveException naming slider.
    [[noreturn]] static void ConvertToNative(const SliderHandler& handler, void* native);
    [[noreturn]] static void ConvertFromNative(const void* native, SliderHandler& handler);
};
} // namespace RazezAraruz
