/*
 * Turns a JSON description into compute shader variants, loading each kernel's code through the
 * caller's loader. ParseComputeShaderDescription parses the text and hands the root to a Reader,
 * whose methods descend from variants to kernels and constant buffers, then to resources and
 * parameters. Each step returns false on failure, which stops the chain of calls, and the Reader's
 * error text is copied out at the end. A path string grows on the way down, so a message can point
 * at an item such as "compute shader.variants[1].kernels[0].file".
 */
#include "Tools/ShaderWriter/ComputeShaderDescription.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstring>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/ShaderWriter/DescriptionChecks.h"
#include "Tools/ShaderWriter/GlslProgramCheck.h"

namespace
{
using Value = rapidjson::Value;
// Only these two renderer values change how a kernel is handled: the first adds the thread-group
// tail, the second allows the GLSL check. Any other whole number is accepted and its code is
// stored as loaded.
constexpr int32_t kMetalRenderer = 16;
constexpr int32_t kOpenGLES3Renderer = 11;

class Reader
{
public:
    Reader(const ShaderFileLoader& load, bool checkGlsl) : m_Load(load), m_CheckGlsl(checkGlsl) {}
    std::string error;

    bool Fail(const std::string& where, const std::string& what) { return DescriptionFail(error, where, what); }
    bool Keys(const Value& object, const std::string& where, std::initializer_list<const char*> allowed)
    {
        return DescriptionKeys(error, object, where, allowed);
    }
    // An absent optional key succeeds and leaves the output untouched, so the value the struct was
    // constructed with stays as the default. IsInt accepts only numbers written as integers that
    // fit 32 signed bits: 3.0 and 3000000000 both fail.
    bool Int(const Value& object, const char* key, const std::string& where, int32_t& out, bool required = false)
    {
        if (!object.HasMember(key))
            return !required || Fail(where, std::string("has no \"") + key + "\"");
        if (!object[key].IsInt())
            return Fail(where + "." + key, "must be a whole number");
        out = object[key].GetInt();
        return true;
    }
    bool Name(const Value& object, const std::string& where, int32_t& out)
    {
        if (!object.HasMember("name") || !object["name"].IsString() || object["name"].GetStringLength() == 0)
            return Fail(where + ".name", "must be a name");
        out = FastPropertyNameFromString(object["name"].GetString());
        return true;
    }
    // Calls the callback for each item with its path, and stops at the first one that returns
    // false. A missing key counts as an empty list, and exactly kComputeDescriptionMaxItems items
    // are still accepted.
    template <class Each>
    bool List(const Value& object, const char* key, const std::string& where, Each each)
    {
        if (!object.HasMember(key))
            return true;
        const Value& list = object[key];
        const std::string at = where + "." + key;
        if (!list.IsArray())
            return Fail(at, "must be an array");
        if (list.Size() > kComputeDescriptionMaxItems)
            return Fail(at, "holds more than " + std::to_string(kComputeDescriptionMaxItems) + " items");
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
            if (!each(list[i], at + "[" + std::to_string(i) + "]"))
                return false;
        return true;
    }

    bool Resource(const Value& v, const std::string& where, dynamic_array<ComputeShaderResource>& out)
    {
        ComputeShaderResource r;
        if (!Keys(v, where, {"name", "bindPoint", "samplerBindPoint", "texDimension"}) || !Name(v, where, r.name) ||
            !Int(v, "bindPoint", where, r.bindPoint, true) || !Int(v, "samplerBindPoint", where, r.samplerBindPoint) ||
            !Int(v, "texDimension", where, r.texDimension))
            return false;
        // The description has no key for a generated name, so both fields get the same property.
        r.generatedName = r.name;
        out.push_back(r);
        return true;
    }

    // Fills a kernel in place. The renderer must already be known, because it decides on the GLSL
    // check and the tail. On failure the kernel may be left partly filled.
    bool Kernel(const Value& v, const std::string& where, int32_t renderer, ComputeShaderKernel& k)
    {
        if (!Keys(v, where, {"name", "file", "threadGroupSize", "cbs", "textures", "inBuffers", "outBuffers"}) ||
            !Name(v, where, k.nameID))
            return false;
        if (!v.HasMember("file") || !v["file"].IsString())
            return Fail(where + ".file", "must name the kernel's code file");
        std::string text, loadError;
        if (!m_Load(v["file"].GetString(), text, loadError))
            return Fail(where + ".file", loadError);
        // The check sees the text as loaded, before it becomes the kernel's code bytes.
        std::string checkError;
        if (m_CheckGlsl && renderer == kOpenGLES3Renderer && !CheckGlslComputeText(text, checkError))
            return Fail(where + ".file", std::string(v["file"].GetString()) + ": " + checkError);
        // Without this key the kernel keeps the sizes it was constructed with, and those also go
        // into the Metal tail.
        if (v.HasMember("threadGroupSize"))
        {
            const Value& sizes = v["threadGroupSize"];
            if (!sizes.IsArray() || sizes.Size() != 3)
                return Fail(where + ".threadGroupSize", "must be three whole numbers");
            for (rapidjson::SizeType i = 0; i < 3; ++i)
            {
                // IsUint already rejects negative and fractional numbers, so only zero and the
                // upper limit are left to test.
                if (!sizes[i].IsUint() || sizes[i].GetUint() == 0 || sizes[i].GetUint() > 1024)
                    return Fail(where + ".threadGroupSize", "must be three whole numbers from 1 to 1024");
                k.threadGroupSize[i] = sizes[i].GetUint();
            }
        }
        // Copies exactly the text's bytes, with no terminator. The assignment replaces the whole
        // content, so the tail can only be appended after it.
        k.code.assign(reinterpret_cast<const uint8_t*>(text.data()),
                      reinterpret_cast<const uint8_t*>(text.data()) + text.size());
        // Each size is appended as four bytes, lowest first, whatever the host's byte order. Sizes
        // of 64, 1, 1 give 40 00 00 00, 01 00 00 00, 01 00 00 00 in hexadecimal, so the sizes must
        // be final by now.
        if (renderer == kMetalRenderer)
            for (uint32_t size : k.threadGroupSize)
                for (int b = 0; b < 4; ++b)
                    k.code.push_back(uint8_t((size >> (8 * b)) & 0xFF));
        // Makes a List callback that appends to the given table. It holds the table by reference,
        // so it must not outlive the kernel; here each one is used up within the return statement.
        auto into = [this](dynamic_array<ComputeShaderResource>& table) {
            return [this, &table](const Value& r, const std::string& at) { return Resource(r, at, table); };
        };
        return List(v, "cbs", where, into(k.cbs)) && List(v, "textures", where, into(k.textures)) &&
               List(v, "inBuffers", where, into(k.inBuffers)) && List(v, "outBuffers", where, into(k.outBuffers));
    }

    bool Param(const Value& v, const std::string& where, ComputeShaderCB& cb)
    {
        ComputeShaderParam p;
        if (!Keys(v, where, {"name", "type", "offset", "arraySize", "rowCount", "colCount"}) || !Name(v, where, p.name) ||
            !Int(v, "type", where, p.type) || !Int(v, "offset", where, p.offset, true) ||
            !Int(v, "arraySize", where, p.arraySize) || !Int(v, "rowCount", where, p.rowCount) ||
            !Int(v, "colCount", where, p.colCount))
            return false;
        cb.params.push_back(p);
        return true;
    }

    // The renderer is read before the kernels, since Kernel depends on it. Keys are looked up by
    // name, so their order in the JSON does not matter.
    bool Variant(const Value& v, const std::string& where, ComputeShaderVariant& out)
    {
        if (!Keys(v, where, {"renderer", "level", "resourcesResolved", "kernels", "constantBuffers"}) ||
            !Int(v, "renderer", where, out.targetRenderer, true) || !Int(v, "level", where, out.targetLevel))
            return false;
        if (v.HasMember("resourcesResolved"))
        {
            if (!v["resourcesResolved"].IsBool())
                return Fail(where + ".resourcesResolved", "must be true or false");
            out.resourcesResolved = v["resourcesResolved"].GetBool();
        }
        return List(v, "kernels", where,
                    [&](const Value& k, const std::string& at) {
                        // The kernel is added first and then filled through back(). That reference
                        // stays valid because Kernel adds nothing to this list.
                        out.kernels.push_back(ComputeShaderKernel());
                        return Kernel(k, at, out.targetRenderer, out.kernels.back());
                    }) &&
               List(v, "constantBuffers", where, [&](const Value& c, const std::string& at) {
                   // Unlike a kernel, a constant buffer is built locally and moved into the
                   // variant only once all its parameters have been read.
                   ComputeShaderCB cb;
                   if (!Keys(c, at, {"name", "byteSize", "params"}) || !Name(c, at, cb.name) ||
                       !Int(c, "byteSize", at, cb.byteSize, true) ||
                       !List(c, "params", at, [&](const Value& p, const std::string& pat) { return Param(p, pat, cb); }))
                       return false;
                   out.constantBuffers.push_back(std::move(cb));
                   return true;
               });
    }

private:
    // Held by reference, so the loader must outlive the Reader.
    const ShaderFileLoader& m_Load;
    bool m_CheckGlsl;
};
} // namespace

// Variants are appended to the output without clearing it, so pass in an empty asset. After a
// failure it may hold the name and the variants read so far, including the incomplete one, and
// should be discarded.
bool ParseComputeShaderDescription(const std::string& json, const ShaderFileLoader& load,
                                   DescribedComputeShaderAsset& out, std::string& error, bool checkGlsl)
{
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError())
    {
        error = std::string("compute shader: ") + rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    Reader reader(load, checkGlsl);
    const std::string where = "compute shader";
    if (!reader.Keys(document, where, {"name", "variants"}))
    {
        error = reader.error;
        return false;
    }
    if (!document.HasMember("name") || !document["name"].IsString() || document["name"].GetStringLength() == 0)
    {
        error = where + ".name: must be a name";
        return false;
    }
    out.name = document["name"].GetString();
    // A missing "variants" key is no error: the result is then true with no variants added.
    const bool read = reader.List(document, "variants", where, [&](const Value& v, const std::string& at) {
        out.variants.push_back(ComputeShaderVariant());
        return reader.Variant(v, at, out.variants.back());
    });
    if (!read)
        error = reader.error;
    return read;
}
