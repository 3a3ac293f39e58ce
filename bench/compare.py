#!/usr/bin/python3
"""Atelier's fast filters beside their nearest OpenCV operations.

Usage (from the source tree, after a Release build in build/):
    /usr/bin/python3 bench/compare.py PICTURE [--build build] [--rounds 3]
                                      [--threads 1,N] [--only WORD] [--markdown FILE]

For every filter, at 1 thread, 2 threads and all cores (N = the processors
this process may use), prints our time, the OpenCV operation's time at the
same thread count (OMP_NUM_THREADS for ours, cv2.setNumThreads for OpenCV)
and the ratio ours / OpenCV (below 1: ours is faster); then the same filters
timed through the command line, `atelier-cli FILTER PICTURE out.bmp --repeat
5 --time` (its median, the way CONTRIBUTING.md says to time a filter: the
allocation of the result and everything around the call included), against
the same OpenCV figures. Ours is timed by
build/atelier_bench (Google Benchmark, real time, picture decoded once); the
OpenCV operations run in this script, on the picture decoded here. Ours write
into a destination made once; so do the point operations beside them (a
result made per call would add the zeroing of its fresh pages to OpenCV's
time only). grey and bw write the grey in all three channels, OpenCV's grey
has one: each has a second row with OpenCV's expansion to three channels. Each
round measures every row once, ours then OpenCV's, so that the load of a
shared machine falls on both alike; the table gives the median of the rounds.

Also printed: the same picture as source and destination against two
pictures; blur and Canny on the 1000x1000 middle of the picture at 1 thread
against all of them (how far a small picture scales); the peak memory
(maximum resident set) of a whole atelier-cli run of each filter against the
picture's size and, under a display (xvfb-run), what one run of it adds to
the window's memory beyond its three pictures; and whole runs, read + blur +
write PNG at each program's default, as whole processes pinned to 1, 2 and
all cores (atelier-cli against a Python process running cv2.imread,
filter2D and cv2.imwrite; cv2's own time inside that process is given too),
taken in turn within each round.

--markdown FILE writes the tables as Markdown (bench/RESULTS.md is made so).
Needs Debian's python3-opencv and python3-numpy.

The OpenCV operations are those of the project's peer list (peers.py, kept
beside the benchmark pictures), copied here so that both sides run in one
invocation.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np


# ---- OpenCV operations (after peers.py) ------------------------------------

def ring_turns(k):
    """The eight kernels made by turning k's outer ring one cell at a time."""
    ring = [(0, 0), (0, 1), (0, 2), (1, 2), (2, 2), (2, 1), (2, 0), (1, 0)]
    out = []
    for d in range(8):
        t = k.copy()
        for p, (i, j) in enumerate(ring):
            t[i, j] = k[ring[(p + d) % 8]]
        out.append(t)
    return out


def edges8(img, k):
    acc = np.zeros(img.shape, np.float32)
    for t in ring_turns(k):
        r = cv2.filter2D(img, cv2.CV_32F, t, borderType=cv2.BORDER_CONSTANT)
        r = cv2.threshold(cv2.threshold(r, 255, 255, cv2.THRESH_TRUNC)[1], 0, 0, cv2.THRESH_TOZERO)[1]
        cv2.accumulateSquare(r, acc)
    return cv2.sqrt(acc)


def local_std(g, n):
    return np.sqrt(np.maximum(cv2.boxFilter(g * g, -1, (n, n)) - cv2.boxFilter(g, -1, (n, n)) ** 2, 0))


def equalise_colour(img):
    """Equalise the grey picture, then scale each pixel's channels by new grey / old grey."""
    grey = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    eq = cv2.equalizeHist(grey)
    scale = cv2.divide(eq.astype(np.float32), np.maximum(grey, 1).astype(np.float32))
    return cv2.convertScaleAbs(cv2.multiply(img.astype(np.float32), cv2.merge([scale, scale, scale])))


def peers(img):
    """name -> function, the operations our filters stand beside."""
    h, w = img.shape[:2]
    gray = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    blur5 = np.array([[2, 4, 5, 4, 2], [4, 9, 12, 9, 4], [5, 12, 15, 12, 5], [4, 9, 12, 9, 4], [2, 4, 5, 4, 2]],
                     np.float32) / 159
    sobel = np.array([[1, 2, 1], [0, 0, 0], [-1, -2, -1]], np.float32)
    lut = np.array([min(255, max(0, c + 40)) for c in range(256)], np.uint8)
    g = img[:, :, 1].astype(np.float32)
    gamma_lut = np.array([min(255, int(255 * (c / 255) ** (1 / 2.2) + 0.5)) for c in range(256)], np.uint8)
    # The point operations write into pictures made once, as atelier_bench
    # does for ours: a fresh 36 MB result would time the kernel's zeroing of
    # its pages on OpenCV's side only.
    grey_out, grey_out2, out3 = np.empty((h, w), np.uint8), np.empty((h, w), np.uint8), np.empty_like(img)
    return {
        "copy": lambda: img.copy(),
        "cvtColor BGR2GRAY": lambda: cv2.cvtColor(img, cv2.COLOR_BGR2GRAY, dst=grey_out),
        "cvtColor BGR2GRAY + GRAY2BGR": lambda: cv2.cvtColor(cv2.cvtColor(img, cv2.COLOR_BGR2GRAY, dst=grey_out),
                                                             cv2.COLOR_GRAY2BGR, dst=out3),
        "LUT": lambda: cv2.LUT(img, lut, dst=out3),
        "threshold on grey": lambda: cv2.threshold(cv2.cvtColor(img, cv2.COLOR_BGR2GRAY, dst=grey_out), 127, 255,
                                                   cv2.THRESH_BINARY_INV, dst=grey_out2),
        "threshold on grey + GRAY2BGR": lambda: cv2.cvtColor(
            cv2.threshold(cv2.cvtColor(img, cv2.COLOR_BGR2GRAY, dst=grey_out), 127, 255, cv2.THRESH_BINARY_INV,
                          dst=grey_out2)[1], cv2.COLOR_GRAY2BGR, dst=out3),
        "resize AREA + NEAREST": lambda: cv2.resize(cv2.resize(img, (w // 10, h // 10), interpolation=cv2.INTER_AREA),
                                                    (w, h), interpolation=cv2.INTER_NEAREST),
        "filter2D 5x5": lambda: cv2.filter2D(img, -1, blur5, borderType=cv2.BORDER_CONSTANT),
        "filter2D 3x3": lambda: cv2.filter2D(img, -1, sobel, borderType=cv2.BORDER_CONSTANT),
        "8 x filter2D 3x3 + root of squares": lambda: edges8(img, sobel),
        "GaussianBlur 5x5 colour + grey + Canny": lambda: cv2.Canny(
            cv2.cvtColor(cv2.GaussianBlur(img, (5, 5), 1.4), cv2.COLOR_BGR2GRAY), 10, 15),
        "local std 5x5 + Sobel 3x3": lambda: (local_std(g, 5),
                                              cv2.filter2D(img, -1, sobel, borderType=cv2.BORDER_CONSTANT)),
        "local std 30x30 (boxFilter of g, g^2)": lambda: local_std(g, 30),
        # The rank filters write into a picture made once, as ours do.
        "medianBlur 3": lambda: cv2.medianBlur(img, 3, dst=out3),
        "medianBlur 5": lambda: cv2.medianBlur(img, 5, dst=out3),
        "erode 3x3": lambda: cv2.erode(img, np.ones((3, 3), np.uint8), dst=out3),
        "morphologyEx OPEN 5x5": lambda: cv2.morphologyEx(img, cv2.MORPH_OPEN, np.ones((5, 5), np.uint8), dst=out3),
        "GaussianBlur 5x5 + addWeighted": lambda: cv2.addWeighted(img, 2.0, cv2.GaussianBlur(img, (5, 5), 1.4), -1.0,
                                                                  0, dst=out3),
        "equalizeHist on grey + colour scaling": lambda: equalise_colour(img),
        "equalizeHist per channel": lambda: cv2.merge([cv2.equalizeHist(c) for c in cv2.split(img)], dst=out3),
        "LUT (gamma)": lambda: cv2.LUT(img, gamma_lut, dst=out3),
    }


# ---- The table: our filter (atelier-cli syntax) and its OpenCV neighbour ----

# grey and bw write three equal channels, OpenCV's grey one: their second
# rows add OpenCV's expansion to three channels, the same bytes written.
ROWS = [
    ("grey", "cvtColor BGR2GRAY"),
    ("grey", "cvtColor BGR2GRAY + GRAY2BGR"),
    ("bw", "threshold on grey"),
    ("bw", "threshold on grey + GRAY2BGR"),
    # At their defaults brightness (0) and contrast (1) leave the picture as
    # it is; the rows with a value time the tables they make in use.
    ("brightness", "LUT"),
    ("brightness --value 40", "LUT"),
    ("contrast", "LUT"),
    ("contrast --value 2.3", "LUT"),
    ("pastel", "LUT"),
    ("quantize", "LUT"),
    ("pixelate", "resize AREA + NEAREST"),
    ("circle --x 2000 --y 1500 --radius 1000", "copy"),
    ("blur --kernel normal_blur", "filter2D 5x5"),
    ("blur --kernel slight_blur", "filter2D 5x5"),
    ("blur --kernel very_little_blur", "filter2D 5x5"),
    ("blur --kernel more_blur", "filter2D 5x5"),
    ("blur --kernel gaussian_blur", "filter2D 5x5"),
    ("blur --kernel gaussian_blur_canny", "filter2D 5x5"),
    ("edges --kernels 11", "filter2D 3x3"),
    ("edges --kernels 11 --max", "filter2D 3x3"),
    ("gradient --kernel 11", "filter2D 3x3"),
    ("edges --kernels 11,12,13,14,15,16,17,18", "8 x filter2D 3x3 + root of squares"),
    ("noise-reduction", "filter2D 5x5"),
    ("canny", "GaussianBlur 5x5 colour + grey + Canny"),
    ("smart-blur --size 5", "local std 5x5 + Sobel 3x3"),
    ("smart-blur --size 30", "local std 30x30 (boxFilter of g, g^2)"),
    ("cartoon", "8 x filter2D 3x3 + root of squares"),
    ("median", "medianBlur 3"),
    ("median --size 5", "medianBlur 5"),
    ("morphology", "erode 3x3"),
    ("morphology --operation open --size 5", "morphologyEx OPEN 5x5"),
    ("unsharp", "GaussianBlur 5x5 + addWeighted"),
    ("unsharp --radius 2", "GaussianBlur 5x5 + addWeighted"),
    ("equalize", "equalizeHist on grey + colour scaling"),
    ("equalize --mode channels", "equalizeHist per channel"),
    ("gamma --value 2.2", "LUT (gamma)"),
]

# Same picture as source and destination, against two pictures.
IN_PLACE = ["blur --kernel normal_blur", "blur --kernel gaussian_blur_canny", "edges --kernels 11",
            "edges --kernels 11,12,13,14,15,16,17,18", "gradient --kernel 11", "median", "median --size 5",
            "morphology --operation open --size 5"]

# Peak memory only: a chain, whose pictures in between are let go as the
# next filter has read them.
MEMORY_ONLY = ["grey , blur --kernel normal_blur , canny"]

# On a 1-megapixel crop, 1 thread against all of them.
SCALING = ["blur --kernel normal_blur", "blur --kernel gaussian_blur_canny", "canny"]

# The whole runs: our blur and OpenCV's nearest, each written as PNG at its
# program's default.
BLUR5 = "[[2, 4, 5, 4, 2], [4, 9, 12, 9, 4], [5, 12, 15, 12, 5], [4, 9, 12, 9, 4], [2, 4, 5, 4, 2]]"
CV2_RUN = f"""
import sys, time
t0 = time.perf_counter()
import cv2, numpy as np
cv2.setNumThreads(int(sys.argv[3]))
t1 = time.perf_counter()
img = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
r = cv2.filter2D(img, -1, np.array({BLUR5}, np.float32) / 159, borderType=cv2.BORDER_CONSTANT)
if not cv2.imwrite(sys.argv[2], r):
    sys.exit("imwrite failed")
print(time.perf_counter() - t1)
"""


def median_ms(f, runs=7):
    f()  # warm-up
    ts = []
    for _ in range(runs):
        t = time.perf_counter()
        f()
        ts.append(time.perf_counter() - t)
    return statistics.median(ts) * 1000


def regex_exacte(name):
    return "^" + re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", name) + "/real_time$"


def ours_ms(build, picture, prefix, case, threads):
    """Real time of one atelier_bench case, in milliseconds."""
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), ATELIER_BENCH_PICTURE=picture,
               ATELIER_BENCH_EXEMPLES=case)
    out = subprocess.run([os.path.join(build, "atelier_bench"), "--benchmark_filter=" + regex_exacte(prefix + case),
                          "--benchmark_format=json", "--benchmark_min_time=0.3"],
                         env=env, capture_output=True, text=True, check=True).stdout
    results = [b for b in json.loads(out)["benchmarks"] if not b.get("error_occurred")]
    if not results:
        raise RuntimeError(f"atelier_bench ran no case {prefix + case}")
    return results[0]["real_time"]


def peak_rss_mb(build, picture, case, workdir):
    """Maximum resident set of one whole atelier-cli run (decode, filter, write a PNG at level 1)."""
    out = os.path.join(workdir, "rss.png")
    args = case.split() + ["--compression", "1"]
    r = subprocess.run(["/usr/bin/time", "-f", "%M", os.path.join(build, "atelier-cli")] + args + [picture, out],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return float("nan")
    return int(r.stderr.strip().splitlines()[-1]) / 1024.0


def window_mb(build, picture, case):
    """(peak added by one run, what stays after it, the undo history) in MiB, from build/atelier_memoire_fenetre."""
    nan = (float("nan"),) * 3
    program = os.path.join(build, "atelier_memoire_fenetre")
    if not os.path.exists(program) or (not os.environ.get("DISPLAY") and not shutil.which("xvfb-run")):
        return nan
    cmd = [program, os.path.abspath(picture), case]
    if not os.environ.get("DISPLAY"):
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1366x768x24"] + cmd
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    r = subprocess.run(cmd, cwd=data, capture_output=True, text=True)
    m = re.search(r"peak added by 1 run ([0-9.]+) MiB, kept after ([0-9.]+) MiB \(undo history ([0-9.]+) MiB",
                  r.stdout)
    return tuple(float(v) for v in m.groups()) if m else nan


def cli_time_ms(build, picture, case, threads, workdir):
    """The median of `atelier-cli CASE PICTURE out.bmp --repeat 5 --time`, in milliseconds."""
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    r = subprocess.run([os.path.join(build, "atelier-cli")] + case.split() +
                       [picture, os.path.join(workdir, "cli.bmp"), "--repeat", "5", "--time"],
                       env=env, capture_output=True, text=True, check=True)
    m = re.search(r": median ([0-9.]+) ms", r.stderr)
    if not m:
        raise RuntimeError(f"atelier-cli {case} --time printed no median: {r.stderr}")
    return float(m.group(1))


def pinned(cores):
    """A preexec_fn keeping the child on the first 'cores' processors this process may use."""
    cpus = sorted(os.sched_getaffinity(0))[:cores]
    return lambda: os.sched_setaffinity(0, cpus)


def whole_run_s(cmd, cores, env=None):
    """Wall seconds of one whole process on 'cores' processors, and its standard output."""
    t = time.perf_counter()
    r = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env, preexec_fn=pinned(cores))
    return time.perf_counter() - t, r.stdout


def whole_runs(build, picture, workdir, cores):
    """(atelier-cli s, cv2 process s, cv2 inside its process s, our bytes, cv2's bytes) for one round."""
    ours_out, cv_out = os.path.join(workdir, "blur.png"), os.path.join(workdir, "blur-cv.png")
    env = dict(os.environ, OMP_NUM_THREADS=str(cores))
    o, _ = whole_run_s([os.path.join(build, "atelier-cli"), "blur", "--kernel", "gaussian_blur_canny", picture,
                        ours_out], cores, env)
    c, out = whole_run_s([sys.executable, "-c", CV2_RUN, picture, cv_out, str(cores)], cores)
    return o, c, float(out.strip()), os.path.getsize(ours_out), os.path.getsize(cv_out)


def fmt(v, unit=""):
    if v != v:
        return "n/a"
    return f"{v:.1f}{unit}" if v >= 10 else f"{v:.2f}{unit}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("picture")
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--threads", default=None, help="thread counts, e.g. 1,15 (default: 1 and all)")
    ap.add_argument("--only", default=None, help="rows whose filter contains this word")
    ap.add_argument("--markdown", default=None)
    a = ap.parse_args()

    img = cv2.imread(a.picture, cv2.IMREAD_COLOR)
    if img is None:
        sys.exit(f"cannot read {a.picture}")
    h, w = img.shape[:2]
    cores = len(os.sched_getaffinity(0))
    threads = [int(t) for t in a.threads.split(",")] if a.threads else sorted({1, min(2, cores), cores})
    rows = [r for r in ROWS if not a.only or a.only in r[0]]
    in_place = [c for c in IN_PLACE if not a.only or a.only in c]
    ops = peers(img)
    load = os.getloadavg()
    cpu = "?"
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "?")
        mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2 ** 30
    except (OSError, ValueError):
        mem = float("nan")
    commit = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip() or "?"
    head = (f"picture {os.path.basename(a.picture)} {w}x{h}, commit {commit}, OpenCV {cv2.__version__}, "
            f"{cores} processors ({cpu}, {mem:.0f} GiB), load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} "
            "at the start, "
            f"median of {a.rounds} rounds")
    print(head, flush=True)

    # rows x threads -> lists of times
    ours = {(r[0], t): [] for r in rows for t in threads}
    theirs = {(r, t): [] for r in rows for t in threads}
    place = {(c, t): [] for c in in_place for t in threads}
    deux = {(c, t): [] for c in in_place for t in threads}
    scaling = [c for c in SCALING if not a.only or a.only in c]
    small = {(c, t): [] for c in scaling for t in threads}
    cli = {(r[0], t): [] for r in rows for t in threads}
    whole = {t: [] for t in threads}
    workdir_cli = tempfile.TemporaryDirectory()
    for k in range(a.rounds):
        for t in threads:
            for row in rows:
                case, peer = row
                if len(ours[(case, t)]) <= k:  # a filter with two rows is timed once a round
                    ours[(case, t)].append(ours_ms(a.build, a.picture, "fast/", case, t))
                    cli[(case, t)].append(cli_time_ms(a.build, a.picture, case, t, workdir_cli.name))
                cv2.setNumThreads(t)
                theirs[(row, t)].append(median_ms(ops[peer]))
            for case in in_place:
                deux[(case, t)].append(ours_ms(a.build, a.picture, "fast/", case, t))
                place[(case, t)].append(ours_ms(a.build, a.picture, "fast-in-place/", case, t))
            for case in scaling:
                small[(case, t)].append(ours_ms(a.build, a.picture, "fast-1mp/", case, t))
            whole[t].append(whole_runs(a.build, a.picture, workdir_cli.name, t))
        print(f"round {k + 1} of {a.rounds} done", file=sys.stderr, flush=True)
    workdir_cli.cleanup()

    md = ["| filter | OpenCV operation | " + " | ".join(
        f"ours {t} thr, ms | OpenCV {t} thr, ms | ratio {t} thr" for t in threads) + " |",
          "|---|---|" + "---:|---:|---:|" * len(threads)]
    print()
    for case, peer in rows:
        cells = []
        for t in threads:
            o = statistics.median(ours[(case, t)])
            c = statistics.median(theirs[((case, peer), t)])
            cells += [fmt(o), fmt(c), f"{o / c:.2f}"]
        md.append(f"| {case} | {peer} | " + " | ".join(cells) + " |")
    print("\n".join(md))

    md_cli = ["| filter | OpenCV operation | " + " | ".join(
        f"alone {t} thr, ms | atelier-cli {t} thr, ms | OpenCV {t} thr, ms | ratio {t} thr" for t in threads) + " |",
              "|---|---|" + "---:|---:|---:|---:|" * len(threads)]
    for case, peer in rows:
        cells = []
        for t in threads:
            o = statistics.median(ours[(case, t)])
            l = statistics.median(cli[(case, t)])
            c = statistics.median(theirs[((case, peer), t)])
            cells += [fmt(o), fmt(l), fmt(c), f"{l / c:.2f}"]
        md_cli.append(f"| {case} | {peer} | " + " | ".join(cells) + " |")
    blur = "blur --kernel normal_blur"
    if len(threads) > 1 and (blur, threads[0]) in cli:
        b = [statistics.median(cli[(blur, t)]) for t in threads]
        md_cli += ["", f"`{blur}` through atelier-cli: " + ", ".join(
            f"{t} threads {b[0] / v:.1f}x faster than {threads[0]}" for t, v in zip(threads[1:], b[1:])) + "."]
    print()
    print("\n".join(md_cli))

    md2 = ["| filter | " + " | ".join(f"two pictures {t} thr, ms | same picture {t} thr, ms | ratio {t} thr"
                                      for t in threads) + " |",
           "|---|" + "---:|---:|---:|" * len(threads)]
    for case in in_place:
        cells = []
        for t in threads:
            d = statistics.median(deux[(case, t)])
            p = statistics.median(place[(case, t)])
            cells += [fmt(d), fmt(p), f"{p / d:.2f}"]
        md2.append(f"| {case} | " + " | ".join(cells) + " |")
    print()
    print("\n".join(md2))

    md4 = ["| filter, 1000x1000 | " + " | ".join(f"{t} thr, ms" for t in threads) + " | " +
           " | ".join(f"{t} thr / {threads[0]} thr speed-up" for t in threads[1:]) + " |",
           "|---|" + "---:|" * (2 * len(threads) - 1)]
    for case in scaling:
        ms = [statistics.median(small[(case, t)]) for t in threads]
        md4.append(f"| {case} | " + " | ".join(fmt(v) for v in ms) + " | " +
                   " | ".join(f"{ms[0] / v:.1f}" for v in ms[1:]) + " |")
    print()
    print("\n".join(md4))

    picture_mb = w * h * 3 / 2 ** 20
    md3 = [f"| filter | peak RSS of atelier-cli, MiB | × picture ({picture_mb:.0f} MiB) | window: peak added by a run, "
           "MiB | kept after it, MiB | undo history (on the disk), MiB |", "|---|---:|---:|---:|---:|---:|"]
    with tempfile.TemporaryDirectory() as workdir:
        memory_cases = [case for case, _ in rows] + [c for c in MEMORY_ONLY if not a.only or a.only in c]
        for case in dict.fromkeys(memory_cases):
            m = peak_rss_mb(a.build, a.picture, case, workdir)
            pic, kept, undo = window_mb(a.build, a.picture, case)
            md3.append(f"| {case} | {fmt(m)} | {m / picture_mb:.2f} | {fmt(pic)} | {fmt(kept)} | {fmt(undo)} |")
    print()
    print("\n".join(md3))
    png = ["| cores | atelier-cli, s | cv2 process, s | ratio | cv2 inside its process, s | atelier-cli's file, MB | "
           "cv2's file, MB |", "|---:|---:|---:|---:|---:|---:|---:|"]
    for t in threads:
        o, c, inside = (statistics.median(r[i] for r in whole[t]) for i in range(3))
        png.append(f"| {t} | {o:.3f} | {c:.3f} | {o / c:.2f} | {inside:.3f} | {whole[t][-1][3] / 1e6:.1f} | "
                   f"{whole[t][-1][4] / 1e6:.1f} |")
    print()
    print("\n".join(png))
    if a.markdown:
        write_markdown(a.markdown, head, md, md_cli, md2, md3, md4, png)


BEGIN, END = "<!-- bench/compare.py: begin -->", "<!-- bench/compare.py: end -->"


def write_markdown(path, head, md, md_cli, md2, md3, md4, png):
    """Writes this script's tables between its markers in path, keeping the rest of the file."""
    block = [BEGIN, "## Filters against OpenCV", "",
             "Generated by `/usr/bin/python3 bench/compare.py PICTURE --markdown bench/RESULTS.md` "
             "(see the script's help).", "", head + ".", "",
             "On a shared machine (a load average above the number of processors) the all-cores figures "
             "mostly measure waiting for processors: re-run on a quiet machine before reading them.", "",
             "### Ours against the nearest OpenCV operation", "",
             "Milliseconds per call, the picture already decoded; ratio = ours / OpenCV at the same thread "
             "count (below 1: ours is faster). The OpenCV operations are near neighbours, not the same "
             "computations: ours reproduce the reference versions bit for bit.", ""] + md + [
             "", "### Through the command line", "",
             "The same filters through `atelier-cli FILTER PICTURE out.bmp --repeat 5 --time`, the median of its "
             "five runs (the picture decoded once; the result's allocation and everything around the filter's "
             "call included; each run after the first writes into the pictures of the run before it, as a "
             "batch's pictures do), beside the filter alone (the table above) and the same OpenCV figures; "
             "ratio = atelier-cli / OpenCV.", ""] + md_cli + [
             "", "### Same picture as source and destination", ""] + md2 + [
             "", "### A small picture on every core", "",
             "The 1000x1000 middle of the picture, milliseconds per call (median of the rounds).", ""] + md4 + [
             "", "### Peak memory of a whole atelier-cli run", "",
             "Maximum resident set (`/usr/bin/time -f %M`) of `atelier-cli FILTER PICTURE out.png "
             "--compression 1`, all cores: the decoded picture and the result (two pictures) are held by the "
             "tool; the rest is the filter's work memory and the libraries. The window (build/"
             "atelier_memoire_fenetre, under a display) holds three pictures by design; the columns give what one "
             "run of the filter from picture 0 into picture 1 adds to its resident set at its peak, what stays "
             "after it, and the bytes of the undo history's copy of the output, which it keeps in a temporary file "
             "rather than in memory.", ""] + md3 + [
             "", "### Whole runs: read, blur, write PNG", "",
             "Whole processes, wall seconds, median of the rounds, each pinned to the first 1, 2 or all "
             "processors (`sched_setaffinity`; OMP_NUM_THREADS and cv2.setNumThreads the same): "
             "`atelier-cli blur --kernel gaussian_blur_canny PICTURE out.png` at its default PNG level against "
             "a Python process running cv2.imread, filter2D of the same 5x5 kernel and cv2.imwrite at its "
             "default (the interpreter's start and OpenCV's import included; the column after the ratio is "
             "OpenCV's time inside that process, from the read to the written file). Taken in turn, ours then "
             "OpenCV's, in every round.", ""] + png + [END]
    text = open(path).read() if os.path.exists(path) else "# Benchmark results\n\n"
    if BEGIN in text and END in text:
        before, after = text.split(BEGIN, 1)[0], text.split(END, 1)[1]
    else:
        before, after = text.rstrip("\n") + "\n\n", "\n"
    with open(path, "w") as f:
        f.write(before + "\n".join(block) + after)


if __name__ == "__main__":
    main()
