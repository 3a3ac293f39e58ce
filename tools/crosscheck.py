#!/usr/bin/python3
"""Independent cross-check of Atelier's filters.

Every filter of the library is written again here in Python + numpy, straight
from its definition (x outer / y inner traversal, kernel first index along x,
float32 running sums where the C++ keeps floats, double elsewhere, clamping
then truncation toward zero, missing neighbours skipped). The script runs
atelier-cli on a table of cases, in its fast version and with --reference,
and compares every output pixel with the Python result. A case that differs
is reported with the first differing pixel (in x outer, y inner order) and
both values.

Run (from anywhere; needs numpy and OpenCV, e.g. /usr/bin/python3):
    /usr/bin/python3 tools/crosscheck.py --jobs 8         # every case (the long table)
    /usr/bin/python3 tools/crosscheck.py --short          # one case per option path, small pictures (ctest)
    /usr/bin/python3 tools/crosscheck.py --only canny     # cases whose name contains 'canny'
    /usr/bin/python3 tools/crosscheck.py --cli build/atelier-cli --photos ../shared/photos
    /usr/bin/python3 tools/crosscheck.py --selftest       # only the worked examples of the Python side
Exit status 0 when every case matches, 1 otherwise, 77 without numpy or
OpenCV (ctest counts it as skipped).

Element orders: pictures are held as arrays P[x, y, channel] (uint8), so the
first array index is the column, as in the C++ loops. Window sums are
accumulated as whole-array shifted adds, one window term after the other in
the C++ order; this keeps each pixel's own sequence of floating-point
operations. A missing neighbour is read as 0: adding a product that is
(+/-)0 leaves a float sum unchanged, so this is the same as skipping it.
"""

import argparse
import concurrent.futures
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import cv2
    import numpy as np
except ImportError as missing:
    print("crosscheck.py needs numpy and OpenCV (Debian: python3-numpy python3-opencv): %s" % missing)
    sys.exit(77)

F32 = np.float32

# ---------------------------------------------------------------- kernels

RING = [(0, 0), (0, 1), (0, 2), (1, 2), (2, 2), (2, 1), (2, 0), (1, 0)]

FAMILIES = [  # base identifier, name on the command line, direction 0, clockwise turn
    (3, "croix", [[0, 1, 0], [0, 0, 0], [0, -1, 0]], False),
    (11, "sobel", [[1, 2, 1], [0, 0, 0], [-1, -2, -1]], False),
    (19, "scharr", [[3, 10, 3], [0, 0, 0], [-3, -10, -3]], False),
    (27, "prewitt_a", [[1, 1, 1], [0, 0, 0], [-1, -1, -1]], False),
    (35, "prewitt_b", [[1, 1, 1], [1, -2, 1], [-1, -1, -1]], False),
    (43, "kirsch", [[5, 5, 5], [-3, 0, -3], [-3, -3, -3]], True),
]
FAMILY_BASE = {name: base for base, name, _, _ in FAMILIES}


def turned(k0, d, clockwise):
    """Direction d of a family: the ring of direction 0 shifted by d positions."""
    k = [row[:] for row in k0]
    for p, (i, j) in enumerate(RING):
        q = (p - d) % 8 if clockwise else (p + d) % 8
        k[i][j] = k0[RING[q][0]][RING[q][1]]
    return k


def build_kernels():
    ks = [
        [[0, 1, 0], [1, -4, 1], [0, 1, 0]],
        [[1, 1, 1], [1, -8, 1], [1, 1, 1]],
        [[-1, 0, -1], [0, 4, 0], [-1, 0, -1]],
    ]
    for base, _, k0, cw in FAMILIES:
        assert len(ks) == base
        for d in range(8):
            ks.append(turned(k0, d, cw))
    return [np.array(k, dtype=F32) for k in ks]


KERNELS = build_kernels()

BLURS = {
    "gaussian_blur_canny": [[2, 4, 5, 4, 2], [4, 9, 12, 9, 4], [5, 12, 15, 12, 5], [4, 9, 12, 9, 4], [2, 4, 5, 4, 2]],
    "gaussian_blur": [[0, 0, 1, 0, 0], [0, 1, 3, 1, 0], [1, 3, 9, 3, 1], [0, 1, 3, 1, 0], [0, 0, 1, 0, 0]],
    "more_blur": [[1, 2, 4, 2, 1], [2, 4, 7, 4, 2], [4, 7, 9, 7, 4], [2, 4, 7, 4, 2], [1, 2, 4, 2, 1]],
    "normal_blur": [[0, 0, 0, 0, 0], [0, 1, 1, 1, 0], [0, 1, 2, 1, 0], [0, 1, 1, 1, 0], [0, 0, 0, 0, 0]],
    "slight_blur": [[0, 0, 0, 0, 0], [0, 1, 1, 1, 0], [0, 1, 4, 1, 0], [0, 1, 1, 1, 0], [0, 0, 0, 0, 0]],
    "very_little_blur": [[0, 0, 0, 0, 0], [0, 1, 1, 1, 0], [0, 1, 12, 1, 0], [0, 1, 1, 1, 0], [0, 0, 0, 0, 0]],
}
BLURS = {k: np.array(v, dtype=np.float64) for k, v in BLURS.items()}

# ---------------------------------------------------------------- helpers


def shifted(a, dx, dy):
    """(values, inside): values[x, y] = a[x + dx, y + dy] where that lies inside a, else 0."""
    w, h = a.shape[0], a.shape[1]
    out = np.zeros_like(a)
    inside = np.zeros((w, h), dtype=bool)
    x0, x1 = max(0, -dx), min(w, w - dx)
    y0, y1 = max(0, -dy), min(h, h - dy)
    if x0 < x1 and y0 < y1:
        out[x0:x1, y0:y1] = a[x0 + dx:x1 + dx, y0 + dy:y1 + dy]
        inside[x0:x1, y0:y1] = True
    return out, inside


def to_u8(v):
    """Cut to 0..255 (below 0 first, then above 255), then truncate toward zero."""
    v = np.where(v < 0, 0, v)
    v = np.where(v > 255, 255, v)
    return np.trunc(v).astype(np.uint8)


def mean3(p):
    """Integer mean of the three channels, remainder dropped."""
    return p.astype(np.int64).sum(axis=2) // 3


def grey3(g):
    return np.repeat(g.astype(np.uint8)[:, :, None], 3, axis=2)


# ---------------------------------------------------------------- tone and colour


def niveau_de_gris(p):
    return grey3(mean3(p))


def noir_et_blanc(p, threshold):
    return grey3(np.where(mean3(p) > threshold, 0, 255))


def luminosite(p, intensity):
    return to_u8(p.astype(np.float64) + float(intensity))


def contraste(p, factor):
    return to_u8((p.astype(np.int64) - 128).astype(np.float64) * float(factor) + 128.0)


def pastelliser_round(p, s):
    c = p.astype(np.int64)
    r = c % s
    half = int(s * 0.5)
    v = np.where(r > half, c - r + s, c - r)
    return np.clip(v, 0, 255).astype(np.uint8)


def pastelliser_floor(p, s):
    c = p.astype(np.int64)
    return (c - c % s).astype(np.uint8)


def pastelliser_ceil(p, s):
    c = p.astype(np.int64)
    return np.minimum(c - c % s + s, 255).astype(np.uint8)


def color_quantization(p, level):
    mask = {1: 0x70, 2: 0xC0, 3: 0xE0, 4: 0xF0}.get(level, 0xFF)
    return (p & np.uint8(mask)).astype(np.uint8)


def pixeliser(p, b):
    w, h = p.shape[0], p.shape[1]
    out = np.empty_like(p)
    for bx in range(0, w, b):
        for by in range(0, h, b):
            blk = p[bx:min(bx + b, w), by:min(by + b, h)].astype(np.int64)
            n = blk.shape[0] * blk.shape[1]
            out[bx:bx + b, by:by + b] = (blk.reshape(-1, 3).sum(axis=0) // n).astype(np.uint8)
    return out


def draw_circle_andres(p, xc, yc, r, colour):
    out = p.copy()
    w, h = p.shape[0], p.shape[1]

    def put(x, y):
        if 0 <= x < w and 0 <= y < h:
            out[x, y] = colour

    x, y, d = 0, r, r - 1
    while y >= x:
        for px, py in ((xc + x, yc + y), (xc + y, yc + x), (xc - x, yc + y), (xc - y, yc + x),
                       (xc + x, yc - y), (xc + y, yc - x), (xc - x, yc - y), (xc - y, yc - x)):
            put(px, py)
        if d >= 2 * x:
            d, x = d - 2 * x - 1, x + 1
        elif d < 2 * (r - y):
            d, y = d + 2 * y - 1, y - 1
        else:
            d, y, x = d + 2 * (y - x - 1), y - 1, x + 1
    return out


# ---------------------------------------------------------------- blur


def flou(p, k):
    s = 0.0
    for i in range(5):
        for j in range(5):
            s += float(k[i][j])
    norm = 1.0 / s
    src = p.astype(np.float64)
    acc = np.zeros(p.shape, dtype=np.float64)
    for i in range(5):
        for j in range(5):
            v, _ = shifted(src, i - 2, j - 2)
            acc += (v * float(k[i][j])) * norm
    return to_u8(acc)


def noise_reduction(p):
    k = BLURS["gaussian_blur_canny"]
    src = p.astype(np.float64)
    acc = np.zeros(p.shape, dtype=np.float64)
    for i in range(5):
        for j in range(5):
            v, _ = shifted(src, i - 2, j - 2)
            acc += v * float(k[i][j])
    return to_u8(acc * (1.0 / 159.0))


# ---------------------------------------------------------------- edges


def sums_f32(src32, weight, anchored):
    """Float32 running sums of channel x weight(r, c) over the window, r outer, c inner."""
    s = np.zeros(src32.shape, dtype=F32)
    off = 0 if anchored else -1
    for r in range(3):
        for c in range(3):
            v, _ = shifted(src32, r + off, c + off)
            s = s + v * F32(weight(r, c))
    return s


def contour(p, f):
    return to_u8(sums_f32(p.astype(F32), lambda r, c: f[r][c], True))


def contour2(p, f):
    src = p.astype(F32)
    a = sums_f32(src, lambda r, c: f[r][c], False).astype(np.float64)
    b = sums_f32(src, lambda r, c: f[c][r], False).astype(np.float64)
    mag = np.sqrt(a * a + b * b).astype(F32)
    return to_u8(mag)


def contour_n(p, fs):
    src = p.astype(np.float64)
    acc = np.zeros(p.shape, dtype=np.float64)
    for f in fs:
        s = np.zeros(p.shape, dtype=np.float64)
        for r in range(3):
            for c in range(3):
                v, _ = shifted(src, r - 1, c - 1)
                s += v * float(f[r][c])
        s = np.where(s < 0, 0.0, s)
        s = np.where(s > 255, 255.0, s)
        acc += s * s
    m = np.sqrt(acc)
    m = np.where(m > 255, 255.0, m)
    return np.trunc(m).astype(np.uint8)


def contour_max(p, f):
    src = p.astype(F32)
    orients = [lambda r, c: f[r][c], lambda r, c: f[c][r], lambda r, c: f[2 - c][r]]
    cut, means = [], []
    for o in orients:
        s = sums_f32(src, o, True)
        s = np.where(s < 0, F32(0), s).astype(F32)
        s = np.where(s > 255, F32(255), s).astype(F32)
        cut.append(s)
        means.append(((s[:, :, 0] + s[:, :, 1]) + s[:, :, 2]) / F32(3))
    ma, mb, mc = means
    white = (ma > mb) & (ma > mc) & (ma != 0)
    dst = np.trunc(cut[0]).astype(np.uint8)
    dst[white] = 255
    # second phase: the looked-at pixels are all at or after (x, y) in visiting order, so the
    # phase sees the first phase's picture only
    pure = np.all(dst == 255, axis=2)
    near = np.zeros(pure.shape, dtype=bool)
    for r in range(3):
        for c in range(3):
            v, _ = shifted(pure, r, c)
            near |= v
    turn = (~np.any(dst == 255, axis=2)) & (mean3(dst) > 200) & near
    out = dst.copy()
    out[turn] = 255
    return out


# ---------------------------------------------------------------- cartoon


def merge_cartoon(edge, pastel):
    strong = np.all(edge >= 128, axis=2)
    out = pastel.copy()
    out[strong] = 255 - edge[strong]
    return out


def effet_cartoon_n(p, level, fs):
    return merge_cartoon(contour_n(p, fs), pastelliser_round(p, level))


def effet_cartoon(p, level, f):
    return merge_cartoon(contour2(p, f), pastelliser_round(p, level))


# ---------------------------------------------------------------- smart blur


def rms_error_windows(g, x_off, y_off, size):
    """Population standard deviation of g over [x+x_off, x+x_off+size) x [y+y_off, ...), per pixel."""
    gd = g.astype(np.float64)
    total = np.zeros(g.shape, dtype=np.float64)
    count = np.zeros(g.shape, dtype=np.int64)
    offs = [(i, j) for i in range(size) for j in range(size)]  # x outer, y inner
    for i, j in offs:
        v, inside = shifted(gd, x_off + i, y_off + j)
        total += v
        count += inside
    mean = total / count
    sq = np.zeros(g.shape, dtype=np.float64)
    for i, j in offs:
        v, inside = shifted(gd, x_off + i, y_off + j)
        d = v - mean
        sq += np.where(inside, d * d, 0.0)
    return np.sqrt(sq / count)


def filter_smart_edged_blur(p, size, sensitivity, fs):
    edge = contour(p, fs[0]) if len(fs) == 1 else contour_n(p, fs)
    edge = 255 - edge
    half = int(size * 0.5)
    dev = rms_error_windows(edge[:, :, 1], -half, -half, size)
    sens = float(sensitivity)
    with np.errstate(divide="ignore", invalid="ignore"):
        amount = np.where(dev > sens, 1.0, dev / sens)
    amount = np.where((dev == 0) & (sens == 0), 0.0, amount)  # 0/0: the flat window keeps the edge colour
    e = edge.astype(np.float64)
    s = p.astype(np.float64)
    return np.trunc((s - e) * amount[:, :, None] + e).astype(np.uint8)


# ---------------------------------------------------------------- Canny

_atan = np.frompyfunc(math.atan, 1, 1)  # the C library's atan, as the C++ calls it


def canny_angle_classes(s1, s2):
    with np.errstate(divide="ignore", invalid="ignore"):
        q = s2 / s1
    angle = _atan(q).astype(np.float64) * 180.0 / 3.141592653589793
    theta = np.full(angle.shape, -1.0)
    rows = [
        ((angle > -22.5) & (angle <= 22.5), 0.0),
        ((angle > 22.5) & (angle <= 67.5), 45.0),
        ((angle > -67.5) & (angle <= -22.5), 135.0),
        (((angle > 67.5) & (angle <= 90)) | ((angle >= -90) & (angle <= -67.5)), 90.0),
    ]
    done = np.zeros(angle.shape, dtype=bool)
    for cond, t in rows:
        sel = cond & ~done
        theta[sel] = t
        done |= sel
    return theta


NMS_NEIGHBOURS = {0.0: ((-1, 0), (1, 0)), 45.0: ((-1, 1), (1, -1)),
                  135.0: ((-1, -1), (1, 1)), 90.0: ((0, -1), (0, 1))}
WALK_NEIGHBOURS = {0.0: ((0, -1), (0, 1)), 45.0: ((-1, 1), (1, -1)),
                   135.0: ((-1, -1), (1, 1)), 90.0: ((-1, 0), (1, 0))}


def algorithme_canny(p, blur, f, low, high):
    smooth = flou(p, blur)
    g = mean3(smooth).astype(np.float64)
    s1 = np.zeros(g.shape)
    s2 = np.zeros(g.shape)
    for r in range(3):
        for c in range(3):
            v, _ = shifted(g, r - 1, c - 1)
            s1 += v * float(f[2 - r][c])
            s2 += v * float(f[c][r])
    grad = np.sqrt(s1 * s1 + s2 * s2)
    theta = canny_angle_classes(s1, s2)
    maxima = np.zeros(g.shape, dtype=bool)
    for t, ((ax, ay), (bx, by)) in NMS_NEIGHBOURS.items():
        ga, ia = shifted(grad, ax, ay)
        gb, ib = shifted(grad, bx, by)
        ok = (ia | ib) & (~ia | (grad > ga)) & (~ib | (grad > gb))
        maxima |= (theta == t) & ok
    w, h = g.shape
    passes = maxima & (grad > low)
    painted = np.zeros(g.shape, dtype=bool)
    seeds = np.argwhere((grad > high) & passes)  # row-major over [x, y]: x outer, y inner
    for sx, sy in seeds:
        if painted[sx, sy]:
            continue
        stack = [(int(sx), int(sy))]
        painted[sx, sy] = True
        while stack:
            x, y = stack.pop()
            t = theta[x, y]
            for dx, dy in WALK_NEIGHBOURS.get(t, ()):
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and passes[nx, ny] and not painted[nx, ny]:
                    painted[nx, ny] = True
                    stack.append((nx, ny))
    return grey3(np.where(painted, 255, 0))


# ---------------------------------------------------------------- gamma, unsharp mask, equalisation


def correction_gamma(p, g):
    """Every channel through T[c] = floor(255 * (c / 255) ** (1 / g) + 1/2), in double."""
    t = np.array([math.floor(255.0 * math.pow(c / 255.0, 1.0 / g) + 0.5) for c in range(256)], dtype=np.uint8)
    return t[p]


def gauss_weights(r):
    """The unsharp mask's Gaussian of radius r: g(k) = floor(64 exp(-(2 k^2) / r^2) + 1/2), k = -r..r."""
    g = [math.floor(64.0 * math.exp(-(2.0 * k * k) / (r * r)) + 0.5) for k in range(-r, r + 1)]
    return np.outer(np.array(g, dtype=np.int64), np.array(g, dtype=np.int64))


def nettete(p, k, tenths, threshold):
    """Unsharp mask with kernel k[i][j] (i along x, side 2R + 1): edges repeated, every step in integers."""
    k = np.asarray(k, dtype=np.int64)
    R = k.shape[0] // 2
    w, h = p.shape[0], p.shape[1]
    src = p.astype(np.int64)
    s = np.zeros(p.shape, dtype=np.int64)
    for i in range(2 * R + 1):
        xs = np.clip(np.arange(w) + i - R, 0, w - 1)
        for j in range(2 * R + 1):
            if k[i, j]:
                ys = np.clip(np.arange(h) + j - R, 0, h - 1)
                s += k[i, j] * src[xs][:, ys]
    W = int(k.sum())
    b = (s + W // 2) // W
    d = src - b
    sharp = np.clip(src + np.floor_divide(tenths * d + 5, 10), 0, 255)
    return np.where(np.abs(d) < threshold, src, sharp).astype(np.uint8)


def equalisation_map(hist, n):
    """M[v] = floor((2 * 255 * (C[v] - Cm) + (n - Cm)) / (2 (n - Cm))) for v >= m, 0 below; identity for one value."""
    hist = np.asarray(hist, dtype=np.int64)
    m = int(np.nonzero(hist)[0][0])
    cm = int(hist[m])
    if n == cm:
        return np.arange(256, dtype=np.int64)
    c = np.cumsum(hist)
    mp = (2 * 255 * (c - cm) + (n - cm)) // (2 * (n - cm))
    return np.where(np.arange(256) >= m, mp, 0)


def egaliser_luminance(p):
    y = mean3(p)
    mp = equalisation_map(np.bincount(y.ravel(), minlength=256), y.size)[y][:, :, None]
    c = p.astype(np.int64)
    yy = y[:, :, None]
    scaled = np.minimum(255, (2 * c * mp + yy) // np.maximum(2 * yy, 1))
    return np.where(yy > 0, scaled, c).astype(np.uint8)


def egaliser_canaux(p):
    out = np.empty_like(p)
    for k in range(3):
        ch = p[:, :, k]
        out[:, :, k] = equalisation_map(np.bincount(ch.ravel(), minlength=256), ch.size)[ch]
    return out


# ---------------------------------------------------------------- worked examples


# ---------------------------------------------------------------- rank filters


def mediane(p, size):
    """Median of each channel over the size x size window, the nearest pixel
    repeated past the edges: of the size^2 values sorted, rank (size^2 - 1) / 2."""
    r = size // 2
    w, h = p.shape[0], p.shape[1]
    padded = np.pad(p, ((r, r), (r, r), (0, 0)), mode="edge")
    windows = np.stack([padded[r + i:r + i + w, r + j:r + j + h] for i in range(-r, r + 1) for j in range(-r, r + 1)])
    return np.sort(windows, axis=0)[(size * size - 1) // 2]


def morpho_pass(p, minimum, square, size):
    """Minimum (erosion) or maximum (dilation) of each channel over the square
    or the cross, pixels outside the picture left out."""
    r = size // 2
    out = None
    for i in range(-r, r + 1):
        for j in range(-r, r + 1):
            if not square and i != 0 and j != 0:
                continue
            v, inside = shifted(p, i, j)
            v = np.where(inside[:, :, None], v, 255 if minimum else 0).astype(np.uint8)
            out = v if out is None else (np.minimum(out, v) if minimum else np.maximum(out, v))
    return out


def morphologie(p, operation, shape, size, iterations):
    first_min = operation in ("erode", "open")
    steps = [first_min] * iterations
    if operation in ("open", "close"):
        steps += [not first_min] * iterations
    for minimum in steps:
        p = morpho_pass(p, minimum, shape == "square", size)
    return p


def selftest():
    """Worked examples of the filter definitions, run on the Python side."""
    k = KERNELS
    assert k[12].tolist() == [[2, 1, 0], [1, 0, -1], [0, -1, -2]]
    assert k[13].tolist() == [[1, 0, -1], [2, 0, -2], [1, 0, -1]]
    assert k[36].tolist() == [[1, 1, 1], [1, -2, -1], [1, -1, -1]]
    assert k[44].tolist() == [[-3, 5, 5], [-3, 0, 5], [-3, -3, -3]]
    assert k[4].tolist() == [[1, 0, 0], [0, 0, 0], [0, 0, -1]]
    assert k[50].tolist() == [[5, 5, -3], [5, 0, -3], [-3, -3, -3]]
    assert all(kk.sum() == 0 for kk in k)

    def px(*rgb):
        return np.array(rgb, dtype=np.uint8).reshape(1, 1, 3)

    assert niveau_de_gris(px(10, 20, 31))[0, 0, 0] == 20
    two = np.array([[[10, 245, 0], [30, 225, 99]], [[20, 235, 9], [40, 215, 200]]], dtype=np.uint8)  # [x][y]
    assert mediane(two, 3)[:, :, 0].tolist() == [[20, 30], [20, 30]]
    assert mediane(two, 3)[:, :, 2].tolist() == [[9, 99], [9, 99]]
    dot = np.zeros((7, 5, 3), dtype=np.uint8)
    dot[3, 2] = 200
    assert int(morphologie(dot, "dilate", "cross", 3, 1)[:, :, 0].astype(bool).sum()) == 5
    assert int(morphologie(dot, "dilate", "square", 5, 1)[:, :, 0].astype(bool).sum()) == 25
    assert int(morphologie(dot, "dilate", "cross", 3, 2)[:, :, 0].astype(bool).sum()) == 13
    assert int(morphologie(dot, "open", "square", 3, 1).sum()) == 0
    assert morphologie(255 - dot, "erode", "square", 3, 1)[0, 0, 0] == 255
    assert noir_et_blanc(px(127, 128, 128), 127)[0, 0, 0] == 255
    assert noir_et_blanc(px(128, 128, 128), 127)[0, 0, 0] == 0
    assert contraste(px(0, 1, 255), 0.5)[0, 0].tolist() == [64, 64, 191]
    assert contraste(px(115, 116, 140), 10)[0, 0].tolist() == [0, 8, 248]
    assert pastelliser_round(px(35, 36, 246), 70)[0, 0].tolist() == [0, 70, 255]
    assert pastelliser_round(px(255, 20, 21), 40)[0, 0].tolist() == [240, 0, 40]
    assert pastelliser_ceil(px(0, 39, 240), 40)[0, 0].tolist() == [40, 40, 255]
    assert color_quantization(px(255, 128, 127), 1)[0, 0].tolist() == [112, 0, 112]
    assert color_quantization(px(255, 128, 127), 2)[0, 0].tolist() == [192, 128, 64]

    u = np.full((30, 20, 3), 100, np.uint8)
    b = flou(u, BLURS["normal_blur"])
    assert b[0, 0, 0] == 50 and b[0, 10, 0] == 70 and b[1, 1, 0] == 100 and b[15, 10, 0] == 100
    assert flou(np.full((30, 20, 3), 255, np.uint8), BLURS["gaussian_blur_canny"])[0, 0, 0] == 109
    assert flou(np.full((30, 20, 3), 1, np.uint8), BLURS["gaussian_blur_canny"])[15, 10, 0] == 0

    c = contour(u, k[11])
    assert c[:28, :].max() == 0 and c[28, 5, 0] == 255 and c[29, 5, 0] == 255 and c[29, 19, 0] == 100

    lr = np.zeros((10, 6, 3), np.uint8)
    lr[:5] = 255
    c = contour(lr, k[11])
    assert c[3, 2, 0] == 255 and c[4, 2, 0] == 255 and c[2, 2, 0] == 0 and c[5, 2, 0] == 0

    circ = draw_circle_andres(np.zeros((30, 30, 3), np.uint8), 10, 10, 5, (255, 0, 0))
    assert circ[15, 10, 0] == 255 and circ[14, 13, 0] == 255 and circ[13, 14, 0] == 255 and circ[12, 14, 0] == 0
    c1 = draw_circle_andres(np.zeros((5, 5, 3), np.uint8), 2, 2, 1, (255, 0, 0))
    assert c1[:, :, 0].sum() == 8 * 255 and c1[2, 2, 0] == 0

    pz = np.zeros((23, 12, 3), np.uint8)
    pz[20:, 10:] = 255
    pz[20, 10] = 0
    assert pixeliser(pz, 10)[22, 11, 0] == 255 * 5 // 6

    # smart blur: deviation 10.5 against sensitivity 21 blends half-way
    e, s = np.array([255.0, 255, 255]), np.array([100.0, 50, 0])
    assert np.trunc((s - e) * 0.5 + e).tolist() == [177, 152, 127]
    assert rms_error_windows(np.array([[0, 255]], np.uint8), 0, 0, 2)[0, 0] == 127.5

    g200 = np.full((40, 30, 3), 200, np.uint8)
    sm = flou(g200, BLURS["gaussian_blur_canny"])
    assert sm[0, 15, 0] == 130 and sm[1, 15, 0] == 178 and sm[20, 15, 0] == 199
    gg = mean3(sm).astype(np.float64)
    s1 = np.zeros(gg.shape)
    s2 = np.zeros(gg.shape)
    for r in range(3):
        for cc in range(3):
            v, _ = shifted(gg, r - 1, cc - 1)
            s1 += v * float(k[11][2 - r][cc])
            s2 += v * float(k[11][cc][r])
    assert math.sqrt(s1[0, 15] ** 2 + s2[0, 15] ** 2) == 4 * 178
    cn = algorithme_canny(g200, BLURS["gaussian_blur_canny"], k[11], 255, 255)
    assert cn[0, 15, 0] == 255 and cn[20, 15, 0] == 0
    th = canny_angle_classes(np.array([1.0, 1.0, 0.0, 0.0, 1.0]), np.array([1.0, -1.0, 1.0, -1.0, 0.0]))
    assert th.tolist() == [45.0, 135.0, 90.0, 90.0, 0.0]
    assert correction_gamma(px(0, 128, 255), 2.2)[0, 0].tolist() == [0, 186, 255]
    assert correction_gamma(px(1, 64, 254), 0.5)[0, 0].tolist() == [0, 16, 253]
    assert gauss_weights(2)[2].tolist() == [9 * 64, 39 * 64, 64 * 64, 39 * 64, 9 * 64]
    spot = np.full((3, 3, 3), 100, np.uint8)
    spot[1, 1] = 200
    nb = BLURS["normal_blur"].astype(np.int64)
    assert nettete(spot, nb, 10, 0)[:, :, 0].tolist() == [[90, 90, 90], [90, 255, 90], [90, 90, 90]]
    assert nettete(spot, nb, 5, 0)[0, 0, 0] == 95 and nettete(spot, nb, 10, 11)[0, 0, 0] == 100
    step = np.array([[[10] * 3, [13] * 3]], np.uint8)  # one column: 10 above 13
    assert nettete(step, nb, 15, 0)[0, :, 0].tolist() == [9, 15]
    greys = np.array([[[v] * 3] for v in (10, 20, 20, 30)], np.uint8)
    assert egaliser_luminance(greys)[:, 0, 0].tolist() == [0, 170, 170, 255]
    assert egaliser_canaux(greys)[:, 0, 0].tolist() == [0, 170, 170, 255]
    colour = np.array([[[30, 60, 90]], [[10, 10, 10]]], np.uint8)
    assert egaliser_luminance(colour)[0, 0].tolist() == [128, 255, 255]
    assert egaliser_luminance(np.array([[[0, 0, 2]], [[100, 100, 101]]], np.uint8))[0, 0].tolist() == [0, 0, 2]
    print("selftest: worked examples hold")


# ---------------------------------------------------------------- running the tool


def read_png(path):
    a = cv2.imread(path, cv2.IMREAD_COLOR)
    if a is None:
        raise RuntimeError("cannot read " + path)
    return cv2.cvtColor(a, cv2.COLOR_BGR2RGB).transpose(1, 0, 2).copy()  # [x, y, c]


def write_png(path, p):
    cv2.imwrite(path, cv2.cvtColor(p.transpose(1, 0, 2).copy(), cv2.COLOR_RGB2BGR))


def first_difference(exp, got):
    if exp.shape != got.shape:
        return "size %dx%d, expected %dx%d" % (got.shape[0], got.shape[1], exp.shape[0], exp.shape[1])
    diff = np.any(exp != got, axis=2)
    if not diff.any():
        return None
    x, y = np.argwhere(diff)[0]  # x outer, y inner
    return "%d px differ; first (%d,%d): tool %s, python %s" % (
        int(diff.sum()), x, y, tuple(int(v) for v in got[x, y]), tuple(int(v) for v in exp[x, y]))


def make_inputs(photos, work, short=False):
    """Lossless PNG copies of the photographs, crops and small synthetic pictures; for the short
    table only a crop of a photograph shipped with the tests and the synthetic pictures."""
    ins = {}
    tests_data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

    def convert(name, src, *ops):
        out = os.path.join(work, name + ".png")
        subprocess.run(["convert", src, *ops, "-alpha", "off", "PNG24:" + out], check=True)
        ins[name] = out

    if short:
        crop = os.path.join(work, "chelsea80.png")
        write_png(crop, read_png(os.path.join(tests_data, "chelsea.png"))[200:280, 100:160].copy())
        ins["chelsea80"] = crop
    else:
        make_photo_inputs(photos, convert)
    synthetic_inputs(work, ins)
    return ins


def make_photo_inputs(photos, convert):
    convert("rocket", os.path.join(photos, "rocket.jpg"))
    convert("astronaut", os.path.join(photos, "astronaut.png"))
    bench = os.path.join(photos, "bench-12mp.jpg")
    convert("bench400", bench, "-crop", "400x300+1800+1300", "+repage")
    convert("bench200", bench, "-crop", "200x150+700+2100", "+repage")
    convert("rocket200", os.path.join(photos, "rocket.jpg"), "-crop", "200x150+220+150", "+repage")
    convert("astro200", os.path.join(photos, "astronaut.png"), "-crop", "200x150+150+60", "+repage")


def synthetic_inputs(work, ins):
    rng = np.random.default_rng(12)
    synth = {
        "noise64": rng.integers(0, 256, (64, 48, 3), dtype=np.uint8),
        "col1x40": rng.integers(0, 256, (1, 40, 3), dtype=np.uint8),
        "row40x1": rng.integers(0, 256, (40, 1, 3), dtype=np.uint8),
        "tiny2x2": rng.integers(0, 256, (2, 2, 3), dtype=np.uint8),
        "grey200": np.full((60, 40, 3), 200, np.uint8),
    }
    steps = np.zeros((50, 40, 3), np.uint8)  # dark left, bright right, plus a bright square
    steps[25:] = 230
    steps[8:18, 10:30] = 180
    synth["steps"] = steps
    for name, p in synth.items():
        out = os.path.join(work, name + ".png")
        write_png(out, p)
        ins[name] = out
    # a source with an alpha channel (opacity 154 everywhere), given to the tool as it is; the
    # filters read its red, green and blue only, and OpenCV drops the alpha without compositing
    ins["alpha160"] = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                                   "astronaut-small-alpha.png")


BIG = ["rocket", "astronaut", "bench400"]
SMALL = ["rocket200", "astro200", "bench200"]
TINY = ["noise64", "col1x40", "row40x1", "tiny2x2", "alpha160", "grey200", "steps"]
ALL_DIRS = ["N", "NO", "O", "SO", "S", "SE", "E", "NE"]


def fam(name):
    return [KERNELS[FAMILY_BASE[name] + d] for d in range(8)]


def cases():
    """(filter, cli options, python function of the picture, pictures)."""
    t = []

    def add(cli, opts, fn, pics):
        t.append((cli, opts, fn, pics))

    add("grey", [], niveau_de_gris, BIG + TINY)
    for th in (0, 127, 255):
        add("bw", ["--threshold", str(th)], lambda p, th=th: noir_et_blanc(p, th), BIG + TINY)
    for v in ("0", "40", "-255", "255", "0.5", "-37.3", "1e-9", "300", "-1e6"):
        add("brightness", ["--value", v], lambda p, v=v: luminosite(p, float(v)), BIG + TINY)
    for v in ("0", "0.5", "1", "10", "2.3", "0.1", "-1", "7.7", "1e6"):
        add("contrast", ["--value", v], lambda p, v=v: contraste(p, float(v)), BIG + TINY)
    modes = {"round": pastelliser_round, "floor": pastelliser_floor, "ceil": pastelliser_ceil}
    for mode, steps in (("round", (1, 7, 10, 40, 70, 255)), ("floor", (1, 7, 40, 255)), ("ceil", (1, 7, 40, 255))):
        for s in steps:
            add("pastel", ["--mode", mode, "--step", str(s)], lambda p, s=s, f=modes[mode]: f(p, s), BIG + TINY)
    for lv in (1, 2, 3, 4):
        add("quantize", ["--level", str(lv)], lambda p, lv=lv: color_quantization(p, lv), BIG + TINY)
    for b in (1, 2, 5, 7, 10, 55, 1000):
        add("pixelate", ["--block", str(b)], lambda p, b=b: pixeliser(p, b), BIG + TINY)
    for name, k in BLURS.items():
        add("blur", ["--kernel", name], lambda p, k=k: flou(p, k), BIG + TINY)
    add("noise-reduction", [], noise_reduction, BIG + TINY)
    for xc, yc, r in ((100, 80, 0), (100, 80, 1), (100, 80, 5), (10, 10, 5), (-5, 60, 40), (50, 50, 300),
                      (-100, -100, 20), (199, 149, 75)):
        add("circle", ["--x", str(xc), "--y", str(yc), "--radius", str(r), "--colour", "10,200,30"],
            lambda p, xc=xc, yc=yc, r=r: draw_circle_andres(p, xc, yc, r, (10, 200, 30)), SMALL + TINY)
    for kid in range(51):
        add("edges", ["--kernels", str(kid)], lambda p, kid=kid: contour(p, KERNELS[kid]), SMALL + TINY)
        add("edges", ["--kernels", str(kid), "--max"], lambda p, kid=kid: contour_max(p, KERNELS[kid]),
            SMALL + TINY)
        add("gradient", ["--kernel", str(kid)], lambda p, kid=kid: contour2(p, KERNELS[kid]), SMALL + TINY)
    for ids in ([0, 1], [11, 13], [13, 11], [0, 1, 2], list(range(51))) + tuple(
            list(range(b, b + 8)) for b, _, _, _ in FAMILIES):
        add("edges", ["--kernels", ",".join(map(str, ids))],
            lambda p, ids=ids: contour_n(p, [KERNELS[i] for i in ids]), BIG[:1] + SMALL + TINY)
    for _, fname, _, _ in FAMILIES:
        for lv in (40,):
            add("cartoon", ["--family", fname, "--level", str(lv)],
                lambda p, fname=fname, lv=lv: effet_cartoon_n(p, lv, fam(fname)), SMALL + TINY)
    for lv in (1, 7, 10, 70, 255):
        add("cartoon", ["--family", "sobel", "--level", str(lv)],
            lambda p, lv=lv: effet_cartoon_n(p, lv, fam("sobel")), BIG[:1] + SMALL + TINY)
    for kid in (0, 2, 11, 14, 19, 30, 38, 43, 47):
        add("cartoon", ["--kernel", str(kid), "--level", "40"],
            lambda p, kid=kid: effet_cartoon(p, 40, KERNELS[kid]), SMALL + TINY)
    sb = []
    for size in (1, 2, 3, 4, 5, 8, 30):
        for sens in ("0", "21", "100", "5.5"):
            sb.append((size, sens, "sobel", ALL_DIRS))
    sb += [(7, "13", "sobel", ALL_DIRS), (3, "7", "sobel", ALL_DIRS), (5, "1e-9", "sobel", ALL_DIRS),
           (5, "1000", "prewitt_b", ALL_DIRS)]
    for _, fname, _, _ in FAMILIES:
        sb.append((5, "21", fname, ALL_DIRS))
        sb.append((5, "21", fname, ["E"]))
        sb.append((4, "0", fname, ["N"]))
    for dirs in (["N", "S"], ["O", "E", "NE"], ["SO"], ["NO", "SE"]):
        sb.append((5, "21", "kirsch", dirs))
        sb.append((6, "13", "scharr", dirs))
    big = {(5, "21"), (4, "5.5"), (30, "100"), (2, "0")}  # also run on the full photographs
    for size, sens, fname, dirs in sb:
        ids = [FAMILY_BASE[fname] + ALL_DIRS.index(d) for d in ALL_DIRS if d in dirs]
        add("smart-blur", ["--size", str(size), "--sensitivity", sens, "--family", fname,
                           "--directions", ",".join(dirs)],
            lambda p, size=size, sens=sens, ids=ids: filter_smart_edged_blur(
                p, size, float(sens), [KERNELS[i] for i in ids]),
            (BIG if (size, sens) in big else []) + SMALL + TINY)
    for bname, bk in BLURS.items():
        for _, fname, _, _ in FAMILIES:
            add("canny", ["--blur", bname, "--family", fname, "--low", "10", "--high", "15"],
                lambda p, bk=bk, fname=fname: algorithme_canny(p, bk, KERNELS[FAMILY_BASE[fname]], 10, 15),
                SMALL[:1] + TINY[-2:])
    for fname in ("croix", "sobel", "scharr"):
        add("canny", ["--family", fname],
            lambda p, fname=fname: algorithme_canny(p, BLURS["gaussian_blur_canny"], KERNELS[FAMILY_BASE[fname]],
                                                    10, 15), BIG)
    for low, high in ((0, 0), (255, 255), (50, 20), (20, 50), (0, 255), (255, 0), (100, 200)):
        for fname in ("croix", "sobel", "kirsch"):
            add("canny", ["--family", fname, "--low", str(low), "--high", str(high)],
                lambda p, fname=fname, low=low, high=high: algorithme_canny(
                    p, BLURS["gaussian_blur_canny"], KERNELS[FAMILY_BASE[fname]], low, high), SMALL + TINY)
    for size in (3, 5, 7):
        add("median", ["--size", str(size)], lambda p, size=size: mediane(p, size), BIG + SMALL + TINY)
    for op in ("erode", "dilate", "open", "close"):
        for shape in ("square", "cross"):
            for size in (3, 5):
                add("morphology", ["--operation", op, "--shape", shape, "--size", str(size)],
                    lambda p, op=op, shape=shape, size=size: morphologie(p, op, shape, size, 1),
                    (BIG[:1] if size == 5 else []) + SMALL + TINY)
    for op, shape, size, n in (("erode", "square", 3, 3), ("dilate", "cross", 5, 2), ("open", "cross", 3, 4),
                               ("close", "square", 5, 9), ("open", "square", 3, 20)):
        add("morphology", ["--operation", op, "--shape", shape, "--size", str(size), "--iterations", str(n)],
            lambda p, op=op, shape=shape, size=size, n=n: morphologie(p, op, shape, size, n), SMALL + TINY)
    for g in ("1", "2.2", "0.45", "0.1", "10", "3.7"):
        add("gamma", ["--value", g], lambda p, g=g: correction_gamma(p, float(g)), BIG + TINY)
    for name, k in BLURS.items():
        for amount, thr in (("1", 0), ("2.5", 8), ("0.3", 0), ("5", 1)):
            tenths = math.floor(float(amount) * 10 + 0.5)
            add("unsharp", ["--blur", name, "--amount", amount, "--threshold", str(thr)],
                lambda p, k=k, tenths=tenths, thr=thr: nettete(p, k.astype(np.int64), tenths, thr), BIG + TINY)
    for r in (1, 2, 5, 20):
        add("unsharp", ["--radius", str(r), "--amount", "1.5", "--threshold", "2"],
            lambda p, r=r: nettete(p, gauss_weights(r), 15, 2), SMALL + TINY)
    add("equalize", ["--mode", "luminance"], egaliser_luminance, BIG + TINY)
    add("equalize", ["--mode", "channels"], egaliser_canaux, BIG + TINY)
    return t


# The short table: one case for each option and branch of every filter, on
# small pictures, so that it runs in seconds (in ctest).
SHORT = {
    "grey", "bw --threshold 127", "brightness --value -37.3", "contrast --value 2.3",
    "pastel --mode round --step 40", "pastel --mode floor --step 7", "pastel --mode ceil --step 7",
    "quantize --level 1", "quantize --level 4", "pixelate --block 7",
    "blur --kernel normal_blur", "blur --kernel slight_blur", "blur --kernel very_little_blur",
    "blur --kernel more_blur", "blur --kernel gaussian_blur", "blur --kernel gaussian_blur_canny",
    "noise-reduction", "circle --x 10 --y 10 --radius 5 --colour 10,200,30",
    "edges --kernels 11", "edges --kernels 44 --max", "gradient --kernel 43", "edges --kernels 13,11",
    "edges --kernels 43,44,45,46,47,48,49,50", "cartoon --family sobel --level 40",
    "cartoon --kernel 14 --level 40",
    "smart-blur --size 5 --sensitivity 21 --family sobel --directions N,NO,O,SO,S,SE,E,NE",
    "smart-blur --size 4 --sensitivity 0 --family kirsch --directions N",
    "smart-blur --size 30 --sensitivity 100 --family sobel --directions N,NO,O,SO,S,SE,E,NE",
    "canny --blur gaussian_blur_canny --family sobel --low 10 --high 15",
    "canny --family kirsch --low 50 --high 20",
    "median --size 3", "median --size 7",
    "morphology --operation erode --shape square --size 3",
    "morphology --operation open --shape cross --size 5",
    "morphology --operation close --shape square --size 5 --iterations 9",
    "gamma --value 2.2",
    "unsharp --blur gaussian_blur_canny --amount 1 --threshold 0",
    "unsharp --blur normal_blur --amount 2.5 --threshold 8",
    "unsharp --radius 2 --amount 1.5 --threshold 2",
    "equalize --mode luminance", "equalize --mode channels",
}
SHORT_PICTURES = ["chelsea80", "noise64", "col1x40", "row40x1", "tiny2x2", "alpha160", "steps"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=os.path.join(here, "..", "build", "atelier-cli"))
    # The project's photographs sit beside the checkout, in shared/photos.
    ap.add_argument("--photos", default=os.path.join(here, "..", "..", "shared", "photos"))
    ap.add_argument("--only", default="", help="run only cases whose text contains this")
    ap.add_argument("--selftest", action="store_true", help="run only the worked examples")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 2), help="tool runs at once")
    ap.add_argument("--no-reference", action="store_true", help="check only the fast version")
    ap.add_argument("--short", action="store_true", help="the short table on small pictures only")
    args = ap.parse_args()
    selftest()
    if args.selftest:
        return 0
    cli = os.path.abspath(args.cli)
    if not args.short and not os.path.isdir(args.photos):
        sys.exit("crosscheck.py: no photographs folder %s: give it with --photos DIR" % args.photos)
    versions = [("fast", [])] + ([] if args.no_reference else [("reference", ["--reference"])])
    failures = 0
    runs = 0
    start = time.time()
    with tempfile.TemporaryDirectory(prefix="crosscheck-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        # a private copy of the tool, so that a rebuild of the tree during the run does not disturb it
        cli_copy = os.path.join(work, "atelier-cli")
        shutil.copy2(cli, cli_copy)
        ins = make_inputs(args.photos, work, args.short)
        pics = {name: read_png(path) for name, path in ins.items()}

        def run(filt, opts, vname, vopt, name, expected, n):
            out = os.path.join(work, "out%d.png" % n)
            cmd = [cli_copy, filt] + opts + vopt + [ins[name], out]
            r = subprocess.run(cmd, cwd=work, capture_output=True, text=True)
            if r.returncode != 0:
                return "FAIL %-9s %-10s exit %d: %s" % (vname, name, r.returncode, r.stderr.strip())
            d = first_difference(expected, read_png(out))
            os.unlink(out)
            return d and "DIFF %-9s %-10s %s" % (vname, name, d)

        done = set()
        for filt, opts, fn, names in cases():
            label = " ".join([filt] + opts)
            if args.only and args.only not in label:
                continue
            if args.short:
                if label not in SHORT or label in done:
                    continue
                done.add(label)
                names = SHORT_PICTURES
            jobs = []
            for name in names:
                expected = fn(pics[name])
                for vname, vopt in versions:
                    jobs.append(pool.submit(run, filt, opts, vname, vopt, name, expected, runs))
                    runs += 1
            bad = [m for m in (j.result() for j in jobs) if m]
            failures += len(bad)
            print("%s %s (%s)" % ("ok  " if not bad else "DIFF", label, ",".join(names)), flush=True)
            for m in bad:
                print("     " + m, flush=True)
    if args.short and done != SHORT:
        for label in sorted(SHORT - done):
            print("MISSING short case not in the table: " + label)
        failures += len(SHORT - done)
    print("%d runs, %d differing, %.0f s" % (runs, failures, time.time() - start))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
