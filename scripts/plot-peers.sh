#!/usr/bin/env bash
# Draws the per-block cost against the peers from what scripts/bench-peers.sh printed: for each
# pairing the ratio of the medians at each block size, with the spread of the rounds' ratios.
#   bash scripts/bench-peers.sh | tee docs/bench-peers.txt
#   bash scripts/plot-peers.sh docs/bench-peers.txt docs/cost-against-peers.png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="${1:?usage: plot-peers.sh BENCH-PEERS-OUTPUT PNG}"
output="${2:?usage: plot-peers.sh BENCH-PEERS-OUTPUT PNG}"
"$root/scripts/ensure-packages.sh" python3-matplotlib >/dev/null

# Debian's interpreter, which the package's matplotlib belongs to, whatever python3 comes first.
/usr/bin/python3 - "$input" "$output" <<'PY'
import re, sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

source, target = sys.argv[1:3]
# "== reverb alone against Dragonfly Plate", then rows
# "   32                1.234 us                1.300 us      0.949        0.930 to 0.990"
pairings, current = [], None
with open(source, encoding="utf-8") as f:
    for line in f:
        heading = re.match(r"== (.+)", line)
        if heading:
            current = {"name": heading.group(1).strip(), "rows": []}
            pairings.append(current)
            continue
        row = re.match(r"\s*(\d+)\s+([\d.]+) us\s+([\d.]+) us\s+([\d.]+)\s+([\d.]+) to ([\d.]+)", line)
        if row and current is not None:
            current["rows"].append(tuple(float(v) for v in row.groups()))
pairings = [p for p in pairings if p["rows"]]
if not pairings:
    sys.exit(f"{source}: no results of scripts/bench-peers.sh found")

blocks = sorted({int(r[0]) for p in pairings for r in p["rows"]})
fig, ax = plt.subplots(figsize=(8, 4.2), dpi=100)
width = 0.8 / len(pairings)
for i, pairing in enumerate(pairings):
    rows = {int(r[0]): r for r in pairing["rows"]}
    xs = [b + (i - (len(pairings) - 1) / 2) * width for b in range(len(blocks))]
    ratios = [rows[b][3] if b in rows else float("nan") for b in blocks]
    low = [rows[b][3] - rows[b][4] if b in rows else 0 for b in blocks]
    high = [rows[b][5] - rows[b][3] if b in rows else 0 for b in blocks]
    ax.bar(xs, ratios, width, yerr=[low, high], capsize=3, label=pairing["name"])
    for x, ratio, above in zip(xs, ratios, high):
        ax.text(x, ratio + above + 0.02, f"{ratio:.2f}", ha="center", va="bottom", fontsize=8)
ax.axhline(1.0, color="black", linewidth=0.8, linestyle="--")
ax.set_xticks(range(len(blocks)), [f"{b} samples" for b in blocks])
ax.set_ylabel("KW-ORVIK2's time per block / the peer's")
ax.set_xlabel("median of the rounds; whiskers from the lowest to the highest round's ratio", fontsize=8)
ax.set_title("Cost per block against Debian's VST2 peers, 48 kHz (lower is cheaper)")
ax.set_ylim(0, max(1.2, max(r[5] for p in pairings for r in p["rows"]) * 1.15))
ax.legend(fontsize=8, loc="upper right")
fig.tight_layout()
fig.savefig(target)
print(f"wrote {target}")
PY
