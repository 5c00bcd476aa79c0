#pragma once
// Copy-on-write of a texture's shared CPU pixels, kept apart from Texture2D.h, which most of the
// engine includes.
#include "Runtime/Graphics/Texture2D.h"

// Before a write: when data is shared (its count above 1), data becomes a private copy and the
// shared record loses this holder's reference. Nothing changes for null or unshared data, or when
// the copy cannot be made (out of memory: data stays shared, and false is returned).
bool SharedTextureDataMakeUnique(SharedTextureData*& data);
