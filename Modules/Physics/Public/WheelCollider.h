#pragma once
// WheelCollider: a ray-cast suspension wheel with a tire on the nearest rigid body of its game
// object or an ancestor. It has no kit shape: every body with wheel colliders owns one kit vehicle
// whose wheels are its wheel colliders (at most 20; free slots are reused before the vehicle
// grows). The suspension runs down the body's -Y from the wheel centre; the tire's forces come
// from the two friction curves through WheelTireForce, which reads them in place.
//
// Setters clamp: targetPosition to [0, 1] (infinite or NaN gives 0), the suspension distance to
// at least 0 (infinite or NaN gives 0), a negative, infinite or NaN radius to 0, the mass to at
// least 1e-5, the damping rate to at least 0.001. World values use the y component of the lossy
// scale; the world radius and suspension distance are at least 1e-5.
//
// Stored form (after the component's fields): "m_Center", "m_Radius", "m_SuspensionSpring"
// ("spring", "damper", "targetPosition"), "m_SuspensionDistance", "m_ForceAppPointDistance",
// "m_Mass", "m_WheelDampingRate", "m_ForwardFriction" and "m_SidewaysFriction" ("m_ExtremumSlip",
// "m_ExtremumValue", "m_AsymptoteSlip", "m_AsymptoteValue", "m_Stiffness"), "m_Enabled" (meta
// flags 0x101), 4-byte alignment. No material and no trigger flag.
//
// Main thread only.

#include <cstdint>

#include "Modules/Physics/Public/Collider.h"
#include "PhysicsKit/KitTypes.h"
#include "Runtime/Math/Vector3.h"

class Rigidbody;

namespace PhysicsKit
{
class KitVehicleNoDrive;
}

inline constexpr int32_t kWheelColliderClassID = 146;
inline constexpr uint32_t kMaxWheelsPerBody = 20;
inline constexpr float kMinWheelMass = 1e-5f;
inline constexpr float kMinWheelDampingRate = 0.001f;

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
        transfer.Transfer(targetPosition, "targetPosition");
    }
    bool operator==(const JointSpring&) const = default;
};

struct WheelFrictionCurve
{
    float m_ExtremumSlip = 0.0f;
    float m_ExtremumValue = 0.0f;
    float m_AsymptoteSlip = 0.0f;
    float m_AsymptoteValue = 0.0f;
    float m_Stiffness = 0.0f;
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip");
        transfer.Transfer(m_ExtremumValue, "m_ExtremumValue");
        transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip");
        transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue");
        transfer.Transfer(m_Stiffness, "m_Stiffness");
    }
    bool operator==(const WheelFrictionCurve&) const = default;
};

// The two curves back to back: the tire-force data of the collider's wheel.
struct WheelFrictionCurves
{
    WheelFrictionCurve forward;
    WheelFrictionCurve sideways;
};
static_assert(sizeof(WheelFrictionCurves) == 10 * sizeof(float));

// "OnLayersChanged" and "ForceRecreateCollider" for wheel colliders. Called by the class's
// initialisation once the messages are numbered.
void RegisterWheelColliderMessageCallbacks(MessageHandler& handler);

// A curve's value at slip s: the cubic rise to the extremum, the smooth step to the asymptote,
// then the asymptote; signed as s.
float EvaluateWheelFrictionCurve(const WheelFrictionCurve& curve, float slip);

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    DECLARE_OBJECT_TRANSFER(WheelCollider)
public:
    WheelCollider(MemLabelId label, ObjectCreationMode mode);
    ~WheelCollider() override;
    // Registers the class in the module "Vehicles" with its two messages: its managed class is the
    // vehicles module's ("RazezAraruz.VehiclesModule.dll"), so a wheel's wrapper is a WheelCollider
    // and not only the physics module's Collider.
    static bool RegisterWheelColliderClass(const char* moduleName = "Vehicles");

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivationMode mode) override;
    bool SupportsMaterialSlot() const override { return false; }
    bool SupportsTriggerSlot() const override { return false; }
    Rigidbody* GetAttachedRigidbodySlot() const override { return attachedBody; }
    void CreateShapeSlot(Object* exclude) override;
    void CleanupShapeSlot() override;
    void CreateShapeIfNeededSlot() override;
    bool ReattachIfBodyChangedSlot() override;
    void ScaleChangedSlot() override {}
    void PoseChangedSlot(bool force) override;

    // The defaults of Reset applied through the setters.
    void ResetWithContext();
    // The body search: the own game object's body unless excluded, else the nearest ancestor's (no
    // active-in-hierarchy test).
    Rigidbody* FindWheelBody(Object* exclude) const;
    // "OnLayersChanged": word0 of the wheel's ray filter becomes the game object's layer.
    void RefreshWheelLayer();

    void SetCenter(const Vector3f& value);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float value);
    float GetRadius() const { return m_Radius; }
    void SetSuspensionSpring(const JointSpring& value);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionDistance(float value);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetForceAppPointDistance(float value);
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    void SetMass(float value);
    float GetMass() const { return m_Mass; }
    void SetWheelDampingRate(float value);
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    void SetForwardFriction(const WheelFrictionCurve& value);
    const WheelFrictionCurve& GetForwardFriction() const { return m_Curves.forward; }
    void SetSidewaysFriction(const WheelFrictionCurve& value);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_Curves.sideways; }
    const WheelFrictionCurves& GetFrictionCurves() const { return m_Curves; }

    int32_t GetWheelIndex() const { return wheelIndex; }
    // The body's vehicle while the wheel exists.
    PhysicsKit::KitVehicleNoDrive* GetVehicle() const;
    // World radius, suspension distance and force-application distance (y of the lossy scale).
    float GetWorldRadius() const;
    float GetWorldSuspensionDistance() const;
    float GetWorldForceAppPointDistance() const;
    // Writes the wheel's centre offset and force-application points (body's centre-of-mass frame).
    void UpdateWheelPlacement();
    // The vehicles module freed the vehicle (scene resources released): no wheel any more.
    void ForgetVehicle()
    {
        wheelIndex = -1;
        attachedBody = nullptr;
    }
    // Fills wheel slot `index` of the vehicle (enables it).
    void SetupWheel(PhysicsKit::KitVehicleNoDrive& vehicle, uint32_t index);

private:
    void AttachToBody(Rigidbody& body);
    void GrowVehicle(Rigidbody& body);
    float ScaleY() const;
    void WakeVehicle();
    void UpdateForceAppPoints();
    void UpdateWheelData();
    void UpdateSuspensionData();
    PhysicsKit::KitFilterData ComputeRayFilter(int32_t vehicleIndex) const;

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    float m_Radius = 0.5f;
    JointSpring m_SuspensionSpring{35000.0f, 4500.0f, 0.5f};
    float m_SuspensionDistance = 0.3f;
    float m_ForceAppPointDistance = 0.0f;
    float m_Mass = 20.0f;
    float m_WheelDampingRate = 0.25f;
    WheelFrictionCurves m_Curves{{0.4f, 1.0f, 0.8f, 0.5f, 1.0f}, {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}};
    Rigidbody* attachedBody = nullptr;
    int32_t wheelIndex = -1;
};
