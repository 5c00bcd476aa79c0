// Particle systems in a described scene: the curve and colour forms, the refusals (each a whole
// description refused with one message naming the place), and what a level stores, read back
// through the engine's loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"
#include "Runtime/ParticleSystem/Tests/TrailModel.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/ColorKernels.h"
#include "Runtime/ParticleSystem/modules/ColorModule.h"
#include "Runtime/ParticleSystem/modules/LightsModule.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/ParticleSystem/modules/TrailModule.h"
#include "Runtime/ParticleSystem/modules/VelocityModule.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"
#include "Tools/PlayerDataBuilder/PlayerDataSprites.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"
#include "Tools/TextureTool/TextureTool.h"

namespace
{
class PlayerDataParticlesTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }

    // A scene of one object "Sparks" with a particle system of the given fields and modules (JSON
    // objects) and a particle renderer of the given fields.
    static std::string Scene(const std::string& fields, const std::string& modules,
                             const std::string& rendererFields = "{}")
    {
        return R"({"scene": {"path": "Assets/Scenes/P.durez", "objects": [{"name": "Sparks", "components": [
                  {"class": "ParticleSystem", "fields": )" +
               fields + R"(, "modules": )" + modules + R"(},
                  {"class": "ParticleSystemRenderer", "fields": )" +
               rendererFields + "}]}]}}";
    }

    // Parses and builds; the error of whichever step refused.
    // Texture files are read from textureFolder (none: the description names no texture file).
    static bool Build(const std::string& json, PlayerDataBuild& build, std::string& error,
                      const std::string& textureFolder = std::string())
    {
        PlayerDataDescription description;
        if (!ParsePlayerDataDescription(json, description, error))
            return false;
        if (!textureFolder.empty() && !LoadDescribedTextureFiles(description.textures, textureFolder, error))
            return false;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        EXPECT_TRUE(engine.IsReady());
        return BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
    }

    // Builds Tools/Particles/sample.json into the folder, starts the engine (kept in `engine` for the
    // caller) and loads the level.
    void LoadSample(std::optional<PlayerDataEngine>& engine)
    {
        // The sample's sequence clip keeps its two mix curves (Default memory) in managed wrappers
        // whose finalisers release them once the collector runs, which this program leaves to the
        // process's end.
        ExemptMemoryLabelFromThisTest(kMemDefault);
        std::ifstream file(std::string(PARTICLE_SAMPLES) + "/sample.json");
        ASSERT_TRUE(file.good()) << PARTICLE_SAMPLES;
        std::stringstream text;
        text << file.rdbuf();
        LoadDescription(text.str(), engine, PARTICLE_SAMPLES);
    }
    // Builds the description into the folder (its texture files read from textureFolder), starts the
    // engine and loads the level.
    void LoadDescription(const std::string& json, std::optional<PlayerDataEngine>& engine,
                         const std::string& textureFolder = std::string())
    {
        PlayerDataBuild build;
        std::string error;
        ASSERT_TRUE(Build(json, build, error, textureFolder)) << error;
        engine.emplace(nullptr, PlayerDataScripting::kNone);
        ASSERT_TRUE(engine->IsReady());
        ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
        std::string level;
        for (const PlayerDataFile& written : build.files)
        {
            const std::string path =
                folder.Write("Data/" + written.name, std::string(written.bytes.begin(), written.bytes.end()));
            if (written.name == "level0")
                level = path;
        }
        ASSERT_FALSE(level.empty());
        PersistentManager& manager = GetPersistentManager();
        manager.SetPathRemap("level0", level.c_str());
        ASSERT_EQ(LoadFileCompletely(manager, "level0"), 0);
    }
    // The loaded system on the object of that name, made a scene object, activated and playing (objects
    // read from a file are never active: they become scene objects, as a scene load makes them).
    static ParticleSystem* FindSystem(const char* objectName)
    {
        dynamic_array<Object*> systems(kMemTempAlloc);
        FindAllObjectsOfType(ParticleSystem::GetClassRuntimeType(), systems, ObjectSortMode::kByInstanceID);
        for (Object* object : systems)
        {
            auto* system = static_cast<ParticleSystem*>(object);
            if (std::string(system->GetGameObject().GetName()) == objectName)
                return system;
        }
        return nullptr;
    }
    static ParticleSystem* StartSystem(const char* objectName, bool withChildren = true)
    {
        ParticleSystem* system = FindSystem(objectName);
        if (system == nullptr)
            return nullptr;
        GameObject& go = system->GetGameObject();
        PersistentManager& manager = GetPersistentManager();
        for (int32_t id : {go.GetInstanceID(), system->GetInstanceID()})
            manager.MakeObjectUnpersistent(id, UnpersistMode::kKeepInFile);
        if (Component* transform = GameObjectQueryComponent(go, Transform::GetClassRuntimeType()))
            manager.MakeObjectUnpersistent(transform->GetInstanceID(), UnpersistMode::kKeepInFile);
        GameObjectActivateAwakeRecursively(go, DeactivationMode::kNormal);
        system->Play(withChildren);
        return system;
    }

    // Modules described on a system of default fields: built, or refused with one line holding error.
    struct ModuleCase
    {
        std::string modules;
        const char* error; // null: built
    };
    static void ExpectModulesBuild(const ModuleCase& c)
    {
        PlayerDataBuild build;
        std::string error;
        const bool built = Build(Scene("{}", c.modules), build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.modules << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.modules << "\n" << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        }
    }

    TemporaryDirectory folder{"builder-particles"};
};

const char kRising[] = R"({"keys": [[0, 0, 0, 0], [1, 1, 0, 0]]})";

TEST_F(PlayerDataParticlesTest, EachFormIsTakenAndEveryRefusalIsOneLineNamingItsPlace)
{
    struct Case
    {
        std::string fields;
        std::string modules;
        const char* error; // null: built
    };
    const std::string gradient =
        R"({"colorKeys": [[0, 1, 0, 0], [1, 0, 0, 1]], "alphaKeys": [[0, 1], [1, 0]], "mode": "fixed"})";
    std::string nineBursts = "[";
    for (int i = 0; i < 9; ++i)
        nineBursts += std::string(i == 0 ? "" : ", ") + R"({"time": 0, "count": 1})";
    nineBursts += "]";
    std::string nineKeys = "[";
    for (int i = 0; i < 9; ++i)
        nineKeys += std::string(i == 0 ? "" : ", ") + "[" + std::to_string(i / 8.0) + ", 1]";
    nineKeys += "]";
    const Case cases[] = {
        // Every form of curve and colour.
        {R"({"lengthInSec": 2, "looping": false, "stopAction": 3, "randomSeed": 4294967295})",
         R"({"InitialModule": {"startLifetime": {"min": 1, "max": 2}, "startSpeed": 3,
             "startSize": {"curve": )" +
             std::string(kRising) + R"(, "multiplier": 2},
             "startRotation": {"minCurve": )" +
             kRising + R"(, "maxCurve": )" + kRising + R"(},
             "startColor": [1, 0.5, 0, 1], "gravityModifier": 1, "maxNumParticles": 500},
             "EmissionModule": {"rateOverTime": 40, "bursts": [{"time": 0, "count": 30},
                 {"time": 1, "count": {"min": 5, "max": 10}, "cycleCount": 3, "repeatInterval": 0.25}]}})",
         nullptr},
        {"{}", R"({"InitialModule": {"startColor": {"min": [0, 0, 0, 1], "max": [1, 1, 1, 1]}}})", nullptr},
        {"{}", R"({"InitialModule": {"startColor": {"gradient": )" + gradient + "}}}", nullptr},
        {"{}",
         R"({"InitialModule": {"startColor": {"minGradient": )" + gradient + R"(, "maxGradient": )" +
             gradient + "}}}",
         nullptr},
        {"{}", R"({"InitialModule": {"startColor": {"randomFromGradient": )" + gradient + "}}}", nullptr},
        {R"({"prewarm": true})", R"({"ShapeModule": {"enabled": false}})", nullptr},
        // Unknown module or field.
        {"{}", R"({"TrailsModule": {}})",
         "components[0].modules.TrailsModule: ParticleSystem has no module \"TrailsModule\" the builder "
         "sets"},
        {R"({"speed": 1})", "{}", "components[0].fields.speed: ParticleSystem stores no field \"speed\""},
        {"{}", R"({"EmissionModule": {"rate": 4}})",
         "modules.EmissionModule.rate: EmissionModule stores no field \"rate\""},
        {"{}", R"({"InitialModule": {"startSpeed": {"min": 1, "max": 2, "curve": {}}}})",
         "startSpeed: the field \"startSpeed\" takes no member \"curve\""},
        // Wrong kind.
        {R"({"looping": 1})", "{}",
         "fields.looping: the field \"looping\" takes a boolean, not a whole number"},
        {"{}", R"({"InitialModule": {"startSpeed": "fast"}})", "takes a number, {\"min\", \"max\"}"},
        {"{}", R"({"InitialModule": {"startColor": [1, 1, 1]}})",
         "the field \"startColor\" takes a colour [r, g, b, a] of numbers from 0 to 1"},
        {"{}", R"({"InitialModule": 5})",
         "modules.InitialModule: takes an object of the module's stored fields"},
        {R"({"moveWithCustomTransform": "Other"})", "{}", "takes only null"},
        {R"({"stopAction": 1.5})", "{}", "takes a whole number from 0 to 3"},
        // Out of range.
        {R"({"lengthInSec": 0.01})", "{}",
         "fields.lengthInSec: the field \"lengthInSec\" takes a number from 0.05"},
        {R"({"simulationSpeed": 101})", "{}", "takes a number from 0 to 100"},
        {R"({"stopAction": 4})", "{}", "takes a whole number from 0 to 3"},
        {"{}", R"({"InitialModule": {"startLifetime": 0}})", "startLifetime\" takes numbers from 0.0001"},
        {"{}", R"({"EmissionModule": {"rateOverTime": -1}})", "takes numbers of at least 0"},
        {"{}", R"({"InitialModule": {"startColor": [2, 0, 0, 1]}})", "numbers from 0 to 1"},
        {"{}", R"({"EmissionModule": {"bursts": [{"time": 0, "repeatInterval": 0}]}})",
         "bursts[0]: the burst takes a \"repeatInterval\" from 0.0001"},
        {R"({"lengthInSec": 1})", R"({"EmissionModule": {"bursts": [{"time": 2}]}})",
         "bursts[0]: the burst's time lies after the end of the cycle"},
        {R"({"prewarm": true, "looping": false})", "{}", "fields.prewarm: a system prewarms only while"},
        // Over 8 bursts or gradient keys.
        {"{}", R"({"EmissionModule": {"bursts": )" + nineBursts + "}}",
         "modules.EmissionModule.bursts: takes an array of at most 8 bursts, not 9"},
        {"{}",
         R"({"InitialModule": {"startColor": {"gradient": {"colorKeys": [[0, 1, 1, 1], [1, 1, 1, 1]], "alphaKeys": )" +
             nineKeys + "}}}}",
         "\"gradient\" takes \"alphaKeys\" as 2 to 8 keys [t, a]"},
        // Keys not rising.
        {"{}", R"({"InitialModule": {"startSize": {"curve": {"keys": [[1, 0, 0, 0], [0.5, 1, 0, 0]]}}}})",
         "takes keys in rising time"},
        {"{}",
         R"({"InitialModule": {"startColor": {"gradient": {"colorKeys": [[0.5, 1, 1, 1], [0.5, 1, 1, 1]], "alphaKeys": [[0, 1], [1, 1]]}}}})",
         "takes \"colorKeys\" in rising time; key 1 is not after the one before"},
        {"{}", R"({"EmissionModule": {"bursts": [{"time": 1}, {"time": 0.5}]}})",
         "bursts[1]: the bursts take rising times"},
        // References by the name of an object of the hierarchy.
        {"{}", R"({"CollisionModule": {"enabled": true, "plane0": {"object": "Sparks"}, "plane1": null,
             "m_Bounce": 0.6, "quality": 2, "collidesWith": 4294967295}})",
         nullptr},
        {"{}", R"({"CollisionModule": {"plane2": {"object": "Nowhere"}}})",
         "modules.CollisionModule.plane2: names no object \"Nowhere\" of its own hierarchy"},
        {"{}", R"({"CollisionModule": {"plane0": "Floor"}})", "\"plane0\" takes {\"object\": name}"},
        {"{}", R"({"CollisionModule": {"m_Bounce": 3}})", "\"m_Bounce\" takes numbers from 0 to 2"},
        {"{}", R"({"CollisionModule": {"quality": 3}})", "\"quality\" takes a whole number from 0 to 2"},
        {"{}", R"({"SubModule": {"enabled": true, "subEmitters": [
             {"emitter": {"object": "Sparks"}, "type": 2, "properties": 1}]}})",
         nullptr},
        {"{}", R"({"SubModule": {"subEmitters": [{"emitter": {"object": "Sparks"}, "type": 4}]}})",
         "SubModule.subEmitters[0].type: takes a whole number from 0 to 3"},
        {"{}", R"({"SubModule": {"subEmitters": [{"emitter": {"object": "Sparks"}, "properties": 16}]}})",
         "subEmitters[0].properties: takes a whole number from 0 to 15"},
        {"{}", R"({"SubModule": {"subEmitters": [{"emitter": {"object": "Gone"}}]}})",
         "subEmitters[0].emitter: names no object \"Gone\""},
        {"{}", R"({"SubModule": {"subEmitters": [{"type": 2}]}})",
         "subEmitters[0].emitter: takes {\"object\": name}"},
        {"{}", R"({"SubModule": {"subEmitters": [{"emitter": {"object": "Sparks"}, "count": 2}]}})",
         "subEmitters[0]: takes no member \"count\""},
        {"{}", R"({"SubModule": {"subEmitters": {}}})", "the field \"subEmitters\" takes an array"},
        {"{}", R"({"ExternalForcesModule": {"enabled": true, "multiplier": -2}})", nullptr},
        {"{}", R"({"ExternalForcesModule": {"multiplier": "strong"}})", "\"multiplier\" takes a number"},
        {"{}", R"({"LightsModule": {"enabled": true, "ratio": 0.5, "light": null, "randomDistribution": false,
             "color": false, "range": false, "intensity": false, "rangeCurve": 2, "intensityCurve": {"min": 0, "max": 3},
             "maxLights": 4}})",
         nullptr},
        {"{}", R"({"LightsModule": {"light": {"object": "Sparks"}}})",
         "modules.LightsModule.light: \"Sparks\" carries no light"},
        {"{}", R"({"LightsModule": {"light": {"object": "Lamp"}}})", "names no object \"Lamp\""},
        {"{}", R"({"LightsModule": {"light": "Glow"}})", "\"light\" takes {\"object\": name}"},
        {"{}", R"({"LightsModule": {"ratio": 1.5}})", "\"ratio\" takes a number from 0 to 1"},
        {"{}", R"({"LightsModule": {"maxLights": -3}})",
         "\"maxLights\" takes a whole number from 0 to 2147483647"},
        {"{}", R"({"LightsModule": {"rangeCurve": -1}})", "\"rangeCurve\" takes numbers from 0"},
    };
    for (const Case& c : cases)
    {
        PlayerDataBuild build;
        std::string error;
        const bool built = Build(Scene(c.fields, c.modules), build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.fields << " " << c.modules << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << " " << c.modules << "\n"
                                                              << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        }
    }
}

TEST_F(PlayerDataParticlesTest, TheMotionAndColourModulesTakeTheirStoredFieldsAndRefuseTheRest)
{
    const std::string gradient =
        R"({"gradient": {"colorKeys": [[0, 1, 1, 1], [1, 1, 0.5, 0]], "alphaKeys": [[0, 1], [1, 0]]}})";
    const ModuleCase cases[] = {
        // Every field of each module.
        {R"({"ForceModule": {"enabled": true, "x": 1, "y": {"min": -2, "max": 2},
             "z": {"curve": )" +
             std::string(kRising) + R"(}, "inWorldSpace": true, "randomizePerFrame": true}})",
         nullptr},
        {R"({"ClampVelocityModule": {"enabled": true, "x": 1, "y": {"min": 0, "max": 3}, "z": 2,
             "magnitude": 4, "separateAxis": true, "inWorldSpace": true,
             "multiplyDragByParticleSize": false, "multiplyDragByParticleVelocity": false,
             "dampen": 1, "drag": {"min": 0, "max": 0.5}}})",
         nullptr},
        {R"({"InheritVelocityModule": {"enabled": true, "m_Mode": 1, "m_Curve": -2}})", nullptr},
        {R"({"VelocityModule": {"enabled": true, "x": 0, "y": 0.5, "z": 0, "orbitalX": 0, "orbitalY": 0,
             "orbitalZ": 1.5, "orbitalOffsetX": {"min": -1, "max": 1}, "orbitalOffsetY": 0,
             "orbitalOffsetZ": 0, "radial": {"curve": )" +
             std::string(kRising) + R"(}, "speedModifier": {"min": 0.5, "max": 2}, "inWorldSpace": true}})",
         nullptr},
        {R"({"NoiseModule": {"enabled": true, "strength": {"min": 0.5, "max": 1}, "strengthY": 2,
             "strengthZ": {"curve": )" +
             std::string(kRising) + R"(}, "separateAxes": true, "frequency": 0.0001, "damping": false,
             "octaves": 4, "octaveMultiplier": 1, "octaveScale": 4, "quality": 0, "scrollSpeed": -3,
             "remap": {"curve": )" +
             std::string(kRising) + R"(, "multiplier": 2}, "remapY": 1, "remapZ": {"min": -1, "max": 1},
             "remapEnabled": true, "positionAmount": 1e30, "rotationAmount": -1e30,
             "sizeAmount": {"curve": )" +
             std::string(kRising) + R"(}}})",
         nullptr},
        {R"({"NoiseModule": {"frequency": 100000, "octaves": 1, "octaveMultiplier": 0, "octaveScale": 1,
             "quality": 2}})",
         nullptr},
        {R"({"ColorModule": {"enabled": true, "gradient": )" + gradient + "}}", nullptr},
        {R"({"ColorBySpeedModule": {"enabled": true, "gradient": [1, 0, 0, 1], "range": [5, 1]}})", nullptr},
        {R"({"CustomDataModule": {"enabled": true, "mode0": 1, "vectorComponentCount0": 4,
             "vector0_0": 1, "vector0_3": {"curve": )" +
             std::string(kRising) + R"(}, "mode1": 2, "vectorComponentCount1": 1,
             "color1": )" +
             gradient + R"(, "color0": [1, 1, 1, 1], "vector1_2": -3}})",
         nullptr},
        // Unknown fields name the module's own.
        {R"({"ForceModule": {"w": 1}})", "modules.ForceModule.w: ForceModule stores no field \"w\" the "
                                         "builder sets (it takes: enabled, x, y, "
                                         "z, inWorldSpace, randomizePerFrame)"},
        {R"({"ClampVelocityModule": {"limit": 1}})", "ClampVelocityModule stores no field \"limit\""},
        {R"({"InheritVelocityModule": {"mode": 1}})", "InheritVelocityModule stores no field \"mode\""},
        {R"({"VelocityModule": {"orbital": 1}})", "VelocityModule stores no field \"orbital\""},
        {R"({"ColorModule": {"color": [1, 1, 1, 1]}})", "ColorModule stores no field \"color\""},
        {R"({"CustomDataModule": {"mode2": 1}})", "CustomDataModule stores no field \"mode2\""},
        {R"({"NoiseModule": {"scrollOffset": 1}})",
         "NoiseModule stores no field \"scrollOffset\" the builder "
         "sets (it takes: enabled, strength, strengthY, strengthZ, "
         "separateAxes, frequency, damping, octaves, "
         "octaveMultiplier, octaveScale, quality, scrollSpeed, "
         "remap, remapY, remapZ, remapEnabled, positionAmount, "
         "rotationAmount, sizeAmount)"},
        {R"({"CustomDataModule": {"vector0_4": 1}})", "CustomDataModule stores no field \"vector0_4\""},
        // Wrong kind.
        {R"({"ForceModule": {"inWorldSpace": 1}})", "\"inWorldSpace\" takes a boolean, not a whole number"},
        {R"({"ColorModule": {"gradient": 1}})", "\"gradient\" takes [r, g, b, a], {\"min\", \"max\"}"},
        {R"({"ColorBySpeedModule": {"range": 1}})", "\"range\" takes [x, y] of numbers of at least 0"},
        {R"({"ColorBySpeedModule": {"range": [1, 2, 3]}})", "\"range\" takes [x, y] of numbers"},
        {R"({"InheritVelocityModule": {"m_Mode": 0.5}})", "\"m_Mode\" takes a whole number from 0 to 1"},
        {R"({"NoiseModule": {"damping": 0}})", "\"damping\" takes a boolean, not a whole number"},
        {R"({"NoiseModule": {"octaves": 2.5}})", "\"octaves\" takes a whole number from 1 to 4"},
        {R"({"NoiseModule": {"quality": "high"}})",
         "\"quality\" takes a whole number from 0 to 2, not a string"},
        {R"({"NoiseModule": {"remap": [0, 1]}})", "\"remap\" takes a number, {\"min\", \"max\"}"},
        // Out of the stored ranges.
        {R"({"ForceModule": {"x": 100001}})", "\"x\" takes numbers from -100000 to 100000"},
        {R"({"ClampVelocityModule": {"magnitude": -1}})", "\"magnitude\" takes numbers of at least 0"},
        {R"({"ClampVelocityModule": {"x": {"min": -1, "max": 1}}})", "\"x\" takes \"min\" and \"max\" as"},
        {R"({"ClampVelocityModule": {"dampen": 1.5}})", "\"dampen\" takes a number from 0 to 1"},
        {R"({"ClampVelocityModule": {"drag": -0.1}})", "\"drag\" takes numbers from 0 to 100000"},
        {R"({"InheritVelocityModule": {"m_Mode": 2}})", "\"m_Mode\" takes a whole number from 0 to 1"},
        {R"({"InheritVelocityModule": {"m_Curve": -100001}})", "\"m_Curve\" takes numbers from -100000"},
        {R"({"NoiseModule": {"frequency": 0.00005}})", "\"frequency\" takes a number from 0.0001 to 100000"},
        {R"({"NoiseModule": {"frequency": 100001}})", "\"frequency\" takes a number from 0.0001 to 100000"},
        {R"({"NoiseModule": {"octaves": 0}})", "\"octaves\" takes a whole number from 1 to 4"},
        {R"({"NoiseModule": {"octaves": 5}})", "\"octaves\" takes a whole number from 1 to 4"},
        {R"({"NoiseModule": {"octaveMultiplier": -0.1}})", "\"octaveMultiplier\" takes a number from 0 to 1"},
        {R"({"NoiseModule": {"octaveMultiplier": 1.5}})", "\"octaveMultiplier\" takes a number from 0 to 1"},
        {R"({"NoiseModule": {"octaveScale": 0.5}})", "\"octaveScale\" takes a number from 1 to 4"},
        {R"({"NoiseModule": {"octaveScale": 4.5}})", "\"octaveScale\" takes a number from 1 to 4"},
        {R"({"NoiseModule": {"quality": -1}})", "\"quality\" takes a whole number from 0 to 2"},
        {R"({"NoiseModule": {"quality": 3}})", "\"quality\" takes a whole number from 0 to 2"},
        {R"({"NoiseModule": {"strength": 100001}})", "\"strength\" takes numbers from -100000 to 100000"},
        {R"({"NoiseModule": {"strengthZ": {"min": -100001, "max": 0}}})",
         "\"strengthZ\" takes \"min\" and \"max\" as numbers from -100000 to 100000"},
        {R"({"NoiseModule": {"scrollSpeed": -100001}})", "\"scrollSpeed\" takes numbers from -100000"},
        {R"({"NoiseModule": {"remapY": {"curve": )" + std::string(kRising) + R"(, "multiplier": 100001}}})",
         "\"remapY\" takes a \"multiplier\" from -100000 to 100000"},
        {R"({"NoiseModule": {"sizeAmount": 1e39}})", "\"sizeAmount\" takes numbers within the float range"},
        {R"({"ColorBySpeedModule": {"range": [-1, 1]}})", "\"range\" takes [x, y] of numbers of at least 0"},
        {R"({"CustomDataModule": {"mode0": 3}})", "\"mode0\" takes a whole number from 0 to 2"},
        {R"({"CustomDataModule": {"vectorComponentCount1": 0}})",
         "\"vectorComponentCount1\" takes a whole number from 1 to 4"},
        {R"({"CustomDataModule": {"vectorComponentCount0": 5}})",
         "\"vectorComponentCount0\" takes a whole number from 1 to 4"},
        {R"({"CustomDataModule": {"color0": [1, 1, 1]}})", "\"color0\" takes a colour [r, g, b, a]"},
    };
    for (const ModuleCase& c : cases)
        ExpectModulesBuild(c);
}

TEST_F(PlayerDataParticlesTest, TheSheetSizeAndRotationModulesTakeTheirStoredFieldsAndRefuseTheRest)
{
    const ModuleCase cases[] = {
        // Every field of each module.
        {R"({"UVModule": {"enabled": true, "mode": 1, "frameOverTime": {"curve": )" + std::string(kRising) +
             R"(, "multiplier": 0.9999}, "startFrame": {"min": 0, "max": 0.5}, "tilesX": 4, "tilesY": 2,
             "animationType": 1, "rowIndex": 1, "cycles": 2.5, "uvChannelMask": -1, "flipU": 1,
             "flipV": 0.5, "randomRow": false}})",
         nullptr},
        {R"({"SizeModule": {"enabled": true, "curve": {"minCurve": )" + std::string(kRising) +
             R"(, "maxCurve": )" + std::string(kRising) + R"(}, "y": 2, "z": {"min": 0, "max": 3},
             "separateAxes": true}})",
         nullptr},
        {R"({"RotationModule": {"enabled": true, "x": 1e30, "y": {"min": -1, "max": 1}, "curve": {"curve": )" +
             std::string(kRising) + R"(}, "separateAxes": true}})",
         nullptr},
        // Unknown fields.
        {R"({"UVModule": {"sheet": []}})",
         "UVModule stores no field \"sheet\" the builder sets (it takes: enabled, mode, frameOverTime, "
         "startFrame, tilesX, tilesY, animationType, rowIndex, cycles, uvChannelMask, flipU, flipV, "
         "randomRow, sprites)"},
        {R"({"SizeModule": {"x": 1}})", "SizeModule stores no field \"x\""},
        {R"({"RotationModule": {"z": 1}})", "RotationModule stores no field \"z\""},
        // Out of the stored ranges: refused, never clamped.
        {R"({"UVModule": {"tilesX": 0}})", "\"tilesX\" takes a whole number from 1 to 2147483647"},
        {R"({"UVModule": {"tilesY": -3}})", "\"tilesY\" takes a whole number from 1 to 2147483647"},
        {R"({"UVModule": {"cycles": 0.5}})", "\"cycles\" takes a number of at least 1"},
        {R"({"UVModule": {"mode": 2}})", "\"mode\" takes a whole number from 0 to 1"},
        {R"({"UVModule": {"animationType": 7}})", "\"animationType\" takes a whole number from 0 to 1"},
        {R"({"UVModule": {"flipU": -1}})", "\"flipU\" takes a number from 0 to 1"},
        {R"({"UVModule": {"flipV": 1.5}})", "\"flipV\" takes a number from 0 to 1"},
        {R"({"UVModule": {"frameOverTime": 1.5}})", "\"frameOverTime\" takes numbers from 0 to 0.9999"},
        {R"({"UVModule": {"startFrame": {"min": -0.2, "max": 0.5}}})",
         "\"startFrame\" takes \"min\" and \"max\" as numbers from 0 to 0.9999"},
        {R"({"UVModule": {"frameOverTime": {"curve": )" + std::string(kRising) + R"(, "multiplier": 2}}})",
         "\"frameOverTime\" takes a \"multiplier\" from 0 to 0.9999"},
        {R"({"UVModule": {"rowIndex": -1}})", "\"rowIndex\" takes a whole number from 0 to 2147483647"},
        {R"({"UVModule": {"tilesY": 4, "rowIndex": 4}})",
         "modules.UVModule.rowIndex: the row 4 lies past the sheet's last row (\"tilesY\" 4)"},
        {R"({"UVModule": {"randomRow": 1}})", "\"randomRow\" takes a boolean, not a whole number"},
        {R"({"RotationModule": {"separateAxes": "yes"}})", "\"separateAxes\" takes a boolean, not a string"},
    };
    for (const ModuleCase& c : cases)
        ExpectModulesBuild(c);
}

// The trail module's fields reach the built system; a field out of its stored range refuses the
// whole description with one line naming it.
TEST_F(PlayerDataParticlesTest, TheTrailModuleTakesItsStoredFieldsAndRefusesTheRest)
{
    PlayerDataBuild build;
    std::string error;
    const std::string every = R"({"TrailModule": {"enabled": true, "mode": 0, "ratio": 0.5,
        "lifetime": {"min": 0.2, "max": 0.3}, "minVertexDistance": 0.05, "textureMode": 3,
        "ribbonCount": 2, "worldSpace": true, "dieWithParticles": false, "sizeAffectsWidth": false,
        "sizeAffectsLifetime": true, "inheritParticleColor": false, "generateLightingData": true,
        "splitSubEmitterRibbons": true, "colorOverLifetime": [1, 0.5, 0, 1], "widthOverTrail": {"curve": )" +
                              std::string(kRising) + R"(}, "colorOverTrail": [0, 0, 1, 0.5]}})";
    EXPECT_TRUE(Build(Scene("{}", every), build, error)) << error;

    const struct
    {
        const char* field;
        const char* error;
    } refused[] = {
        {R"("mode": 2)", "\"mode\" takes a whole number from 0 to 1"},
        {R"("mode": -1)", "\"mode\" takes a whole number from 0 to 1"},
        {R"("ratio": 1.5)", "\"ratio\" takes a number from 0 to 1"},
        {R"("ratio": -0.1)", "\"ratio\" takes a number from 0 to 1"},
        {R"("lifetime": 2)", "\"lifetime\" takes numbers from 0 to 1"},
        {R"("lifetime": {"min": -0.5, "max": 0.5})", "\"lifetime\" takes \"min\" and \"max\" as"},
        {R"("minVertexDistance": -1)", "\"minVertexDistance\" takes a number of at least 0"},
        {R"("textureMode": 4)", "\"textureMode\" takes a whole number from 0 to 3"},
        {R"("ribbonCount": 0)", "\"ribbonCount\" takes a whole number"},
        {R"("widthOverTrail": -1)", "\"widthOverTrail\" takes numbers of at least 0"},
        {R"("worldSpace": 1)", "\"worldSpace\" takes a boolean"},
        {R"("points": 8)", "TrailModule stores no field \"points\""},
    };
    for (const auto& row : refused)
    {
        PlayerDataBuild refusedBuild;
        std::string message;
        const std::string modules = std::string(R"({"TrailModule": {"enabled": true, )") + row.field + "}}";
        EXPECT_FALSE(Build(Scene("{}", modules), refusedBuild, message)) << modules;
        EXPECT_NE(message.find(row.error), std::string::npos) << modules << "\n" << message;
        EXPECT_NE(message.find("modules.TrailModule."), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    }
}

TEST_F(PlayerDataParticlesTest, TheShapeModuleTakesItsStoredFieldsAndRefusesTheRest)
{
    const ModuleCase cases[] = {
        {R"({"ShapeModule": {"type": "Donut", "radius": {"value": 2, "mode": "PingPong", "spread": 0.25,
            "speed": 3}, "arc": {"value": 180, "mode": 3}, "angle": 40, "length": 2, "radiusThickness": 0.5,
            "donutRadius": 0.3, "boxThickness": [0, 0.5, 1], "m_Position": [1, -2, 3], "m_Rotation": [0, 90, 0],
            "m_Scale": [1, 2, 3], "placementMode": 2, "m_MeshMaterialIndex": 1, "m_MeshNormalOffset": -0.1,
            "m_UseMeshMaterialIndex": true, "m_UseMeshColors": false, "m_Mesh": null, "m_Texture": null,
            "m_TextureClipChannel": 0, "m_TextureClipThreshold": 0.5, "m_TextureColorAffectsParticles": false,
            "m_TextureAlphaAffectsParticles": false, "m_TextureBilinearFiltering": true, "m_TextureUVChannel": 7,
            "randomDirectionAmount": 0.3, "sphericalDirectionAmount": 1, "randomPositionAmount": 0.5,
            "alignToDirection": true}})",
         nullptr},
        {R"({"ShapeModule": {"type": 18}})", nullptr},
        {R"({"ShapeModule": {"type": 21}})", "\"type\" takes a shape type of"},
        {R"({"ShapeModule": {"type": "Pyramid"}})", "\"type\" takes a shape type of"},
        {R"({"ShapeModule": {"radius": 2}})", "\"radius\" takes an object"},
        {R"({"ShapeModule": {"radius": {"value": 0}}})", "\"radius\" takes a \"value\""},
        {R"({"ShapeModule": {"arc": {"value": 400}}})", "\"arc\" takes a \"value\" from 0 to 360"},
        {R"({"ShapeModule": {"arc": {"mode": 4}}})", "\"arc\" takes a \"mode\" of"},
        {R"({"ShapeModule": {"arc": {"mode": "Bounce"}}})", "\"arc\" takes a \"mode\" of"},
        {R"({"ShapeModule": {"arc": {"spread": 2}}})", "\"arc\" takes a \"spread\""},
        {R"({"ShapeModule": {"arc": {"steps": 2}}})", "\"arc\" has no member \"steps\""},
        {R"({"ShapeModule": {"angle": 95}})", "\"angle\" takes a number from 0 to 90"},
        {R"({"ShapeModule": {"boxThickness": [0, 0, 1.5]}})", "\"boxThickness\" takes [x, y, z]"},
        {R"({"ShapeModule": {"m_Scale": [1, -2, 1]}})", "\"m_Scale\" takes [x, y, z]"},
        {R"({"ShapeModule": {"m_Position": [1, 2]}})", "\"m_Position\" takes [x, y, z]"},
        {R"({"ShapeModule": {"placementMode": 3}})", "\"placementMode\" takes a whole number from 0 to 2"},
        {R"({"ShapeModule": {"m_TextureUVChannel": 8}})", "\"m_TextureUVChannel\" takes a whole number"},
        {R"({"ShapeModule": {"donutRadius": 0}})", "\"donutRadius\" takes a number"},
        {R"({"ShapeModule": {"m_Mesh": "Meshes/rock.mesh"}})",
         "modules.ShapeModule.m_Mesh: \"Meshes/rock.mesh\" names no mesh of the description"},
        {R"({"ShapeModule": {"m_Mesh": 3}})", "\"m_Mesh\" takes a listed mesh's path, or null"},
        {R"({"ShapeModule": {"m_Texture": ""}})", "\"m_Texture\" takes a listed texture's path, or null"},
        {R"({"ShapeModule": {"m_MeshRenderer": null, "m_SpriteRenderer": null, "m_Sprite": null}})", nullptr},
        {R"({"ShapeModule": {"m_MeshRenderer": {"object": "Sparks"}}})",
         "modules.ShapeModule.m_MeshRenderer: \"Sparks\" carries no MeshRenderer"},
        {R"({"ShapeModule": {"m_SpriteRenderer": {"object": "Nowhere"}}})", "names no object \"Nowhere\""},
        {R"({"ShapeModule": {"m_SkinnedMeshRenderer": "Body"}})",
         "\"m_SkinnedMeshRenderer\" takes {\"object\": name} of an object of the same hierarchy with a "
         "SkinnedMeshRenderer"},
        {R"({"ShapeModule": {"boxX": 2}})", "ShapeModule stores no field \"boxX\""},
    };
    for (const ModuleCase& c : cases)
        ExpectModulesBuild(c);
}

TEST_F(PlayerDataParticlesTest, TheLevelStoresTheShapeModuleAsDescribed)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadDescription(Scene("{}", R"({"ShapeModule": {"type": "Edge", "radius": {"value": 2.5, "mode": "Loop",
                                      "spread": 0.1}, "arc": {"value": 90, "mode": 3}, "m_Rotation": [0, 45, 0],
                                      "boxThickness": [0.25, 0.5, 0.75], "randomDirectionAmount": 0.3}})"),
                    engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* system = FindSystem("Sparks");
    ASSERT_NE(system, nullptr);
    const ShapeModule& shape = system->GetModules().shape;
    EXPECT_TRUE(shape.enabled);
    EXPECT_EQ(shape.type, kShapeEdge);
    EXPECT_EQ(shape.radius.value, 2.5f);
    EXPECT_EQ(shape.radius.mode, kMultiModeLoop);
    EXPECT_EQ(shape.radius.spread, 0.1f);
    EXPECT_EQ(shape.radius.speed.scalar, 1.0f) << "not given: the default";
    EXPECT_EQ(shape.arc.value, 90.0f);
    EXPECT_EQ(shape.arc.mode, kMultiModeBurstSpread);
    EXPECT_EQ(shape.m_Rotation.y, 45.0f);
    EXPECT_EQ(shape.boxThickness.z, 0.75f);
    EXPECT_EQ(shape.randomDirectionAmount, 0.3f);
    EXPECT_EQ(shape.angle, 25.0f) << "not given: the default";
}

TEST_F(PlayerDataParticlesTest, TheSizeRotationAndTriggerModulesTakeTheirStoredFieldsAndRefuseTheRest)
{
    struct Case
    {
        std::string modules;
        const char* error; // null: built
    };
    const Case cases[] = {
        {R"({"SizeModule": {"enabled": true, "curve": {"curve": )" + std::string(kRising) +
             R"(, "multiplier": 2}, "y": {"min": 0, "max": 3}, "z": 0.5, "separateAxes": true}})",
         nullptr},
        {R"({"SizeBySpeedModule": {"enabled": true, "curve": 1, "y": 2, "z": {"curve": )" +
             std::string(kRising) + R"(}, "range": [0, 5], "separateAxes": false}})",
         nullptr},
        {R"({"RotationModule": {"enabled": true, "x": -1e30, "y": {"min": -3, "max": 3}, "curve": 6.25,
             "separateAxes": true}})",
         nullptr},
        {R"({"RotationBySpeedModule": {"enabled": true, "x": 0, "y": 0, "curve": {"curve": )" +
             std::string(kRising) + R"(, "multiplier": -4}, "separateAxes": false, "range": [3, 3]}})",
         nullptr},
        {R"({"TriggerModule": {"enabled": true, "collisionShape0": {"object": "Sparks"},
             "collisionShape5": null, "inside": 0, "outside": 1, "enter": 2, "exit": 2,
             "radiusScale": 0.0001}})",
         nullptr},
        {R"({"SizeModule": {"size": 1}})", "modules.SizeModule.size: SizeModule stores no field \"size\" the "
                                           "builder sets (it takes: enabled, curve, y, z, separateAxes)"},
        {R"({"RotationBySpeedModule": {"angularVelocity": 1}})",
         "RotationBySpeedModule stores no field \"angularVelocity\""},
        {R"({"TriggerModule": {"collisionShape6": null}})",
         "TriggerModule stores no field \"collisionShape6\""},
        {R"({"SizeModule": {"curve": -0.5}})", "\"curve\" takes numbers from 0 to 100000"},
        {R"({"SizeModule": {"z": {"min": 0, "max": 100001}}})", "\"z\" takes \"min\" and \"max\" as numbers"},
        {R"({"SizeModule": {"separateAxes": 1}})", "\"separateAxes\" takes a boolean"},
        {R"({"SizeBySpeedModule": {"range": [-3, 5]}})", "\"range\" takes [x, y] of numbers of at least 0"},
        {R"({"SizeBySpeedModule": {"y": -1}})", "\"y\" takes numbers from 0 to 100000"},
        {R"({"RotationModule": {"curve": 1e39}})", "\"curve\" takes numbers within the float range"},
        {R"({"RotationModule": {"x": "fast"}})", "\"x\" takes a number, {\"min\", \"max\"}"},
        {R"({"RotationBySpeedModule": {"range": [1]}})", "\"range\" takes [x, y] of numbers"},
        {R"({"TriggerModule": {"inside": 3}})", "\"inside\" takes a whole number from 0 to 2"},
        {R"({"TriggerModule": {"exit": -1}})", "\"exit\" takes a whole number from 0 to 2"},
        {R"({"TriggerModule": {"enter": 1.5}})", "\"enter\" takes a whole number from 0 to 2"},
        {R"({"TriggerModule": {"radiusScale": 0}})", "\"radiusScale\" takes a number of at least 0.0001"},
        {R"({"TriggerModule": {"collisionShape2": {"object": "Gate"}}})",
         "modules.TriggerModule.collisionShape2: names no object \"Gate\" of its own hierarchy"},
        {R"({"TriggerModule": {"collisionShape1": "Gate"}})", "\"collisionShape1\" takes {\"object\": name}"},
    };
    for (const Case& c : cases)
    {
        PlayerDataBuild build;
        std::string error;
        const bool built = Build(Scene("{}", c.modules), build, error);
        EXPECT_EQ(built, c.error == nullptr) << c.modules << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.modules << "\n" << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        }
    }
}

TEST_F(PlayerDataParticlesTest, TheLevelStoresTheSizeRotationAndTriggerModulesAsDescribed)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadDescription(Scene("{}", R"({"SizeModule": {"enabled": true, "curve": {"min": 0.5, "max": 2},
                                      "z": 3, "separateAxes": true},
                       "SizeBySpeedModule": {"enabled": true, "curve": 0.25, "range": [1, 4]},
                       "RotationModule": {"enabled": true, "curve": -2.5},
                       "RotationBySpeedModule": {"enabled": true, "y": 1.5, "separateAxes": true,
                                                 "range": [2, 8]},
                       "TriggerModule": {"enabled": true, "collisionShape3": {"object": "Sparks"},
                                         "inside": 0, "enter": 2, "exit": 1, "radiusScale": 0.5}})"),
                    engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* system = FindSystem("Sparks");
    ASSERT_NE(system, nullptr);
    const ParticleModuleSet& m = system->GetModules();
    EXPECT_TRUE(m.size.enabled);
    EXPECT_EQ(m.size.curve.GetMode(), kCurveModeRandomConstants);
    EXPECT_EQ(m.size.curve.minScalar, 0.5f);
    EXPECT_EQ(m.size.curve.scalar, 2.0f);
    EXPECT_EQ(m.size.z.GetMode(), kCurveModeConstant);
    EXPECT_EQ(m.size.z.scalar, 3.0f);
    EXPECT_EQ(m.size.y.GetMode(), kCurveModeCurve) << "not given: the default";
    EXPECT_TRUE(m.size.separateAxes);
    EXPECT_TRUE(m.sizeBySpeed.enabled);
    EXPECT_EQ(m.sizeBySpeed.curve.scalar, 0.25f);
    EXPECT_EQ(m.sizeBySpeed.range, Vector2f(1.0f, 4.0f));
    EXPECT_TRUE(m.rotation.enabled);
    EXPECT_EQ(m.rotation.curve.scalar, -2.5f);
    EXPECT_FALSE(m.rotation.separateAxes);
    EXPECT_TRUE(m.rotationBySpeed.enabled);
    EXPECT_EQ(m.rotationBySpeed.y.scalar, 1.5f);
    EXPECT_TRUE(m.rotationBySpeed.separateAxes);
    EXPECT_EQ(m.rotationBySpeed.range, Vector2f(2.0f, 8.0f));
    const TriggerModule& trigger = m.trigger;
    EXPECT_TRUE(trigger.enabled);
    EXPECT_EQ(trigger.inside, kOverlapActionIgnore);
    EXPECT_EQ(trigger.outside, kOverlapActionIgnore);
    EXPECT_EQ(trigger.enter, kOverlapActionCallback);
    EXPECT_EQ(trigger.exit, kOverlapActionKill);
    EXPECT_EQ(trigger.radiusScale, 0.5f);
    Component* transform =
        GameObjectQueryComponent(system->GetGameObject(), Transform::GetClassRuntimeType());
    ASSERT_NE(transform, nullptr);
    for (int i = 0; i < kTriggerCollisionShapeCount; ++i)
        EXPECT_EQ(trigger.collisionShapes[i].GetInstanceID(), i == 3 ? transform->GetInstanceID() : 0) << i;
}

// A scene of "Sparks" with the texture sheet's sprite list as given, over two sprites of one
// listed 32 x 32 texture.
std::string SpriteScene(const std::string& sprites)
{
    return R"({"scene": {"path": "Assets/Scenes/P.durez", "objects": [{"name": "Sparks", "components": [
              {"class": "ParticleSystem", "modules": {"UVModule": {"enabled": true, "mode": 1,
                "sprites": )" +
           sprites + R"(}}}, {"class": "ParticleSystemRenderer"}]}]},
            "textures": [{"path": "textures/sheet", "file": "sheet.png"}],
            "sprites": [{"path": "sprites/left", "texture": "textures/sheet", "rect": [0, 0, 16, 32]},
                        {"path": "sprites/right", "texture": "textures/sheet", "rect": [16, 0, 16, 32]}]})";
}

class PlayerDataParticleSpritesTest : public PlayerDataParticlesTest
{
protected:
    void SetUp() override
    {
        PlayerDataParticlesTest::SetUp();
        texturetool::RGBAImage image;
        image.width = image.height = 32;
        image.pixels.assign(32 * 32 * 4, 200);
        std::string error;
        ASSERT_TRUE(texturetool::WritePng(folder.Path() + "/sheet.png", image, error)) << error;
    }
    bool BuildSprites(const std::string& sprites, PlayerDataBuild& build, std::string& error)
    {
        PlayerDataDescription description;
        if (!ParsePlayerDataDescription(SpriteScene(sprites), description, error) ||
            !LoadDescribedTextureFiles(description.textures, folder.Path(), error))
            return false;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        EXPECT_TRUE(engine.IsReady());
        return BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error);
    }
};

// The sprite list takes listed sprites by path and null entries, as many as the description can
// list; anything else refuses the whole description with one line naming the entry.
TEST_F(PlayerDataParticleSpritesTest, TheSpriteListTakesListedSpritesByPathAndRefusesTheRest)
{
    std::string tooMany = "[null";
    for (size_t i = 1; i <= kDescriptionMaxSprites; ++i)
        tooMany += ", null";
    tooMany += "]";
    std::string most = "[\"sprites/left\"";
    for (size_t i = 1; i < kDescriptionMaxSprites; ++i)
        most += ", null";
    most += "]";
    struct Case
    {
        std::string sprites;
        const char* error; // null: built
    };
    const Case cases[] = {
        {R"(["sprites/left", null, "sprites/right", "sprites/left"])", nullptr},
        {"[]", nullptr},
        {"[null]", nullptr},
        {most, nullptr},
        {tooMany, "modules.UVModule.sprites: the field \"sprites\" takes at most 10000 entries, not 10001"},
        {R"("sprites/left")", "the field \"sprites\" takes an array of listed sprites by their path"},
        {R"({"object": "Sparks"})", "the field \"sprites\" takes an array of listed sprites"},
        {R"(["sprites/left", ""])",
         "modules.UVModule.sprites[1]: takes a listed sprite's path or null, not an empty string"},
        {R"([3])", "sprites[0]: takes a listed sprite's path or null, not a whole number"},
        {R"([{"object": "Sparks"}])", "sprites[0]: takes a listed sprite's path or null, not an object"},
        {R"([null, "sprites/none"])",
         "modules.UVModule.sprites[1]: \"sprites/none\" names no sprite of the description"},
        {R"(["textures/sheet"])", "sprites[0]: \"textures/sheet\" names no sprite"},
    };
    for (const Case& c : cases)
    {
        PlayerDataBuild build;
        std::string error;
        const bool built = BuildSprites(c.sprites, build, error);
        const std::string shown = c.sprites.substr(0, 80);
        EXPECT_EQ(built, c.error == nullptr) << shown << "\n" << error;
        if (c.error != nullptr)
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << shown << "\n" << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        }
    }
}

// The loaded system's list holds the described entries in order: each path's sprite (from the
// resources file), null where the description gave null, the same sprite twice where it repeats.
TEST_F(PlayerDataParticleSpritesTest, TheLevelStoresTheSpriteListAsDescribed)
{
    PlayerDataBuild build;
    std::string error;
    ASSERT_TRUE(BuildSprites(R"(["sprites/right", null, "sprites/left", "sprites/right"])", build, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    struct UnloadAtEnd
    {
        ~UnloadAtEnd() { UnloadResourcesAndLevel(); }
    } unloadAtEnd;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));
    ParticleSystem* system = FindSystem("Sparks");
    ASSERT_NE(system, nullptr);
    const UVModule& uv = system->GetModules().uv;
    EXPECT_TRUE(uv.enabled);
    EXPECT_EQ(uv.mode, kUVModeSpriteList);
    ASSERT_EQ(uv.sprites.size(), 4u);
    const char* const expected[] = {"right", nullptr, "left", "right"};
    for (size_t i = 0; i < 4; ++i)
    {
        const Sprite* sprite = PPtr<Sprite>::FromInstanceID(uv.sprites[i].sprite.GetInstanceID()).Get();
        if (expected[i] == nullptr)
        {
            EXPECT_EQ(uv.sprites[i].sprite.GetInstanceID(), 0) << i;
            continue;
        }
        ASSERT_NE(sprite, nullptr) << i;
        EXPECT_STREQ(sprite->GetName(), expected[i]) << i;
    }
    EXPECT_EQ(uv.sprites[0].sprite.GetInstanceID(), uv.sprites[3].sprite.GetInstanceID());
    EXPECT_NE(uv.sprites[0].sprite.GetInstanceID(), uv.sprites[2].sprite.GetInstanceID());
}

// The shape module takes a listed sprite and texture by path and a sprite renderer of its hierarchy by
// name; a path of another class of asset is refused.
TEST_F(PlayerDataParticleSpritesTest, TheShapeModuleTakesItsAssetsByPathAndItsRendererByName)
{
    const auto scene = [](const std::string& shape)
    {
        return R"({"scene": {"path": "Assets/Scenes/P.durez", "objects": [{"name": "Sparks", "components": [
              {"class": "ParticleSystem", "modules": {"ShapeModule": )" +
               shape + R"(}}, {"class": "ParticleSystemRenderer"}]},
              {"name": "Tile", "parent": "Sparks", "components": [{"class": "SpriteRenderer",
                "fields": {"m_Sprite": "sprites/left"}}]}]},
            "textures": [{"path": "textures/sheet", "file": "sheet.png"}],
            "sprites": [{"path": "sprites/left", "texture": "textures/sheet", "rect": [0, 0, 16, 32]}]})";
    };
    const auto build = [&](const std::string& shape, PlayerDataBuild& out, std::string& error)
    {
        PlayerDataDescription description;
        if (!ParsePlayerDataDescription(scene(shape), description, error) ||
            !LoadDescribedTextureFiles(description.textures, folder.Path(), error))
            return false;
        PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
        EXPECT_TRUE(engine.IsReady());
        return BuildPlayerData(description, PlayerDataArchiveMode::kNone, out, error);
    };
    struct Case
    {
        const char* shape;
        const char* error;
    };
    const Case refused[] = {
        {R"({"m_Texture": "sprites/left"})",
         "m_Texture: \"sprites/left\" names no texture of the description"},
        {R"({"m_Sprite": "textures/sheet"})", "m_Sprite: \"textures/sheet\" names no sprite"},
        {R"({"m_SpriteRenderer": {"object": "Sparks"}})", "\"Sparks\" carries no SpriteRenderer"},
    };
    for (const Case& c : refused)
    {
        PlayerDataBuild out;
        std::string error;
        EXPECT_FALSE(build(c.shape, out, error)) << c.shape;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.shape << "\n" << error;
    }

    PlayerDataBuild out;
    std::string error;
    ASSERT_TRUE(build(R"({"type": "SpriteRenderer", "m_Sprite": "sprites/left", "m_Texture": "textures/sheet",
                         "m_SpriteRenderer": {"object": "Tile"}})",
                      out, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    struct UnloadAtEnd
    {
        ~UnloadAtEnd() { UnloadResourcesAndLevel(); }
    } unloadAtEnd;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, out));
    ParticleSystem* system = FindSystem("Sparks");
    ASSERT_NE(system, nullptr);
    const ShapeModule& shape = system->GetModules().shape;
    EXPECT_EQ(shape.type, kShapeSpriteRenderer);
    const Sprite* sprite = shape.m_Sprite.Get();
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->GetName(), "left");
    const Texture2D* texture = shape.m_Texture.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 32);
    const Object* renderer = shape.m_SpriteRenderer.GetIfLoaded();
    ASSERT_NE(renderer, nullptr);
    EXPECT_STREQ(renderer->GetClassName(), "SpriteRenderer");
}

// Only the level is loaded by name: its list reaches the sprites of the resources file (the load
// reads the objects it references), and the renderer's preparation of the sprite frames turns them
// into 16 x 32 halves of the 32 x 32 sheet, each twice as high as the first sprite is wide.
TEST_F(PlayerDataParticleSpritesTest, TheSpriteFramesComeFromTheSpritesTheLevelNames)
{
    PlayerDataBuild build;
    std::string error;
    ASSERT_TRUE(BuildSprites(R"(["sprites/left", null, "sprites/right"])", build, error)) << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    struct UnloadAtEnd
    {
        ~UnloadAtEnd() { UnloadResourcesAndLevel(); }
    } unloadAtEnd;
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    PersistentManager& manager = GetPersistentManager();
    for (const PlayerDataFile& written : build.files)
    {
        const std::string path =
            folder.Write("Data/" + written.name, std::string(written.bytes.begin(), written.bytes.end()));
        if (written.name == "level0" || written.name == kPlayerDataResourcesName)
            manager.SetPathRemap(written.name.c_str(), path.c_str());
    }
    ASSERT_EQ(LoadFileCompletely(manager, "level0"), 0);
    ParticleSystem* system = FindSystem("Sparks");
    ASSERT_NE(system, nullptr);
    UVModule& uv = system->GetModules().uv;
    ASSERT_EQ(uv.sprites.size(), 3u);
    EXPECT_EQ(uv.sprites[1].sprite.GetInstanceID(), 0);
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        GameObjectQueryComponent(system->GetGameObject(), ParticleSystemRenderer::GetClassRuntimeType()));
    ASSERT_NE(renderer, nullptr);
    uv.UpdateSpriteFrames(*renderer);
    ASSERT_EQ(uv.spriteFrames.size(), 2u) << "the empty entry is skipped";
    const float uMin[2] = {0.0f, 0.5f};
    for (size_t j = 0; j < 2; ++j)
    {
        const SpriteFrame& frame = uv.spriteFrames[j];
        EXPECT_FLOAT_EQ(frame.uvRect.x, uMin[j]) << j;
        EXPECT_FLOAT_EQ(frame.uvRect.y, 0.0f) << j;
        EXPECT_FLOAT_EQ(frame.uvRect.z, uMin[j] + 0.5f) << j;
        EXPECT_FLOAT_EQ(frame.uvRect.w, 1.0f) << j;
        EXPECT_FLOAT_EQ(frame.relativeSize.x, 1.0f) << j;
        EXPECT_FLOAT_EQ(frame.relativeSize.y, 2.0f) << j;
    }
    EXPECT_TRUE(uv.mainTextureSet) << "the sheet's texture is the renderer's main texture";
    const char* const names[2] = {"left", "right"};
    for (size_t i : {size_t(0), size_t(2)})
    {
        const Sprite* sprite = PPtr<Sprite>::FromInstanceID(uv.sprites[i].sprite.GetInstanceID()).Get();
        ASSERT_NE(sprite, nullptr) << i;
        EXPECT_STREQ(sprite->GetName(), names[i / 2]) << i;
    }
}

TEST_F(PlayerDataParticlesTest, ModulesAreTakenOnlyByAParticleSystem)
{
    PlayerDataDescription description;
    std::string error;
    const std::string json =
        R"({"scene": {"path": "Assets/Scenes/P.durez", "objects": [{"name": "Sparks", "components": [
            {"class": "ParticleSystemRenderer", "modules": {}}]}]}})";
    EXPECT_FALSE(ParsePlayerDataDescription(json, description, error));
    EXPECT_NE(error.find("components[0].modules: is taken only by a ParticleSystem"), std::string::npos)
        << error;
}

// Every stored field of the particle renderer: a value out of its range refuses the description
// with one line naming the field.
TEST_F(PlayerDataParticlesTest, RendererFieldsOutOfRangeRefuseTheDescription)
{
    std::string fortySix = "[";
    for (int i = 0; i < 46; ++i)
        fortySix += std::to_string(i % 45) + (i < 45 ? ", " : "]");
    struct Case
    {
        std::string field;
        std::string value;
    };
    const Case cases[] = {
        {"m_RenderMode", "6"},
        {"m_RenderMode", "1.5"},
        {"m_SortMode", "4"},
        {"m_MinParticleSize", "-1"},
        {"m_MaxParticleSize", "-0.5"},
        {"m_NormalDirection", "1.5"},
        {"m_RenderAlignment", "5"},
        {"m_RenderAlignment", "-1"},
        {"m_Pivot", "[1, 2]"},
        {"m_VertexStreams", "[45]"},
        {"m_VertexStreams", "[0, -1]"},
        {"m_VertexStreams", "[0.5]"},
        {"m_VertexStreams", "3"},
        {"m_VertexStreams", fortySix},
        {"m_MaskInteraction", "3"},
        {"m_MaskInteraction", "-1"},
        {"m_Mesh2", "1"},
        {"m_EnableGPUInstancing", "1"},
    };
    for (const Case& c : cases)
    {
        PlayerDataBuild build;
        std::string error;
        EXPECT_FALSE(Build(Scene("{}", "{}", "{\"" + c.field + "\": " + c.value + "}"), build, error))
            << c.field << " " << c.value;
        const std::string place = "components[1].fields." + c.field + ": the field \"" + c.field +
                                  "\" of ParticleSystemRenderer takes";
        EXPECT_NE(error.find(place), std::string::npos) << c.field << " " << c.value << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Each field given reaches the loaded renderer; the stream list at its longest keeps all 45.
TEST_F(PlayerDataParticlesTest, EveryRendererFieldReachesTheLoadedRenderer)
{
    std::string streams = "[";
    for (int i = 0; i < 45; ++i)
        streams += std::to_string(44 - i) + (i < 44 ? ", " : "]");
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadDescription(Scene("{}", "{}",
                          R"({"m_RenderMode": 4, "m_SortMode": 3, "m_MinParticleSize": 0.125,
                              "m_MaxParticleSize": 0.75, "m_CameraVelocityScale": -2, "m_VelocityScale": 0.5,
                              "m_LengthScale": 3, "m_SortingFudge": -7, "m_NormalDirection": 0.25,
                              "m_RenderAlignment": 4, "m_Pivot": [1, -2, 3], "m_UseCustomVertexStreams": true,
                              "m_EnableGPUInstancing": false, "m_ApplyActiveColorSpace": false,
                              "m_VertexStreams": )" +
                              streams + R"(, "m_Mesh": null, "m_Mesh3": null, "m_MaskInteraction": 2})"),
                    engine);
    ASSERT_FALSE(HasFatalFailure());
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindAllObjectsOfType(ParticleSystemRenderer::GetClassRuntimeType(), renderers,
                         ObjectSortMode::kByInstanceID);
    ASSERT_EQ(renderers.size(), 1u);
    const auto* r = static_cast<const ParticleSystemRenderer*>(renderers[0]);
    EXPECT_EQ(r->GetRenderMode(), ParticleRenderMode::kMesh);
    EXPECT_EQ(r->GetSortMode(), 3);
    EXPECT_EQ(r->GetMinParticleSize(), 0.125f);
    EXPECT_EQ(r->GetMaxParticleSize(), 0.75f);
    EXPECT_EQ(r->GetCameraVelocityScale(), -2.0f);
    EXPECT_EQ(r->GetVelocityScale(), 0.5f);
    EXPECT_EQ(r->GetLengthScale(), 3.0f);
    EXPECT_EQ(r->GetSortingFudge(), -7.0f);
    EXPECT_EQ(r->GetNormalDirection(), 0.25f);
    EXPECT_EQ(r->GetRenderAlignment(), 4);
    EXPECT_EQ(r->GetPivot().x, 1.0f);
    EXPECT_EQ(r->GetPivot().y, -2.0f);
    EXPECT_EQ(r->GetPivot().z, 3.0f);
    EXPECT_TRUE(r->GetUseCustomVertexStreams());
    EXPECT_FALSE(r->GetEnableGPUInstancing());
    EXPECT_FALSE(r->GetApplyActiveColorSpace());
    ASSERT_EQ(r->GetVertexStreamCount(), 45);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(r->GetVertexStream(i), 44 - i) << i;
    EXPECT_EQ(r->GetMaskInteraction(), 2);
    EXPECT_EQ(r->GetMesh(0), PPtr<Mesh>());
}

// The mesh slots take listed meshes by path and the built-in meshes by resource name; a path that
// names no mesh refuses the description naming the slot.
TEST_F(PlayerDataParticlesTest, TheMeshSlotsTakeListedAndBuiltInMeshes)
{
    const std::string meshes = R"(, "meshes": [{"path": "meshes/tri", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                                                "subMeshes": [{"indices": [0, 1, 2]}]}]})";
    auto scene = [&](const std::string& fields)
    {
        std::string json = Scene("{}", "{}", fields);
        return json.substr(0, json.size() - 1) + meshes;
    };
    const struct
    {
        const char* fields;
        const char* error;
    } refused[] = {
        {R"({"m_Mesh1": "meshes/none"})", "components[1].fields.m_Mesh1: \"meshes/none\" names no mesh"},
        {R"({"m_Mesh": "Sphere.fbx"})", "components[1].fields.m_Mesh: \"Sphere.fbx\" names no mesh"},
        {R"({"m_Mesh3": "textures/none"})", "components[1].fields.m_Mesh3: \"textures/none\" names no mesh"},
    };
    for (const auto& c : refused)
    {
        PlayerDataBuild build;
        std::string error;
        EXPECT_FALSE(Build(scene(c.fields), build, error)) << c.fields;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.fields << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    PlayerDataBuild build;
    std::string error;
    ASSERT_TRUE(Build(scene(R"({"m_RenderMode": 4, "m_Mesh": "Cube.fbx", "m_Mesh1": "meshes/tri",
                                "m_Mesh2": null, "m_Mesh3": "pyramid.fbx"})"),
                      build, error))
        << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    struct UnloadAtEnd
    {
        ~UnloadAtEnd() { UnloadResourcesAndLevel(); }
    } unloadAtEnd;
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    for (const PlayerDataFile& written : build.files)
    {
        const std::string path =
            folder.Write("Data/" + written.name, std::string(written.bytes.begin(), written.bytes.end()));
        if (written.name == "level0" || written.name == kPlayerDataResourcesName)
            GetPersistentManager().SetPathRemap(written.name.c_str(), path.c_str());
        else if (written.name.find(kPlayerDataDefaultResourcesName) != std::string::npos)
            GetPersistentManager().SetPathRemap(kDefaultResourcesPath, path.c_str());
    }
    ASSERT_EQ(LoadFileCompletely(GetPersistentManager(), "level0"), 0);
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindAllObjectsOfType(ParticleSystemRenderer::GetClassRuntimeType(), renderers,
                         ObjectSortMode::kByInstanceID);
    ASSERT_EQ(renderers.size(), 1u);
    const auto* r = static_cast<const ParticleSystemRenderer*>(renderers[0]);
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(r->GetMesh(0).GetInstanceID(), manager.GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, 10202));
    EXPECT_EQ(r->GetMesh(3).GetInstanceID(), manager.GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, 10213));
    EXPECT_EQ(r->GetMesh(2), PPtr<Mesh>());
    const Mesh* tri = dynamic_cast<const Mesh*>(InstanceIDMapFind(r->GetMesh(1).GetInstanceID()));
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->GetVertexCount(), 3u);
}

TEST_F(PlayerDataParticlesTest, TheLevelStoresTheSystemAsDescribedAndTheBytesRepeat)
{
    const std::string json =
        Scene(R"({"lengthInSec": 3, "looping": false, "stopAction": 3, "autoRandomSeed": false})",
              R"({"InitialModule": {"startLifetime": 2, "startSpeed": {"min": 4, "max": 6},
                   "startColor": {"gradient": {"colorKeys": [[0, 1, 0, 0], [1, 0, 0, 1]],
                                               "alphaKeys": [[0, 1], [1, 0.5]]}},
                   "gravityModifier": 1},
                  "EmissionModule": {"rateOverTime": 40, "bursts": [{"time": 0, "count": 30},
                     {"time": 1, "count": 10, "cycleCount": 3, "repeatInterval": 0.25}]},
                  "ForceModule": {"enabled": true, "x": 0.5, "y": {"min": -1, "max": 2}, "inWorldSpace": true},
                  "ClampVelocityModule": {"enabled": true, "magnitude": 3, "dampen": 0.5, "drag": 0.1,
                                          "multiplyDragByParticleSize": false},
                  "InheritVelocityModule": {"enabled": true, "m_Mode": 1, "m_Curve": 0.75},
                  "NoiseModule": {"enabled": true, "strength": {"min": 0.25, "max": 0.75}, "strengthY": 3,
                                  "separateAxes": true, "frequency": 1.5, "damping": false, "octaves": 2,
                                  "octaveMultiplier": 0.25, "octaveScale": 3, "quality": 1,
                                  "scrollSpeed": 0.5, "remap": {"curve": {"keys": [[0, 1, -2, -2], [1, -1, -2, -2]]},
                                                                "multiplier": 2},
                                  "remapEnabled": true, "rotationAmount": 0.125, "sizeAmount": {"min": 0, "max": 1}},
                  "ColorModule": {"enabled": true, "gradient": {"gradient": {
                      "colorKeys": [[0, 1, 1, 1], [1, 1, 0.5, 0]], "alphaKeys": [[0, 1], [1, 0]]}}},
                  "ColorBySpeedModule": {"enabled": true, "gradient": [1, 0, 0, 1], "range": [2, 6]},
                  "CustomDataModule": {"enabled": true, "mode0": 1, "vectorComponentCount0": 2,
                                       "vector0_1": 7, "mode1": 2, "color1": [0, 1, 0, 1]}})",
              R"({"m_RenderMode": 1, "m_VelocityScale": 0.5, "m_Pivot": [0, 1, 0]})");
    PlayerDataBuild first, second;
    std::string error;
    ASSERT_TRUE(Build(json, first, error)) << error;
    ASSERT_TRUE(Build(json, second, error)) << error;
    ASSERT_EQ(first.files.size(), second.files.size());
    for (size_t i = 0; i < first.files.size(); ++i)
        EXPECT_EQ(first.files[i].bytes, second.files[i].bytes) << first.files[i].name;

    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    ASSERT_EQ(mkdir((folder.Path() + "/Data").c_str(), 0700), 0);
    std::string level;
    for (const PlayerDataFile& file : first.files)
    {
        const std::string written =
            folder.Write("Data/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
        if (file.name == "level0")
            level = written;
    }
    ASSERT_FALSE(level.empty());
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap("level0", level.c_str());
    ASSERT_EQ(LoadFileCompletely(manager, "level0"), 0);

    dynamic_array<Object*> systems(kMemTempAlloc);
    FindAllObjectsOfType(ParticleSystem::GetClassRuntimeType(), systems, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(systems.size(), 1u);
    auto* system = static_cast<ParticleSystem*>(systems[0]);
    const ParticleSystemParameters& p = system->GetParameters();
    EXPECT_EQ(p.lengthInSec, 3.0f);
    EXPECT_FALSE(p.looping);
    EXPECT_EQ(p.stopAction, 3);
    EXPECT_EQ(p.randomSeed, 0u) << "stored as given";
    EXPECT_FALSE(p.autoRandomSeed);
    const ParticleModuleSet& m = system->GetModules();
    EXPECT_EQ(m.initial.startLifetime.scalar, 2.0f);
    EXPECT_EQ(m.initial.startSpeed.GetMode(), kCurveModeRandomConstants);
    EXPECT_EQ(m.initial.startSpeed.minScalar, 4.0f);
    EXPECT_EQ(m.initial.startSpeed.scalar, 6.0f);
    ASSERT_EQ(m.initial.startColor.GetMode(), kGradientModeGradient);
    ASSERT_NE(m.initial.startColor.maxGradient, nullptr);
    EXPECT_EQ(m.initial.startColor.maxGradient->m_NumAlphaKeys, 2);
    EXPECT_FLOAT_EQ(m.initial.startColor.maxGradient->m_Keys[1].a, 0.5f);
    EXPECT_EQ(m.initial.gravityModifier.scalar, 1.0f);
    EXPECT_EQ(m.emission.rateOverTime.scalar, 40.0f);
    ASSERT_EQ(m.emission.m_BurstCount, 2);
    EXPECT_EQ(m.emission.m_Bursts[0].countCurve.scalar, 30.0f);
    EXPECT_EQ(m.emission.m_Bursts[1].time, 1.0f);
    EXPECT_EQ(m.emission.m_Bursts[1].cycleCount, 3);
    EXPECT_FLOAT_EQ(m.emission.m_Bursts[1].repeatInterval, 0.25f);
    EXPECT_TRUE(m.force.enabled);
    EXPECT_EQ(m.force.x.scalar, 0.5f);
    EXPECT_EQ(m.force.y.GetMode(), kCurveModeRandomConstants);
    EXPECT_EQ(m.force.y.minScalar, -1.0f);
    EXPECT_EQ(m.force.y.scalar, 2.0f);
    EXPECT_TRUE(m.force.inWorldSpace);
    EXPECT_FALSE(m.force.randomizePerFrame);
    EXPECT_TRUE(m.clampVelocity.enabled);
    EXPECT_EQ(m.clampVelocity.magnitude.scalar, 3.0f);
    EXPECT_FALSE(m.clampVelocity.separateAxis);
    EXPECT_EQ(m.clampVelocity.dampen, 0.5f);
    EXPECT_FLOAT_EQ(m.clampVelocity.drag.scalar, 0.1f);
    EXPECT_FALSE(m.clampVelocity.multiplyDragByParticleSize);
    EXPECT_TRUE(m.clampVelocity.multiplyDragByParticleVelocity);
    EXPECT_TRUE(m.inheritVelocity.enabled);
    EXPECT_EQ(m.inheritVelocity.m_Mode, kInheritVelocityCurrent);
    EXPECT_EQ(m.inheritVelocity.m_Curve.scalar, 0.75f);
    const NoiseModule& noise = m.noise;
    EXPECT_TRUE(noise.enabled);
    EXPECT_EQ(noise.strength.GetMode(), kCurveModeRandomConstants);
    EXPECT_EQ(noise.strength.minScalar, 0.25f);
    EXPECT_EQ(noise.strength.scalar, 0.75f);
    EXPECT_EQ(noise.strengthY.scalar, 3.0f);
    EXPECT_EQ(noise.strengthZ.scalar, 1.0f) << "left at the default";
    EXPECT_TRUE(noise.separateAxes);
    EXPECT_EQ(noise.frequency, 1.5f);
    EXPECT_FALSE(noise.damping);
    EXPECT_EQ(noise.octaves, 2);
    EXPECT_EQ(noise.octaveMultiplier, 0.25f);
    EXPECT_EQ(noise.octaveScale, 3.0f);
    EXPECT_EQ(noise.quality, 1);
    EXPECT_EQ(noise.scrollSpeed.scalar, 0.5f);
    ASSERT_EQ(noise.remap.GetMode(), kCurveModeCurve);
    EXPECT_EQ(noise.remap.scalar, 2.0f);
    EXPECT_FLOAT_EQ(MinMaxCurveEvaluate(noise.remap, 0.25f, 1.0f), 1.0f) << "2 x (1 - 2 x 0.25)";
    EXPECT_EQ(noise.remapY.GetMode(), kCurveModeCurve) << "left at the default";
    EXPECT_TRUE(noise.remapEnabled);
    EXPECT_EQ(noise.positionAmount.scalar, 1.0f);
    EXPECT_EQ(noise.rotationAmount.scalar, 0.125f);
    EXPECT_EQ(noise.sizeAmount.GetMode(), kCurveModeRandomConstants);
    EXPECT_EQ(noise.sizeAmount.scalar, 1.0f);
    EXPECT_EQ(noise.scrollOffset, 0.0f);
    EXPECT_TRUE(m.color.enabled);
    ASSERT_EQ(m.color.gradient.GetMode(), kGradientModeGradient);
    ASSERT_NE(m.color.gradient.maxGradient, nullptr);
    EXPECT_FLOAT_EQ(m.color.gradient.maxGradient->m_Keys[1].g, 0.5f);
    EXPECT_FLOAT_EQ(m.color.gradient.maxGradient->m_Keys[1].a, 0.0f);
    EXPECT_TRUE(m.colorBySpeed.enabled);
    EXPECT_EQ(m.colorBySpeed.gradient.GetMode(), kGradientModeColor);
    EXPECT_EQ(m.colorBySpeed.range.x, 2.0f);
    EXPECT_EQ(m.colorBySpeed.range.y, 6.0f);
    EXPECT_TRUE(m.customData.enabled);
    EXPECT_EQ(m.customData.mode[0], kCustomDataModeVector);
    EXPECT_EQ(m.customData.vectorComponentCount[0], 2);
    EXPECT_EQ(m.customData.vectors[0][1].scalar, 7.0f);
    EXPECT_EQ(m.customData.mode[1], kCustomDataModeColor);
    EXPECT_EQ(m.customData.vectorComponentCount[1], 4) << "left as constructed";
    EXPECT_EQ(m.customData.color[1].maxColor.g, 1.0f);
    EXPECT_EQ(m.customData.color[1].maxColor.r, 0.0f);

    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindAllObjectsOfType(ParticleSystemRenderer::GetClassRuntimeType(), renderers,
                         ObjectSortMode::kByInstanceID);
    ASSERT_EQ(renderers.size(), 1u) << "the described renderer, and no second one";
    auto* renderer = static_cast<ParticleSystemRenderer*>(renderers[0]);
    EXPECT_EQ(&renderer->GetGameObject(), &system->GetGameObject());
    EXPECT_EQ(renderer->GetRenderMode(), ParticleRenderMode::kStretch);
    EXPECT_EQ(renderer->GetVelocityScale(), 0.5f);
    EXPECT_EQ(renderer->GetPivot().y, 1.0f);
    DeleteLiveObjects();
}

// The sample's Fountain (a local system at the origin, gravity modifier 1, speed limited to 4 on its
// length with dampen 0.5 and drag 0.1 growing with size and speed) played at 60 frames a second: one
// particle's velocity follows the three formulas, integrated here in double precision from the
// velocity it had after its first frame.
TEST_F(PlayerDataParticlesTest, AFountainParticleFollowsGravityLimitAndDragForSixtyFrames)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd; // also when an assertion ends the test early
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* fountain = StartSystem("Fountain");
    ASSERT_NE(fountain, nullptr);
    const ClampVelocityModule& limit = fountain->GetModules().clampVelocity;
    ASSERT_TRUE(limit.enabled);
    ASSERT_FALSE(limit.separateAxis);
    ASSERT_EQ(fountain->GetModules().initial.gravityModifier.scalar, 1.0f);
    // The floor would turn the particle back within the second; bouncing is the next test's.
    fountain->GetModules().collision.enabled = false;

    const float dt = 1.0f / 60.0f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    UpdateImmediate(*fountain, dt, 0, 0, time);
    const ParticleStorage& p = fountain->GetParticles();
    ASSERT_GT(p.GetParticleCount(), 0u);
    const uint32_t seed = p.randomSeed[0];
    const double size = p.startSize[0][0];
    double v[3] = {p.velocity[0][0], p.velocity[1][0], p.velocity[2][0]};
    ASSERT_GT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 4.0) << "born above the limit";

    const double kGravity = -9.81, kLimit = 4.0, kDampen = 0.5, kDrag = 0.1, kPi = 3.14159265358979323846;
    const double damping = 1.0 - std::pow(1.0 - kDampen, 30.0 * double(dt));
    const double area = kPi * (size * 0.5) * (size * 0.5);
    bool limited = false;
    for (int frame = 2; frame <= 61; ++frame)
    {
        UpdateImmediate(*fountain, dt, 0, 0, time);
        v[1] += kGravity * double(dt);
        double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (speed > kLimit)
        {
            limited = true;
            const double scale = (speed + damping * (kLimit - speed)) / speed;
            for (double& axis : v)
                axis *= scale;
            speed *= scale;
        }
        const double slowed = std::max(0.0, speed - kDrag * area * speed * speed * double(dt));
        for (double& axis : v)
            axis *= speed > 0.0 ? slowed / speed : 0.0;

        size_t i = 0;
        while (i < p.GetParticleCount() && p.randomSeed[i] != seed)
            ++i;
        ASSERT_LT(i, p.GetParticleCount()) << "frame " << frame << ": the particle lives 2 s";
        const double reference = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(p.velocity[axis][i], v[axis], 1e-4 * reference + 1e-6)
                << "frame " << frame << " axis " << axis;
        EXPECT_EQ(p.animatedVelocity[1][i], 0.0f) << "only `velocity` carries the Fountain's motion";
    }
    EXPECT_TRUE(limited);
}
// The batch kernel's scalar reference for a gradient of the mode the module runs.
ColorKernelStrategy StrategyOf(const MinMaxGradient& g)
{
    const bool minFixed = g.minGradient != nullptr && g.minGradient->m_Mode != 0;
    const bool maxFixed = g.maxGradient != nullptr && g.maxGradient->m_Mode != 0;
    switch (g.minMaxState)
    {
        case kGradientModeGradient:
            return maxFixed ? ColorKernelStrategy::kGradientFixed : ColorKernelStrategy::kGradientBlend;
        case kGradientModeRandomGradients:
            return minFixed ? (maxFixed ? ColorKernelStrategy::kTwoGradientsFixedFixed
                                        : ColorKernelStrategy::kTwoGradientsFixedBlend)
                            : (maxFixed ? ColorKernelStrategy::kTwoGradientsBlendFixed
                                        : ColorKernelStrategy::kTwoGradientsBlendBlend);
        default:
            return ColorKernelStrategy::kMinMaxGradient;
    }
}

// The sample's Fountain (colour over lifetime) and Smoke (colour by speed) after 120 frames at 60 a
// second: the render colours are exactly the particles' colours through the scalar references of
// colour over lifetime, then colour by speed.
TEST_F(PlayerDataParticlesTest, TheSamplesRenderColoursAtFrame120EqualTheScalarReference)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* systems[] = {StartSystem("Fountain"), StartSystem("Smoke")};
    ASSERT_NE(systems[0], nullptr);
    ASSERT_NE(systems[1], nullptr);
    EXPECT_TRUE(systems[0]->GetModules().color.enabled);
    EXPECT_TRUE(systems[1]->GetModules().colorBySpeed.enabled);

    const float dt = 1.0f / 60.0f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    for (int frame = 1; frame <= 120; ++frame)
        for (ParticleSystem* system : systems)
            UpdateImmediate(*system, dt, 0, 0, time);

    for (ParticleSystem* system : systems)
    {
        SCOPED_TRACE(system->GetGameObject().GetName());
        const ParticleModuleSet& modules = system->GetModules();
        const ParticleStorage& storage = system->GetParticles();
        const size_t count = storage.GetParticleCount();
        ASSERT_GT(count, 0u);
        std::vector<ColorRGBA32> colors(count);
        BuildRenderColors(modules, storage, colors.data(), nullptr, false);

        std::vector<ColorRGBA32> reference((count + 3) & ~size_t(3));
        std::copy(storage.color.begin(), storage.color.begin() + count, reference.begin());
        OptimizedGradient forms[2];
        if (modules.color.enabled)
        {
            MinMaxGradientPrepareKeys(modules.color.gradient, forms);
            ColorKernelApplyReference(storage, reference.data(), modules.color.gradient, forms,
                                      ColorKernelParameter::kAge, StrategyOf(modules.color.gradient), 0.0f,
                                      0.0f);
        }
        if (modules.colorBySpeed.enabled)
        {
            float scale = 0.0f, offset = 0.0f;
            ColorBySpeedScaleOffset(modules.colorBySpeed.range, scale, offset);
            MinMaxGradientPrepareKeys(modules.colorBySpeed.gradient, forms);
            ColorKernelApplyReference(storage, reference.data(), modules.colorBySpeed.gradient, forms,
                                      ColorKernelParameter::kSpeed, StrategyOf(modules.colorBySpeed.gradient),
                                      scale, offset);
        }
        size_t tinted = 0;
        for (size_t i = 0; i < count; ++i)
        {
            ASSERT_EQ(ColorRGBA32ToWord(colors[i]), ColorRGBA32ToWord(reference[i])) << "particle " << i;
            tinted += ColorRGBA32ToWord(colors[i]) != ColorRGBA32ToWord(storage.color[i]) ? 1 : 0;
        }
        EXPECT_GT(tinted, 0u) << "the modules changed some colours";
    }
}

// The sample's Fountain bounces on "Floor" and bursts five "Sparks" where each of its particles dies:
// over two seconds every frame's spark births are five times the Fountain particles that died in it
// (known by their seeds), and no Fountain particle ends a frame below the floor by more than its
// radius.
TEST_F(PlayerDataParticlesTest, TheSampleFountainBouncesOnTheFloorAndBurstsSparksWhereItsParticlesDie)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    // Sparks plays only when Fountain's particles die.
    ParticleSystem* fountain = StartSystem("Fountain", false);
    ParticleSystem* sparks = FindSystem("Sparks");
    ASSERT_NE(fountain, nullptr);
    ASSERT_NE(sparks, nullptr);
    const CollisionModule& collision = fountain->GetModules().collision;
    ASSERT_TRUE(collision.enabled);
    Transform* floor = collision.planes[0];
    ASSERT_NE(floor, nullptr);
    EXPECT_STREQ(floor->GetGameObject().GetName(), "Floor");
    const float floorHeight = floor->GetPosition().y;
    const SubModule& sub = fountain->GetModules().sub;
    ASSERT_EQ(sub.subEmitters.size(), 2u);
    EXPECT_EQ(static_cast<ParticleSystem*>(sub.subEmitters[0].emitter), sparks);
    EXPECT_EQ(sub.subEmitters[0].type, kSubEmitterDeath);
    EXPECT_EQ(sub.subEmitters[0].properties, kSubEmitterInheritColor);

    const float dt = 1.0f / 60.0f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    const ParticleStorage& p = fountain->GetParticles();
    ParticleStorage& s = sparks->GetParticles();
    size_t deaths = 0, bounced = 0;
    for (int frame = 1; frame <= 120; ++frame)
    {
        std::vector<uint32_t> before(p.randomSeed.begin(), p.randomSeed.begin() + p.GetParticleCount());
        const size_t sparksBefore = s.GetParticleCount();
        UpdateImmediate(*fountain, dt, 0, 0, time);
        std::vector<uint32_t> after(p.randomSeed.begin(), p.randomSeed.begin() + p.GetParticleCount());
        size_t died = 0;
        for (uint32_t seed : before)
            died += std::find(after.begin(), after.end(), seed) == after.end() ? 1u : 0u;
        deaths += died;
        EXPECT_EQ(s.GetParticleCount() - sparksBefore, 5 * died) << "frame " << frame;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            const float radius = p.startSize[0][i] * 0.5f;
            EXPECT_GE(p.position[1][i], floorHeight - radius) << "frame " << frame << " particle " << i;
            bounced += p.velocity[1][i] > 0.0f ? 1u : 0u;
        }
        ParticleStorageClear(s);
    }
    EXPECT_GT(deaths, 20u);
    EXPECT_GT(bounced, 0u) << "some particle rose again off the floor";
}
// The sample's "Puffs" is a birth sub-emitter of Fountain: 12 a second from each Fountain particle
// while the particle is between 0.25 s (Puffs' delay) and 1 s old (its 0.75 s cycle, not looping),
// at half the parent's size. Over 90 frames every frame's puffs are the scalar model's: each
// parent's window of the step at the rate, its fraction carried to the next step (the parent's
// first step, shorter than a frame, lies within the delay and so is always a whole frame's).
TEST_F(PlayerDataParticlesTest, TheSamplePuffsFollowTheRateOverEachFountainParticlesActiveWindow)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* fountain = StartSystem("Fountain", false);
    ParticleSystem* puffs = FindSystem("Puffs");
    ASSERT_NE(fountain, nullptr);
    ASSERT_NE(puffs, nullptr);
    const SubModule& sub = fountain->GetModules().sub;
    ASSERT_EQ(sub.subEmitters.size(), 2u);
    EXPECT_EQ(static_cast<ParticleSystem*>(sub.subEmitters[1].emitter), puffs);
    EXPECT_EQ(sub.subEmitters[1].type, kSubEmitterBirth);
    EXPECT_EQ(sub.subEmitters[1].properties, kSubEmitterInheritSize);
    const ParticleSystemParameters& pp = puffs->GetParameters();
    ASSERT_FALSE(pp.looping);
    ASSERT_FLOAT_EQ(pp.lengthInSec, 0.75f);
    ASSERT_FLOAT_EQ(pp.startDelay.scalar, 0.25f);
    ASSERT_FLOAT_EQ(puffs->GetModules().emission.rateOverTime.scalar, 12.0f);

    const float dt = 1.0f / 60.0f, rate = 12.0f, delay = 0.25f, limit = 0.75f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    const ParticleStorage& p = fountain->GetParticles();
    ParticleStorage& s = puffs->GetParticles();
    // Per parent (by seed): the carried fraction, and the seconds of window it has emitted over.
    std::vector<std::pair<uint32_t, float>> carry;
    double windowSeconds = 0.0, births = 0.0;
    size_t parents = 0;
    for (int frame = 1; frame <= 90; ++frame)
    {
        UpdateImmediate(*fountain, dt, 0, 0, time);
        uint32_t model = 0;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            // The parent's seconds past the delay now and a frame ago, as the update forms them.
            const float q = p.invStartLifetime[i];
            const float u = p.agePercent[i] * 0.01f - delay * q;
            const float t1 = u / q;
            const float t0 = ((p.agePercent[i] - dt * 100.0f * q) * 0.01f - delay * q) / q;
            if (!(u >= 0.0f && u < 1.0f && t1 < limit))
                continue;
            auto at = std::find_if(carry.begin(), carry.end(),
                                   [&](const auto& entry) { return entry.first == p.randomSeed[i]; });
            if (at == carry.end())
            {
                carry.emplace_back(p.randomSeed[i], 0.0f);
                at = carry.end() - 1;
            }
            const float a = std::max(t0, 0.0f), b = std::max(t1, 0.0f);
            const float total = at->second + rate * (b - a);
            const uint32_t n = total > 0.0f ? uint32_t(total) : 0u;
            at->second = total - float(n);
            model += n;
            windowSeconds += double(b) - double(a);
        }
        const size_t made = s.GetParticleCount();
        EXPECT_EQ(made, model) << "frame " << frame;
        for (size_t i = 0; i < made; ++i)
        {
            EXPECT_GE(s.startSize[0][i], 0.5f * 0.1f - 1e-5f) << "half the parent's size";
            EXPECT_LE(s.startSize[0][i], 0.5f * 0.3f + 1e-5f) << "half the parent's size";
        }
        births += double(made);
        ParticleStorageClear(s);
    }
    parents = carry.size();
    EXPECT_GT(parents, 30u) << "many Fountain particles reached their window";
    // In all, the rate over the windows, less under one puff a parent for the fractions kept.
    EXPECT_LE(births, rate * windowSeconds + 1e-3);
    EXPECT_GT(births, rate * windowSeconds - double(parents));
}

// The sample's Fountain lights a tenth of its particles with copies of the "Glow" light: a camera's
// light stage over the running sample receives them, at most 8.
TEST_F(PlayerDataParticlesTest, ACamerasLightStageOverTheSampleReceivesAtMostEightParticleLights)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd()
        {
            UnregisterParticleLightsCallback();
            DeleteLiveObjects();
        }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* fountain = StartSystem("Fountain", false);
    ASSERT_NE(fountain, nullptr);
    const LightsModule& lights = fountain->GetModules().lights;
    ASSERT_TRUE(lights.enabled);
    EXPECT_EQ(lights.maxLights, 8);
    EXPECT_FLOAT_EQ(lights.ratio, 0.1f);
    Light* glow = lights.light;
    ASSERT_NE(glow, nullptr);
    EXPECT_STREQ(glow->GetGameObject().GetName(), "Glow");
    EXPECT_EQ(glow->GetType(), LightType::kPoint);

    ParticleFrameTime time;
    time.deltaTime = 1.0f / 60.0f;
    time.unscaledDeltaTime = time.deltaTime;
    time.maximumParticleDeltaTime = 0.03f;
    // A camera that sees the whole sample: no planes, clip space ±100 units about the origin.
    CullingParameters parameters;
    Matrix4x4fSetIdentity(parameters.cullingMatrix);
    for (int axis = 0; axis < 3; ++axis)
        parameters.cullingMatrix.Get(axis, axis) = 0.01f;
    size_t mostLit = 0, mostOffered = 0, framesWithLights = 0;
    for (int frame = 1; frame <= 90; ++frame)
    {
        UpdateImmediate(*fountain, time.deltaTime, 0, 0, time);
        const ParticleStorage& p = fountain->GetParticles();
        size_t lit = 0;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            lit += p.lightBits.Get(i) ? 1u : 0u;
        mostLit = std::max(mostLit, lit);
        CullResults results;
        CullLights(parameters, results);
        size_t particleLights = 0;
        for (const CulledLight& record : results.m_CulledLights.lights)
            particleLights += record.lightData.get() != glow->GetSharedLightData() ? 1u : 0u;
        EXPECT_LE(particleLights, 8u) << "frame " << frame;
        EXPECT_LE(particleLights, lit) << "frame " << frame;
        mostOffered = std::max(mostOffered, particleLights);
        framesWithLights += particleLights > 0 ? 1u : 0u;
    }
    EXPECT_GT(mostLit, 8u) << "more particles carry a light than a camera takes";
    EXPECT_EQ(mostOffered, 8u);
    EXPECT_GT(framesWithLights, 60u);
}
// The first factor in [0, 1] of the particle generator seeded from seed + stream, written out here:
// x = seed + stream, then y, z, w each the previous word times 1812433253 plus 1; one xorshift draw.
double FirstRandomFactor(uint32_t seed, uint32_t stream)
{
    const uint32_t x = seed + stream;
    const uint32_t y = x * 1812433253u + 1u;
    const uint32_t z = y * 1812433253u + 1u;
    const uint32_t w = z * 1812433253u + 1u;
    const uint32_t q = x ^ (x << 11);
    const uint32_t drawn = w ^ (w >> 19) ^ q ^ (q >> 8);
    return double(drawn & 0x7FFFFFu) / 8388607.0;
}

// The sample's Orbit (a local system: no start speed, no shape, orbital z 1.5 rad/s about a centre
// offset in x between -1 and 1, a radial speed falling from 0.5 to 0 over the life, a speed modifier
// between 0.5 and 2 and a world upward drift of 0.5) played at 60 frames a second: from the state
// after frame 30, every particle's position through frame 120 follows the same rules integrated here
// in double precision, turning about its own centre.
TEST_F(PlayerDataParticlesTest, TheSampleOrbitsParticlesCircleTheirCentresForTwoSeconds)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* orbit = StartSystem("Orbit");
    ASSERT_NE(orbit, nullptr);
    const VelocityModule& velocity = orbit->GetModules().velocity;
    ASSERT_TRUE(velocity.enabled);
    ASSERT_TRUE(velocity.inWorldSpace);
    ASSERT_EQ(velocity.radial.minMaxState, kCurveModeCurve);
    ASSERT_TRUE(velocity.radial.IsOptimized()) << "the radial curve runs in its polynomial form";
    ASSERT_EQ(velocity.orbitalOffsetX.minMaxState, kCurveModeRandomConstants);
    ASSERT_EQ(velocity.speedModifier.minMaxState, kCurveModeRandomConstants);

    const float dt = 1.0f / 60.0f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    for (int frame = 1; frame <= 30; ++frame)
        UpdateImmediate(*orbit, dt, 0, 0, time);
    const ParticleStorage& p = orbit->GetParticles();
    ASSERT_TRUE(p.usesSpeedMultiplier);

    struct Tracked
    {
        uint32_t seed;
        double position[3], age, rate, centreX, modifier, turned;
    };
    std::vector<Tracked> tracked;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        Tracked t{p.randomSeed[i],
                  {p.position[0][i], p.position[1][i], p.position[2][i]},
                  p.agePercent[i],
                  p.invStartLifetime[i],
                  0.0,
                  0.0,
                  0.0};
        t.centreX = -1.0 + 2.0 * FirstRandomFactor(t.seed, 0x348BBBC3u);
        t.modifier = 0.5 + 1.5 * FirstRandomFactor(t.seed, 0xBA821F34u);
        EXPECT_NEAR(p.speedMultiplier[i], t.modifier, 1e-6);
        tracked.push_back(t);
    }
    ASSERT_GE(tracked.size(), 5u);

    const double h = double(dt);
    for (int frame = 31; frame <= 120; ++frame)
    {
        UpdateImmediate(*orbit, dt, 0, 0, time);
        for (Tracked& t : tracked)
        {
            const double rho = 0.5 - 0.5 * (t.age * 0.01);
            const double angle = 1.5 * t.modifier * h;
            const double rx = t.position[0] - t.centreX, ry = t.position[1];
            const double qx = std::cos(angle) * rx - std::sin(angle) * ry;
            const double qy = std::sin(angle) * rx + std::cos(angle) * ry;
            const double qz = t.position[2];
            const double length = std::sqrt(qx * qx + qy * qy + qz * qz);
            const double push = length > 0.0 ? rho * t.modifier * h / length : 0.0;
            t.position[0] = t.centreX + qx * (1.0 + push);
            t.position[1] = qy * (1.0 + push) + 0.5 * t.modifier * h;
            t.position[2] = qz * (1.0 + push);
            t.age += t.rate * h * 100.0;
            t.turned += angle;

            size_t i = 0;
            while (i < p.GetParticleCount() && p.randomSeed[i] != t.seed)
                ++i;
            ASSERT_LT(i, p.GetParticleCount()) << "frame " << frame << ": the particle lives 4 s";
            const double reference = std::sqrt(t.position[0] * t.position[0] + t.position[1] * t.position[1] +
                                               t.position[2] * t.position[2]);
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_NEAR(p.position[axis][i], t.position[axis], 1e-3 * reference + 1e-6)
                    << "frame " << frame << " axis " << axis << " seed " << t.seed;
        }
    }
    for (const Tracked& t : tracked)
        EXPECT_GT(t.turned, 1.0) << "every particle turned most of a radian about its centre";
}

// The sample's Comet (trail points for half its particles, lasting 0.3 of a 1.3 s start lifetime,
// at least 0.05 apart) played at 60 frames a second for 90 frames: after every frame each particle's
// ring holds exactly the points the model keeps. The model follows each particle by its seed: born
// after the frame's trail pass, it records from the next frame on, where it is after the frame's
// move, when its seed chooses it and it moved far enough; points expire by the model's rule.
TEST_F(PlayerDataParticlesTest, TheSampleCometsRingsHoldThePointsTheModelKeeps)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* comet = StartSystem("Comet");
    ASSERT_NE(comet, nullptr);
    const TrailModule& trail = comet->GetModules().trail;
    ASSERT_TRUE(trail.KeepsParticlePaths());
    EXPECT_EQ(trail.ratio, 0.5f);
    EXPECT_EQ(trail.lifetime.minMaxState, kCurveModeConstant);
    EXPECT_EQ(trail.lifetime.scalar, 0.3f);
    EXPECT_EQ(trail.minVertexDistance, 0.05f);

    const float dt = 1.0f / 60.0f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    std::map<uint32_t, std::vector<trail_model::Point>> model;
    size_t mostPoints = 0, withTrails = 0, without = 0;
    float clock = trail.GetClock();
    for (int frame = 1; frame <= 90; ++frame)
    {
        // A step over no particles has no pass to run: the clock moves with steps that have them.
        const bool hadParticles = comet->GetParticles().GetParticleCount() > 0;
        UpdateImmediate(*comet, dt, 0, 0, time);
        const ParticleStorage& p = comet->GetParticles();
        ASSERT_TRUE(p.usesTrails);
        const float now = trail.GetClock();
        ASSERT_NEAR(now - clock, hadParticles ? dt : 0.0f, 1e-6) << "frame " << frame << ": one step a frame";
        clock = now;
        std::map<uint32_t, std::vector<trail_model::Point>> next;
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            const uint32_t seed = p.randomSeed[i];
            ASSERT_EQ(next.count(seed), 0u) << "seeds tell the particles apart";
            std::vector<trail_model::Point>& points = next[seed];
            const auto known = model.find(seed);
            if (known != model.end())
            {
                points = known->second;
                const double life = 0.3 / double(p.invStartLifetime[i]);
                const trail_model::Point at{p.position[0][i], p.position[1][i], p.position[2][i], 0.0};
                trail_model::Pass(points, now, life, trail_model::Chosen(seed, 0.5), true, at, 0.05);
            }
            const std::vector<ParticleTrailPoint> ring = trail_model::Ring(p.trails, i);
            ASSERT_EQ(ring.size(), points.size()) << "frame " << frame << " seed " << seed;
            for (size_t k = 0; k < ring.size(); ++k)
            {
                ASSERT_EQ(double(ring[k].position.x), points[k].x) << "frame " << frame << " point " << k;
                ASSERT_EQ(double(ring[k].position.y), points[k].y) << "frame " << frame << " point " << k;
                ASSERT_EQ(double(ring[k].position.z), points[k].z) << "frame " << frame << " point " << k;
                ASSERT_EQ(double(ring[k].time), points[k].time) << "frame " << frame << " point " << k;
            }
            mostPoints = std::max(mostPoints, points.size());
            if (frame == 90)
                (points.empty() ? without : withTrails) += 1;
        }
        model.swap(next);
    }
    EXPECT_GT(withTrails, 5u) << "half the particles keep trails";
    EXPECT_GT(without, 5u) << "the other half keep none";
    EXPECT_GT(mostPoints, 8u) << "rings grew past their first sizes";
}

// The sample's Spinner (a local system of resting particles, 3 s lives, start size 0.5, no rotation
// over the life) speeds up along y with the velocity module's ramp 3 × age; its size is scaled by
// the speed over the range 1 to 3 (0.5 rising to 2) and it turns by the speed over the range 0 to
// 1.5 (0 rising to 4 rad/s). Played at 60 frames a second, one step a frame: from the state after
// frame 30, every particle's size and rotation through frame 120 follow the same rules evaluated
// here in double precision, each step reading the speed of the age it starts at.
TEST_F(PlayerDataParticlesTest, TheSampleSpinnerGrowsAndTurnsWithItsSpeedForNinetyFrames)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* spinner = StartSystem("Spinner");
    ASSERT_NE(spinner, nullptr);
    const ParticleModuleSet& m = spinner->GetModules();
    ASSERT_TRUE(m.velocity.enabled);
    ASSERT_TRUE(m.sizeBySpeed.enabled);
    ASSERT_TRUE(m.rotationBySpeed.enabled);
    ASSERT_FALSE(m.size.enabled);
    ASSERT_FALSE(m.rotation.enabled);
    ASSERT_EQ(m.sizeBySpeed.range, Vector2f(1.0f, 3.0f));
    ASSERT_EQ(m.rotationBySpeed.range, Vector2f(0.0f, 1.5f));
    ASSERT_TRUE(m.sizeBySpeed.curve.IsOptimized()) << "the size curve runs in its polynomial form";
    ASSERT_TRUE(m.rotationBySpeed.curve.IsOptimized());

    const float dt = 1.0f / 60.0f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    for (int frame = 1; frame <= 30; ++frame)
        UpdateImmediate(*spinner, dt, 0, 0, time);
    const ParticleStorage& p = spinner->GetParticles();
    ASSERT_TRUE(p.usesSize);
    ASSERT_TRUE(p.usesRotationalSpeed);

    struct Tracked
    {
        uint32_t seed;
        double age, rate, rotation;
    };
    std::vector<Tracked> tracked;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        tracked.push_back({p.randomSeed[i], p.agePercent[i], p.invStartLifetime[i], p.rotation[2][i]});
    ASSERT_GE(tracked.size(), 4u);

    const double h = double(dt);
    int turningAtFullSpeed = 0, atSmallestSize = 0, growing = 0;
    for (int frame = 31; frame <= 120; ++frame)
    {
        UpdateImmediate(*spinner, dt, 0, 0, time);
        for (Tracked& t : tracked)
        {
            const double speed = 3.0 * (t.age * 0.01);
            const double turnTime = std::clamp(speed / 1.5, 0.0, 1.0);
            const double sizeTime = std::clamp((speed - 1.0) / 2.0, 0.0, 1.0);
            t.rotation += 4.0 * turnTime * h;
            t.age += t.rate * h * 100.0;
            const double size = 0.5 * (0.5 + 1.5 * sizeTime);
            turningAtFullSpeed += turnTime == 1.0 ? 1 : 0;
            atSmallestSize += sizeTime == 0.0 ? 1 : 0;
            growing += sizeTime > 0.0 && sizeTime < 1.0 ? 1 : 0;

            size_t i = 0;
            while (i < p.GetParticleCount() && p.randomSeed[i] != t.seed)
                ++i;
            ASSERT_LT(i, p.GetParticleCount()) << "frame " << frame << ": the particle lives 3 s";
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_EQ(p.velocity[axis][i], 0.0f) << "the speed is the ramp's alone";
            ASSERT_NEAR(p.size[0][i], size, 1e-5 * size) << "frame " << frame << " seed " << t.seed;
            ASSERT_NEAR(p.rotation[2][i], t.rotation, 5e-5 + 1e-5 * std::fabs(t.rotation))
                << "frame " << frame << " seed " << t.seed;
        }
    }
    EXPECT_GT(turningAtFullSpeed, 0) << "some particles reach the top of the turning range";
    EXPECT_GT(atSmallestSize, 0);
    EXPECT_GT(growing, 0) << "some particles pass through the growing range";
}
} // namespace

namespace
{
// The sample's Flipbook (a local system of 2 s particles growing between two linear curves, turning
// at 1 to 3 rad/s about z, running twice through one row of a 4 x 2 sheet picked at random from a
// start frame between 0 and 0.5) stepped on its procedural path at 60 frames a second: after 90
// frames every particle's size, rotation and frame value equal the module rules evaluated here in
// double precision from its age and seed.
TEST_F(PlayerDataParticlesTest, TheSampleFlipbookGrowsTurnsAndFlipsFramesAsTheScalarModel)
{
    std::optional<PlayerDataEngine> engine;
    struct DeleteAtEnd
    {
        ~DeleteAtEnd() { DeleteLiveObjects(); }
    } deleteAtEnd;
    LoadSample(engine);
    ASSERT_FALSE(HasFatalFailure());
    ParticleSystem* flipbook = StartSystem("Flipbook");
    ASSERT_NE(flipbook, nullptr);
    const ParticleModuleSet& modules = flipbook->GetModules();
    ASSERT_TRUE(modules.uv.enabled && modules.size.enabled && modules.rotation.enabled);
    ASSERT_EQ(modules.uv.animationType, kAnimationTypeOneRow);
    ASSERT_EQ(modules.uv.startFrame.minMaxState, kCurveModeRandomConstants);
    ASSERT_EQ(modules.size.curve.minMaxState, kCurveModeRandomCurves);
    ASSERT_TRUE(modules.size.curve.IsOptimized()) << "the size curves run in their polynomial form";
    ASSERT_EQ(modules.rotation.curve.minMaxState, kCurveModeRandomConstants);
    ASSERT_TRUE(flipbook->GetState().proceduralCapable);

    const float dt = 1.0f / 60.0f;
    ParticleFrameTime time;
    time.deltaTime = dt;
    time.unscaledDeltaTime = dt;
    time.maximumParticleDeltaTime = 0.03f;
    for (int frame = 1; frame <= 90; ++frame)
        UpdateImmediate(*flipbook, dt, kParticleUpdateProcedural, 0, time);
    const ParticleStorage& p = flipbook->GetParticles();
    const size_t count = p.GetParticleCount();
    ASSERT_GE(count, 12u) << "12 a second for 1.5 s, none older than 2 s";
    ASSERT_TRUE(p.usesSize);

    std::vector<float> frames((count + 3) & ~size_t(3), -1.0f);
    std::vector<ColorRGBA32> colors(count);
    BuildRenderColors(modules, p, colors.data(), frames.data(), false);

    bool wrapped = false;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t seed = p.randomSeed[i];
        const double t = double(p.agePercent[i]) * 0.01;
        const double lifetime = 1.0 / double(p.invStartLifetime[i]);
        ASSERT_NEAR(lifetime, 2.0, 1e-5);

        const double hi = 0.5 + t, lo = 1.0 - 0.5 * t;
        const double factor = lo + (hi - lo) * FirstRandomFactor(seed, 0x8D2C8431u);
        EXPECT_NEAR(p.size[0][i], 0.4 * std::max(0.0, factor), 1e-5) << "particle " << i;

        const double sign = FirstRandomFactor(seed, 0xFF2BB1A4u) > 0.0 ? 1.0 : -1.0;
        const double omega = 1.0 + 2.0 * FirstRandomFactor(seed, 0x6AED452Eu);
        EXPECT_NEAR(p.rotation[2][i], sign * lifetime * omega * t, 1e-4) << "particle " << i;

        const double start = 0.5 * FirstRandomFactor(seed, 0x56B3DBB0u);
        const double v = start + 0.9999 * t * 2.0;
        const double fraction = v - std::floor(v);
        const double rowStart = std::floor(2.0 * FirstRandomFactor(seed, 0xAF502044u)) * 0.5;
        wrapped = wrapped || v >= 1.0;
        const double got = (double(frames[i]) - rowStart) / 0.5;
        ASSERT_GE(got, -1e-6) << "particle " << i << " stays on its row";
        ASSERT_LE(got, 1.0 + 1e-6) << "particle " << i << " stays on its row";
        const double distance = std::fabs(got - fraction);
        EXPECT_LE(std::min(distance, 1.0 - distance), 1e-5)
            << "particle " << i << " frame " << frames[i] << " model " << rowStart + 0.5 * fraction;
    }
    EXPECT_TRUE(wrapped) << "some particle ran past the row's end into its second cycle";
}
} // namespace
