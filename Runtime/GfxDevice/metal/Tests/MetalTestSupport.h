#pragma once
// Support of the Metal device's tests: a device on the kit made and taken down with the kit's
// process-wide state, the console lines printed while a ConsoleCapture lives (one at a time), the
// recorded commands of one selector, and programs made from blobs by the blob writer.

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Metal/Metal.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Logging/LogSystem.h"

// The kit from its start-up state, on, with the profile; then the device (null when it cannot be made).
inline GfxDeviceMetal* StartMetalDevice(const mtl::DeviceProfile& profile = mtl::DeviceProfile())
{
    mtl::KitReset();
    mtl::KitSetEnabled(true);
    mtl::KitSetDeviceProfile(profile);
    return MakeMetalDevice();
}

// Destroys the device (when there is one), the application layer's Metal record and the kit's state.
inline void StopMetalDevice(GfxDeviceMetal*& device)
{
    if (device != nullptr)
        DeleteWithLabel(device, kMemGfxDevice);
    device = nullptr;
    ShutdownMetalRendering();
    mtl::KitReset();
}

class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        Lines().clear();
        SetConsoleHook(&Capture);
    }
    ~ConsoleCapture()
    {
        SetConsoleHook(nullptr);
        std::vector<std::string>().swap(Lines());
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Lines that contain the text.
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    const std::vector<std::string>& Printed() const { return Lines(); }
    void Clear() { Lines().clear(); }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static int Capture(int, const char* format, va_list args)
    {
        char text[2048];
        std::vsnprintf(text, sizeof(text), format, args);
        Lines().push_back(text);
        return 0;
    }
};

// The recorded commands of one selector, in order.
inline std::vector<mtl::RecordedCommand> RecordedCommandsNamed(const std::vector<mtl::RecordedCommand>& all,
                                                               const std::string& selector)
{
    std::vector<mtl::RecordedCommand> out;
    for (const mtl::RecordedCommand& c : all)
        if (c.selector == selector)
            out.push_back(c);
    return out;
}

inline std::unique_ptr<GpuProgramMetal>
MakeMetalProgram(int type, const std::string& entry, const std::string& source,
                 const MetalShaderBlobHeader& header = MetalShaderBlobHeader())
{
    const std::string blob = MetalWriteShaderBlob(entry, source, header);
    return std::unique_ptr<GpuProgramMetal>(
        CreateGpuProgramMetal(type, reinterpret_cast<const uint8_t*>(blob.data()), blob.size()));
}
