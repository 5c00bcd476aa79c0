#!/usr/bin/env python3
"""Writes showroom.json beside this script: the lit room of postfx-compute.json (its shaders,
materials, meshes, lights and objects) with colliders on its solids, seen by a deferred HDR camera
that slides forward on a straight path (Samples.Slider) through the post-process layer with temporal
anti-aliasing, and the debug component's light meter and histogram. A global volume holds HDR
grading with the parametric tone curve, bloom with a lens dirt texture, vignette, grain, auto
exposure, screen-space reflections and ambient occlusion, and the scene's fog is on (the layer draws
it as deferred fog); a local box volume (a trigger, blend distance 2) that the camera enters holds
depth of field, chromatic aberration, lens distortion and motion blur. A particle
system waits for the probe's sparks, an overlay canvas shows the focus text under a canvas group,
and Samples.ShowroomProbe drives them (Managed/Samples/Showroom/SampleShowroomProbe.h). The grading
values the probe reads come from showroom-grading.json, shipped as the data file "grading.json";
the dirt texture is showroom-dirt.png, which this script also writes.

The files are committed; run this again after a change of the room (python3 make-showroom-scene.py).
"""
import json, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
room = json.load(open(os.path.join(HERE, 'postfx-compute.json')))

# The camera's path: from z = -6 forward at 3 m/s; at 60 frames a second it is outside the local
# volume's band (z -2 to 0) until frame 80, in it until frame 120, inside the volume after that.
CAMERA_START = [0, 1.6, -6]
CAMERA_SPEED = 3.0
PITCH_DOWN = [0.08716, 0.0, 0.0, 0.99619]   # 10 degrees about x
LOCAL_CENTRE = [0, 1.5, 2]
LOCAL_SIZE = [6, 3, 4]
END_FRAME = 160
# After the end snapshot (a snapshot takes two frames of its own, so showroom.input's end is written
# at frame 177): the monitors are on from update 181.
MONITORS_FRAME = 180


def png(path, width, height, pixel):
    """An 8-bit RGB PNG of pixel(x, y) -> (r, g, b)."""
    rows = b''
    for y in range(height):
        rows += b'\x00' + bytes(c for x in range(width) for c in pixel(x, y))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    body = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
    open(path, 'wb').write(body)


def dirt(x, y):
    """Soft smudges on black: a few discs of falling brightness, fixed positions."""
    spots = [(12, 14, 9, 200), (44, 20, 12, 150), (30, 46, 10, 180), (54, 52, 6, 230), (8, 50, 7, 120)]
    v = 0
    for (cx, cy, r, peak) in spots:
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 < r * r:
            v = max(v, int(peak * (1 - d2 / (r * r))))
    return (v, v, v)


png(os.path.join(HERE, 'showroom-dirt.png'), 64, 64, dirt)


def setting(path, klass, name, values):
    fields = {"active": True, "enabled": {"overridden": True, "value": True}}
    for key, value in values.items():
        fields[key] = {"overridden": True, "value": value}
    return {"path": path, "class": klass, "name": name, "fields": fields}


global_settings = [
    setting("showroom/grading", "Vantorel.Post.ColorGrading", "Showroom Grading", {
        "mode": 1, "tonemapping": 3, "toeStrength": 0.4, "toeLength": 0.6, "shoulderStrength": 0.5,
        "shoulderLength": 1.5, "shoulderAngle": 0.3, "curveGamma": 1.1,
        "temperature": 0.0, "tint": 0.0, "postExposureEv": 0.0, "saturation": 0.0, "contrast": 0.0}),
    setting("showroom/bloom", "Vantorel.Post.Bloom", "Showroom Bloom", {
        "strength": 4.0, "brightnessThreshold": 1.0, "lensDirtIntensity": 6.0}),
    setting("showroom/vignette", "Vantorel.Post.Vignette", "Showroom Vignette", {
        "mode": 0, "intensity": 0.35, "smoothness": 0.4, "color": [0, 0, 0, 1]}),
    setting("showroom/grain", "Vantorel.Post.Grain", "Showroom Grain", {
        "coloredGrain": False, "strength": 0.25, "particleSize": 1.0, "luminanceContribution": 0.8}),
    setting("showroom/exposure", "Vantorel.Post.AutoExposure", "Showroom Exposure", {
        "filtering": [50.0, 95.0], "minimumEv": -2.0, "maximumEv": 2.0, "exposureCompensation": 0.5,
        "adaptationType": 0, "speedUp": 2.0, "speedDown": 1.0}),
    setting("showroom/occlusion", "Vantorel.Post.AmbientOcclusion", "Showroom Occlusion", {
        "method": 0, "darkness": 1.2, "sampleRadius": 0.3, "sampleQuality": 2, "ambientLightingOnly": False}),
    # Reflections at their defaults (Medium): they need compute, so only an ES 3.1 frame shows them.
    setting("showroom/reflections", "Vantorel.Post.ScreenSpaceReflections", "Showroom Reflections", {}),
]
local_settings = [
    setting("showroom/dof", "Vantorel.Post.DepthOfField", "Showroom Depth Of Field", {
        "focusPointDistance": 5.0, "fNumber": 2.0, "lensToFilmDistance": 50.0, "maxBlurSize": 1}),
    setting("showroom/aberration", "Vantorel.Post.ChromaticAberration", "Showroom Aberration", {
        "amount": 0.6, "reducedQuality": False}),
    setting("showroom/distortion", "Vantorel.Post.LensDistortion", "Showroom Distortion", {"amount": 25.0}),
    setting("showroom/motion", "Vantorel.Post.MotionBlur", "Showroom Motion Blur", {
        "rotaryShutterAngle": 180.0, "samplePoints": 10}),
]
assets = global_settings + local_settings + [
    {"path": "showroom/global-profile", "class": "Vantorel.Post.EffectProfile", "name": "Showroom Global",
     "fields": {"settings": [{"asset": s["path"]} for s in global_settings]}},
    {"path": "showroom/local-profile", "class": "Vantorel.Post.EffectProfile", "name": "Showroom Local",
     "fields": {"settings": [{"asset": s["path"]} for s in local_settings]}},
]


def collider_for(obj):
    """The collider the focus ray hits on the room's solids: boxes for the cubes and the ground (a
    thin slab under the plane), spheres for the spheres; the moving cube and the rest have none."""
    mesh = next((c["fields"]["m_Mesh"] for c in obj.get("components", []) if c["class"] == "MeshFilter"), None)
    if mesh is None or obj["name"] == "Moving Cube":
        return None
    if mesh == "meshes/plane":
        return {"class": "BoxCollider", "fields": {"m_Size": [1, 0.02, 1], "m_Center": [0, -0.01, 0]}}
    if mesh == "meshes/cube":
        return {"class": "BoxCollider", "fields": {"m_Size": [1, 1, 1]}}
    if mesh == "meshes/sphere":
        return {"class": "SphereCollider", "fields": {"m_Radius": 0.5}}
    return None


objects = []
objects.append({
    "name": "Showroom Camera", "position": CAMERA_START, "rotation": PITCH_DOWN, "tag": "MainCamera",
    "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 1, "m_BackGroundColor": [0.08, 0.1, 0.16, 1], "orthographic": False,
        "field of view": 60, "m_NormalizedViewPortRect": [0, 0, 1, 1], "m_Depth": 0,
        "m_RenderingPath": 3, "m_ForceIntoRT": True, "m_HDR": True}}],
    "scripts": [
        {"class": "Vantorel.Post.PostProcessLayer", "fields": {
            "volumeMask": 1, "killNaNs": True, "resources": {"asset": "postprocessing/resources"},
            "antialiasing": 3, "blendOrigin": {"object": "Showroom Camera"}}},
        # The debug monitors: the light meter and the histogram, turned on after the probe's end (so
        # the earlier snapshots and the frame the probe reads back are without them); they need
        # compute, so only an ES 3.1 frame draws them.
        {"class": "Vantorel.Post.PostProcessDebug", "fields": {"watchedLayer": {"object": "Showroom Camera"}}},
        {"class": "Samples.MonitorsAfter", "fields": {
            "debug": {"object": "Showroom Camera"}, "frames": MONITORS_FRAME, "lightMeter": True,
            "histogram": True, "waveform": False, "vectorscope": False}},
        {"class": "Samples.Slider", "fields": {"velocity": [0, 0, CAMERA_SPEED]}},
    ]})
# The room only: postfx-compute's camera, volumes, marker and its effect tour (with the tour's volumes,
# the children of "Effect Volumes") stay behind.
left_out = {"Deferred Camera", "Global Volume", "Marker", "Effect Tour", "Effect Volumes"}
for obj in room["scene"]["objects"]:
    if obj["name"] in left_out or obj.get("parent") in left_out:
        left_out.add(obj["name"])
        continue
    obj = json.loads(json.dumps(obj))
    collider = collider_for(obj)
    if collider is not None:
        obj["components"].append(collider)
    objects.append(obj)
objects += [
    {"name": "Global Volume", "position": [0, 0, 0], "scripts": [{"class": "Vantorel.Post.PostProcessVolume",
        "fields": {"isGlobal": True, "weight": 1, "priority": 0, "sharedProfile": {"asset": "showroom/global-profile"}}}]},
    {"name": "Local Volume", "position": LOCAL_CENTRE,
     "components": [{"class": "BoxCollider", "fields": {"m_Size": LOCAL_SIZE, "m_IsTrigger": True}}],
     "scripts": [{"class": "Vantorel.Post.PostProcessVolume", "fields": {
         "isGlobal": False, "blendDistance": 2, "weight": 1, "priority": 1,
         "sharedProfile": {"asset": "showroom/local-profile"}}}]},
    {"name": "Sparks", "position": [0.9, 1.5, 1.2], "components": [
        {"class": "ParticleSystem", "fields": {"lengthInSec": 5, "looping": True, "autoRandomSeed": False,
                                               "randomSeed": 208},
         "modules": {"InitialModule": {"startLifetime": 2.5, "startSpeed": 1.6, "startSize": 0.1,
                                       "startColor": [1, 1, 1, 1], "gravityModifier": 0.3},
                     "ShapeModule": {"type": "Sphere", "radius": {"value": 0.1}},
                     "EmissionModule": {"rateOverTime": 0}}},
        {"class": "ParticleSystemRenderer", "fields": {"m_RenderMode": 0, "m_Materials": ["materials/spark"]}}]},
    {"name": "Interface", "rect": {}, "components": [
        {"class": "Canvas", "fields": {"m_RenderMode": 0}}, {"class": "CanvasGroup"}],
     "scripts": [{"class": "RazezAraruz.UI.CanvasScaler", "fields": {"m_ReferenceResolution": [750, 1334]}}]},
    {"name": "Focus", "parent": "Interface", "rect": {"anchoredPosition": [0, -580], "sizeDelta": [600, 80]},
     "components": [{"class": "CanvasRenderer"}],
     "scripts": [{"class": "RazezAraruz.UI.Text", "fields": {
         "m_FontSettings": {"m_Font": {"resource": "Arial.ttf"}, "m_FontSize": 44, "m_Alignment": 4},
         "m_Text": "focus", "m_Color": [1, 0.95, 0.8, 1], "m_RaycastTarget": False}}]},
    {"name": "Showroom Probe", "position": [0, 0, 0], "scripts": [{"class": "Samples.ShowroomProbe", "fields": {
        "localVolume": {"object": "Local Volume"}, "globalVolume": {"object": "Global Volume"},
        "focusText": {"object": "Focus"}, "fade": {"object": "Interface"}, "sparks": {"object": "Sparks"},
        "gradingFile": "grading.json", "lensDirt": {"resource": "textures/showroom-dirt"}, "sparkFrame": 60, "sparkCount": 50, "sparkColor": [4, 2, 1, 1], "fadeSeconds": 1.0,
        "endFrame": END_FRAME, "maxFocusDistance": 60.0, "eventName": "showroom_end",
        "board": "showroom.frames"}}]},
]

render_settings = dict(room["scene"].get("renderSettings", {}))
render_settings.update({"m_Fog": True, "m_FogColor": [0.62, 0.66, 0.74, 1], "m_FogMode": 1,
                        "m_LinearFogStart": 6, "m_LinearFogEnd": 26})

scene = {
    "include": room["include"],
    "scripting": {"assemblies": [{"name": n, "type": 2} for n in (
        "RazezAraruz.dll", "RazezAraruz.CoreModule.dll", "RazezAraruz.PhysicsModule.dll",
        "RazezAraruz.ParticleSystemModule.dll", "RazezAraruz.UIModule.dll", "RazezAraruz.TextRenderingModule.dll",
        "RazezAraruz.DurezWebRequestModule.dll", "RazezAraruz.JSONSerializeModule.dll",
        "RazezAraruz.ImageConversionModule.dll", "RazezAraruz.DurezAnalyticsModule.dll",
        "RazezAraruz.Analytics.dll", "RazezAraruz.GameCenterModule.dll",
        # The debug component lays the monitors out in its immediate-mode GUI.
        "RazezAraruz.IMGUIModule.dll")] +
        [{"name": "Samples.dll", "type": 0}, {"name": "PostProcessing.dll", "type": 0},
         {"name": "RazezAraruz.UI.dll", "type": 0}]},
    "dataFolder": "Data",
    "dataFiles": [{"path": "grading.json", "file": "showroom-grading.json"}],
    "info": {"CFBundleIdentifier": "com.durez.scenes.showroom", "CFBundleShortVersionString": "1.0"},
    "player": {"companyName": "Durez Scenes", "productName": "Showroom"},
    "quality": room["quality"],
    "qualityShadows": room["qualityShadows"],
    "graphicsSettings": room["graphicsSettings"],
    "shaders": room["shaders"] + [{"path": "shaders/sample-particle", "file": "Shaders/sample-particle.json"}],
    # The room's textures without the tour's lookups.
    "textures": [t for t in room["textures"] if not t["path"].startswith("textures/postfx-lookup")] + [
        {"path": "textures/showroom-dirt", "file": "showroom-dirt.png", "filter": 1, "readable": False},
        {"path": "textures/particle-dot", "file": "particle-dot.png", "filter": 1, "readable": False}],
    "materials": room["materials"] + [
        {"path": "materials/spark", "name": "Spark", "shader": "shaders/sample-particle",
         "textures": {"_MainTex": "textures/particle-dot"}}],
    "meshes": room["meshes"],
    "scene": {"path": "Assets/Scenes/Showroom.durez", "objects": objects, "renderSettings": render_settings},
    "assets": assets,
}
with open(os.path.join(HERE, 'showroom.json'), 'w') as out:
    json.dump(scene, out, indent=1)
    out.write('\n')
