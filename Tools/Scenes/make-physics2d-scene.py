#!/usr/bin/env python3
"""Writes physics2d.json beside this script: the 2D objects of the physics sample
(Tools/Physics/sample.json: the Rigidbody2D, BoxCollider2D and PolygonCollider2D objects and its
"physics2d" block), with the same bodies and colliders, each drawn flat by a mesh of its collider's
shape (a box's rectangle around its offset, a polygon's paths cut into triangles by ear clipping)
in a flat colour (an object with a sprite renderer is drawn by its sprite, which its box follows), under an orthographic camera looking along +z (the portrait screen holds the
sample's 2D span of about 11 units across).

The scene adds objects of its own above the sample's (not in the sample, so physics-run's golden is
not theirs): CompositeLedge2D, a static composite collider merging two overlapping boxes into one
outline chain (an L: a long ledge and a wall at its right end), and CompositeLander2D, a box dropped
onto it that comes to rest on the merged outline.

The file is committed; run this again after a change of the sample (python3 make-physics2d-scene.py).
"""
import json, os, shutil

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sample = json.load(open(os.path.join(ROOT, 'Tools/Physics/sample.json')))
CLASSES_2D = ("Rigidbody2D", "BoxCollider2D", "PolygonCollider2D")

def component_class(c):
    return c if isinstance(c, str) else c["class"]

def is_2d(obj):
    return any(component_class(c) in CLASSES_2D for c in obj.get("components", []))

def r5(v): return [round(x, 5) + 0.0 for x in v]

def area2(points):
    return sum(points[i][0]*points[(i+1) % len(points)][1] - points[(i+1) % len(points)][0]*points[i][1]
               for i in range(len(points)))

def ear_clip(points):
    """Triangles (index triples) of a simple polygon, counter-clockwise."""
    idx = list(range(len(points)))
    if area2(points) < 0:
        idx.reverse()
    def cross(o, a, b):
        return (a[0]-o[0])*(b[1]-o[1]) - (a[1]-o[1])*(b[0]-o[0])
    def inside(p, a, b, c):
        return cross(a, b, p) >= 0 and cross(b, c, p) >= 0 and cross(c, a, p) >= 0
    tris = []
    guard = 0
    while len(idx) > 3 and guard < 10000:
        guard += 1
        for k in range(len(idx)):
            i0, i1, i2 = idx[k-1], idx[k], idx[(k+1) % len(idx)]
            a, b, c = points[i0], points[i1], points[i2]
            if cross(a, b, c) <= 0:
                continue
            if any(inside(points[j], a, b, c) for j in idx if j not in (i0, i1, i2)):
                continue
            tris.append((i0, i1, i2)); idx.pop(k); break
    if len(idx) == 3:
        tris.append(tuple(idx))
    return tris

def flat_mesh(path, name, paths):
    """A flat mesh at z = 0 facing -z (towards the camera), both windings so no face is culled."""
    verts, idx = [], []
    for points in paths:
        if len(points) < 3:
            continue
        base = len(verts)
        verts += [[p[0], p[1], 0] for p in points]
        for (a, b, c) in ear_clip(points):
            idx += [base+a, base+c, base+b, base+a, base+b, base+c]
    return {"path": path, "name": name, "vertices": [r5(v) for v in verts],
            "normals": [[0, 0, -1] for _ in verts], "uv": [[0, 0] for _ in verts],
            "subMeshes": [{"indices": idx}]}

def mat(path, name, color):
    return {"path": path, "name": name, "shader": "shaders/sample-flat",
            "colors": {"_Color": color}, "floats": {"_SrcBlend": 1, "_DstBlend": 0}}

materials = [mat("materials/ground", "Ground", [0.55, 0.55, 0.5, 1]),
             mat("materials/box", "Box", [0.85, 0.55, 0.25, 1]),
             mat("materials/polygon", "Polygon", [0.3, 0.65, 0.4, 1]),
             mat("materials/frozen", "Frozen", [0.3, 0.5, 0.85, 1]),
             mat("materials/bullet", "Bullet", [0.9, 0.3, 0.3, 1]),
             {"path": "materials/sprite", "name": "Sprite", "shader": "shaders/sample-sprite"}]
meshes = {}

def box_rect(f):
    s = f.get("m_Size", [1, 1]); o = f.get("m_Offset", [0, 0])
    hx, hy = s[0]/2, s[1]/2
    return [[o[0]-hx, o[1]-hy], [o[0]+hx, o[1]-hy], [o[0]+hx, o[1]+hy], [o[0]-hx, o[1]+hy]]

def mesh_for(obj):
    classes = [component_class(c) for c in obj.get("components", [])]
    if "CompositeCollider2D" in classes:
        # Every contributing box drawn in one mesh: the overlaps fill the same flat colour.
        rects = [box_rect(c.get("fields", {})) for c in obj["components"]
                 if isinstance(c, dict) and c["class"] == "BoxCollider2D" and c.get("fields", {}).get("m_UsedByComposite")]
        key = "meshes/composite2d-" + obj["name"]
        meshes.setdefault(key, flat_mesh(key, "Composite2D", rects)); return key
    for c in obj.get("components", []):
        if isinstance(c, str):
            c = {"class": c}
        f = c.get("fields", {})
        if c["class"] == "BoxCollider2D":
            s = f.get("m_Size", [1, 1]); o = f.get("m_Offset", [0, 0])
            key = "meshes/box2d-%g-%g-%g-%g" % (s[0], s[1], o[0], o[1])
            hx, hy = s[0]/2, s[1]/2
            rect = [[o[0]-hx, o[1]-hy], [o[0]+hx, o[1]-hy], [o[0]+hx, o[1]+hy], [o[0]-hx, o[1]+hy]]
            meshes.setdefault(key, flat_mesh(key, "Box2D", [rect])); return key
        if c["class"] == "PolygonCollider2D":
            o = f.get("m_Offset", [0, 0])
            paths = [[[p[0]+o[0], p[1]+o[1]] for p in path] for path in f.get("m_Points", [])]
            key = "meshes/polygon2d-" + obj["name"]
            meshes.setdefault(key, flat_mesh(key, "Polygon2D", paths)); return key
    return None

def material_for(obj):
    classes = [component_class(c) for c in obj["components"]]
    fields = {}
    for c in obj["components"]:
        if isinstance(c, dict) and c["class"] == "Rigidbody2D":
            fields = c.get("fields", {})
    if "Rigidbody2D" not in classes or fields.get("m_BodyType", 0) == 2:
        return "ground"
    if fields.get("m_Constraints", 0) != 0:
        return "frozen"
    if fields.get("m_CollisionDetection", 0) != 0:
        return "bullet"
    return "polygon" if "PolygonCollider2D" in classes else "box"

objects = [
    {"name": "Camera", "position": [19.25, 8, -10], "tag": "MainCamera",
     "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": [0.08, 0.1, 0.16, 1],
                                                   "orthographic": True, "orthographic size": 12}}]},
]
for obj in sample["scene"]["objects"]:
    if not is_2d(obj):
        continue
    o = json.loads(json.dumps(obj))
    # A sprite renderer draws its own object (the box collider follows its sliced layout).
    m = None if "SpriteRenderer" in [component_class(c) for c in o["components"]] else mesh_for(o)
    for c in o["components"]:
        if isinstance(c, dict) and c["class"] == "SpriteRenderer":
            c.setdefault("fields", {})["m_Materials"] = ["materials/sprite"]
    if m is not None:
        o["components"] = o["components"] + [{"class": "MeshFilter", "fields": {"m_Mesh": m}},
                                             {"class": "MeshRenderer", "fields": {"m_Materials": ["materials/" + material_for(o)]}}]
    objects.append(o)
# The scene's own composite: two overlapping boxes on a static body merged into one outline chain.
objects.append({"name": "CompositeLedge2D", "position": [19, 10, 0],
                "components": [{"class": "Rigidbody2D", "fields": {"m_BodyType": 2}},
                               {"class": "CompositeCollider2D", "fields": {"m_GeometryType": 0}},
                               {"class": "BoxCollider2D", "fields": {"m_Size": [5, 0.5], "m_Offset": [0, -0.25],
                                                                     "m_UsedByComposite": True}},
                               {"class": "BoxCollider2D", "fields": {"m_Size": [1, 2.5], "m_Offset": [2, 0.75],
                                                                     "m_UsedByComposite": True}}]})
objects.append({"name": "CompositeLander2D", "position": [18, 13, 0], "rotation": [0, 0, 0.0871557, 0.9961947],
                "components": ["Rigidbody2D", "BoxCollider2D"]})
for o in objects[-2:]:
    o["components"] = o["components"] + [{"class": "MeshFilter", "fields": {"m_Mesh": mesh_for(o)}},
                                         {"class": "MeshRenderer", "fields": {"m_Materials": ["materials/" + material_for(o)]}}]
scene = {"dataFolder": "Data",
         "info": {"CFBundleIdentifier": "com.durez.scenes.physics2d", "CFBundleShortVersionString": "1.0"},
         "player": {"companyName": "Durez Scenes", "productName": "Physics 2D"},
         "shaders": [{"path": "shaders/sample-flat", "file": "Shaders/sample-flat.json"},
                     {"path": "shaders/sample-sprite", "file": "Shaders/sample-sprite.json"}],
         "materials": materials,
         "meshes": [meshes[k] for k in sorted(meshes)],
         # The sample's textures, copied beside this file as physics2d-NAME (the builder reads files
         # below the description's folder only).
         "textures": [dict(t, file="physics2d-" + t["file"]) for t in sample.get("textures", [])],
         "sprites": sample.get("sprites", []),
         "physics2d": sample["physics2d"],
         "scene": {"path": "Assets/Scenes/Physics2D.durez", "objects": objects}}
for t in sample.get("textures", []):
    shutil.copyfile(os.path.join(ROOT, 'Tools/Physics', t["file"]), os.path.join(ROOT, 'Tools/Scenes', "physics2d-" + t["file"]))
json.dump(scene, open(os.path.join(ROOT, 'Tools/Scenes/physics2d.json'), 'w'), indent=1)
