#!/usr/bin/env python3
# Writes Tools/Scenes/studio.json: the realtime-GI room of gi.json (its walls, systems, probes,
# emissive panel and sliding point light; the clay sphere gives way to the furniture) with the camera
# carrying Samples.Studio, which furnishes the room at Start with pieces from the modelling
# package's generators and edits them at frame 60. The package's shaders and materials come from
# Tools/Shaders/zuvevovado.json (its picking shaders draw the face pick). Run it from anywhere.
import copy, json, os

here = os.path.dirname(os.path.abspath(__file__))
gi = json.load(open(os.path.join(here, 'gi.json')))
d = {}
d['dataFolder'] = 'Data'
d['info'] = {"CFBundleIdentifier": "com.durez.scenes.studio", "CFBundleShortVersionString": "1.0"}
d['player'] = {"companyName": "Durez Scenes", "productName": "Studio"}
d['include'] = ["../Shaders/zuvevovado.json"]
d['scripting'] = {"assemblies": [
    {"name": "RazezAraruz.dll", "type": 2},
    {"name": "RazezAraruz.CoreModule.dll", "type": 2},
    {"name": "Samples.dll", "type": 0},
    {"name": "ZuvEvovado.dll", "type": 0},
    {"name": "RazezAraruz.PhysicsModule.dll", "type": 2}]}
settings = copy.deepcopy(gi['graphicsSettings'])
settings['alwaysIncludedShaders'] += ["zuvevovado/shaders/picking", "zuvevovado/shaders/face-picker",
                                      "zuvevovado/shaders/vertex-picker", "zuvevovado/shaders/edge-picker"]
d['graphicsSettings'] = settings
d['shaders'] = gi['shaders']


def lit(path, name, colour, shininess=0.2):
    return {"path": path, "name": name, "shader": "shaders/sample-lit",
            "colors": {"_Color": colour + [1], "_SpecColor": [0.25, 0.25, 0.25, 1]},
            "floats": {"_Shininess": shininess}}


d['materials'] = [m for m in gi['materials'] if m['name'] != 'Clay'] + [
    lit("materials/stairs", "Stairs", [0.8, 0.78, 0.72]),
    lit("materials/torus", "Torus", [0.85, 0.35, 0.2], 0.3),
    lit("materials/tube", "Tube", [0.25, 0.45, 0.85], 0.3),
    lit("materials/cube", "Cube", [0.9, 0.75, 0.3]),
    lit("materials/paint", "Paint", [0.95, 0.2, 0.75], 0.3)]
d['meshes'] = [m for m in gi['meshes'] if m['path'] != 'meshes/sphere']
d['animationClips'] = gi['animationClips']
scene = copy.deepcopy(gi['scene'])
scene['path'] = "Assets/Scenes/Studio.durez"
scene['objects'] = [o for o in scene['objects'] if o['name'] != 'Sphere']
camera = [o for o in scene['objects'] if o['name'] == 'Camera'][0]
camera['scripts'] = [{"class": "Samples.Studio", "fields": {
    "stairsMaterial": {"resource": "materials/stairs"}, "torusMaterial": {"resource": "materials/torus"},
    "tubeMaterial": {"resource": "materials/tube"}, "cubeMaterial": {"resource": "materials/cube"},
    "paintMaterial": {"resource": "materials/paint"}, "editFrame": 60}}]
d['scene'] = scene
json.dump(d, open(os.path.join(here, 'studio.json'), 'w'), indent=1)
