#pragma once
// The polygon tessellation library, bound at run time so the engine builds and runs where it is not
// installed (tight sprite meshes and polygon colliders then make nothing). Loaded once, on first use,
// by whichever caller asks first; the entry points are null unless `loaded`.
//
// Threads: any; the first call loads (a function-local static).

#include "ThirdParty/libtess2/include/tesselator.h"

inline constexpr const char* kTessLibraryName = "libtess2-tulip-5.4.so";

struct TessLibrary
{
    decltype(&tessNewTess) newTess = nullptr;
    decltype(&tessDeleteTess) deleteTess = nullptr;
    decltype(&tessAddContour) addContour = nullptr;
    decltype(&tessTesselate) tesselate = nullptr;
    decltype(&tessGetVertices) getVertices = nullptr;
    decltype(&tessGetVertexCount) getVertexCount = nullptr;
    decltype(&tessGetElements) getElements = nullptr;
    decltype(&tessGetElementCount) getElementCount = nullptr;
    bool found = false;  // the library file was opened
    bool loaded = false; // ... and every entry point resolved
};

const TessLibrary& GetTessLibrary();
