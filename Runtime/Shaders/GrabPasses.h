#pragma once
// Grab passes: a pass that draws nothing and copies what has been rendered so far into a texture
// later passes sample. Without a texture name the copy lands in "_GrabTexture" and is made every
// time the pass runs (only the latest unnamed grab survives); with a name it is made once per
// camera rendering and shared by every object that uses the name. The textures are temporaries of
// the render-buffer pool, given back by ReleaseGrabTextures after the camera has rendered.
//
// The camera stands above this layer: its code installs the query for the current camera.
// Threads: main thread.

#include <cstdint>

#include "Runtime/Graphics/RenderTexture.h"

class ShaderPropertySheet;
namespace ShaderScript
{
struct Pass;
}

// What a grab reads of a camera.
struct GrabCamera
{
    float pixelX = 0, pixelY = 0, pixelWidth = 0, pixelHeight = 0;
    int32_t defaultColorFormat = kRTFormatARGB32; // for its HDR setting
    bool allowDynamicResolution = false;
};
using GrabCurrentCameraQuery = const GrabCamera* (*)();
void SetGrabCurrentCameraQuery(GrabCurrentCameraQuery query);

// The region a camera grabs: its pixel rectangle with each edge rounded to the nearest integer.
RectInt GrabCameraRegion(const GrabCamera& camera);
// The grab texture's description: the active render texture's, or the camera's region and format.
void GrabTextureDescription(const GrabCamera& camera, RenderTextureDescriptor& out);
// The texture grabbed under propertyID (an unnamed grab replaces the last unnamed one); a named id
// grabbed before is answered as it is with alreadyGrabbed set. Null when no temporary is given.
RenderTexture* GrabToTexture(const GrabCamera& camera, int32_t propertyID, bool unnamed, bool copy,
                             bool& alreadyGrabbed);
// A grab pass run: grabs for the current camera and stores the texture in the sheet (scale 1,
// offset 0). Nothing without a current camera.
void PassGrab(const ShaderScript::Pass& pass, ShaderPropertySheet& sheet);
// Gives every grab texture back to the pool.
void ReleaseGrabTextures();
int32_t GetDefaultGrabTextureName();
