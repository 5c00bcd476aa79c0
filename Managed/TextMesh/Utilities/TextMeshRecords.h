#pragma once
// Small value records of the text package: the 2D extents of lines and of a text's geometry, and
// the frame and size records that are only constructed and printed, and the frame data record
// that gathers them (only constructed).
//
// Text forms (each number in the default float text form):
//   extents  "Min (x, y)   Max (x, y)"
//   frame    "x: X y: Y h: H w: W" (height before width)
//   size     "w: W h: H"
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
struct TMP_Extents
{
    RazezAraruz::Vector2 min;
    RazezAraruz::Vector2 max;

    static TMP_Extents Of(RazezAraruz::Vector2 min, RazezAraruz::Vector2 max)
    {
        return TMP_Extents{min, max};
    }
    scripting::String* ToString() const;
};

// The same two fields and operations, kept as its own record for the mesh's extents.
struct TMP_MeshExtents
{
    RazezAraruz::Vector2 min;
    RazezAraruz::Vector2 max;

    static TMP_MeshExtents Of(RazezAraruz::Vector2 min, RazezAraruz::Vector2 max)
    {
        return TMP_MeshExtents{min, max};
    }
    scripting::String* ToString() const;
};

struct TMP_FrameRecord
{
    float x;
    float y;
    float w;
    float h;

    scripting::String* ToString() const;
};

struct TMP_SizeRecord
{
    float w;
    float h;

    scripting::String* ToString() const;
};

// One named frame with its trimmed frame, size and pivot, fields in this order.
struct TMP_FrameData
{
    scripting::String* name;
    TMP_FrameRecord frame;
    bool flag1;
    bool flag2;
    TMP_FrameRecord frame2;
    TMP_SizeRecord size;
    RazezAraruz::Vector2 point;
};
} // namespace TextMesh
