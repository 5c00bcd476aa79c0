#!/usr/bin/env python3
"""Writes modelled-meshes.json beside this script: four objects carrying the modelling package's
editable mesh (faces over vertices of their own, shared vertex groups joining the coincident ones),
each with an empty mesh filter and a renderer, under a camera and a sun. Samples.ModelledMeshes on the
camera compiles them at start and picks the face under the screen centre.

- Box: six quads, the four sides in smoothing group 1 (their vertical edges smoothed), top and
  bottom in group 0 (flat).
- Prism: a faceted triangular prism along x (every face in group 0) under the screen centre; its
  front slope is the face the centre ray meets.
- Checker: two coplanar quads of texture group 1 on the checker texture, projected as one surface.
- Grid: a 4 x 4 vertex grid of nine quads sharing their vertices, coloured per vertex.
- Tube: a spline tube component over an empty editable mesh; the sample builds the tube along its
  three control points at start, in the package's default material.
- Volume: a box in front of the prism given the collider role at start (a solid mesh collider,
  the package's collider material), then hidden for play, so the prism shows through.
- Marker: a small box between Box and Checker marked with entity type 2, hidden as it starts.

modelled-meshes-shown.json is the same scene with the volume's visibility not managed and the
marker of a visible type, so both boxes draw.

The files are committed; run this again after a change (python3 make-modelled-meshes-scene.py).
`make scene-frame SCENE=modelled-meshes-shown TOLERANCE=4` plays the second.
"""
import json, math, os

HERE = os.path.dirname(os.path.abspath(__file__))

def sub(a, b): return [a[0]-b[0], a[1]-b[1], a[2]-b[2]]
def cross(a, b): return [a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0]]
def dot(a, b): return a[0]*b[0]+a[1]*b[1]+a[2]*b[2]
def r5(v): return [round(x, 5) + 0.0 for x in v]

class Model:
    def __init__(self):
        self.positions, self.faces, self.colors = [], [], []

    def polygon(self, corners, material, smooth=0, texture_group=-1, outward=None, color=None):
        """A face over new vertices: a triangle or a quad (corners in order), wound so that its
        normal (cross(b - a, c - a)) points along `outward` when given."""
        if outward is not None:
            n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]))
            if dot(n, outward) < 0:
                corners = list(reversed(corners))
        base = len(self.positions)
        self.positions += [r5(c) for c in corners]
        self.colors += [color or [1, 1, 1, 1]] * len(corners)
        tris = [0, 1, 2] if len(corners) == 3 else [0, 1, 2, 0, 2, 3]
        self.add_face([base + i for i in tris], material, smooth, texture_group)

    def add_face(self, indexes, material, smooth=0, texture_group=-1):
        face = {"m_TriangleIndexes": indexes, "m_SmoothGroup": smooth,
                "m_FaceMaterial": {"resource": material}}
        if texture_group != -1:
            face["m_TextureGroupId"] = texture_group
        self.faces.append(face)

    def fields(self, with_colors=False):
        groups = {}
        for i, p in enumerate(self.positions):
            groups.setdefault(tuple(p), []).append(i)
        fields = {"faces": self.faces, "positions": self.positions,
                  "positionGroups": [{"m_Indices": g} for g in groups.values()]}
        if with_colors:
            fields["colors"] = self.colors
        return fields

def box():
    m = Model()
    h = 0.55
    for axis in range(3):
        for sign in (-1, 1):
            u, v = [(1, 2), (0, 2), (0, 1)][axis]
            corners = []
            for (su, sv) in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0, 0, 0]; p[axis] = sign * h; p[u] = su * h; p[v] = sv * h
                corners.append(p)
            outward = [0, 0, 0]; outward[axis] = sign
            m.polygon(corners, "materials/box", smooth=0 if axis == 1 else 1, outward=outward)
    return m

def prism():
    m = Model()
    section = [[-0.5, -0.6], [-0.5, 0.6], [0.55, 0.0]]  # (y, z)
    x0, x1 = -0.7, 0.7
    ends = [[[x, y, z] for (y, z) in section] for x in (x0, x1)]
    m.polygon(ends[0], "materials/prism", outward=[-1, 0, 0])
    m.polygon(ends[1], "materials/prism", outward=[1, 0, 0])
    for i in range(3):
        a, b = section[i], section[(i + 1) % 3]
        corners = [[x0, a[0], a[1]], [x0, b[0], b[1]], [x1, b[0], b[1]], [x1, a[0], a[1]]]
        centre = [sum(p[0] for p in section) / 3, sum(p[1] for p in section) / 3]
        away = [0, (a[0] + b[0]) / 2 - centre[0], (a[1] + b[1]) / 2 - centre[1]]
        m.polygon(corners, "materials/prism", outward=away)
    return m

def checker():
    m = Model()
    for x0 in (-0.6, 0.0):
        m.polygon([[x0, -0.6, 0], [x0 + 0.6, -0.6, 0], [x0 + 0.6, 0.6, 0], [x0, 0.6, 0]],
                  "materials/checker", texture_group=1, outward=[0, 0, -1])
    return m

def grid():
    m = Model()
    n = 4
    for j in range(n):
        for i in range(n):
            m.positions.append(r5([-1.5 + i, 0.0, -1.5 + j]))
            m.colors.append([round(i / (n - 1), 3), round(j / (n - 1), 3), round(1 - i / (n - 1), 3), 1])
    for j in range(n - 1):
        for i in range(n - 1):
            a, b, c, d = j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i
            quad = [m.positions[k] for k in (a, b, c)]
            normal = cross(sub(quad[1], quad[0]), sub(quad[2], quad[0]))
            order = [a, b, c, a, c, d] if normal[1] > 0 else [a, c, b, a, d, c]
            m.add_face(order, "materials/grid")
    return m

def small_box(h):
    m = Model()
    for axis in range(3):
        for sign in (-1, 1):
            u, v = [(1, 2), (0, 2), (0, 1)][axis]
            corners = []
            for (su, sv) in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [0, 0, 0]; p[axis] = sign * h; p[u] = su * h; p[v] = sv * h
                corners.append(p)
            outward = [0, 0, 0]; outward[axis] = sign
            m.polygon(corners, "materials/box", outward=outward)
    return m

def knot(position, in_tangent, out_tangent):
    return {"position": position, "inTangent": in_tangent, "outTangent": out_tangent,
            "rotation": [0, 0, 0, 1]}

def tube():
    return {"name": "Tube", "position": [0, -0.6, -1.0], "rotation": [0.0, 0.0, 0.0, 1.0],
            "components": [{"class": "MeshFilter"}, {"class": "MeshRenderer"}],
            "scripts": [{"class": "ZuvEvovado.EditableMesh"},
                        {"class": "ZuvEvovado.SplineTubeShape",
                         "fields": {"m_Radius": 0.1, "m_Rows": 10, "m_Columns": 12,
                                    "m_ControlPoints": [knot([-1.0, 0, 0], [-1.4, 0, 0.3], [-0.6, 0, -0.3]),
                                                        knot([0, 0.2, 0], [-0.4, 0.2, 0.3], [0.4, 0.2, -0.3]),
                                                        knot([1.0, 0, 0], [0.6, 0, 0.3], [1.4, 0, -0.3])]}}]}

def lit(path, name, color):
    return {"path": path, "name": name, "shader": "shaders/sample-lit",
            "colors": {"_Color": color, "_SpecColor": [0.3, 0.3, 0.3, 1]}, "floats": {"_Shininess": 0.2}}

def modelled(name, position, rotation, model, with_colors=False):
    return {"name": name, "position": position, "rotation": rotation,
            "components": [{"class": "MeshFilter"}, {"class": "MeshRenderer"}],
            "scripts": [{"class": "ZuvEvovado.EditableMesh", "fields": model.fields(with_colors)}]}

def with_script(obj, script):
    obj["scripts"].append(script)
    return obj

def yaw(degrees):
    t = math.radians(degrees) / 2
    return [0.0, round(math.sin(t), 5), 0.0, round(math.cos(t), 5)]

camera_position = [0, 2, -6]
pitch = math.atan2(camera_position[1] - 1, -camera_position[2])
description = {
    "dataFolder": "Data",
    "info": {"CFBundleIdentifier": "com.durez.scenes.modelled-meshes", "CFBundleShortVersionString": "1.0"},
    "player": {"companyName": "Durez Scenes", "productName": "Modelled Meshes"},
    "quality": "Ultra",
    "scripting": {"assemblies": [{"name": "RazezAraruz.dll", "type": 2},
                                 {"name": "RazezAraruz.CoreModule.dll", "type": 2},
                                 {"name": "RazezAraruz.PhysicsModule.dll", "type": 2},
                                 {"name": "Samples.dll", "type": 0},
                                 {"name": "ZuvEvovado.dll", "type": 0}]},
    "shaders": [{"path": "shaders/sample-lit", "file": "Shaders/sample-lit.json"},
                {"path": "shaders/sample-particle", "file": "Shaders/sample-particle.json"}],
    "textures": [{"path": "textures/checker", "file": "ui/checker.png"}],
    "materials": [
        lit("materials/box", "Box", [0.35, 0.55, 0.85, 1]),
        lit("materials/prism", "Prism", [0.85, 0.4, 0.2, 1]),
        lit("materials/picked", "Picked", [0.95, 0.9, 0.2, 1]),
        lit("zuvevovado/default", "Default Face", [0.3, 0.8, 0.55, 1]),
        lit("zuvevovado/collider", "Collider", [0.1, 0.9, 0.2, 1]),
        {"path": "materials/checker", "name": "Checker", "shader": "shaders/sample-particle",
         "textures": {"_MainTex": "textures/checker"}},
        {"path": "materials/grid", "name": "Grid", "shader": "shaders/sample-particle"},
    ],
    "scene": {"path": "Assets/Scenes/ModelledMeshes.durez", "objects": [
        {"name": "Camera", "position": camera_position,
         "rotation": [round(math.sin(pitch / 2), 5), 0.0, 0.0, round(math.cos(pitch / 2), 5)],
         "tag": "MainCamera",
         "components": [{"class": "Camera", "fields": {"m_ClearFlags": 2, "m_BackGroundColor": [0.1, 0.12, 0.18, 1],
                                                      "orthographic": False, "field of view": 50,
                                                      "m_RenderingPath": 1}}],
         "scripts": [{"class": "Samples.ModelledMeshes",
                      "fields": {"models": [{"object": "Box"}, {"object": "Prism"}, {"object": "Checker"},
                                            {"object": "Grid"}, {"object": "Marker"}],
                                 "picked": {"resource": "materials/picked"},
                                 "tubes": [{"object": "Tube"}],
                                 "volumes": [{"object": "Volume"}]}}]},
        {"name": "Sun", "position": [0, 6, -2], "rotation": [0.40822, 0.23457, -0.10938, 0.87543],
         "components": [{"class": "Light", "fields": {"m_Type": 1, "m_Color": [1, 0.96, 0.9, 1],
                                                     "m_Intensity": 1.0}}]},
        modelled("Box", [-0.85, 2.75, 2.5], yaw(35), box()),
        modelled("Prism", [0, 1, 0], yaw(25), prism()),
        modelled("Checker", [0.9, 2.75, 2.5], yaw(-20), checker(), with_colors=True),
        modelled("Grid", [0, -0.3, 1.0], [0.0, 0.0, 0.0, 1.0], grid(), with_colors=True),
        tube(),
        with_script(modelled("Volume", [0, 1.0, -1.3], yaw(10), small_box(0.45)),
                    {"class": "ZuvEvovado.ColliderVolumeBehaviour"}),
        with_script(modelled("Marker", [0.05, 2.75, 2.5], yaw(30), small_box(0.18)),
                    {"class": "ZuvEvovado.LegacyEntityMarker", "fields": {"m_EntityType": 2}}),
    ]},
}

with open(os.path.join(HERE, "modelled-meshes.json"), "w") as out:
    json.dump(description, out, indent=1)
    out.write("\n")

# modelled-meshes-shown.json: the same scene with the volume's visibility left to the user and
# the marker of a visible type, so both boxes draw (the volume in the collider material).
shown = json.loads(json.dumps(description))
for obj in shown["scene"]["objects"]:
    for script in obj.get("scripts", []):
        if script["class"] == "ZuvEvovado.ColliderVolumeBehaviour":
            script["fields"] = {"m_ManageVisibility": False}
        elif script["class"] == "ZuvEvovado.LegacyEntityMarker":
            script["fields"] = {"m_EntityType": 1}
with open(os.path.join(HERE, "modelled-meshes-shown.json"), "w") as out:
    json.dump(shown, out, indent=1)
    out.write("\n")
