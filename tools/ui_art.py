#!/usr/bin/env python3
"""Builds the interface and story pictures of Resources/ from art/ui/ and art/story/.

Three kinds of source:
  * hand-drawn SVGs: art/ui/*.svg and art/story/*.svg, one picture each. The output name is
    the file's stem plus ".png"; a stem that already ends in ".jpg" gives a JPEG instead
    ("clear_x.jpg.svg" -> clear_x.jpg).
  * families: art/ui/families/*.tsv tables (one picture per row: the texts and colours) drawn
    through the SVG templates of art/ui/templates/ (buttons with their pressed and disabled
    states, remark bubbles, speech bubbles, stamps, captions, the heart cards).
  * parts: art/ui/parts/*.svg, shared drawings (characters, krill, icons). A source uses one
    with <use href="parts/NAME.svg#ID" .../>; this tool copies the part in (with its <defs>,
    ids prefixed) before rendering, so parts may use gradients and other parts, which
    rsvg-convert's own external references do not allow.

Each expanded SVG is rendered at its own width and height with rsvg-convert, reduced to an
8-bit palette with pngquant (kept as it is when that would lose too much), and written to
Resources/. Fonts: "VL PGothic" for Japanese, "DejaVu Sans" for Latin lettering.

Usage: ui_art.py [--resources DIR] [--work DIR] [--only NAME...] [--list]
"""

import argparse
import concurrent.futures
import copy
import csv
import os
import re
import shutil
import string
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART_UI = os.path.join(ROOT, "art", "ui")
ART_STORY = os.path.join(ROOT, "art", "story")
PARTS = os.path.join(ART_UI, "parts")
TEMPLATES = os.path.join(ART_UI, "templates")
FAMILIES = os.path.join(ART_UI, "families")

SVG_NS = "http://www.w3.org/2000/svg"
XLINK_NS = "http://www.w3.org/1999/xlink"
ET.register_namespace("", SVG_NS)
ET.register_namespace("xlink", XLINK_NS)
HREF = "href"
XHREF = "{%s}href" % XLINK_NS

# The palette every picture shares.
NAVY = "#1d2b53"
CREAM = "#fff4dc"
ORANGE = "#ff9800"
RED = "#e53935"
PINK = "#ff7aa2"
SEA = "#1e88e5"
DEEP = "#0d47a1"
SKY = "#8fd3ff"
SAND = "#ffd98a"

JP_FONT = "VL PGothic"
LATIN_FONT = "DejaVu Sans"
CONDENSED_FONT = "DejaVu Sans Condensed"  # button labels
CONDENSED = 0.86  # its width against LATIN_FONT


# ---------------------------------------------------------------------------------------------
# Parts: inline <use href="parts/NAME.svg#ID"> with the part's defs, ids prefixed.

_part_cache = {}
_URL_REF = re.compile(r"url\(#([\w.-]+)\)")
_PART_REF = re.compile(r"^(?:parts/)?([\w-]+)\.svg#([\w-]+)$")


def _tag(el):
    return el.tag.split("}")[-1]


def _href(el):
    return el.get(HREF) or el.get(XHREF)


def _prefix_ids(root, prefix):
    """Renames every id below root and the local references to them."""
    ids = {el.get("id") for el in root.iter() if el.get("id")}
    if not ids:
        return
    for el in root.iter():
        if el.get("id"):
            el.set("id", prefix + el.get("id"))
        for key, value in list(el.attrib.items()):
            if "url(#" in value:
                el.set(key, _URL_REF.sub(
                    lambda m: "url(#%s)" % (prefix + m.group(1)) if m.group(1) in ids else m.group(0),
                    value))
            elif key in (HREF, XHREF) and value.startswith("#") and value[1:] in ids:
                el.set(key, "#" + prefix + value[1:])


def _load_part(name, chain=()):
    if name in chain:
        raise SystemExit("part %s includes itself (%s)" % (name, " -> ".join(chain + (name,))))
    if name not in _part_cache:
        path = os.path.join(PARTS, name + ".svg")
        if not os.path.exists(path):
            raise SystemExit("missing part %s (%s)" % (name, path))
        tree = ET.parse(path)
        root = tree.getroot()
        expand(root, chain + (name,))
        _prefix_ids(root, "p-%s-" % name)
        defs = [child for d in root.iter("{%s}defs" % SVG_NS) for child in d]
        by_id = {el.get("id"): el for el in root.iter() if el.get("id")}
        _part_cache[name] = (defs, by_id)
    return _part_cache[name]


def _strip_ids(el):
    for sub in el.iter():
        sub.attrib.pop("id", None)


def expand(root, chain=()):
    """Replaces every part reference below root by a copy of the part."""
    parent_of = {child: parent for parent in root.iter() for child in parent}
    added_defs = set()
    defs_el = root.find("{%s}defs" % SVG_NS)
    for use in [el for el in root.iter() if _tag(el) == "use"]:
        ref = _href(use)
        match = _PART_REF.match(ref or "")
        if not match:
            continue
        name, ident = match.groups()
        part_defs, by_id = _load_part(name, chain)
        target = "p-%s-%s" % (name, ident)
        if target not in by_id:
            raise SystemExit("part %s has no element #%s" % (name, ident))
        if name not in added_defs and part_defs:
            if defs_el is None:
                defs_el = ET.Element("{%s}defs" % SVG_NS)
                root.insert(0, defs_el)
            existing = {el.get("id") for el in defs_el}
            for d in part_defs:
                if d.get("id") not in existing:
                    defs_el.append(copy.deepcopy(d))
            added_defs.add(name)
        group = ET.Element("{%s}g" % SVG_NS)
        transform = use.get("transform", "")
        x, y = use.get("x"), use.get("y")
        if x or y:
            transform += " translate(%s %s)" % (x or "0", y or "0")
        if transform.strip():
            group.set("transform", transform.strip())
        for key, value in use.attrib.items():
            if key not in (HREF, XHREF, "x", "y", "transform", "width", "height"):
                group.set(key, value)
        body = copy.deepcopy(by_id[target])
        _strip_ids(body)
        if _tag(body) == "svg":
            body.tag = "{%s}g" % SVG_NS
            for key in ("width", "height", "viewBox", "x", "y"):
                body.attrib.pop(key, None)
        group.append(body)
        parent = parent_of[use]
        index = list(parent).index(use)
        parent.remove(use)
        parent.insert(index, group)


# ---------------------------------------------------------------------------------------------
# Text helpers for the families.

def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def em_width(s, latin_bold=True):
    """Estimated width of s in ems: wide characters 1, bold Latin about 0.68 (caps 0.78)."""
    width = 0.0
    for c in s:
        if unicodedata.east_asian_width(c) in "WF":
            width += 1.0
        elif c == " ":
            width += 0.33
        elif c.isupper() or c.isdigit():
            width += 0.78 if latin_bold else 0.68
        elif c in "!.,:;'|il":
            width += 0.36
        elif c in "?-~()":
            width += 0.5
        else:
            width += 0.68 if latin_bold else 0.58
    return width


def fit(s, max_size, max_width, squeeze=1.0):
    """The font size (at most max_size) at which s fits max_width (squeeze: font width factor)."""
    w = em_width(s) * squeeze
    return max_size if w == 0 else round(min(max_size, max_width / w), 1)


def text_block(lines, x, y, size, fill, stroke, stroke_w, family, weight="bold", anchor="middle",
               line_gap=1.15):
    """SVG <text> elements for lines centred vertically on y, outlined (stroke under fill)."""
    out = []
    top = y - (len(lines) - 1) * size * line_gap / 2
    for i, line in enumerate(lines):
        ly = top + i * size * line_gap + size * 0.36
        out.append(
            '<text x="%.1f" y="%.1f" font-family="%s" font-weight="%s" font-size="%.1f" '
            'text-anchor="%s" fill="%s" stroke="%s" stroke-width="%.1f" stroke-linejoin="round" '
            'paint-order="stroke">%s</text>' % (x, ly, family, weight, size, anchor, fill, stroke,
                                                stroke_w, xml_text(line)))
    return "\n".join(out)


def family_of(s):
    return JP_FONT if any(unicodedata.east_asian_width(c) in "WF" for c in s) else LATIN_FONT


# ---------------------------------------------------------------------------------------------
# Families: table rows -> SVG text.

def read_table(name):
    path = os.path.join(FAMILIES, name + ".tsv")
    with open(path, encoding="utf-8") as f:
        rows = [r for r in csv.DictReader((l for l in f if not l.startswith("#")), delimiter="\t")]
    for r in rows:
        for k, v in r.items():
            r[k] = (v or "").strip().replace("\\n", "\n")
    return rows


def template(name):
    with open(os.path.join(TEMPLATES, name + ".svg"), encoding="utf-8") as f:
        return string.Template(f.read())


# Button looks: face, lip (the darker edge under the face), label fill. Labels are outlined in
# navy, except navy labels (on cream), which get a thin white edge.
BUTTON_STYLES = {
    "primary": ("#ff9800", "#c45f00", "#ffffff"),
    "cream": ("#fff4dc", "#d9b98a", NAVY),
    "sea": ("#1e88e5", "#0d47a1", "#ffffff"),
    "pink": ("#ff7aa2", "#c2456d", "#ffffff"),
    "red": ("#e53935", "#9e1f1c", "#ffffff"),
    "green": ("#43b34a", "#23752a", "#ffffff"),
    "purple": ("#8e5bd6", "#55308f", "#ffffff"),
}
DISABLED = ("#c9c9c9", "#8d8d8d", "#f2f2f2")


def label_font(lines):
    family = family_of(lines[0])
    return (CONDENSED_FONT, CONDENSED) if family == LATIN_FONT else (family, 1.0)


def _darker(hex_colour, f=0.85):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02x%02x%02x" % (int(r * f), int(g * f), int(b * f))


def buttons():
    """Each row gives NAME.png, NAME_on.png (pressed) and NAME_off.png (disabled)."""
    jobs = {}
    for row in read_table("buttons"):
        w, h = int(row["w"]), int(row["h"])
        face, lip, ink = BUTTON_STYLES[row["style"]]
        lines = [l for l in row["label"].split("\n") if l]
        icon = row.get("icon", "")
        for suffix, state in (("", "normal"), ("_on", "pressed"), ("_off", "disabled")):
            f, l, k = (face, lip, ink) if state != "disabled" else DISABLED
            if state == "pressed":
                f = _darker(face)
            lip_h = max(6, round(h * 0.08))
            press = lip_h - 2 if state == "pressed" else 0
            face_h = h - lip_h - 6
            radius = min(int(row["radius"]) if row.get("radius") else h // 2, face_h // 2)
            fields = dict(W=w, H=h, FACE=f, LIP=l, INK=k, NAVY=NAVY, R=radius, FACEW=w - 6,
                          FACEH=face_h, FACEY=3 + press, LIPY=3 + lip_h,
                          HLX=3 + radius * 0.6, HLY=3 + press + face_h * 0.1,
                          HLW=w - 6 - radius * 1.2, HLH=face_h * 0.24, HLR=face_h * 0.12,
                          ICON="", LABEL="", GREY="")
            label_area_top = 3 + press
            label_area_h = h - lip_h - 6
            if state == "disabled":
                fields["GREY"] = 'filter="url(#grey)"'
            edge, edge_w = (("#ffffff", 0.1) if k == NAVY else (NAVY, 0.2))
            if icon:
                icon_size = float(row.get("iconsize") or (label_area_h * 0.62))
                icon_cy = label_area_top + (label_area_h * 0.40 if lines else label_area_h / 2)
                fields["ICON"] = (
                    '<use href="parts/%s.svg#root" transform="translate(%.1f %.1f) scale(%.4f)"/>'
                    % (icon, w / 2 - icon_size / 2, icon_cy - icon_size / 2, icon_size / 100))
                if lines:
                    family, squeeze = label_font(lines)
                    size = fit(max(lines, key=em_width), label_area_h * 0.22, w * 0.88, squeeze)
                    fields["LABEL"] = text_block(lines, w / 2, label_area_top + label_area_h * 0.82,
                                                 size, k, edge, max(3, size * edge_w), family)
            elif lines:
                family, squeeze = label_font(lines)
                max_size = float(row.get("fontsize") or label_area_h * 0.55 / max(1, len(lines)))
                size = fit(max(lines, key=em_width), max_size, w - radius * 0.6 - 20, squeeze)
                fields["LABEL"] = text_block(lines, w / 2, label_area_top + label_area_h / 2, size,
                                             k, edge, max(3, size * edge_w), family)
            jobs[row["name"] + suffix] = template(row.get("template") or "button").substitute(fields)
    return jobs


def bubbles():
    """The bear's remark bubbles: Japanese large, English under it, tail at the bottom left."""
    jobs = {}
    tpl = template("bubble")
    tints = {"posi": "#fff4dc", "nega": "#ffe1e6", "manta": "#e3f4ff", "okiami": "#ffe9f1"}
    for row in read_table("remarks"):
        w, h = 520, 260
        jp, en = row["jp"], row["en"]
        jp_size = fit(jp, 78, w - 70)
        en_size = fit(en, 40, w - 90)
        fields = dict(W=w, H=h, NAVY=NAVY, FILL=tints[row["mood"]],
                      JP=text_block([jp], w / 2, 92, jp_size, "#ffffff" if row["mood"] != "nega" else "#ffffff",
                                    NAVY, jp_size * 0.2, JP_FONT),
                      EN=text_block([en], w / 2, 160, en_size,
                                    RED if row["mood"] == "nega" else "#ff7a00", NAVY, en_size * 0.22,
                                    LATIN_FONT))
        jobs[row["name"]] = tpl.substitute(fields)
    return jobs


def speech():
    """Speech bubbles of Max and the pilot in the Alice game (shown at half size: 150 x 105, the
    width of a character, so neighbours' bubbles keep apart as the characters do)."""
    jobs = {}
    tpl = template("speech")
    colours = {"max": ("#e6ffe9", "#2e9d57"), "eddie": ("#fff6d6", "#e07b00")}
    for row in read_table("speech"):
        w, h = 300, 210
        fill, accent = colours[row["who"]]
        jp_size = fit(row["jp"], 50, w - 56)
        en_size = fit(row["en"], 30, w - 76, CONDENSED)
        fields = dict(W=w, H=h, NAVY=NAVY, FILL=fill,
                      JP=text_block([row["jp"]], w / 2, 62, jp_size, "#ffffff", NAVY, jp_size * 0.22,
                                    JP_FONT),
                      EN=text_block([row["en"]], w / 2, 118, en_size, accent, NAVY, en_size * 0.2,
                                    CONDENSED_FONT))
        jobs[row["name"]] = tpl.substitute(fields)
    return jobs


def stamps():
    """The bear's stickers: a face and a word, on a round sticker with a white edge."""
    jobs = {}
    tpl = template("stamp")
    for row in read_table("stamps"):
        w = h = 240
        jp_size = fit(row["jp"], 50, 200)
        en_size = fit(row["en"], 26, 170)
        fields = dict(W=w, H=h, NAVY=NAVY, BACK=row["colour"], FACE=row["face"],
                      JP=text_block([row["jp"]], 120, 176, jp_size, "#ffffff", NAVY, jp_size * 0.24,
                                    JP_FONT),
                      EN=text_block([row["en"]], 120, 214, en_size, "#ffffff", NAVY, en_size * 0.28,
                                    LATIN_FONT))
        jobs[row["name"]] = tpl.substitute(fields)
    return jobs


def captions():
    """Short two-language banners (under the record stamp)."""
    jobs = {}
    tpl = template("caption")
    for row in read_table("captions"):
        w, h = 420, 130
        jp_size = fit(row["jp"], 50, w - 60)
        en_size = fit(row["en"], 30, w - 80)
        fields = dict(W=w, H=h, NAVY=NAVY, FILL=row["colour"],
                      JP=text_block([row["jp"]], w / 2, 50, jp_size, "#ffffff", NAVY, jp_size * 0.22,
                                    JP_FONT),
                      EN=text_block([row["en"]], w / 2, 98, en_size, "#ffffff", NAVY, en_size * 0.25,
                                    LATIN_FONT))
        jobs[row["name"]] = tpl.substitute(fields)
    return jobs


# Pip positions of the number cards on the 360 x 500 card, as fractions of the pip field.
PIPS = {
    1: [(0.5, 0.5, 3.2)],
    2: [(0.5, 0.0), (0.5, 1.0)],
    3: [(0.5, 0.0), (0.5, 0.5), (0.5, 1.0)],
    4: [(0, 0), (1, 0), (0, 1), (1, 1)],
    5: [(0, 0), (1, 0), (0.5, 0.5), (0, 1), (1, 1)],
    6: [(0, 0), (1, 0), (0, 0.5), (1, 0.5), (0, 1), (1, 1)],
    7: [(0, 0), (1, 0), (0.5, 0.25), (0, 0.5), (1, 0.5), (0, 1), (1, 1)],
    8: [(0, 0), (1, 0), (0.5, 0.25), (0, 0.5), (1, 0.5), (0.5, 0.75), (0, 1), (1, 1)],
    9: [(0, 0), (1, 0), (0, 1 / 3), (1, 1 / 3), (0.5, 0.5), (0, 2 / 3), (1, 2 / 3), (0, 1), (1, 1)],
    10: [(0, 0), (1, 0), (0.5, 1 / 6), (0, 1 / 3), (1, 1 / 3), (0, 2 / 3), (1, 2 / 3), (0.5, 5 / 6),
         (0, 1), (1, 1)],
}
RANKS = {1: "A", 11: "J", 12: "Q", 13: "K"}
COURT = {11: "court_jack", 12: "court_queen", 13: "court_king"}


def cards():
    """The thirteen heart faces trump_01..13 (the back, trump.png, is hand-drawn)."""
    jobs = {}
    tpl = template("card")
    for n in range(1, 14):
        body = []
        if n in COURT:
            body.append('<use href="parts/%s.svg#root" transform="translate(60 95) scale(2.4)"/>'
                        % COURT[n])
        else:
            x0, x1, y0, y1 = 110, 250, 120, 380
            for pip in PIPS[n]:
                px, py = x0 + pip[0] * (x1 - x0), y0 + pip[1] * (y1 - y0)
                scale = pip[2] if len(pip) > 2 else 0.62
                flip = " rotate(180)" if pip[1] > 0.5 else ""
                body.append('<use href="parts/heart.svg#root" transform="translate(%.1f %.1f)%s '
                            'scale(%.3f) translate(-50 -45)"/>' % (px, py, flip, scale))
        rank = RANKS.get(n, str(n))
        jobs["trump_%02d" % n] = tpl.substitute(W=360, H=500, NAVY=NAVY, RED=RED, RANK=rank,
                                                BODY="\n".join(body))
    return jobs


FAMILY_BUILDERS = [buttons, bubbles, speech, stamps, captions, cards]


# ---------------------------------------------------------------------------------------------
# Rendering.

def hand_drawn():
    jobs = {}
    for folder in (ART_UI, ART_STORY):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name.endswith(".svg"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    jobs[name[:-4]] = f.read()
    return jobs


def all_jobs():
    jobs = hand_drawn()
    for builder in FAMILY_BUILDERS:
        for name, svg in builder().items():
            if name in jobs:
                raise SystemExit("%s is both hand-drawn and made by the %s family"
                                 % (name, builder.__name__))
            jobs[name] = svg
    return jobs


def output_name(stem):
    return stem if stem.endswith(".jpg") else stem + ".png"


def render(stem, svg_text, work, resources):
    root = ET.fromstring(svg_text)
    expand(root)
    src = os.path.join(work, stem + ".svg")
    ET.ElementTree(root).write(src, encoding="utf-8", xml_declaration=True)
    png = os.path.join(work, stem + ".raw.png")
    subprocess.run(["rsvg-convert", "--format=png", "-o", png, src], check=True)
    out = os.path.join(resources, output_name(stem))
    if stem.endswith(".jpg"):
        ppm = os.path.join(work, stem + ".ppm")
        with open(ppm, "wb") as f:
            subprocess.run(["pngtopnm", "-mix", "-background=#ffffff", png], stdout=f, check=True,
                           stderr=subprocess.DEVNULL)
        subprocess.run(["cjpeg", "-quality", "88", "-optimize", "-outfile", out, ppm], check=True)
        return out
    quant = os.path.join(work, stem + ".q.png")
    result = subprocess.run(["pngquant", "--quality=65-95", "--speed", "1", "--strip", "--force",
                             "--output", quant, png], stderr=subprocess.DEVNULL)
    chosen = quant if result.returncode == 0 else png
    subprocess.run(["optipng", "-quiet", "-o2", chosen], check=True)
    shutil.copyfile(chosen, out)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--resources", default=os.path.join(ROOT, "Resources"))
    parser.add_argument("--work", help="keep the expanded SVGs here (default: a temporary folder)")
    parser.add_argument("--only", nargs="*", help="render just these stems")
    parser.add_argument("--list", action="store_true", help="print the output names and stop")
    args = parser.parse_args()

    jobs = all_jobs()
    for name in os.listdir(PARTS):  # load the shared parts once, before the worker threads
        if name.endswith(".svg"):
            _load_part(name[:-4])
    if args.list:
        for stem in sorted(jobs):
            print(output_name(stem))
        return 0
    if args.only:
        unknown = [s for s in args.only if s not in jobs]
        if unknown:
            raise SystemExit("unknown pictures: " + " ".join(unknown))
        jobs = {s: jobs[s] for s in args.only}

    work = args.work or tempfile.mkdtemp(prefix="ui_art.")
    os.makedirs(work, exist_ok=True)
    os.makedirs(args.resources, exist_ok=True)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        futures = {pool.submit(render, s, t, work, args.resources): s for s, t in jobs.items()}
        for future in concurrent.futures.as_completed(futures):
            try:
                future.result()
            except Exception as e:  # report every broken picture, not just the first
                failures += 1
                print("failed: %s: %s" % (futures[future], e), file=sys.stderr)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    print("%d pictures written to %s%s" % (len(jobs) - failures, args.resources,
                                           ", %d failed" % failures if failures else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
