#pragma once
// Static vertex layouts: vertex formats that units declare once (usually from a static initialiser)
// and whose device vertex declarations the engine makes when the graphics device exists
// (CreateStaticVertexDeclarations) and forgets before it goes (ReleaseStaticVertexDeclarations).
//
// A layout is a caller-owned record that stays registered for the process; the registry holds up to
// kMaxStaticVertexLayouts. Main thread (registration also before main).

#include <cstddef>
#include <cstdint>

// A device vertex declaration: the channels of one vertex format.
struct VertexDeclaration
{
    uint32_t channelMask = 0;
};

struct StaticVertexLayout
{
    uint32_t channelMask = 0;
    // Set by CreateStaticVertexDeclarations, null again after ReleaseStaticVertexDeclarations.
    VertexDeclaration* declaration = nullptr;
};

inline constexpr size_t kMaxStaticVertexLayouts = 32;

// Adds the layout (once; a second registration of the same record is ignored). False, with a logged
// error, for a null layout or a full registry. A layout registered while the declarations exist gets
// its declaration at once.
bool RegisterStaticVertexLayout(StaticVertexLayout* layout);
// Removes the layout (its declaration is released); unknown layouts are ignored.
void UnregisterStaticVertexLayout(StaticVertexLayout* layout);

// Makes the declaration of every registered layout. False, with a logged error, when no graphics
// device exists. Calling it again while they exist changes nothing.
bool CreateStaticVertexDeclarations();
void ReleaseStaticVertexDeclarations();
bool HaveStaticVertexDeclarations();
