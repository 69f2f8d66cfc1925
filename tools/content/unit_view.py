"""The look pieces of a battle unit that the unit view drives, shared by the
tower and the enemy-side generators: the view's designer fields, the
animation controller's states, the advertisement bubble, the merge hints and
the pooled effect templates (data/Effects/*.prefab.json).
"""
import math

# Effect addresses (data/Effects/<name>.prefab.json).
FX_DEATH = "Effects/Fx_Death"
FX_BEHIT = "Effects/Fx_BeHit"

# Animation-controller states by trigger name; each a pose over its length,
# applied to the child "Body" (scale factor, offsets, turn in degrees).
TOWER_STATES = [
    {"name": "Idle", "length": 1.0, "loop": True},
    {"name": "Attack", "length": 0.18, "scale": [[0, 1], [0.06, 1.1], [0.18, 1]],
     "offsetY": [[0, 0], [0.06, -0.04], [0.18, 0]]},
    {"name": "Birth", "length": 0.3, "scale": [[0, 0.4], [0.18, 1.15], [0.3, 1]]},
    {"name": "Combine", "length": 0.36, "scale": [[0, 1], [0.12, 1.3], [0.26, 0.94], [0.36, 1]]},
    {"name": "BeHit", "length": 0.16, "offsetX": [[0, 0], [0.04, 0.05], [0.08, -0.05], [0.12, 0.03], [0.16, 0]]},
    {"name": "Death", "length": 0.3, "scale": [[0, 1], [0.3, 0]], "next": "-"},
]
MONSTER_STATES = [
    {"name": "Idle", "length": 1.0, "loop": True},
    {"name": "Walk", "length": 0.5, "loop": True, "offsetY": [[0, 0], [0.25, 0.04], [0.5, 0]]},
    {"name": "Attack", "length": 0.2, "scale": [[0, 1], [0.08, 1.12], [0.2, 1]]},
    {"name": "Birth", "length": 0.25, "scale": [[0, 0.3], [0.25, 1]], "next": "Walk"},
    {"name": "BeHit", "length": 0.14, "scale": [[0, 1], [0.05, 0.86], [0.14, 1]], "next": "Walk"},
    {"name": "Death", "length": 0.25, "scale": [[0, 1], [0.25, 0]], "next": "-"},
]


def animator(states, default):
    return {"type": "Animator", "target": "Body", "defaultState": default, "states": states}


def view(flash="Top", hit_fx="", hit_at="", death_fx="", death_at=""):
    v = {"type": "ActorCmpt_View", "flashWhiteMode": flash, "flashWhiteTime": 0.08}
    if hit_fx:
        v.update(HitParticlePrefab=hit_fx, HitParticleTrans=hit_at)
    if death_fx:
        v.update(DeathParticlePrefab=death_fx, DeathParticleTrans=death_at)
    return v


def _shape(name, kind, colour, order, layer="Unit", position=None, **fields):
    node = {"name": name, "components": [dict({"type": "ShapeRenderer", "shape": kind, "color": colour,
                                               "sortingLayerName": layer, "sortingOrder": order}, **fields)]}
    if position:
        node["position"] = position
    return node


def _text(name, text, size, colour, order, position=None, box=(1, 1), key=None):
    """A world text; with `key` it shows that language key's text."""
    node = {"name": name, "components": [{"type": "TextRenderer", "text": text, "fontSize": size, "color": colour,
                                          "size": list(box), "sortingLayerName": "Unit", "sortingOrder": order}]}
    if key:
        node["components"].append({"type": "UILanguageLabel", "key": key})
    if position:
        node["position"] = position
    return node


def _scale_clip(name, keys):
    return {"name": name, "length": keys[-1][0], "wrapMode": "Once",
            "curves": [{"path": "", "property": "localScale", "keys": keys}]}


def ad_bubble():
    """The rewarded-advertisement bubble: a white ring (the renderer the
    tutorial hides), a pale fill and the advertisement mark; hidden by its
    "none" clip, blown up and burst by the others."""
    clips = [
        _scale_clip("anim_tower_none", [[0, 0], [0.01, 0]]),
        _scale_clip("anim_tower_paopao", [[0, 0], [0.22, 1.12], [0.32, 1]]),
        _scale_clip("anim_tower_paopao_broken", [[0, 1], [0.12, 1.3], [0.22, 0]]),
    ]
    return {"name": "AD", "position": [0, 0.15, 0], "components": [{"type": "ClipAnimation", "clips": clips}],
            "children": [
                _shape("GG", "Ring", [1, 1, 1, 1], 40, radius=0.62, lineWidth=0.06),
                _shape("Fill", "Circle", [0.55, 0.85, 1.0, 0.35], 39, radius=0.6),
                _shape("Tag", "RoundedRect", [0.95, 0.35, 0.25, 1], 41, position=[0, -0.5, 0],
                       size=[0.7, 0.26], radius=0.08),
                _text("Label", "广告", 0.18, [1, 1, 1, 1], 42, position=[0, -0.5, -0.01], box=(0.7, 0.26), key="UI_AdMark"),
            ]}


def _tip(name, colour, text, key=None):
    bob = {"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True,
           "tweens": [{"property": "localPosition", "from": [0.3, 0.34, 0], "to": [0.3, 0.44, 0],
                       "duration": 0.45, "ease": "InOutSine", "loops": -1, "yoyo": True}]}
    return {"name": name, "active": False, "position": [0.3, 0.34, 0], "components": [bob], "children": [
        _shape("Badge", "Circle", colour, 30, radius=0.2),
        _shape("Rim", "Ring", [1, 1, 1, 1], 31, radius=0.2, lineWidth=0.035),
        _text("Label", text, 0.22, [1, 1, 1, 1], 32, position=[0, 0, -0.01], box=(0.4, 0.4), key=key),
    ]}


def merge_tips():
    """The merge hints: a green badge "合" (a partner for an ordinary merge)
    and a gold badge for the fourth merge with a gain tower ("合4", "4th")."""
    return [_tip("MergeTip", [0.2, 0.72, 0.3, 1], "合"),
            _tip("MergeTip4", [0.9, 0.68, 0.12, 1], "合4", key="Tower_MergeTip4")]


def effects():
    """The pooled effect templates, by file name: a ring and six sparks that
    grow out and then shrink away (each played again whenever the pooled
    instance is enabled)."""
    def burst(name, colour, radius, grow, life):
        play = {"type": "TweenPlayer", "autoPlay": True, "posesWhenSeen": True, "tweens": [
            {"path": "Grow", "property": "localScale", "from": [0.3, 0.3, 1], "to": [grow, grow, 1],
             "duration": round(life * 0.6, 3), "ease": "OutQuad"},
            {"path": "Grow/Fade", "property": "localScale", "from": [1, 1, 1], "to": [0, 0, 1],
             "duration": round(life * 0.4, 3), "delay": round(life * 0.6, 3), "ease": "InQuad"}]}
        parts = [_shape("Ring", "Ring", colour, 50, layer="Effect", radius=radius, lineWidth=0.05)]
        for k in range(6):
            a = math.radians(60 * k + 30)
            parts.append(_shape(f"Spark{k}", "Circle", colour, 51, layer="Effect",
                                position=[round(radius * math.cos(a), 3), round(radius * math.sin(a), 3), 0],
                                radius=0.06))
        return {"name": name, "components": [play], "children": [
            {"name": "Grow", "children": [{"name": "Fade", "children": parts}]}]}
    return {
        "Fx_Death": burst("Fx_Death", [1.0, 0.85, 0.35, 1], 0.35, 1.4, 0.5),
        "Fx_BeHit": burst("Fx_BeHit", [1.0, 1.0, 1.0, 1], 0.18, 1.0, 0.25),
    }
