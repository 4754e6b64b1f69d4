#!/usr/bin/env python3
"""Draws the demo screen's pictures into Resources/demo/ (PNG, RGBA).

Plain Python (no imaging library): each picture is a signed-distance shape,
anti-aliased over one pixel. Run it again after changing a shape:
    python3 desktop/make_demo_assets.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources", "demo")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) with 0..255 ints; x, y at the pixel centre."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(bytes(pixel(x + 0.5, y + 0.5)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def coverage(distance):
    """Inside (< 0) to outside (> 0), smoothed over one pixel."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - (hw - r)
    qy = abs(y - cy) - (hh - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def segment(x, y, ax, ay, bx, by):
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - vx * t, py - vy * t)


def over(top, bottom):
    """Composites top over bottom; colours as (r, g, b, a) floats 0..1."""
    a = top[3] + bottom[3] * (1 - top[3])
    if a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a for i in range(3)]
    return (mix[0], mix[1], mix[2], a)


def to_bytes(c):
    return tuple(int(round(max(0.0, min(1.0, v)) * 255)) for v in c)


def rgb(hex_colour, alpha=1.0):
    return (int(hex_colour[0:2], 16) / 255, int(hex_colour[2:4], 16) / 255,
            int(hex_colour[4:6], 16) / 255, alpha)


def with_alpha(c, a):
    return (c[0], c[1], c[2], c[3] * a)


def button(fill, rim):
    w, h = 220, 72

    def px(x, y):
        d = rounded_box(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, 22)
        body = with_alpha(rim, coverage(d))
        inner = with_alpha(fill, coverage(d + 4))
        shine = with_alpha((1, 1, 1, 1), 0.18 * coverage(d + 8) * (1 if y < h * 0.45 else 0))
        return to_bytes(over(shine, over(inner, body)))
    return w, h, px


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = {}

    # A soft white dot for particles: alpha falls off smoothly to the rim.
    def dot(x, y):
        r = math.hypot(x - 16, y - 16) / 16
        a = max(0.0, 1 - r) ** 1.6
        return to_bytes((1, 1, 1, a))
    pictures["dot.png"] = (32, 32, dot)

    pictures["button_normal.png"] = button(rgb("2f8fd8"), rgb("17497a"))
    pictures["button_pressed.png"] = button(rgb("1f6aa8"), rgb("0f3358"))
    pictures["button_disabled.png"] = button(rgb("9aa3ab"), rgb("5d646b"))

    def check_bg(x, y):
        d = rounded_box(x, y, 28, 28, 26, 26, 9)
        return to_bytes(over(with_alpha(rgb("ffffff"), coverage(d + 4)),
                             with_alpha(rgb("34495e"), coverage(d))))
    pictures["check_bg.png"] = (56, 56, check_bg)

    def check_mark(x, y):
        d = min(segment(x, y, 14, 29, 24, 40), segment(x, y, 24, 40, 43, 16)) - 4.5
        return to_bytes(with_alpha(rgb("27ae60"), coverage(d)))
    pictures["check_cross.png"] = (56, 56, check_mark)

    def bar(colour):
        def px(x, y):
            return to_bytes(with_alpha(colour, coverage(rounded_box(x, y, 160, 10, 159, 9, 9))))
        return 320, 20, px
    pictures["slider_bar.png"] = bar(rgb("4a5560"))
    pictures["slider_progress.png"] = bar(rgb("f39c12"))

    def ball(x, y):
        d = math.hypot(x - 20, y - 20) - 18
        return to_bytes(over(with_alpha(rgb("ffffff"), coverage(d + 3)),
                             with_alpha(rgb("d35400"), coverage(d))))
    pictures["slider_ball.png"] = (40, 40, ball)

    # A manta seen from above, nose to the left: flipping it shows at a glance.
    def manta(x, y):
        # A rhombus of wings, slightly swept back, with a thin tail.
        sweep = 0.25 * abs(y - 40) / 36
        wing_d = (abs(x - 50 - 10 * sweep) / 42 + abs(y - 40) / 36 - 1.0) * 30
        body = with_alpha(rgb("1abc9c"), coverage(wing_d))
        belly = with_alpha(rgb("a3e4d7"), coverage(math.hypot((x - 44) / 1.8, y - 40) - 9))
        tail = with_alpha(rgb("117a65"), coverage(segment(x, y, 86, 40, 124, 40) - 2))
        eye_a = with_alpha(rgb("17202a"), coverage(math.hypot(x - 22, y - 34) - 3))
        eye_b = with_alpha(rgb("17202a"), coverage(math.hypot(x - 22, y - 46) - 3))
        return to_bytes(over(eye_a, over(eye_b, over(belly, over(body, tail)))))
    pictures["manta.png"] = (128, 80, manta)

    for name, (w, h, px) in pictures.items():
        write_png(os.path.join(OUT, name), w, h, px)
        print("wrote", os.path.join("Resources", "demo", name), f"{w}x{h}")


if __name__ == "__main__":
    main()
