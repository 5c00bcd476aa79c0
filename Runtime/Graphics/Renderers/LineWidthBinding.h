#pragma once
// The animation binding of a line's width: one generic float property "m_Parameters.widthMultiplier"
// on the line and trail renderer classes. Reading returns the renderer's LineParameters
// widthMultiplier; writing first gives the renderer a private copy of its record (a geometry job
// may hold the shared one) and stores the value unclamped.
//
// Ownership: each owner class has at most one binding, made (animation label) and handed to the
// animation module by its class start-up, only when a module is installed, and freed by its class
// shut-down. Threads: main thread for start-up and shut-down; reads and writes where animation
// evaluates, on the main thread (the copy-on-write changes the renderer's reference).

#include <cstdint>

class Component;
class GenericPropertyBinding;
struct LineParameters;
struct RuntimeTypeRecord;

inline constexpr int32_t kLineWidthBindingKind = 29;
inline constexpr const char* kLineWidthPropertyName = "m_Parameters.widthMultiplier";

enum class LineWidthBindingOwner : int32_t
{
    kLineRenderer = 0,
    kTrailRenderer = 1,
};
inline constexpr int32_t kLineWidthBindingOwnerCount = 2;

// How an owner class reaches a component's parameters reference (never null for its components).
using LineParametersAccess = LineParameters*& (*)(Component& component);

// Class start-up: without an animation module nothing is made and false is returned; else the
// binding is made once for the owner and registered for type under kLineWidthBindingKind.
bool RegisterLineWidthBinding(LineWidthBindingOwner owner, const RuntimeTypeRecord* type,
                              LineParametersAccess access);
// Class shut-down: frees the owner's binding (nothing when there is none).
void UnregisterLineWidthBinding(LineWidthBindingOwner owner);
// The owner's binding, or null.
GenericPropertyBinding* GetLineWidthBinding(LineWidthBindingOwner owner);
