#pragma once
// The base of every particle module: the interface with only a virtual destructor, and the module
// base that adds the "enabled" switch. A module lives by value in its system's module set and is
// never created or destroyed on its own.

class IParticleSystemProperties
{
public:
    virtual ~IParticleSystemProperties() = default;
};

class ParticleSystemModule : public IParticleSystemProperties
{
public:
    // Switched off; each module's own reset sets its real default.
    ParticleSystemModule() = default;
    ParticleSystemModule(const ParticleSystemModule&) = default;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = default;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

    // The first field of every module's stored form: a one-byte bool padded to 4.
    template <class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled = false;
};
