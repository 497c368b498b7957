#!/usr/bin/python3
"""Whether the picture of a message box, grabbed at twice the scale, keeps
hard pixel edges: each pixel of the picture a square of 2 x 2 screen pixels
of one colour, as a picture doubled pixel by pixel is and a smoothly scaled
one is not.

    crisp_check.py GRAB.ppm

The picture is found at the left of the box, below its caption: the first
stretch of columns that differ from the box's grey (the text comes after a
gap, the buttons lie along the box's foot). Prints
what it found; exits 1 when the picture is missing or soft.
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit("crisp: %s is no 8-bit PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, pixels


def main():
    width, height, pixels = read_ppm(sys.argv[1])

    def at(x, y):
        i = (y * width + x) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    # The box's picture: coloured pixels in its left third, above its foot.
    # Below the caption (the rows mostly coloured) and the box's frame, the
    # picture is the first stretch of columns from the left that differ from
    # the box's grey, up to a gap.
    def coloured(x, y):
        r, g, b = at(x, y)
        return max(r, g, b) - min(r, g, b) > 60

    rows = [y for y in range(height * 3 // 4)
            if sum(coloured(x, y) for x in range(width)) <= width // 2]
    rows = [y for y in rows if y > min(rows) + 8]
    margin = 16
    counts = {}
    for y in rows:
        for x in range(margin, width // 3):
            counts[at(x, y)] = counts.get(at(x, y), 0) + 1
    grey = max(counts, key=counts.get)
    columns = [x for x in range(margin, width // 3) if any(at(x, y) != grey for y in rows)]
    xs, ys = [], []
    for x in columns:
        if xs and x > xs[-1] + 8:
            break
        xs.append(x)
    if not xs:
        print("crisp: no picture found in the box")
        return 1
    ys = [y for y in rows if any(at(x, y) != grey for x in range(xs[0], xs[-1] + 1))]
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
    print("crisp: the picture spans %dx%d screen pixels at %d,%d" %
          (right - left + 1, bottom - top + 1, left, top))
    if right - left + 1 < 48:
        print("crisp: the picture is not at twice its size")
        return 1

    # Every 2 x 2 square of the picture, on the grid that fits it best, one
    # colour: the share of squares that are.
    best = 0.0
    for dx in (0, 1):
        for dy in (0, 1):
            whole = squares = 0
            for y in range(top - 2 + dy, bottom + 2, 2):
                for x in range(left - 2 + dx, right + 2, 2):
                    if x < 0 or y < 0 or x + 1 >= width or y + 1 >= height:
                        continue
                    colours = {at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)}
                    squares += 1
                    whole += len(colours) == 1
            best = max(best, whole / squares if squares else 0.0)
    print("crisp: %.1f%% of the picture's 2x2 squares are of one colour" % (100 * best))
    if best < 0.98:
        print("crisp: the picture is soft: scaled smoothly, not pixel by pixel")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
