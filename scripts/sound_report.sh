#!/usr/bin/env bash
# Measures Brenk's six generated sounds and checks their craft marks.
#
#   scripts/sound_report.sh [--spectrograms OUTDIR] [--markdown] SOUND_DIR
#
# For each clip prints length in bytes, channels, rate, bits, duration, sample
# peak (dBFS), RMS (dBFS), a gated RMS (400 ms blocks, quiet blocks ignored),
# DC offset and, for the loops, the loop click measure: the jump from the last
# sample back to the first divided by the RMS sample-to-sample step. Then
# raylib's bus: what the clips that can sound at once reach there in the worst
# case (their peaks on top of each other, at the pan law's level of a centred
# sound), at the default and the highest master volume, the highest volume
# at which even that stays under full scale, and what raylib's mix ceiling
# (scripts/patches/raylib-mix-ceiling.patch) lets out of it at the highest.
#
# Fails (exit 1) when a file is missing or has the wrong layout, or breaks a
# mark of assets/sounds/clip_marks.inc (the one list of the clips and their
# marks, which the unit tests read too): a peak too high, a DC offset, a loop
# that clicks where it joins, music pieces too far apart in RMS or too quiet,
# effects too quiet, a clip alone at the highest volume or all of them at the
# default volume too near full scale on the bus.
# --spectrograms writes one sox spectrogram PNG per clip into OUTDIR.
# --markdown prints the figures as a Markdown table instead.
set -euo pipefail
marks="$(cd "$(dirname "$0")/.." && pwd)/assets/sounds/clip_marks.inc"

usage() {
  echo "usage: $0 [--spectrograms OUTDIR] [--markdown] SOUND_DIR" >&2
  exit 2
}

picture_dir=""
markdown=0
dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --spectrograms) [ $# -ge 2 ] || usage; picture_dir="$2"; shift 2 ;;
    --markdown) markdown=1; shift ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) [ -z "$dir" ] || usage; dir="$1"; shift ;;
  esac
done
[ -n "$dir" ] || usage
[ -d "$dir" ] || { echo "sound_report: no directory $dir" >&2; exit 2; }

status=0
python3 - "$dir" "$markdown" "$marks" <<'PY' || status=$?
import array
import math
import operator
import os
import re
import struct
import sys

directory, markdown, marks_path = sys.argv[1], sys.argv[2] == "1", sys.argv[3]

# BRENK_CLIP(name, bytes, channels, rate, bits, seconds, music, loops, ending)
# and BRENK_SOUND_MARK(NAME, value), one a line.
EXPECTED = []
MARKS = {}
for line in open(marks_path):
    clip = re.match(r"BRENK_CLIP\((\w+), (\d+), (\d+), (\d+), (\d+), ([\d.]+), (\w+), (\w+), (\w+)\)", line)
    mark = re.match(r"BRENK_SOUND_MARK\((\w+), (-?[\d.]+)\)", line)
    if clip:
        g = clip.groups()
        EXPECTED.append((g[0], int(g[1]), int(g[2]), int(g[3]), int(g[4]), g[6] == "true", g[7] == "true",
                         g[8] == "true"))
    elif mark:
        MARKS[mark.group(1)] = float(mark.group(2))
PEAK_LIMIT_DB = MARKS["PEAK_LIMIT_DB"]
DC_LIMIT = MARKS["DC_LIMIT"]
JOIN_LIMIT = MARKS["JOIN_LIMIT"]
MUSIC_SPREAD_DB = MARKS["MUSIC_SPREAD_DB"]
MUSIC_QUIETEST_DB = MARKS["MUSIC_QUIETEST_DB"]
ENDING_TAIL_BYTES = int(MARKS["ENDING_TAIL_BYTES"])
EFFECT_PEAK_LEAST_DB = MARKS["EFFECT_PEAK_LEAST_DB"]
BUS_LEVEL = MARKS["BUS_LEVEL"]
HIGHEST_VOLUME = MARKS["HIGHEST_VOLUME"]
DEFAULT_VOLUME = MARKS["DEFAULT_VOLUME"]
ALONE_BUS_PEAK_DB = MARKS["ALONE_BUS_PEAK_DB"]
ALL_BUS_PEAK_DB = MARKS["ALL_BUS_PEAK_DB"]
# What can sound at once: on the menus the music, and the off-screen level's
# lava and spike; on the final level the ending and all three effects.
OVERLAPS = [
    ("title music, lava, spike (menus)", ["title_music", "lava_sound", "spike_sound"]),
    ("menu music, lava, spike (menus)", ["menu_music", "lava_sound", "spike_sound"]),
    ("ending, contact (final level)", ["ending_music", "contact_sound"]),
    ("ending, contact, spike, lava", ["ending_music", "contact_sound", "spike_sound", "lava_sound"]),
]

# raylib's mix ceiling: past its knee (against full scale, after the master
# volume) a frame bends smoothly towards the ceiling.
CEILING_KNEE, CEILING = 0.9, 0.999


def ceiling(v):
    return v if v <= CEILING_KNEE else CEILING_KNEE + (CEILING - CEILING_KNEE) * math.tanh(
        (v - CEILING_KNEE) / (CEILING - CEILING_KNEE))


failures = []


def db(v):
    return 20.0 * math.log10(v) if v > 0 else float("-inf")


def fmt_db(v, width):
    return ("%*.2f" % (width, v)) if v != float("-inf") else "%*s" % (width, "-")


def parse(path):
    blob = open(path, "rb").read()
    if blob[0:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError("not a RIFF/WAVE file")
    riff_len = struct.unpack_from("<I", blob, 4)[0]
    chunks, pos, end = [], 12, riff_len + 8
    fmt = data = None
    while pos + 8 <= end:
        cid = blob[pos:pos + 4].decode("latin-1")
        size = struct.unpack_from("<I", blob, pos + 4)[0]
        chunks.append((cid, size))
        body = blob[pos + 8:pos + 8 + size]
        if cid == "fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif cid == "data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError("missing fmt or data chunk")
    return blob, riff_len, chunks, fmt, data


def samples(fmt, data):
    bits = fmt[5]
    if bits == 16:
        a = array.array("h")
        a.frombytes(data)
        if sys.byteorder == "big":
            a.byteswap()
        return a, 32768.0
    if bits == 8:
        signed = data.translate(bytes((b - 128) & 0xFF for b in range(256)))
        a = array.array("b")
        a.frombytes(signed)
        return a, 128.0
    raise ValueError("unsupported bit depth %d" % bits)


def gated_rms_db(a, channels, rate, scale):
    block = int(0.4 * rate) * channels
    powers = []
    for start in range(0, len(a) - block + 1, block):
        seg = a[start:start + block]
        powers.append(sum(map(operator.mul, seg, seg)) / (len(seg) * scale * scale))
    loud = [p for p in powers if p > 10 ** (-70 / 10)]
    if not loud:
        return float("-inf")
    mean = sum(loud) / len(loud)
    rel = [p for p in loud if p > mean * 10 ** (-10 / 10)]
    return 10 * math.log10(sum(rel) / len(rel))


rows = []
for name, want_len, want_ch, want_rate, want_bits, music, loops, ending in EXPECTED:
    path = os.path.join(directory, name + ".wav")
    if not os.path.exists(path):
        failures.append("%s: missing" % name)
        continue
    try:
        blob, riff_len, chunks, fmt, data = parse(path)
    except (ValueError, struct.error) as e:
        failures.append("%s: %s" % (name, e))
        continue
    tag, ch, rate, byte_rate, align, bits = fmt
    a, scale = samples(fmt, data)
    n = len(a)
    frames = n // ch
    peak = max(max(a), -min(a)) / scale
    total = sum(a)
    sumsq = sum(map(operator.mul, a, a))
    rms = math.sqrt(sumsq / n) / scale
    dc = total / n / scale
    join = None
    if loops:
        diffs = list(map(operator.sub, a[1:], a[:-1]))
        step = math.sqrt(sum(map(operator.mul, diffs, diffs)) / len(diffs))
        join = abs(a[0] - a[-1]) / step if step > 0 else float("inf")
    row = dict(
        name=name, length=len(blob), ch=ch, rate=rate, bits=bits, dur=frames / rate,
        peak=db(peak), linear_peak=peak, rms=db(rms), grms=gated_rms_db(a, ch, rate, scale), dc=dc,
        join=join, music=music, chunks=chunks, extra=len(blob) - (riff_len + 8))
    rows.append(row)

    checks = [
        (tag == 1, "format tag %d, want 1 (PCM)" % tag),
        (len(blob) == want_len, "length %d, want %d" % (len(blob), want_len)),
        (ch == want_ch, "channels %d, want %d" % (ch, want_ch)),
        (rate == want_rate, "rate %d, want %d" % (rate, want_rate)),
        (bits == want_bits, "bits %d, want %d" % (bits, want_bits)),
        (byte_rate == rate * ch * bits // 8 and align == ch * bits // 8, "byte rate or block align inconsistent"),
        (row["peak"] <= PEAK_LIMIT_DB, "peak %.2f dBFS above %.1f" % (row["peak"], PEAK_LIMIT_DB)),
        (abs(dc) <= DC_LIMIT, "DC offset %.5f above %.3f" % (dc, DC_LIMIT)),
        (db(peak * BUS_LEVEL * HIGHEST_VOLUME) <= ALONE_BUS_PEAK_DB,
         "alone at volume %.2f it peaks at %.2f dBFS on the bus, above %.1f" % (
             HIGHEST_VOLUME, db(peak * BUS_LEVEL * HIGHEST_VOLUME), ALONE_BUS_PEAK_DB)),
    ]
    if name in ("contact_sound", "spike_sound"):
        checks.append((row["peak"] >= EFFECT_PEAK_LEAST_DB,
                       "peak %.2f dBFS below %.1f: too quiet to be heard" % (row["peak"], EFFECT_PEAK_LEAST_DB)))
    if join is not None:
        checks.append((join <= JOIN_LIMIT, "loop jump %.2f steps above %.1f" % (join, JOIN_LIMIT)))
    if ending:
        ids = [c[0] for c in chunks]
        checks.append((ids == ["fmt ", "LIST", "data"], "chunks %s, want fmt LIST data" % ids))
        checks.append((row["extra"] == ENDING_TAIL_BYTES,
                       "%d bytes after the RIFF chunk, want %d" % (row["extra"], ENDING_TAIL_BYTES)))
    else:
        checks.append((len(blob) == riff_len + 8 and [c[0] for c in chunks] == ["fmt ", "data"],
                       "not a plain 44-byte-header file"))
    for ok, msg in checks:
        if not ok:
            failures.append("%s: %s" % (name, msg))

music_rms = [r["rms"] for r in rows if r["music"]]
music_grms = [r["grms"] for r in rows if r["music"]]
if len(music_rms) == len([c for c in EXPECTED if c[5]]):
    spread = max(music_rms) - min(music_rms)
    if spread > MUSIC_SPREAD_DB:
        failures.append("music RMS spread %.2f dB above %.1f" % (spread, MUSIC_SPREAD_DB))
    if min(music_rms) < MUSIC_QUIETEST_DB:
        failures.append("quietest music at %.2f dBFS RMS, below %.1f" % (min(music_rms), MUSIC_QUIETEST_DB))
    gspread = max(music_grms) - min(music_grms)
else:
    spread = gspread = float("nan")

# raylib's bus: each clip at BUS_LEVEL of itself on either side, times the
# master volume, clipped past full scale. The worst case of clips sounding at
# once is their peaks on top of each other; the highest volume at which even
# that stays under full scale.
peaks = {r["name"]: r["linear_peak"] for r in rows}
bus = []
if len(peaks) == len(EXPECTED):
    every = sum(peaks.values())
    if db(every * BUS_LEVEL * DEFAULT_VOLUME) > ALL_BUS_PEAK_DB:
        failures.append("every clip at once at volume %.2f peaks at %.2f dBFS on the bus, above %.1f" % (
            DEFAULT_VOLUME, db(every * BUS_LEVEL * DEFAULT_VOLUME), ALL_BUS_PEAK_DB))
    loudest = max(rows, key=lambda r: r["linear_peak"])
    bus.append(("any one clip (loudest: %s)" % loudest["name"], loudest["linear_peak"]))
    for label, names in OVERLAPS + [("every clip at once", list(peaks))]:
        bus.append((label, sum(peaks[n] for n in names)))

if markdown:
    print("| Clip | Bytes | Ch | Rate | Bits | Duration | Peak dBFS | RMS dBFS | Gated RMS dBFS | DC | Loop jump |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        j = "%.2f" % r["join"] if r["join"] is not None else "-"
        print("| %s | %d | %d | %d | %d | %.3f s | %.2f | %.2f | %s | %+.6f | %s |" % (
            r["name"], r["length"], r["ch"], r["rate"], r["bits"], r["dur"], r["peak"], r["rms"],
            fmt_db(r["grms"], 0).strip(), r["dc"], j))
else:
    print("%-14s %9s %2s %6s %4s %9s %8s %8s %8s %10s %6s" % (
        "clip", "bytes", "ch", "rate", "bits", "duration", "peak", "rms", "gated", "dc", "join"))
    for r in rows:
        j = "%6.2f" % r["join"] if r["join"] is not None else "     -"
        print("%-14s %9d %2d %6d %4d %8.3fs %8.2f %8.2f %s %+10.6f %s" % (
            r["name"], r["length"], r["ch"], r["rate"], r["bits"], r["dur"], r["peak"], r["rms"],
            fmt_db(r["grms"], 8), r["dc"], j))
    print("music RMS spread %.2f dB (gated %.2f dB)" % (spread, gspread))
if bus:
    if markdown:
        print()
        print("| On raylib's bus, worst case | Volume %.2f | Volume %.2f | Sum under full scale up to volume | Ceiling from volume | Out at %.2f |" % (
            DEFAULT_VOLUME, HIGHEST_VOLUME, HIGHEST_VOLUME))
        print("|---|---:|---:|---:|---:|---:|")
    else:
        print("on raylib's bus, worst case (peaks on top of each other), dBFS:")
    for label, total in bus:
        at_default = db(total * BUS_LEVEL * DEFAULT_VOLUME)
        at_highest = db(total * BUS_LEVEL * HIGHEST_VOLUME)
        clean = min(HIGHEST_VOLUME, 1.0 / (total * BUS_LEVEL))
        clean_text = "%.2f" % clean if clean < HIGHEST_VOLUME else "%.2f (all)" % HIGHEST_VOLUME
        knee = CEILING_KNEE / (total * BUS_LEVEL)
        knee_text = "%.2f" % knee if knee < HIGHEST_VOLUME else "- (never)"
        out = db(ceiling(total * BUS_LEVEL * HIGHEST_VOLUME))
        if markdown:
            print("| %s | %.2f | %.2f | %s | %s | %.2f |" % (label, at_default, at_highest, clean_text, knee_text, out))
        else:
            print("  %-44s %7.2f at %.2f %7.2f at %.2f  sum clean up to %s, ceiling from %s, out %.2f" % (
                label, at_default, DEFAULT_VOLUME, at_highest, HIGHEST_VOLUME, clean_text, knee_text, out))
if not markdown:
    print("(peak, rms, gated in dBFS; dc as a fraction of full scale; join = loop jump / RMS step)")

if failures:
    for f in failures:
        print("FAIL " + f, file=sys.stderr)
    sys.exit(1)
print("all checks passed")
PY

if [ -n "$picture_dir" ]; then
  mkdir -p "$picture_dir"
  draw() { # name width height title [extra sox spectrogram options]
    local name=$1 width=$2 height=$3 title=$4
    shift 4
    sox "$dir/$name.wav" -n spectrogram -x "$width" -y "$height" -z 90 -t "$title" \
      -c "brenk-soundgen" "$@" -o "$picture_dir/$name.png"
  }
  draw title_music 900 257 "Brenk title music (9.488 s loop)"
  draw menu_music 1200 257 "Brenk menu music (21.084 s loop)"
  draw contact_sound 500 257 "Brenk contact sound (0.270 s)"
  draw spike_sound 500 257 "Brenk spike sound (0.104 s)"
  draw lava_sound 900 257 "Brenk lava sound (9.066 s loop)"
  # Fewer colour steps keep the five-minute picture small.
  draw ending_music 2000 129 "Brenk ending music (301.993 s, left above, right below)" -q 64
  echo "spectrograms written to $picture_dir"
fi
exit "$status"
