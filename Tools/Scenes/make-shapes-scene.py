#!/usr/bin/env python3
# Writes Tools/Scenes/shapes.json: a lit camera carrying Samples.ShapeGallery, which builds every
# ready-made shape of the modelling package and a spline tube in a 4 x 4 grid. Run it from
# anywhere; it reads the modelled-meshes scene for the shared shaders and materials.
import json, os

here = os.path.dirname(os.path.abspath(__file__))
src = json.load(open(os.path.join(here, 'modelled-meshes.json')))
d = {}
d['dataFolder'] = 'Data'
d['info'] = {"CFBundleIdentifier": "com.durez.scenes.shapes", "CFBundleShortVersionString": "1.0"}
d['player'] = {"companyName": "Durez Scenes", "productName": "Shapes"}
d['quality'] = src['quality']
physics = {"name": "RazezAraruz.PhysicsModule.dll", "type": 2}
d['scripting'] = {"assemblies": [a for a in src['scripting']['assemblies'] if a != physics] + [physics]}
d['shaders'] = src['shaders']
d['textures'] = src['textures']
mats = {m['name']: m for m in src['materials']}
d['materials'] = [mats['Box']]
camera = {"name": "Camera", "position": [0, 0, -24], "rotation": [0, 0, 0, 1], "tag": "MainCamera",
          "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": [0.1, 0.12, 0.18, 1],
                                                          "orthographic": False, "field of view": 50, "m_RenderingPath": 1}}],
          "scripts": [{"class": "Samples.ShapeGallery", "fields": {"material": {"resource": "materials/box"}}}]}
sun = [o for o in src['scene']['objects'] if o['name'] == 'Sun'][0]
sun = dict(sun); sun['position'] = [0, 6, -6]
d['scene'] = {"path": "Assets/Scenes/Shapes.durez", "objects": [camera, sun]}
json.dump(d, open(os.path.join(here, 'shapes.json'), 'w'), indent=1)
