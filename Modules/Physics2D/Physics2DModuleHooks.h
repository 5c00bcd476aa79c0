#pragma once
// The 2D physics module's small engine hooks, attached at start-up and idle afterwards:
// - the messages declared for the grid and tilemap components ("OnGridDimensionsChanged",
//   "OnTilemapChanged", "kOnTilemapTilePreChange", "kOnTilemapTileChanged"), numbered with every
//   other message; no operation of this system sends them. The tilemap messages carry class type
//   records that are never registered (the two tile messages share one);
// - the shader property names "_MainTex" and "_MainTex_TexelSize", -1 until the module's
//   registration step asks the property-name registry for them (answered when it exists);
// - a module without work (its three callbacks do nothing) and a further registration entry that
//   registers nothing at all.
// The module's solver (Modules/Physics2D/Solver) includes nothing of this folder.
//
// Main thread only, like the registration record.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

struct ModuleCallbacks;
struct RuntimeTypeRecord;

extern MessageIdentifier kOnGridDimensionsChanged; // "OnGridDimensionsChanged", 0
extern MessageIdentifier kOnTilemapChanged;        // "OnTilemapChanged", 0, the tilemap-change record
extern MessageIdentifier kOnTilemapTilePreChange;  // "kOnTilemapTilePreChange", 0, the tile-change record
extern MessageIdentifier kOnTilemapTileChanged;    // "kOnTilemapTileChanged", 0, the tile-change record

const RuntimeTypeRecord* GetTilemapChangeParameterType();
const RuntimeTypeRecord* GetTilemapTileChangeParameterType();

// "_MainTex" and "_MainTex_TexelSize".
const FastPropertyName& GetMainTexPropertyName();
const FastPropertyName& GetMainTexTexelSizePropertyName();

// The module without work's interface object in the registration record's module list.
const void* GetIdleModuleInterface();
