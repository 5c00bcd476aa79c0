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
#include <map>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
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

// A render queue's grab pass: records the texture the pass grabs into in the queue's set and answers
// whether the pass makes a new grab texture there: always for an unnamed pass (copied every time it
// runs), for a named one only the first time its name is met.
bool RegisterGrabPass(dynamic_array<int32_t>& grabPasses, const ShaderScript::Pass& pass);

// The per-camera grab record of the render loops, for grab passes drawn from command buffers: per
// property id a sheet holding that id's grab texture, made before the camera draws (CameraGrabSheet,
// no copy yet) and copied from the screen the first time a command buffer's grab pass meets it
// (PassGrabFromCommandBuffer). The record frees its sheets when destroyed. A named id's texture is the
// grab list's and goes back to the pool with ReleaseGrabTextures; an unnamed pass's texture is the
// record's own (a later unnamed grab, which replaces the last unnamed texture, must not give back one
// the record's sheets still name) and goes back when the record is destroyed.
struct CameraGrabEntry
{
    explicit CameraGrabEntry(MemLabelId label) : sheet(label) {}
    ShaderPropertySheet sheet;
    RenderTexture* texture = nullptr;
    RectInt region{};
    bool unnamed = false;
    bool alreadyGrabbed = false;
    bool copied = false;
    bool ownsTexture = false; // given back to the pool with the record
};
class CameraGrabMap
{
public:
    explicit CameraGrabMap(MemLabelId label = kMemShader) : m_Label(label) {}
    ~CameraGrabMap();
    CameraGrabMap(const CameraGrabMap&) = delete;
    CameraGrabMap& operator=(const CameraGrabMap&) = delete;

    CameraGrabEntry* Find(int32_t propertyID);
    CameraGrabEntry& Add(int32_t propertyID);
    size_t Size() const { return m_Entries.size(); }

private:
    MemLabelId m_Label;
    std::map<int32_t, CameraGrabEntry> m_Entries;
};
// For the pass's id (the default name for an unnamed pass): on first use takes a grab texture without
// copying and a sheet holding it (with its texel size), the region's size clipped to the texture's, and copies
// the texture property into the global sheet. 1 when the map holds a sheet for the id, else 0.
int CameraGrabSheet(CameraGrabMap& map, const ShaderScript::Pass& pass, const GrabCamera& camera);
// A grab pass drawn from a command buffer: the map's entry for the id, when present, has its texture
// copied from the screen once, and its texture property is copied into the sheet; nothing otherwise.
void PassGrabFromCommandBuffer(const ShaderScript::Pass& pass, ShaderPropertySheet& sheet, CameraGrabMap& map);

// Where a grab pass drawn from a camera's command buffer takes its texture: the camera's grab record
// (kept by the camera until its rendering is released), the camera it grabs and the sheet the texture
// is stored in.
struct CommandBufferGrab
{
    CameraGrabMap* map = nullptr;
    const GrabCamera* camera = nullptr;
    ShaderPropertySheet* sheet = nullptr;
};
// A command buffer's grab pass on a camera: the record's sheet for the pass's id made on first use
// (CameraGrabSheet), then copied from the screen once and stored in grab.sheet
// (PassGrabFromCommandBuffer). So each id is copied once per camera rendering, into that camera's
// own texture. Nothing without a record, a camera or a sheet.
void PassGrabForCommandBuffer(const ShaderScript::Pass& pass, const CommandBufferGrab& grab);
int32_t GetDefaultGrabTextureName();
