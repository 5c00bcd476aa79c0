/*
 * Opens the tessellation library with dlopen on first use and fills one shared table of function
 * pointers.
 */
#include "Runtime/Geometry/TessellationLibrary.h"

#include <dlfcn.h>

namespace
{
template <class Fn>
bool Resolve(void* handle, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    return fn != nullptr;
}

TessLibrary LoadTessLibrary()
{
    TessLibrary library;
    // RTLD_NOW makes unresolved symbols fail here instead of at the first call. The handle stays
    // open because the returned pointers refer into the library.
    void* handle = dlopen(kTessLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return library;
    library.found = true;
    // Lookup stops at the first missing name, so callers must check loaded before using a pointer.
    library.loaded = Resolve(handle, "tessNewTess", library.newTess) &&
                     Resolve(handle, "tessDeleteTess", library.deleteTess) &&
                     Resolve(handle, "tessAddContour", library.addContour) &&
                     Resolve(handle, "tessTesselate", library.tesselate) &&
                     Resolve(handle, "tessGetVertices", library.getVertices) &&
                     Resolve(handle, "tessGetVertexCount", library.getVertexCount) &&
                     Resolve(handle, "tessGetElements", library.getElements) &&
                     Resolve(handle, "tessGetElementCount", library.getElementCount);
    return library;
}
} // namespace

const TessLibrary& GetTessLibrary()
{
    static const TessLibrary library = LoadTessLibrary();
    return library;
}
