#!/usr/bin/env python3
"""Makes the home-screen icons of the browser build from the game's one icon.

    tools/web/icons.py ICON.png OUT_DIR

writes icon-192.png, icon-512.png and icon-maskable-512.png into OUT_DIR. A maskable icon is cut
to a circle, a squircle or a rounded square by the phone, which keeps only a centred circle of
80% of its width for sure: the picture is shrunk into that circle and the border around it takes
the colour of the picture's nearest edge, smoothed along it, so whatever shape the phone cuts is
filled without streaks of the picture's detail.

Plain Python (zlib), because the build runs where no imaging library is installed; it reads the
kind of PNG the game's icon is (8-bit RGB or RGBA, not interlaced).
"""
import struct
import sys
import zlib

SIZES = [(192, 'icon-192.png', 1.0), (512, 'icon-512.png', 1.0), (512, 'icon-maskable-512.png', 0.8)]


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG file')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', chunk)
        elif kind == b'IDAT':
            idat += chunk
        pos += 12 + length
    if header is None:
        raise ValueError(f'{path}: no PNG header')
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f'{path}: only 8-bit RGB or RGBA PNGs without interlacing are read')
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError(f'{path}: unknown PNG filter {kind}')
        rows.append(line)
        prev = line
    # Always RGBA from here on.
    pixels = []
    for line in rows:
        out = []
        for x in range(width):
            px = list(line[x * channels:(x + 1) * channels])
            out.append(px if channels == 4 else px + [255])
        pixels.append(out)
    return width, height, pixels


def write_png(path, size, rows):
    raw = b''.join(b'\x00' + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def resample(width, height, pixels, size, fill):
    """The picture at size x size, shrunk to `fill` of it in the middle, its edges' colours
    carried outwards. Each output pixel averages the source pixels under it (a box filter), read
    bilinearly when the source is smaller than the output."""
    inner = size * fill
    offset = (size - inner) / 2
    scale = width / inner  # source pixels per output pixel
    taps = max(1, int(scale + 0.999))

    band = max(1, width // 16)  # how far along the edge the border's colour is smoothed

    def edge(x, y):
        # Outside the picture: the mean of the edge pixels near the nearest point on the edge.
        cx, cy = min(max(int(x), 0), width - 1), min(max(int(y), 0), height - 1)
        if 0 <= x <= width - 1:
            xs, ys = range(max(0, cx - band), min(width, cx + band + 1)), [cy]
        else:
            xs, ys = [cx], range(max(0, cy - band), min(height, cy + band + 1))
        got = [pixels[j][i] for j in ys for i in xs]
        return [sum(p[c] for p in got) / len(got) for c in range(4)]

    def at(x, y):
        if x < -0.5 or y < -0.5 or x > width - 0.5 or y > height - 0.5:
            return edge(x, y)
        x = min(max(x, 0.0), width - 1.0)
        y = min(max(y, 0.0), height - 1.0)
        x0, y0 = int(x), int(y)
        x1, y1 = min(x0 + 1, width - 1), min(y0 + 1, height - 1)
        fx, fy = x - x0, y - y0
        p00, p10, p01, p11 = pixels[y0][x0], pixels[y0][x1], pixels[y1][x0], pixels[y1][x1]
        return [(p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy) + (p01[c] * (1 - fx) + p11[c] * fx) * fy
                for c in range(4)]

    rows = []
    for oy in range(size):
        row = []
        for ox in range(size):
            acc = [0.0] * 4
            for ty in range(taps):
                for tx in range(taps):
                    sx = ((ox - offset) + (tx + 0.5) / taps) * scale - 0.5
                    sy = ((oy - offset) + (ty + 0.5) / taps) * scale - 0.5
                    p = at(sx, sy)
                    for c in range(4):
                        acc[c] += p[c]
            n = taps * taps
            row.append([min(255, int(v / n + 0.5)) for v in acc])
        rows.append(row)
    return rows


def main(argv):
    if len(argv) != 3:
        sys.stderr.write('usage: tools/web/icons.py ICON.png OUT_DIR\n')
        return 2
    try:
        width, height, pixels = read_png(argv[1])
    except (OSError, ValueError, zlib.error) as e:
        sys.stderr.write(f'icons: {e}\n')
        return 1
    if width != height:
        sys.stderr.write(f'icons: {argv[1]} is {width}x{height}; an icon is square\n')
        return 1
    for size, name, fill in SIZES:
        write_png(f'{argv[2]}/{name}', size, resample(width, height, pixels, size, fill))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
