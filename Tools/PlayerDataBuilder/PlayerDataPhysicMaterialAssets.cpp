// The described physic materials made as PhysicMaterial objects of resources.assets.
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Tools/PlayerDataBuilder/PlayerDataPhysicMaterials.h"

bool MakeDescribedPhysicMaterials(const std::vector<DescribedPhysicMaterial>& materials,
                                  const MakeFileObject& make, int64_t nextPathID,
                                  std::vector<std::pair<std::string, int64_t>>& listed, std::string& error)
{
    for (const DescribedPhysicMaterial& described : materials)
    {
        const int64_t pathID = nextPathID++;
        Object* object = make(PhysicMaterial::GetClassRuntimeType(), pathID);
        if (object == nullptr || !object->Is<PhysicMaterial>())
        {
            error = described.where + ": the physic material could not be made";
            return false;
        }
        PhysicMaterial& material = *static_cast<PhysicMaterial*>(object);
        // Reset may copy the project's default material; every value is set after it.
        material.Reset();
        material.SetName(described.name.c_str());
        material.SetDynamicFriction(described.dynamicFriction);
        material.SetStaticFriction(described.staticFriction);
        material.SetBounciness(described.bounciness);
        // The setters take scripting modes; the mapping turns the stored mode into its scripting one.
        material.SetFrictionCombine(MapPhysicMaterialCombine(described.frictionCombine));
        material.SetBounceCombine(MapPhysicMaterialCombine(described.bounceCombine));
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
