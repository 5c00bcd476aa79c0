/*
 * Walks the command stream of a native command buffer record by record and turns the kinds it
 * knows into short strings, so that a test can compare a render with an expected list. Two maps
 * from id to name decide how properties and materials read, and an id without an entry is shown as
 * its number. The walk changes nothing in the buffer. Records hold indices into the buffer's own
 * target, texture and material tables, so the buffer must still hold its recording when Lines is
 * called.
 */
#pragma once
// The recorded command list of an effect renderer as text, for the depth-reading effects' tests:
// temporaries got (with their size, colour format, filter and read/write) and released, set-targets,
// global textures, full-screen draws by program pass and blits. Property-named targets show their
// property names ("_MotionTile2"), textures given directly "texture" and their instance id, the
// camera target "camera", no target "none".

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/ShaderPropertyNames.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace posttests
{
// Keeps names only and no buffer, so one recorder can read several buffers in turn with the same
// names.
class PassRecorder
{
public:
    // The names are looked up in the running test's property-name registry.
    void NameProperties()
    {
        // This also drops names given through NameProperty, so custom names have to be added after
        // a direct call.
        m_Properties.clear();
        for (const auto& row : Vantorel::Post::kShaderPropertyNames)
            m_Properties[RazezAraruz::Shader::PropertyToID(scripting::StringNew(row.name))] = row.name;
    }
    // Names a property-named target (e.g. a pool id "T1") after NameProperties.
    void NameProperty(std::int32_t id, const std::string& name)
    {
        // Lines loads the shader names only while the map is empty. Without this check, a custom
        // name added first would be the sole entry and every shader property would print as a bare
        // id.
        if (m_Properties.empty())
            NameProperties();
        // Naming an id again replaces its earlier name.
        m_Properties[id] = name;
    }
    // Names a material (by instance id) in the draws, e.g. "dof".
    void NameMaterial(std::int32_t instanceId, const std::string& name) { m_Materials[instanceId] = name; }

    // An id with no name prints as its number, e.g. "id 57", so an unexpected property still shows
    // up in a failed comparison.
    std::string Property(std::int32_t id) const
    {
        auto found = m_Properties.find(id);
        return found != m_Properties.end() ? found->second : "id " + std::to_string(id);
    }
    // The type picks which of the other arguments counts: nameID for a property, targetIndex for a
    // texture, neither for the camera or none.
    std::string Target(const RenderingCommandBuffer& native, int type, int nameID, int targetIndex) const
    {
        if (type == kBuiltinRTPropertyName ||
            type == static_cast<int>(RazezAraruz::Rendering::RenderTargetKind::PropertyName))
            return Property(nameID);
        if (type == kBuiltinRTCameraTarget)
            return "camera";
        if (type == kBuiltinRTNone)
            return "none";
        // A negative index means there is no table entry. It must not reach GetTargets, so such a
        // target falls through to "builtin" and its type number.
        if ((type == kBuiltinRTBindableTexture ||
             type == static_cast<int>(RazezAraruz::Rendering::RenderTargetKind::RenderTexture)) &&
            targetIndex >= 0)
            return "texture " + std::to_string(native.GetTargets()[targetIndex]);
        return "builtin " + std::to_string(type);
    }
    // Gives the lines in recording order. Kinds without a case below add no line, so positions in
    // the result are not command numbers.
    std::vector<std::string> Lines(RazezAraruz::Rendering::CommandBuffer* buffer)
    {
        if (m_Properties.empty())
            NameProperties();
        std::vector<std::string> lines;
        auto& native = *static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
        const AlignedGrowableBuffer& stream = native.GetStream();
        RenderCommandStreamReader reader(stream.GetData(), stream.GetSize());
        std::int32_t kind = 0;
        const unsigned char* record = nullptr;
        std::size_t payload = 0;
        while (reader.Next(kind, record, payload) && record != nullptr)
        {
            switch (static_cast<RenderCommandType>(kind))
            {
                case RenderCommandType::kGetTemporaryRT:
                {
                    // A 320 x 180 temporary reads, for example, "get _MotionTile2 320x180 format 9
                    // filter 1 linear".
                    const auto r = RecordOf<RenderCommandGetTemporaryRT>(record);
                    const bool srgb = (r.descriptor.flags & kRTFlagSRGB) != 0;
                    lines.push_back("get " + Property(r.nameID) + " " + std::to_string(r.descriptor.width) + "x" +
                                    std::to_string(r.descriptor.height) + " format " +
                                    std::to_string(r.descriptor.colorFormat) + " filter " +
                                    std::to_string(r.filterMode) + (srgb ? " srgb" : " linear"));
                    break;
                }
                case RenderCommandType::kReleaseTemporaryRT:
                    lines.push_back("release " + Property(RecordOf<RenderCommandNameID>(record).nameID));
                    break;
                case RenderCommandType::kSetGlobalTexture:
                {
                    const auto r = RecordOf<RenderCommandSetGlobalTexture>(record);
                    const bool object =
                        r.identifierType == kBuiltinRTBindableTexture ||
                        r.identifierType == static_cast<int>(RazezAraruz::Rendering::RenderTargetKind::RenderTexture);
                    // Global textures are indexed in GetTextures, set-targets in GetTargets. The
                    // texture is therefore looked up here, and Target gets -1 so that it cannot
                    // use an index from the wrong table.
                    std::string what = object && r.textureIndex >= 0
                                           ? "texture " + std::to_string(native.GetTextures()[r.textureIndex])
                                           : Target(native, r.identifierType, r.identifierNameID, -1);
                    lines.push_back("global " + Property(r.nameID) + " " + what);
                    break;
                }
                case RenderCommandType::kSetRenderTarget:
                {
                    const auto r = RecordOf<RenderCommandSetRenderTarget>(record);
                    lines.push_back("target " + Target(native, r.identifierType, r.identifierNameID, r.targetIndex));
                    break;
                }
                case RenderCommandType::kDrawMesh:
                {
                    const auto r = RecordOf<RenderCommandDrawMesh>(record);
                    // The record holds an index; the table entry is the material's instance id,
                    // which is the key NameMaterial uses.
                    const std::int32_t material = native.GetMaterials()[r.materialIndex];
                    auto found = m_Materials.find(material);
                    lines.push_back("draw " +
                                    (found != m_Materials.end() ? found->second : "material " + std::to_string(material)) +
                                    " pass " + std::to_string(r.shaderPass));
                    break;
                }
                case RenderCommandType::kBlit:
                    lines.push_back("blit");
                    break;
                // A command kind that a test needs to see must get its own case, or it is passed
                // over silently.
                default:
                    break;
            }
        }
        return lines;
    }

private:
    std::map<std::int32_t, std::string> m_Properties;
    std::map<std::int32_t, std::string> m_Materials;
};
} // namespace posttests
