// Command queues and buffers, encoders, and the CPU work they stand for: pass load and store
// actions (clears, multisample averaging), blits and presents.

#include <cmath>
#include <cstring>

#include "MetalObjects.h"

namespace mtl
{
namespace
{
// Encodes one linear colour channel as sRGB. The clamp comes first so that pow never sees a
// negative base, and since fmax returns its other argument for a NaN, a NaN becomes 0. An input of
// 0.5 gives about 0.735, which Unorm8 turns into 188.
float LinearToSRGB(float value)
{
    value = std::fmin(std::fmax(value, 0.0f), 1.0f);
    // The curve is a straight line close to black and a power function above it.
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

// Maps 0 to 1 onto 0 to 255 with rounding to nearest: 0.5 gives 127.5, which lround takes up to
// 128. Values outside the range are clamped, so the narrowing cast cannot wrap, and a NaN becomes
// 0.
uint8_t Unorm8(double value)
{
    const double v = std::fmin(std::fmax(value, 0.0), 1.0);
    return uint8_t(std::lround(v * 255.0));
}

// Converts by moving bit fields, without rounding. Results too small for a normal half become
// signed zero, and results too large become signed infinity.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    // Removes the float exponent bias of 127 and adds the half bias of 15. For 1.0 the stored
    // exponent 127 becomes 15, and the result is 0x3C00.
    int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFF;
    // Magnitudes below 2^-14 land here, as does zero itself. The sign is kept, so -0.0 stays
    // negative.
    if (exponent <= 0)
        return uint16_t(sign);
    // Exponent 31 is reserved in a half, so 65536, which has exponent 16 + 15 = 31, becomes
    // infinity. This test must precede the packing below, where a larger exponent would spill into
    // the sign bit.
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00);
    // Dropping the low 13 mantissa bits rounds towards zero. For 1.5 the mantissa 0x400000 becomes
    // 0x200 and the result is 0x3E00.
    return uint16_t(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

// The bytes of one texel of `format` cleared to a colour, depth or stencil value; empty when the
// kit cannot encode the format.
std::vector<uint8_t> ClearTexel(PixelFormat format, const ClearColor& c, double depth, uint32_t stencil)
{
    // Decides whether colour channels go through the sRGB curve. A new sRGB case in the switch
    // must be added here too, or it is written as linear.
    const bool srgb = format == PixelFormatRGBA8Unorm_sRGB || format == PixelFormatBGRA8Unorm_sRGB ||
                      format == PixelFormatR8Unorm_sRGB || format == 31;
    // Used for red, green and blue. Alpha goes straight to Unorm8 because sRGB formats store alpha
    // linearly.
    auto channel = [&](double v) { return Unorm8(srgb ? LinearToSRGB(float(v)) : v); };
    switch (format)
    {
        case PixelFormatA8Unorm:
            return {Unorm8(c.alpha)};
        case PixelFormatR8Unorm:
        case PixelFormatR8Unorm_sRGB:
            return {channel(c.red)};
        case PixelFormatRG8Unorm:
        case 31:
            return {channel(c.red), channel(c.green)};
        case PixelFormatRGBA8Unorm:
        case PixelFormatRGBA8Unorm_sRGB:
            return {channel(c.red), channel(c.green), channel(c.blue), Unorm8(c.alpha)};
        case PixelFormatBGRA8Unorm:
        case PixelFormatBGRA8Unorm_sRGB:
            // Bytes follow memory order, blue first: opaque red becomes 0, 0, 255, 255.
            return {channel(c.blue), channel(c.green), channel(c.red), Unorm8(c.alpha)};
        case PixelFormatStencil8:
            // Keeps the low eight bits of the stencil value, so 0x1FF is stored as 0xFF.
            return {uint8_t(stencil)};
        case PixelFormatDepth32Float:
        case PixelFormatR32Float:
        {
            // Two four-byte float formats share this case and differ in the value they take: red
            // for the colour format, the clear depth for the depth format. Neither is clamped.
            const float v = format == PixelFormatR32Float ? float(c.red) : float(depth);
            std::vector<uint8_t> out(4);
            std::memcpy(out.data(), &v, 4);
            return out;
        }
        case PixelFormatRGBA16Float:
        {
            // Four halves in red, green, blue, alpha order, eight bytes per texel.
            const uint16_t h[4] = {FloatToHalf(float(c.red)), FloatToHalf(float(c.green)),
                                   FloatToHalf(float(c.blue)), FloatToHalf(float(c.alpha))};
            std::vector<uint8_t> out(8);
            std::memcpy(out.data(), h, 8);
            return out;
        }
        case PixelFormatRGBA32Float:
        {
            const float f[4] = {float(c.red), float(c.green), float(c.blue), float(c.alpha)};
            std::vector<uint8_t> out(16);
            std::memcpy(out.data(), f, 16);
            return out;
        }
        default:
            // An empty result is the signal for ClearAttachment to refuse. It must not be used as
            // a texel, since its size is zero.
            return {};
    }
}

// Chooses between averaging whole floats and averaging single bytes in the resolve and mipmap
// code. Averaging the bytes of a 32-bit float separately would scramble its exponent and mantissa.
bool IsFloat32Format(PixelFormat format)
{
    return format == PixelFormatR32Float || format == PixelFormatRGBA32Float ||
           format == PixelFormatDepth32Float || format == 105;
}

// The texel range of one attachment's level and slice (or depth plane) in its storage.
struct AttachmentSpan
{
    // In bytes from the start of the storage, with the level, slice and depth plane already
    // included.
    size_t offset = 0;
    size_t texels = 0; // texels of the image (each with `samples` samples)
};

// Turns indices relative to a texture view into a place in the shared storage. Indices are not
// checked here, so callers depend on CheckAttachment having passed. For a 4x4 image with 4 samples
// of 4 bytes, plane 1 starts 16 * 4 * 4 = 256 bytes after plane 0.
AttachmentSpan SpanOf(const TextureObject& texture, uint32_t level, uint32_t slice, uint32_t plane)
{
    const TextureStorage& s = *texture.storage;
    // A view may begin partway down the level chain, so its own level 0 is baseLevel in the
    // storage. The slice is shifted in the same way below.
    const uint32_t l = texture.baseLevel + level;
    const uint32_t bpp = GetFormatInfo(s.format).bytesPerBlock;
    const size_t image = size_t(s.LevelWidth(l)) * s.LevelHeight(l);
    AttachmentSpan span;
    span.offset = s.Offset(texture.baseSlice + slice, l) + size_t(plane) * image * s.samples * bpp;
    span.texels = image;
    return span;
}

// Fills the attached image with one encoded texel, repeated. The value is encoded in the view's
// format, so an sRGB view gets sRGB bytes whatever format the storage was created with.
void ClearAttachment(const PassAttachmentObject& a)
{
    const TextureObject& t = *a.texture.Get();
    const std::vector<uint8_t> texel = ClearTexel(t.format, a.clearColor, a.clearDepth, a.clearStencil);
    if (texel.empty())
    {
        // Nothing has been written or locked at this point, so the image keeps its old contents.
        Refuse("clear: the kit cannot encode a clear value for this pixel format");
        return;
    }
    TextureStorage& s = *t.storage;
    // Held until the fill ends, so other code that takes this mutex does not see a half-cleared
    // image.
    std::lock_guard<std::mutex> lock(s.mutex);
    const AttachmentSpan span = SpanOf(t, a.level, a.slice, a.depthPlane);
    // Samples are stored as full texels side by side, so a 4-sample image needs four times as many
    // writes as it has texels.
    const size_t count = span.texels * s.samples;
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&s.bytes[span.offset + i * texel.size()], texel.data(), texel.size());
}

// Averages the samples of each texel into the single-sample resolve texture.
void ResolveAttachment(const PassAttachmentObject& a)
{
    // Expects an attachment that passed CheckAttachment, which guarantees matching formats and
    // sizes, a multisampled source and a single-sample target.
    const TextureObject& source = *a.texture.Get();
    const TextureObject& target = *a.resolveTexture.Get();
    TextureStorage& s = *source.storage;
    TextureStorage& d = *target.storage;
    const uint32_t bpp = GetFormatInfo(s.format).bytesPerBlock;
    const AttachmentSpan from = SpanOf(source, a.level, a.slice, a.depthPlane);
    // The resolve goes to the first level, slice and plane of the target view, whatever level and
    // slice the source uses.
    const AttachmentSpan to = SpanOf(target, 0, 0, 0);
    std::vector<uint8_t> texel(bpp);
    // Both locks start out unlocked so that the branch below can decide how to take them.
    std::unique_lock<std::mutex> lockSource(s.mutex, std::defer_lock);
    std::unique_lock<std::mutex> lockTarget(d.mutex, std::defer_lock);
    // Source and target may be views of one storage. Locking its mutex twice on one thread is
    // undefined, so it is locked once. For two storages std::lock takes both without deadlock,
    // even if another thread names them in the opposite order.
    if (&s == &d)
        lockSource.lock();
    else
        std::lock(lockSource, lockTarget);
    const uint32_t n = s.samples;
    for (size_t p = 0; p < from.texels; ++p)
    {
        // The samples of a texel are adjacent, so texel p begins p * n texel sizes into the span.
        const uint8_t* samples = &s.bytes[from.offset + p * n * bpp];
        if (IsFloat32Format(s.format))
            for (uint32_t c = 0; c < bpp / 4; ++c)
            {
                float sum = 0.0f;
                for (uint32_t i = 0; i < n; ++i)
                {
                    // Read through memcpy because the byte array gives no promise of a float
                    // object at this position.
                    float v;
                    std::memcpy(&v, samples + i * bpp + c * 4, 4);
                    sum += v;
                }
                sum /= float(n);
                std::memcpy(&texel[c * 4], &sum, 4);
            }
        else
            for (uint32_t c = 0; c < bpp; ++c)
            {
                uint32_t sum = 0;
                for (uint32_t i = 0; i < n; ++i)
                    sum += samples[i * bpp + c];
                // Adding n / 2 rounds to nearest instead of down. Samples 255, 0, 0, 0 give (255 +
                // 2) / 4 = 64.
                texel[c] = uint8_t((sum + n / 2) / n);
            }
        std::memcpy(&d.bytes[to.offset + p * bpp], texel.data(), bpp);
    }
}

// Validates an attachment when the encoder is opened, so that the work run later can index storage
// without checks. It reports through Refuse and returns false at the first problem.
bool CheckAttachment(const RenderPassAttachmentDescriptor& attachment, const char* what)
{
    const PassAttachmentObject* a = attachment.Get();
    // An attachment without a texture is simply unused, which is valid. RunAttachment skips it by
    // the same test.
    if (!a || !a->texture)
        return true;
    const TextureObject& t = *a->texture.Get();
    if (!(t.usage & TextureUsageRenderTarget))
    {
        Refuse(std::string(what) + ": the texture is not a render target");
        return false;
    }
    const uint32_t planes = t.Depth();
    // Limits are those of the view, not of the storage, so a view of one level accepts level 0
    // alone even when the storage has more.
    if (a->level >= t.levelCount || a->slice >= t.sliceCount || a->depthPlane >= planes)
    {
        Refuse(std::string(what) + ": level, slice or depth plane outside the texture");
        return false;
    }
    if (a->resolveTexture)
    {
        const TextureObject& r = *a->resolveTexture.Get();
        const TextureStorage& s = *t.storage;
        // The target must have the size of the chosen source level, since the resolve copies texel
        // for texel without scaling. A 256-wide texture attached at level 1 needs a 128-wide
        // target.
        if (r.storage->samples != 1 || s.samples < 2 || r.format != t.format ||
            r.Width() != s.LevelWidth(t.baseLevel + a->level) ||
            r.Height() != s.LevelHeight(t.baseLevel + a->level))
        {
            Refuse(std::string(what) + ": the resolve texture does not match the attachment");
            return false;
        }
    }
    // Applies to multisampled textures. With a single sample a resolve action passes here and
    // RunAttachment does nothing for it when no resolve texture is set.
    if (t.storage->samples > 1 && a->resolveTexture == Texture() &&
        (a->storeAction == StoreActionMultisampleResolve ||
         a->storeAction == StoreActionStoreAndMultisampleResolve))
    {
        Refuse(std::string(what) + ": a resolve store action without a resolve texture");
        return false;
    }
    return true;
}

// Runs an attachment's load action and then its store action. The order matters: with a clear and
// a resolve together, the resolve texture receives the freshly cleared values. No drawing happens
// in between, since draws are recorded rather than rasterised.
void RunAttachment(const RenderPassAttachmentDescriptor& attachment)
{
    const PassAttachmentObject* a = attachment.Get();
    if (!a || !a->texture)
        return;
    if (a->loadAction == LoadActionClear)
        ClearAttachment(*a);
    // The action is read when the pass runs, so a value set through the encoder after it was
    // opened is the one used.
    switch (a->storeAction)
    {
        case StoreActionMultisampleResolve:
        case StoreActionStoreAndMultisampleResolve:
            if (a->resolveTexture)
                ResolveAttachment(*a);
            break;
        // Reached when the store action was deferred and no setter replaced it before the pass
        // ran.
        case StoreActionUnknown:
            Refuse("end of pass: a store action was left unknown");
            break;
        default:
            break;
    }
}

// Records a ranged texture call as a location, a length and one pointer per slot. A null array
// yields a null for each slot, so the recorded list still has range.length entries.
void ResolveRecord(EncoderObject& e, const char* selector, const Texture* items, Range range)
{
    std::vector<const void*> objects;
    for (uint32_t i = 0; i < range.length; ++i)
        objects.push_back(items ? items[i].Get() : nullptr);
    e.Record(selector, {range.location, range.length}, objects);
}

// The sampler counterpart of ResolveRecord, with the same handling of a null array.
void SamplerRecord(EncoderObject& e, const char* selector, const SamplerState* items, Range range)
{
    std::vector<const void*> objects;
    for (uint32_t i = 0; i < range.length; ++i)
        objects.push_back(items ? items[i].Get() : nullptr);
    e.Record(selector, {range.location, range.length}, objects);
}

// Copies raw bytes row by row with no format conversion. It assumes what the encoder checked
// before queuing the step: equal bytes per texel, one sample, uncompressed formats and a region
// inside both textures.
void CopyTextureRegion(const Texture& source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin,
                       Size size, const Texture& destination, uint32_t destinationSlice,
                       uint32_t destinationLevel, Origin destinationOrigin)
{
    const TextureObject& s = *source.Get();
    const TextureObject& d = *destination.Get();
    TextureStorage& ss = *s.storage;
    TextureStorage& ds = *d.storage;
    const uint32_t bpp = GetFormatInfo(ss.format).bytesPerBlock;
    const uint32_t sl = s.baseLevel + sourceLevel, dl = d.baseLevel + destinationLevel;
    std::unique_lock<std::mutex> lockSource(ss.mutex, std::defer_lock);
    std::unique_lock<std::mutex> lockTarget(ds.mutex, std::defer_lock);
    // As in the resolve, a copy within one storage locks its mutex once, and two different
    // storages are locked together.
    if (&ss == &ds)
        lockSource.lock();
    else
        std::lock(lockSource, lockTarget);
    // Rows pass through a buffer because source and destination may overlap within one storage,
    // and memcpy does not allow overlapping ranges.
    std::vector<uint8_t> row(size_t(size.width) * bpp);
    for (uint32_t z = 0; z < size.depth; ++z)
        for (uint32_t y = 0; y < size.height; ++y)
        {
            // The position is ((z * height + y) * width + x) * bytes per texel, past the start of
            // the level. With an 8-wide level, 4 bytes per texel and origin (2, 1, 0), the first
            // row starts at (1 * 8 + 2) * 4 = 40.
            const size_t from =
                ss.Offset(s.baseSlice + sourceSlice, sl) +
                ((size_t(sourceOrigin.z + z) * ss.LevelHeight(sl) + sourceOrigin.y + y) * ss.LevelWidth(sl) +
                 sourceOrigin.x) *
                    bpp;
            const size_t to =
                ds.Offset(d.baseSlice + destinationSlice, dl) +
                ((size_t(destinationOrigin.z + z) * ds.LevelHeight(dl) + destinationOrigin.y + y) *
                     ds.LevelWidth(dl) +
                 destinationOrigin.x) *
                    bpp;
            std::memcpy(row.data(), &ss.bytes[from], row.size());
            std::memcpy(&ds.bytes[to], row.data(), row.size());
        }
}

// A 2x2 box filter down the level chain, per byte (per float for 32-bit float formats).
void GenerateMipmaps(const Texture& texture)
{
    // The top level of the view is read and never written. The mutex is held for the whole chain,
    // across slices.
    const TextureObject& t = *texture.Get();
    TextureStorage& s = *t.storage;
    const uint32_t bpp = GetFormatInfo(s.format).bytesPerBlock;
    std::lock_guard<std::mutex> lock(s.mutex);
    for (uint32_t slice = 0; slice < t.sliceCount; ++slice)
        for (uint32_t level = t.baseLevel + 1; level < t.baseLevel + t.levelCount; ++level)
        {
            const uint32_t pw = s.LevelWidth(level - 1), ph = s.LevelHeight(level - 1);
            const uint32_t w = s.LevelWidth(level), h = s.LevelHeight(level);
            const size_t from = s.Offset(t.baseSlice + slice, level - 1);
            const size_t to = s.Offset(t.baseSlice + slice, level);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                {
                    // Clamping keeps the second sample inside the parent once a dimension has
                    // shrunk to one texel. With a parent width of 1, both columns are 0 and the
                    // same texel counts twice, so the divisor stays four.
                    const uint32_t xs[2] = {std::min(2 * x, pw - 1), std::min(2 * x + 1, pw - 1)};
                    const uint32_t ys[2] = {std::min(2 * y, ph - 1), std::min(2 * y + 1, ph - 1)};
                    for (uint32_t c = 0; c < (IsFloat32Format(s.format) ? bpp / 4 : bpp); ++c)
                    {
                        if (IsFloat32Format(s.format))
                        {
                            float sum = 0.0f;
                            for (uint32_t yy : ys)
                                for (uint32_t xx : xs)
                                {
                                    float v;
                                    std::memcpy(&v, &s.bytes[from + (size_t(yy) * pw + xx) * bpp + c * 4], 4);
                                    sum += v;
                                }
                            // The quarter weight is exact because exactly four parent texels are
                            // summed, repeated ones included.
                            sum *= 0.25f;
                            std::memcpy(&s.bytes[to + (size_t(y) * w + x) * bpp + c * 4], &sum, 4);
                        }
                        else
                        {
                            uint32_t sum = 0;
                            for (uint32_t yy : ys)
                                for (uint32_t xx : xs)
                                    sum += s.bytes[from + (size_t(yy) * pw + xx) * bpp + c];
                            // Adding 2 before dividing by 4 rounds to nearest: 10, 10, 11, 11 sum
                            // to 42, and 44 / 4 = 11.
                            s.bytes[to + (size_t(y) * w + x) * bpp + c] = uint8_t((sum + 2) / 4);
                        }
                    }
                }
        }
}

// Appends a step to the command buffer's work list, in call order. It takes the owner's mutex
// itself, so a caller that already holds that mutex would lock it twice.
void AddWork(CommandBufferObject* owner, std::function<void()> step)
{
    std::lock_guard<std::mutex> lock(owner->mutex);
    owner->work.push_back(std::move(step));
}

// The encoder's command buffer, when it may still record (open encoder of an unfinished buffer).
CommandBufferObject* Recording(EncoderObject* e, const char* what)
{
    // A missing encoder is ignored without a report, while use after the end is refused. Callers
    // treat both as a reason to do nothing.
    if (!e)
        return nullptr;
    if (e->ended)
    {
        Refuse(std::string(what) + ": the encoder has ended");
        return nullptr;
    }
    return e->owner;
}

// Shared end of the three encoder kinds. Repeated calls and a null encoder do nothing, so the
// render pass is queued at most once.
void EndEncoder(EncoderObject* e)
{
    if (!e || e->ended)
        return;
    e->ended = true;
    // The encoder holds its bound buffers only while it records.
    for (VertexStageBinding& binding : e->vertexBindings)
        binding = VertexStageBinding();
    // The mask has to be cleared together with the bindings, since a set bit promises a valid
    // entry.
    e->vertexBound = 0;
    CommandBufferObject* owner = e->owner;
    // A render pass becomes one work step at its end, when its store actions are settled. Blit
    // calls have already queued their own steps, and compute encoders queue none.
    if (e->kind == EncoderKind::Render)
    {
        // The step captures its own handle to the pass, as the encoder may be gone by the time the
        // work runs.
        RenderPassDescriptor pass = e->pass;
        AddWork(owner, [pass] { RunRenderPass(pass); });
    }
    // Taken after AddWork, which locks the same mutex. The comparison below leaves the pointer
    // alone if it no longer refers to this encoder.
    std::lock_guard<std::mutex> lock(owner->mutex);
    if (owner->openEncoder == e)
        owner->openEncoder = nullptr;
}
} // namespace

// Makes the file-local check available to other source files.
CommandBufferObject* EncoderRecording(EncoderObject* e, const char* what)
{
    return Recording(e, what);
}

// Keeps the table of vertex buffers that RecordDrawBindings reads at the next draw. An entry
// counts as bound when its bit in vertexBound is set.
void BindVertexStageBuffer(EncoderObject& e, uint32_t index, const Buffer& buffer, size_t offset)
{
    // Also protects the shift and the array access below. The index is skipped without a report.
    if (index >= kVertexStageSlots)
        return;
    VertexStageBinding& binding = e.vertexBindings[index];
    // Binding a null buffer unbinds the slot. For index 3 the mask 1 << 3 = 8 is removed, and
    // draws no longer list the slot.
    if (!buffer)
    {
        binding = VertexStageBinding();
        e.vertexBound &= ~(1u << index);
        return;
    }
    binding.buffer = buffer;
    binding.offset = offset;
    // Drops what an earlier setBytes left in the slot, so the entry describes a single source.
    binding.setBytes = false;
    binding.bytes.clear();
    e.vertexBound |= 1u << index;
}

// Binds inline bytes in place of a buffer, releasing any buffer held in the slot. The bytes are
// copied during the call, so the caller may reuse its memory afterwards.
void BindVertexStageBytes(EncoderObject& e, uint32_t index, const void* bytes, size_t length)
{
    if (index >= kVertexStageSlots)
        return;
    VertexStageBinding& binding = e.vertexBindings[index];
    binding.buffer = Buffer();
    binding.offset = 0;
    binding.setBytes = true;
    // The bytes are needed only by the draws the kit lists.
    if (KitRecordsDraws())
        binding.bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    else
        binding.bytes.clear();
    e.vertexBound |= 1u << index;
}

// Moves the offset of a buffer that is already bound. An empty slot, inline bytes or an index
// outside the table is refused and leaves the table unchanged.
void SetVertexStageOffset(EncoderObject& e, uint32_t index, size_t offset)
{
    // The range test comes first, because the shift and the array access after it need a valid
    // index.
    if (index >= kVertexStageSlots || (e.vertexBound & (1u << index)) == 0 ||
        e.vertexBindings[index].setBytes)
    {
        Refuse("setVertexBufferOffset: no buffer is bound at the index");
        return;
    }
    e.vertexBindings[index].offset = offset;
}

// Takes a snapshot of the vertex bindings for one draw, so later rebinding or later writes to a
// buffer do not change what the draw lists. It does nothing unless the kit is recording draws,
// which spares the copying.
void RecordDrawBindings(EncoderObject& e, const char* selector, uint32_t instanceCount, uint32_t baseInstance)
{
    if (!KitRecordsDraws())
        return;
    RecordedDraw draw;
    draw.selector = selector;
    draw.instanceCount = instanceCount;
    draw.baseInstance = baseInstance;
    for (uint32_t index = 0; index < kVertexStageSlots; ++index)
    {
        // Unbound slots are left out, so a buffer's place in the list is not its slot. Use the
        // stored index instead.
        if ((e.vertexBound & (1u << index)) == 0)
            continue;
        const VertexStageBinding& binding = e.vertexBindings[index];
        DrawnBuffer drawn;
        drawn.index = index;
        // A null object marks inline bytes.
        drawn.object = binding.setBytes ? nullptr : binding.buffer.Get();
        drawn.offset = binding.offset;
        if (binding.setBytes)
            drawn.bytes = binding.bytes;
        else if (binding.buffer && binding.offset < binding.buffer.Get()->bytes.size())
            drawn.bytes.assign(binding.buffer.Get()->bytes.begin() + std::ptrdiff_t(binding.offset),
                               binding.buffer.Get()->bytes.end());
        draw.vertexBuffers.push_back(std::move(drawn));
    }
    e.draws.push_back(std::move(draw));
}

// Stops at the first attachment that fails, so one bad pass gives one report. The descriptor must
// not be empty, as it is dereferenced without a test.
bool CheckRenderPass(const RenderPassDescriptor& pass)
{
    const RenderPassDescriptorObject* d = pass.Get();
    for (const auto& color : d->colors)
        if (!CheckAttachment(color, "render pass colour attachment"))
            return false;
    return CheckAttachment(d->depth, "render pass depth attachment") &&
           CheckAttachment(d->stencil, "render pass stencil attachment");
}

// Executes a pass from the command buffer's work list: colour attachments in index order, then
// depth, then stencil. It expects a descriptor that passed CheckRenderPass.
void RunRenderPass(const RenderPassDescriptor& pass)
{
    const RenderPassDescriptorObject* d = pass.Get();
    for (const auto& color : d->colors)
        RunAttachment(color);
    RunAttachment(d->depth);
    RunAttachment(d->stencil);
}

// Clears the command buffer's plain pointer to this encoder so that it cannot dangle. The owner is
// still alive here, because the ownerRef member is released after this body ends. Dropping an
// encoder without ending it queues no render pass.
EncoderObject::~EncoderObject()
{
    if (!owner)
        return;
    std::lock_guard<std::mutex> lock(owner->mutex);
    if (owner->openEncoder == this)
        owner->openEncoder = nullptr;
}

// Tells whether a new encoder may begin: the buffer is not yet committed and no other encoder is
// recording. It takes the mutex, so callers must not hold it.
bool CommandBufferObject::CanOpenEncoder(const char* what)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (status != CommandBufferStatusNotEnqueued && status != CommandBufferStatusEnqueued)
    {
        Refuse(std::string(what) + ": the command buffer was committed");
        return false;
    }
    // An encoder that has ended does not block the next one, even if the pointer still refers to
    // it.
    if (openEncoder && !openEncoder->ended)
    {
        Refuse(std::string(what) + ": another encoder is still open");
        return false;
    }
    return true;
}

// ---- Queues and command buffers ----

CommandBuffer CommandQueue::commandBuffer()
{
    // An empty queue handle gives an empty command buffer, whose methods then do nothing.
    if (!m)
        return CommandBuffer();
    return CommandBuffer(Handle<CommandBufferObject>::Adopt(new CommandBufferObject()));
}

// An empty handle reports NotEnqueued, so the result alone does not show whether a buffer exists.
CommandBufferStatus CommandBuffer::status() const
{
    return m ? m->Status() : CommandBufferStatusNotEnqueued;
}

// Reserves the buffer's place in the execution order. Only the first call has an effect, and later
// ones return quietly, which lets commit call it in any case.
void CommandBuffer::enqueue()
{
    if (!m)
        return;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        if (m->status != CommandBufferStatusNotEnqueued)
            return;
        m->status = CommandBufferStatusEnqueued;
    }
    // Called after the lock's scope has closed, so the buffer's mutex is free while the scheduler
    // handles it.
    GpuEnqueue(*this);
}

// Closes the buffer for recording and lets its work run. A second commit is refused by the status
// test and does not signal again.
void CommandBuffer::commit()
{
    if (!m)
        return;
    // A buffer that was never enqueued takes its place in the order now. It must happen before the
    // lock below, since enqueue locks the same mutex.
    enqueue();
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        if (m->status != CommandBufferStatusEnqueued)
        {
            Refuse("commit: the command buffer was committed already");
            return;
        }
        // An open encoder is reported, but the commit still goes through and the buffer lets go of
        // that encoder.
        if (m->openEncoder && !m->openEncoder->ended)
            Refuse("commit: an encoder is still open");
        m->openEncoder = nullptr;
        m->status = CommandBufferStatusCommitted;
    }
    // Wakes threads waiting on the status, and they test their condition again.
    m->changed.notify_all();
    GpuNotifyCommitted();
}

void CommandBuffer::waitUntilScheduled() const
{
    if (!m)
        return;
    std::unique_lock<std::mutex> lock(m->mutex);
    // Without this test the thread could sleep for ever, as nothing advances a buffer that is not
    // committed.
    if (m->status < CommandBufferStatusCommitted)
    {
        Refuse("waitUntilScheduled: the command buffer was not committed");
        return;
    }
    // Uses >= because the status may already have moved past Scheduled by the time this thread
    // wakes.
    m->changed.wait(lock, [&] { return m->status >= CommandBufferStatusScheduled; });
}

// Blocks until the work has finished or failed. Calling it from the thread that has yet to commit
// the buffer is refused rather than left waiting.
void CommandBuffer::waitUntilCompleted() const
{
    if (!m)
        return;
    std::unique_lock<std::mutex> lock(m->mutex);
    if (m->status < CommandBufferStatusCommitted)
    {
        Refuse("waitUntilCompleted: the command buffer was not committed");
        return;
    }
    // Error, 5, is greater than Completed, 4, so a failed buffer ends the wait as well. Read the
    // status afterwards to tell them apart.
    m->changed.wait(lock, [&] { return m->status >= CommandBufferStatusCompleted; });
}

void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer)> handler)
{
    if (!m || !handler)
        return;
    std::lock_guard<std::mutex> lock(m->mutex);
    // Handlers are accepted until commit. After that the buffer may already have finished, and a
    // late handler might never be called.
    if (m->status >= CommandBufferStatusCommitted)
    {
        Refuse("addCompletedHandler: the command buffer was committed");
        return;
    }
    m->handlers.push_back(std::move(handler));
}

// Queues the presentation as a work step, so it follows the passes and copies queued before it. A
// render pass is queued when its encoder ends, so end that encoder before presenting.
void CommandBuffer::presentDrawable(const Drawable& drawable)
{
    if (!m || !drawable)
        return;
    // The lambda needs its own handle, because the caller's drawable may be released before the
    // work runs.
    Drawable held = drawable;
    AddWork(m,
            [held]
            {
                const DrawableObject* d = held.Get();
                std::function<void(const Texture&)> present;
                {
                    std::lock_guard<std::mutex> lock(d->layer.Get()->mutex);
                    // The callback is copied under the layer's lock and called after it is
                    // released, so the callback may use the layer without deadlocking. It is
                    // looked up at run time, so a callback replaced before then is the one that
                    // runs.
                    present = d->layer.Get()->present;
                }
                if (present)
                    present(d->texture);
            });
}

RenderCommandEncoder CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& descriptor)
{
    if (!m || !descriptor || !m->CanOpenEncoder("renderCommandEncoder"))
        return RenderCommandEncoder();
    // The encoder works on a copy, so changes the caller makes to its descriptor afterwards have
    // no effect. The store-action setters in turn change this copy and not the caller's
    // descriptor.
    RenderPassDescriptor pass = descriptor.copy();
    // Checked before anything is created: a refused pass returns an empty encoder and leaves the
    // command buffer without an open one.
    if (!CheckRenderPass(pass))
        return RenderCommandEncoder();
    EncoderObject* e = new EncoderObject();
    e->kind = EncoderKind::Render;
    e->owner = m;
    // Keeps the command buffer alive for as long as the encoder exists, which the plain owner
    // pointer does not do.
    e->ownerRef = Handle<CommandBufferObject>::Wrap(m);
    e->pass = pass;
    Handle<EncoderObject> handle = Handle<EncoderObject>::Adopt(e);
    std::lock_guard<std::mutex> lock(m->mutex);
    m->openEncoder = e;
    return RenderCommandEncoder(handle);
}

// Opens an encoder whose copies and fills are queued call by call. Ending it queues nothing
// further.
BlitCommandEncoder CommandBuffer::blitCommandEncoder()
{
    if (!m || !m->CanOpenEncoder("blitCommandEncoder"))
        return BlitCommandEncoder();
    EncoderObject* e = new EncoderObject();
    e->kind = EncoderKind::Blit;
    e->owner = m;
    e->ownerRef = Handle<CommandBufferObject>::Wrap(m);
    Handle<EncoderObject> handle = Handle<EncoderObject>::Adopt(e);
    std::lock_guard<std::mutex> lock(m->mutex);
    m->openEncoder = e;
    return BlitCommandEncoder(handle);
}

// Opens an encoder that records its calls without running them: neither a dispatch nor the end of
// encoding adds work.
ComputeCommandEncoder CommandBuffer::computeCommandEncoder()
{
    if (!m || !m->CanOpenEncoder("computeCommandEncoder"))
        return ComputeCommandEncoder();
    EncoderObject* e = new EncoderObject();
    e->kind = EncoderKind::Compute;
    e->owner = m;
    e->ownerRef = Handle<CommandBufferObject>::Wrap(m);
    Handle<EncoderObject> handle = Handle<EncoderObject>::Adopt(e);
    std::lock_guard<std::mutex> lock(m->mutex);
    m->openEncoder = e;
    return ComputeCommandEncoder(handle);
}

// ---- Render encoders ----

void RenderCommandEncoder::setViewport(const Viewport& v)
{
    // The recorded command holds integers, so fractions are cut off: a width of 10.9 is listed as
    // 10. The depth range is not recorded.
    if (Recording(m, "setViewport"))
        m->Record("setViewport",
                  {int64_t(v.originX), int64_t(v.originY), int64_t(v.width), int64_t(v.height)});
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    if (Recording(m, "setScissorRect"))
        m->Record("setScissorRect", {r.x, r.y, r.width, r.height});
}

void RenderCommandEncoder::setVertexTexture(const Texture& texture, uint32_t index)
{
    if (Recording(m, "setVertexTexture"))
        m->Record("setVertexTexture:atIndex:", {index}, {texture.Get()});
}

void RenderCommandEncoder::setVertexTextures(const Texture* textures, Range range)
{
    if (Recording(m, "setVertexTextures"))
        ResolveRecord(*m, "setVertexTextures:withRange:", textures, range);
}

void RenderCommandEncoder::setFragmentTexture(const Texture& texture, uint32_t index)
{
    if (Recording(m, "setFragmentTexture"))
        m->Record("setFragmentTexture:atIndex:", {index}, {texture.Get()});
}

void RenderCommandEncoder::setFragmentTextures(const Texture* textures, Range range)
{
    if (Recording(m, "setFragmentTextures"))
        ResolveRecord(*m, "setFragmentTextures:withRange:", textures, range);
}

void RenderCommandEncoder::setVertexSamplerState(const SamplerState& sampler, uint32_t index)
{
    if (Recording(m, "setVertexSamplerState"))
        m->Record("setVertexSamplerState:atIndex:", {index}, {sampler.Get()});
}

void RenderCommandEncoder::setVertexSamplerStates(const SamplerState* samplers, Range range)
{
    if (Recording(m, "setVertexSamplerStates"))
        SamplerRecord(*m, "setVertexSamplerStates:withRange:", samplers, range);
}

void RenderCommandEncoder::setFragmentSamplerState(const SamplerState& sampler, uint32_t index)
{
    if (Recording(m, "setFragmentSamplerState"))
        m->Record("setFragmentSamplerState:atIndex:", {index}, {sampler.Get()});
}

void RenderCommandEncoder::setFragmentSamplerStates(const SamplerState* samplers, Range range)
{
    if (Recording(m, "setFragmentSamplerStates"))
        SamplerRecord(*m, "setFragmentSamplerStates:withRange:", samplers, range);
}

void RenderCommandEncoder::setVertexBuffer(const Buffer& buffer, size_t offset, uint32_t index)
{
    if (Recording(m, "setVertexBuffer"))
    {
        // The call is recorded as given, even when the index lies outside the binding table and
        // the next line ignores it.
        m->Record("setVertexBuffer:offset:atIndex:", {int64_t(offset), index}, {buffer.Get()});
        BindVertexStageBuffer(*m, index, buffer, offset);
    }
}

void RenderCommandEncoder::setFragmentBuffer(const Buffer& buffer, size_t offset, uint32_t index)
{
    // Fragment buffers are recorded but not entered in a binding table, so recorded draws list
    // vertex-stage buffers only.
    if (Recording(m, "setFragmentBuffer"))
        m->Record("setFragmentBuffer:offset:atIndex:", {int64_t(offset), index}, {buffer.Get()});
}

void RenderCommandEncoder::drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount,
                                          uint32_t instanceCount)
{
    if (Recording(m, "drawPrimitives"))
    {
        m->Record("drawPrimitives", {primitiveType, vertexStart, vertexCount, instanceCount});
        // This form of the draw has no base instance argument, hence the 0. The snapshot must be
        // taken now, before the caller rebinds anything for the next draw.
        RecordDrawBindings(*m, "drawPrimitives", instanceCount, 0);
    }
}

// Supplies a colour store action that was left Unknown when the pass was opened. It works until
// encoding ends, and once per attachment, because the action is no longer Unknown after the first
// call.
void RenderCommandEncoder::setColorStoreAction(StoreAction action, uint32_t index)
{
    if (!Recording(m, "setColorStoreAction"))
        return;
    RenderPassAttachmentDescriptor a = m->pass.colorAttachment(int(index));
    if (!a || a.storeAction() != StoreActionUnknown)
    {
        Refuse("setColorStoreAction: the attachment's store action was not deferred");
        return;
    }
    // Writes into the encoder's own copy of the pass, where RunAttachment reads it later. The call
    // is recorded only once it has been accepted.
    a.setStoreAction(action);
    m->Record("setColorStoreAction:atIndex:", {int64_t(action), index});
}

// The depth counterpart of setColorStoreAction, with the same single use per pass.
void RenderCommandEncoder::setDepthStoreAction(StoreAction action)
{
    if (!Recording(m, "setDepthStoreAction"))
        return;
    RenderPassAttachmentDescriptor a = m->pass.depthAttachment();
    if (!a || a.storeAction() != StoreActionUnknown)
    {
        Refuse("setDepthStoreAction: the attachment's store action was not deferred");
        return;
    }
    a.setStoreAction(action);
    m->Record("setDepthStoreAction:", {int64_t(action)});
}

// Stencil has its own store action, so a pass that defers both depth and stencil has to set both.
void RenderCommandEncoder::setStencilStoreAction(StoreAction action)
{
    if (!Recording(m, "setStencilStoreAction"))
        return;
    RenderPassAttachmentDescriptor a = m->pass.stencilAttachment();
    if (!a || a.storeAction() != StoreActionUnknown)
    {
        Refuse("setStencilStoreAction: the attachment's store action was not deferred");
        return;
    }
    a.setStoreAction(action);
    m->Record("setStencilStoreAction:", {int64_t(action)});
}

// Queues the pass. Until this call the clears and resolves of the pass are not part of the command
// buffer's work.
void RenderCommandEncoder::endEncoding()
{
    EndEncoder(m);
}

bool RenderCommandEncoder::isEnded() const
{
    return m && m->ended;
}

// Returns a copy, which stays valid after the encoder is gone. The commands can still be read once
// encoding has ended, as ending clears just the bindings.
std::vector<RecordedCommand> RenderCommandEncoder::recordedCommands() const
{
    return m ? m->commands : std::vector<RecordedCommand>();
}

// Stays empty unless the kit was recording draws when the draw calls were made.
std::vector<RecordedDraw> RenderCommandEncoder::recordedDraws() const
{
    return m ? m->draws : std::vector<RecordedDraw>();
}

// ---- Blit encoders ----

void BlitCommandEncoder::copyFromTexture(const Texture& source, uint32_t sourceSlice, uint32_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, const Texture& destination,
                                         uint32_t destinationSlice, uint32_t destinationLevel,
                                         Origin destinationOrigin)
{
    // Arguments are checked now and the copy runs later, so a refusal appears at the call that
    // caused it and nothing is recorded or queued for it.
    CommandBufferObject* owner = Recording(m, "copyFromTexture");
    if (!owner || !source || !destination)
        return;
    const TextureObject& s = *source.Get();
    const TextureObject& d = *destination.Get();
    if (s.framebufferOnly || d.framebufferOnly)
    {
        Refuse("copyFromTexture: a framebuffer-only texture can only be rendered to");
        return;
    }
    // Compares texel sizes, not formats: RGBA8 to BGRA8 is accepted and moves the bytes unchanged,
    // which swaps red and blue for the reader.
    if (GetFormatInfo(s.format).bytesPerBlock != GetFormatInfo(d.format).bytesPerBlock ||
        IsCompressedFormat(s.format) || IsCompressedFormat(d.format) ||
        s.storage->samples != d.storage->samples || s.storage->samples != 1)
    {
        Refuse("copyFromTexture: the textures' formats or sample counts differ");
        return;
    }
    // The source size is used for both sides, as a copy does not scale. The source is checked
    // first, and a failure there skips the destination check.
    if (!s.CheckRegion({sourceOrigin, sourceSize}, sourceLevel, sourceSlice, "copyFromTexture source") ||
        !d.CheckRegion({destinationOrigin, sourceSize}, destinationLevel, destinationSlice,
                       "copyFromTexture destination"))
        return;
    m->Record("copyFromTexture", {sourceSlice, sourceLevel, destinationSlice, destinationLevel},
              {source.Get(), destination.Get()});
    // Named copies for the lambda to capture by value, which keeps both textures alive until the
    // step has run.
    Texture from = source, to = destination;
    AddWork(owner,
            [=]
            {
                CopyTextureRegion(from, sourceSlice, sourceLevel, sourceOrigin, sourceSize, to,
                                  destinationSlice, destinationLevel, destinationOrigin);
            });
}

void BlitCommandEncoder::copyFromBuffer(const Buffer& source, size_t sourceOffset, const Buffer& destination,
                                        size_t destinationOffset, size_t size)
{
    CommandBufferObject* owner = Recording(m, "copyFromBuffer");
    if (!owner || !source || !destination)
        return;
    // Subtracting from the length avoids an overflow that offset + size could have. With length
    // 100, offset 90 and size 20, the test is 20 > 10 and the copy is refused. The offset test
    // must come first, or the subtraction would wrap.
    if (sourceOffset > source.length() || size > source.length() - sourceOffset ||
        destinationOffset > destination.length() || size > destination.length() - destinationOffset)
    {
        Refuse("copyFromBuffer: range outside a buffer");
        return;
    }
    m->Record("copyFromBuffer", {int64_t(sourceOffset), int64_t(destinationOffset), int64_t(size)},
              {source.Get(), destination.Get()});
    Buffer from = source, to = destination;
    AddWork(owner,
            [=] {
                // Source and destination may be the same buffer with overlapping ranges, which
                // memmove permits and memcpy does not.
                std::memmove(to.Get()->bytes.data() + destinationOffset,
                             from.Get()->bytes.data() + sourceOffset, size);
            });
}

void BlitCommandEncoder::copyFromTexture(const Texture& source, uint32_t sourceSlice, uint32_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, const Buffer& destination,
                                         size_t destinationOffset, size_t bytesPerRow, size_t bytesPerImage)
{
    CommandBufferObject* owner = Recording(m, "copyFromTexture");
    if (!owner || !source || !destination)
        return;
    const Region region{sourceOrigin, sourceSize};
    const uint32_t bpp = GetFormatInfo(source.pixelFormat()).bytesPerBlock;
    // Zero dimensions are refused here because the size calculation below subtracts 1 from height
    // and depth, and unsigned 0 - 1 would wrap to a huge value.
    if (IsCompressedFormat(source.pixelFormat()) || bpp == 0 || sourceSize.width == 0 ||
        sourceSize.height == 0 || sourceSize.depth == 0 ||
        !source.Get()->CheckRegion(region, sourceLevel, sourceSlice, "copyFromTexture"))
    {
        Refuse("copyFromTexture: a format or region the copy cannot take");
        return;
    }
    // The end of the last row written, counting that row by its texels and not by its full stride.
    // For 4x2x1 texels of 4 bytes with a stride of 256 it is 256 + 16 = 272, so a buffer of 272
    // bytes is enough where two full strides would need 512.
    const uint64_t last = uint64_t(destinationOffset) + uint64_t(bytesPerImage) * (sourceSize.depth - 1) +
                          uint64_t(bytesPerRow) * (sourceSize.height - 1) + uint64_t(sourceSize.width) * bpp;
    // The stride must hold a whole row, otherwise each row would overwrite the end of the previous
    // one.
    if (bytesPerRow < uint64_t(sourceSize.width) * bpp || last > destination.length())
    {
        Refuse("copyFromTexture: range outside the buffer");
        return;
    }
    m->Record("copyFromTextureToBuffer", {sourceSlice, sourceLevel, int64_t(destinationOffset)},
              {source.Get(), destination.Get()});
    Texture from = source;
    Buffer to = destination;
    AddWork(owner,
            [=]
            {
                // Reads one depth plane per turn, each a region of depth 1, and places it
                // bytesPerImage after the one before.
                for (uint32_t z = 0; z < sourceSize.depth; ++z)
                    from.getBytes(to.Get()->bytes.data() + destinationOffset + bytesPerImage * z, bytesPerRow,
                                  0,
                                  {{sourceOrigin.x, sourceOrigin.y, sourceOrigin.z + z},
                                   {sourceSize.width, sourceSize.height, 1}},
                                  sourceLevel, sourceSlice);
            });
}

void BlitCommandEncoder::fillBuffer(const Buffer& buffer, Range range, uint8_t value)
{
    CommandBufferObject* owner = Recording(m, "fillBuffer");
    if (!owner || !buffer)
        return;
    // The location is widened to 64 bits so that the sum of two 32-bit values cannot wrap and slip
    // past the test.
    if (uint64_t(range.location) + range.length > buffer.length())
    {
        Refuse("fillBuffer: range outside the buffer");
        return;
    }
    m->Record("fillBuffer", {range.location, range.length, value}, {buffer.Get()});
    Buffer target = buffer;
    // The buffer is written when the step runs, so its contents are unchanged until the command
    // buffer executes.
    AddWork(owner, [=] { std::memset(target.Get()->bytes.data() + range.location, value, range.length); });
}

void BlitCommandEncoder::generateMipmapsForTexture(const Texture& texture)
{
    CommandBufferObject* owner = Recording(m, "generateMipmapsForTexture");
    if (!owner || !texture)
        return;
    // The box filter works on single texels, so block-compressed data and textures with several
    // samples per texel are turned away before queuing.
    if (IsCompressedFormat(texture.pixelFormat()) || texture.sampleCount() != 1)
    {
        Refuse("generateMipmapsForTexture: a compressed or multisampled texture");
        return;
    }
    m->Record("generateMipmapsForTexture", {texture.mipmapLevelCount()}, {texture.Get()});
    Texture target = texture;
    // The filter reads the top level when the step runs, so it picks up copies queued earlier in
    // the same command buffer.
    AddWork(owner, [target] { GenerateMipmaps(target); });
}

// The copies were queued as they were encoded, so this closes the encoder and lets the next one
// open.
void BlitCommandEncoder::endEncoding()
{
    EndEncoder(m);
}

std::vector<RecordedCommand> BlitCommandEncoder::recordedCommands() const
{
    return m ? m->commands : std::vector<RecordedCommand>();
}

// ---- Compute encoders ----

void ComputeCommandEncoder::setTexture(const Texture& texture, uint32_t index)
{
    if (Recording(m, "setTexture"))
        m->Record("setTexture:atIndex:", {index}, {texture.Get()});
}

void ComputeCommandEncoder::setTextures(const Texture* textures, Range range)
{
    if (Recording(m, "setTextures"))
        ResolveRecord(*m, "setTextures:withRange:", textures, range);
}

void ComputeCommandEncoder::setSamplerState(const SamplerState& sampler, uint32_t index)
{
    if (Recording(m, "setSamplerState"))
        m->Record("setSamplerState:atIndex:", {index}, {sampler.Get()});
}

void ComputeCommandEncoder::setSamplerStates(const SamplerState* samplers, Range range)
{
    if (Recording(m, "setSamplerStates"))
        SamplerRecord(*m, "setSamplerStates:withRange:", samplers, range);
}

void ComputeCommandEncoder::setBuffer(const Buffer& buffer, size_t offset, uint32_t index)
{
    if (Recording(m, "setBuffer"))
        m->Record("setBuffer:offset:atIndex:", {int64_t(offset), index}, {buffer.Get()});
}

// Records the group counts followed by the threads per group, three numbers each. No kernel runs,
// so textures and buffers keep their contents.
void ComputeCommandEncoder::dispatchThreadgroups(Size groups, Size threads)
{
    if (Recording(m, "dispatchThreadgroups"))
        m->Record("dispatchThreadgroups",
                  {groups.width, groups.height, groups.depth, threads.width, threads.height, threads.depth});
}

// Needed before another encoder can be opened on the same command buffer, although no work is
// queued.
void ComputeCommandEncoder::endEncoding()
{
    EndEncoder(m);
}

std::vector<RecordedCommand> ComputeCommandEncoder::recordedCommands() const
{
    return m ? m->commands : std::vector<RecordedCommand>();
}
} // namespace mtl
