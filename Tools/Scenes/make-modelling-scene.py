#!/usr/bin/env python3
# Writes Tools/Scenes/modelling.json: the stored model "Stored" (two folded quads in one projection
# group over the checker, no engine mesh: it is built as the component wakes), a described pyramid
# whose vertex records Samples.ModelBuilder reads back, and the camera carrying the builder. Run it
# from anywhere; it reads the modelled-meshes scene for the shared shaders and materials.
import json, math, os

here = os.path.dirname(os.path.abspath(__file__))
src = json.load(open(os.path.join(here, 'modelled-meshes.json')))
d = {}
d['dataFolder'] = 'Data'
d['info'] = {"CFBundleIdentifier": "com.durez.scenes.modelling", "CFBundleShortVersionString": "1.0"}
d['player'] = {"companyName": "Durez Scenes", "productName": "Modelling"}
d['quality'] = src['quality']
physics = {"name": "RazezAraruz.PhysicsModule.dll", "type": 2}
d['scripting'] = {"assemblies": [a for a in src['scripting']['assemblies'] if a != physics] + [physics]}
d['shaders'] = src['shaders'] + [{"path": "shaders/sample-vertex-colour", "file": "Shaders/sample-vertex-colour.json"}]
d['textures'] = src['textures']
mats = {m['name']: m for m in src['materials']}
paint = {"path": "materials/paint", "name": "Paint", "shader": "shaders/sample-vertex-colour"}
d['materials'] = [mats['Box'], mats['Prism'], mats['Checker'], paint]

def sub(a, b): return [a[i]-b[i] for i in range(3)]
def cross(a, b): return [a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0]]
def norm(a):
    l = math.sqrt(sum(x*x for x in a)); return [round(x/l, 5) for x in a]

# A square pyramid, every triangle with vertices of its own, facing out (standard cross of its
# first two edges).
apex = [0, 0.65, 0]
b = [[-0.6, -0.5, -0.6], [0.6, -0.5, -0.6], [0.6, -0.5, 0.6], [-0.6, -0.5, 0.6]]
tris = [[b[0], b[1], apex], [b[1], b[2], apex], [b[2], b[3], apex], [b[3], b[0], apex], [b[0], b[3], b[2]], [b[0], b[2], b[1]]]
verts, normals, uvs, idx = [], [], [], []
for t in tris:
    n = norm(cross(sub(t[1], t[0]), sub(t[2], t[0])))
    centre = [sum(p[i] for p in t)/3 for i in range(3)]
    if sum(n[i]*centre[i] for i in range(3)) < 0:
        t = [t[0], t[2], t[1]]
        n = [-x for x in n]
    for k, p in enumerate(t):
        idx.append(len(verts)); verts.append(p); normals.append(n); uvs.append([[0, 0], [1, 0], [0.5, 1]][k])
d['meshes'] = [{"path": "meshes/pyramid", "name": "Pyramid", "vertices": verts, "normals": normals, "uv": uvs,
                "subMeshes": [{"indices": idx}]}]

camera = {"name": "Camera", "position": [0, 0, -8], "rotation": [0, 0, 0, 1], "tag": "MainCamera",
          "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": [0.1, 0.12, 0.18, 1],
                                                          "orthographic": False, "field of view": 50, "m_RenderingPath": 1}}],
          "scripts": [{"class": "Samples.ModelBuilder", "fields": {
              "stored": {"object": "Stored"}, "described": {"object": "Described"},
              "paint": {"resource": "materials/paint"}, "first": {"resource": "materials/box"},
              "second": {"resource": "materials/prism"}}}]}
sun = [o for o in src['scene']['objects'] if o['name'] == 'Sun'][0]
sun = dict(sun); sun['position'] = [0, 6, -6]
# Two quads folded like an open book, one projection group over the checker: the texture runs on
# across the fold.
qa = [[-0.8, -0.6, 0], [-0.8, 0.6, 0], [0, -0.6, 0], [0, 0.6, 0]]
qb = [[0, -0.6, 0], [0, 0.6, 0], [0.7, -0.6, 0.4], [0.7, 0.6, 0.4]]
faces = []
for q in range(2):
    o = 4 * q
    faces.append({"m_TriangleIndexes": [o, o + 1, o + 2, o + 1, o + 3, o + 2], "m_SmoothGroup": 0,
                  "m_TextureGroupId": 1, "m_FaceMaterial": {"resource": "materials/checker"}})
stored = {"name": "Stored", "position": [-0.9, 2.3, 0],
          "components": [{"class": "MeshFilter"}, {"class": "MeshRenderer"}],
          "scripts": [{"class": "ZuvEvovado.EditableMesh", "fields": {"faces": faces, "positions": qa + qb}}]}
described = {"name": "Described", "position": [0, 0, 4],
             "components": [{"class": "MeshFilter", "fields": {"m_Mesh": "meshes/pyramid"}},
                            {"class": "MeshRenderer", "fields": {"m_Materials": ["materials/prism"]}}]}
d['scene'] = {"path": "Assets/Scenes/Modelling.durez", "objects": [camera, sun, stored, described]}
json.dump(d, open(os.path.join(here, 'modelling.json'), 'w'), indent=1)
