// The three outputs. No sound drops each block. The WAV writer stores 16-bit PCM at the software
// rate and speaker channel count in "<file>.tmp", patches the header sizes at close, flushes and
// renames it over the target. The device output opens the host backend and mixes as it pulls.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit::detail
{
namespace
{
class NoSoundOutput final : public Output
{
public:
    bool Open(SystemImpl&) override { return true; }
    void Close(SystemImpl&) override {}
    bool RealTime() const override { return false; }
    void Write(const float*, int, int) override {}
};

void PutLE(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class WavOutput final : public Output
{
public:
    explicit WavOutput(std::string path) : m_Path(std::move(path)), m_Temp(m_Path + ".tmp") {}
    ~WavOutput() override
    {
        if (m_File)
            std::fclose(m_File);
    }

    bool Open(SystemImpl& sys) override
    {
        m_File = std::fopen(m_Temp.c_str(), "wb");
        if (!m_File)
            return false;
        m_Channels = sys.outChannels;
        m_Rate = sys.softwareRate;
        uint8_t header[44] = {};
        WriteHeader(header, 0);
        m_Ok = std::fwrite(header, 1, sizeof(header), m_File) == sizeof(header);
        return m_Ok;
    }

    void Write(const float* frames, int frameCount, int channels) override
    {
        if (!m_File || !m_Ok)
            return;
        const size_t count = static_cast<size_t>(frameCount) * channels;
        m_Buffer.resize(count * 2);
        for (size_t i = 0; i < count; ++i)
        {
            const float v = std::clamp(frames[i], -1.0f, 1.0f);
            const int s = static_cast<int>(std::lrint(v * 32767.0f));
            PutLE(&m_Buffer[i * 2], static_cast<uint32_t>(s) & 0xFFFFu, 2);
        }
        if (m_DataBytes + m_Buffer.size() > 0xFFFFFF00ull)
            return; // a WAV file cannot say more; later blocks are dropped
        m_Ok = std::fwrite(m_Buffer.data(), 1, m_Buffer.size(), m_File) == m_Buffer.size();
        m_DataBytes += m_Buffer.size();
    }

    void Close(SystemImpl&) override
    {
        if (!m_File)
            return;
        uint8_t header[44] = {};
        WriteHeader(header, static_cast<uint32_t>(m_DataBytes));
        bool ok = m_Ok && std::fseek(m_File, 0, SEEK_SET) == 0 &&
                  std::fwrite(header, 1, sizeof(header), m_File) == sizeof(header) &&
                  std::fflush(m_File) == 0 && ::fsync(::fileno(m_File)) == 0;
        ok = std::fclose(m_File) == 0 && ok;
        m_File = nullptr;
        if (ok)
            ok = std::rename(m_Temp.c_str(), m_Path.c_str()) == 0;
        if (!ok)
            std::remove(m_Temp.c_str());
    }

    bool RealTime() const override { return false; }

private:
    void WriteHeader(uint8_t* h, uint32_t dataBytes) const
    {
        std::memcpy(h, "RIFF", 4);
        PutLE(h + 4, 36 + dataBytes, 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLE(h + 16, 16, 4);
        PutLE(h + 20, 1, 2);
        PutLE(h + 22, static_cast<uint32_t>(m_Channels), 2);
        PutLE(h + 24, static_cast<uint32_t>(m_Rate), 4);
        PutLE(h + 28, static_cast<uint32_t>(m_Rate * m_Channels * 2), 4);
        PutLE(h + 32, static_cast<uint32_t>(m_Channels * 2), 2);
        PutLE(h + 34, 16, 2);
        std::memcpy(h + 36, "data", 4);
        PutLE(h + 40, dataBytes, 4);
    }

    std::string m_Path;
    std::string m_Temp;
    FILE* m_File = nullptr;
    bool m_Ok = false;
    int m_Channels = 2;
    int m_Rate = 48000;
    uint64_t m_DataBytes = 0;
    std::vector<uint8_t> m_Buffer;
};

class DeviceOutput final : public Output
{
public:
    DeviceOutput(DeviceBackend* backend, int driver) : m_Backend(backend), m_Driver(driver) {}
    bool Open(SystemImpl& sys) override
    {
        if (!m_Backend)
            return false;
        m_Open = m_Backend->Open(m_Driver, sys.softwareRate, sys.outChannels,
                                 static_cast<int>(sys.dspBufferLength), &DeviceOutput::PullThunk, &sys);
        return m_Open;
    }
    void Close(SystemImpl&) override
    {
        if (m_Open)
            m_Backend->Close();
        m_Open = false;
    }
    bool RealTime() const override { return true; }
    void Write(const float*, int, int) override {}

private:
    static void PullThunk(void* context, float* out, int frames)
    {
        static_cast<SystemImpl*>(context)->Pull(out, frames);
    }
    DeviceBackend* m_Backend;
    int m_Driver;
    bool m_Open = false;
};
} // namespace

std::unique_ptr<Output> MakeNoSoundOutput()
{
    return std::make_unique<NoSoundOutput>();
}
std::unique_ptr<Output> MakeWavOutput(const std::string& path)
{
    return std::make_unique<WavOutput>(path);
}
std::unique_ptr<Output> MakeDeviceOutput(DeviceBackend* backend, int driver)
{
    return std::make_unique<DeviceOutput>(backend, driver);
}

} // namespace SoundKit::detail
