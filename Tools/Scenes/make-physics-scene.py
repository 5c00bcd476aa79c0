#!/usr/bin/env python3
"""Writes physics.json beside this script: the objects of the physics sample (Tools/Physics/sample.json),
with the same bodies, colliders (and their physic materials) and scripts, each drawn by a mesh of its collider's shape and size
(boxes, UV spheres, capsules along x, their triangles wound outwards; a mesh collider's own mesh
flat-shaded, a hull wound outwards and an open surface facing up; a wheel collider a sphere of its
radius), under a camera and a sun. The trigger zone is not drawn. The sample's meshes come along
as the colliders name them (baked as the sample bakes them).

The file is committed; run this again after a change of the sample (python3 make-physics-scene.py).
"""
import json, math, os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sample = json.load(open(os.path.join(ROOT, 'Tools/Physics/sample.json')))

def sub(a, b): return [a[0]-b[0], a[1]-b[1], a[2]-b[2]]
def cross(a, b): return [a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0]]
def dot(a, b): return a[0]*b[0]+a[1]*b[1]+a[2]*b[2]
def r5(v): return [round(x, 5) + 0.0 for x in v]

def finish(path, name, verts, normals, tris):
    idx = []
    for (a, b, c) in tris:
        n = cross(sub(verts[b], verts[a]), sub(verts[c], verts[a]))
        centroid = [(verts[a][i]+verts[b][i]+verts[c][i])/3 for i in range(3)]
        if dot(n, centroid) < 0:
            b, c = c, b
        idx += [a, b, c]
    return {"path": path, "name": name, "vertices": [r5(v) for v in verts],
            "normals": [r5(n) for n in normals], "uv": [[0, 0] for _ in verts],
            "subMeshes": [{"indices": idx}]}

def box(path, name, size):
    hx, hy, hz = size[0]/2, size[1]/2, size[2]/2
    verts, normals, tris = [], [], []
    for axis in range(3):
        for sign in (-1, 1):
            n = [0, 0, 0]; n[axis] = sign
            u, v = [(1, 2), (0, 2), (0, 1)][axis]
            base = len(verts)
            for (su, sv) in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0, 0, 0]; p[axis] = sign; p[u] = su; p[v] = sv
                verts.append([p[0]*hx, p[1]*hy, p[2]*hz]); normals.append(n)
            tris += [(base, base+1, base+2), (base, base+2, base+3)]
    return finish(path, name, verts, normals, tris)

def sphere(path, name, radius, rings=12, segments=20):
    verts, normals, tris = [], [], []
    for i in range(rings+1):
        th = math.pi * i / rings
        for j in range(segments+1):
            ph = 2*math.pi*j/segments
            n = [math.sin(th)*math.cos(ph), math.cos(th), math.sin(th)*math.sin(ph)]
            verts.append([radius*x for x in n]); normals.append(n)
    for i in range(rings):
        for j in range(segments):
            a = i*(segments+1)+j; b = a+segments+1
            if i != 0: tris.append((a, b, a+1))
            if i != rings-1: tris.append((a+1, b, b+1))
    return finish(path, name, verts, normals, tris)

def capsule_x(path, name, radius, height, rings=12, segments=20):
    # Along x: two hemispheres of the radius at +-(height/2 - radius).
    half = max(height/2 - radius, 0)
    verts, normals, tris = [], [], []
    rows = []
    for i in range(rings+1):
        th = math.pi * i / rings
        shift = half if i <= rings//2 else -half
        rows.append((th, shift))
        if i == rings//2:
            rows.append((th, -half))
    for (th, shift) in rows:
        for j in range(segments+1):
            ph = 2*math.pi*j/segments
            n = [math.cos(th), math.sin(th)*math.cos(ph), math.sin(th)*math.sin(ph)]
            verts.append([radius*n[0]+shift, radius*n[1], radius*n[2]]); normals.append(n)
    for i in range(len(rows)-1):
        for j in range(segments):
            a = i*(segments+1)+j; b = a+segments+1
            if i != 0: tris.append((a, b, a+1))
            if i != len(rows)-2: tris.append((a+1, b, b+1))
    return finish(path, name, verts, normals, tris)

sample_meshes = {m["path"]: m for m in sample.get("meshes", [])}

def flat(path, name, described, convex):
    # One vertex a triangle corner with the face's normal: outwards for a hull, upwards for an open
    # surface.
    src = described["vertices"]
    idx = described["subMeshes"][0]["indices"]
    verts, normals, out = [], [], []
    for t in range(0, len(idx), 3):
        a, b, c = (src[i] for i in idx[t:t+3])
        n = cross(sub(b, a), sub(c, a))
        centroid = [(a[i]+b[i]+c[i])/3 for i in range(3)]
        if (convex and dot(n, centroid) < 0) or (not convex and n[1] < 0):
            b, c = c, b
            n = [-x for x in n]
        length = math.sqrt(dot(n, n))
        n = [x/length for x in n]
        base = len(verts)
        verts += [a, b, c]; normals += [n, n, n]; out += [base, base+1, base+2]
    return {"path": path, "name": name, "vertices": [r5(v) for v in verts],
            "normals": [r5(n) for n in normals], "uv": [[0, 0] for _ in verts],
            "subMeshes": [{"indices": out}]}

def mat(path, name, color, shin):
    return {"path": path, "name": name, "shader": "shaders/sample-lit",
            "colors": {"_Color": color, "_SpecColor": [0.4, 0.4, 0.4, 1]}, "floats": {"_Shininess": shin}}

materials = [mat("materials/floor", "Floor", [0.55, 0.55, 0.5, 1], 0.1),
             mat("materials/crate", "Crate", [0.8, 0.55, 0.25, 1], 0.2),
             mat("materials/ball", "Ball", [0.25, 0.45, 0.8, 1], 0.5),
             mat("materials/log", "Log", [0.45, 0.3, 0.2, 1], 0.2),
             mat("materials/cart", "Cart", [0.3, 0.6, 0.35, 1], 0.3),
             mat("materials/paddle", "Paddle", [0.85, 0.25, 0.3, 1], 0.4),
             mat("materials/zone", "Zone", [0.9, 0.85, 0.3, 1], 0.1),
             mat("materials/trough", "Trough", [0.5, 0.62, 0.7, 1], 0.2),
             mat("materials/rock", "Rock", [0.42, 0.4, 0.38, 1], 0.1),
             mat("materials/tyre", "Tyre", [0.12, 0.12, 0.13, 1], 0.3)]
meshes = {}
def mesh_for(obj):
    for c in obj.get("components", []):
        if not isinstance(c, dict):
            c = {"class": c}
        f = c.get("fields", {})
        if c["class"] == "BoxCollider":
            s = f.get("m_Size", [1, 1, 1])
            key = "meshes/box-%g-%g-%g" % tuple(s)
            meshes.setdefault(key, box(key, "Box", s)); return key
        if c["class"] == "SphereCollider":
            r = f.get("m_Radius", 0.5); key = "meshes/sphere-%g" % r
            meshes.setdefault(key, sphere(key, "Sphere", r)); return key
        if c["class"] == "MeshCollider":
            described = sample_meshes[f["m_Mesh"]]; key = "meshes/drawn-" + described["name"].lower()
            meshes.setdefault(key, flat(key, described["name"], described, f.get("m_Convex", False))); return key
        if c["class"] == "WheelCollider":
            r = f.get("m_Radius", 0.5); key = "meshes/sphere-%g" % r
            meshes.setdefault(key, sphere(key, "Sphere", r)); return key
        if c["class"] == "CapsuleCollider":
            r = f.get("m_Radius", 0.5); h = f.get("m_Height", 2); key = "meshes/capsule-%g-%g" % (r, h)
            meshes.setdefault(key, capsule_x(key, "Capsule", r, h)); return key
    return None
material_of = {"Floor": "floor", "CrateLow": "crate", "CrateMiddle": "crate", "CrateTop": "crate",
               "BallHigh": "ball", "BallLow": "ball", "Log": "log", "Cart": "cart", "Rider": "ball",
               "Paddle": "paddle", "Zone": "zone", "Trough": "trough", "Rock": "rock", "WheelCart": "cart",
               "CartWheelFrontLeft": "tyre", "CartWheelFrontRight": "tyre", "CartWheelRearLeft": "tyre",
               "CartWheelRearRight": "tyre"}
objects = [
    {"name": "Camera", "position": [0, 10, -17], "rotation": [0.21644, 0, 0, 0.9763], "tag": "MainCamera",
     "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": [0.08, 0.1, 0.16, 1],
                                                   "orthographic": False, "field of view": 60,
                                                   "m_Depth": 0, "m_NormalizedViewPortRect": [0, 0, 1, 1],
                                                   "m_RenderingPath": 1}}]},
    {"name": "Sun", "position": [0, 8, 0], "rotation": [0.40822, 0.23457, -0.10938, 0.87543],
     "components": [{"class": "Light", "fields": {"m_Type": 1, "m_Color": [1, 0.95, 0.85, 1], "m_Intensity": 1.0}}]},
]
# The sample's 2D objects are drawn by physics2d.json (make-physics2d-scene.py).
CLASSES_2D = ("Rigidbody2D", "BoxCollider2D", "PolygonCollider2D")
def is_2d(obj):
    return any((c if isinstance(c, str) else c["class"]) in CLASSES_2D for c in obj.get("components", []))
for obj in sample["scene"]["objects"]:
    if is_2d(obj):
        continue
    o = json.loads(json.dumps(obj))
    m = mesh_for(o)
    if m is not None and o["name"] != "Zone":
        o["components"] = o["components"] + [{"class": "MeshFilter", "fields": {"m_Mesh": m}},
                                             {"class": "MeshRenderer", "fields": {"m_Materials": ["materials/" + material_of[o["name"]]]}}]
    objects.append(o)
scene = {"dataFolder": "Data",
         "info": {"CFBundleIdentifier": "com.durez.scenes.physics", "CFBundleShortVersionString": "1.0"},
         "player": {"companyName": "Durez Scenes", "productName": "Physics"},
         "quality": "Ultra",
         "shaders": [{"path": "shaders/sample-lit", "file": "Shaders/sample-lit.json"}],
         "materials": materials,
         "meshes": [meshes[k] for k in sorted(meshes)] + sample.get("meshes", []),
         "physicMaterials": sample.get("physicMaterials", []),
         "scene": {"path": "Assets/Scenes/Physics.durez", "objects": objects,
                   "renderSettings": {"m_AmbientMode": 1, "m_AmbientSkyColor": [0.2, 0.24, 0.32, 1],
                                      "m_AmbientEquatorColor": [0.14, 0.13, 0.12, 1],
                                      "m_AmbientGroundColor": [0.06, 0.05, 0.04, 1], "m_AmbientIntensity": 1}}}
json.dump(scene, open(os.path.join(ROOT, 'Tools/Scenes/physics.json'), 'w'), indent=1)
