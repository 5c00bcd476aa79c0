// The described flares made as Flare objects of resources.assets.
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/PlayerDataBuilder/PlayerDataFlares.h"

// Turns each checked description entry into a Flare object under consecutive path IDs and lists
// its path with that ID. The loop stops at the first failure with error set, leaving the flares
// made and listed before it in place. nextPathID is a copy, so the caller must itself advance by
// the number of flares.
bool MakeDescribedFlares(const std::vector<DescribedFlare>& flares, const MakeFileObject& make,
                         const std::function<Texture2D*(const std::string& path)>& findTexture,
                         int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                         std::string& error)
{
    for (const DescribedFlare& described : flares)
    {
        const int64_t pathID = nextPathID++;
        Object* object = make(Flare::GetClassRuntimeType(), pathID);
        if (object == nullptr || !object->Is<Flare>())
        {
            error = described.where + ": the flare could not be made";
            return false;
        }
        Flare& flare = *static_cast<Flare*>(object);
        // Defaults first, so that the setters below have the last word.
        flare.Reset();
        flare.SetName(described.name.c_str());
        // An empty path means no texture, so findTexture is asked only for a named one.
        if (!described.texturePath.empty())
        {
            Texture2D* texture = findTexture(described.texturePath);
            if (texture == nullptr)
            {
                error = described.where + ".m_FlareTexture: the texture could not be found";
                return false;
            }
            flare.SetTexture(texture);
        }
        flare.SetTextureLayout(described.textureLayout);
        flare.SetUseFog(described.useFog);
        if (described.hasElements)
        {
            // The default element goes before the described ones are added; an empty "m_Elements"
            // list therefore gives a flare with no elements.
            flare.GetElements().clear();
            for (const DescribedFlareElement& e : described.elements)
            {
                FlareElement element;
                element.m_ImageIndex = e.imageIndex;
                element.m_Position = e.position;
                element.m_Size = e.size;
                element.m_Color = ColorRGBAf(e.color[0], e.color[1], e.color[2], e.color[3]);
                element.m_UseLightColor = e.useLightColor;
                element.m_Rotate = e.rotate;
                element.m_Zoom = e.zoom;
                element.m_Fade = e.fade;
                flare.GetElements().push_back(element);
            }
        }
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
