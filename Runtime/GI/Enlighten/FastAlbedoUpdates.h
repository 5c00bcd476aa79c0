#pragma once
// The fast emission path of the GI material inputs: one material's emission colour changes in a
// system's kit buffers without capturing the system's surfaces again. The material is marked
// dynamic in the system's dynamic material workspace, given the colour (made linear) and the
// emissive buffer is rebuilt from the captured emissive texels, so the colour replaces that
// material's clusters' emission. The caller then hands the system's buffers to the kit.
//
// Also the system-id queues of the material updates: sorted arrays without duplicates.
//
// Main thread (the data store's records are main-thread objects).

#include "GIKit/GeoBase.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

struct RadiosityData;

// False for no data, a system without material data, buffers that cannot be made, a material the
// system's material data does not name or a kit refusal; the emission then stays as it was.
bool FastEmissionUpdate(const Hash128& materialId, RadiosityData* rad, const float colour[4]);

// Inserts id at its sorted place (GeoGuidLess) unless it is there already; true when inserted.
bool InsertSortedSystemId(dynamic_array<GIKit::GeoGuid>& queue, const GIKit::GeoGuid& id);
