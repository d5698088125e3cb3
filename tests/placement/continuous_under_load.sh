#!/usr/bin/env bash
# Benchmark (not a test): the continuous placement on a busy machine, end to end. Prints, for
# each run, what the user waits for and whether every drawing landed once:
#   - the scripted continuous batch (dialog arrange 1, dir 1, policy 2, ok, one point 0 0,
#     dump) of BATCH small drawings through vekhost.exe;
#   - scripts/compose --policy 2 on COMPOSE small DXF drawings;
# each on the machine as it is, under stress-ng --cpu (twice the cores) and under taskset -c 0,1.
#
#   tests/placement/continuous_under_load.sh [BATCH [COMPOSE]]     (defaults 250 and 300)
#
# Needs the build (build/bin, or TILOMER_BIN_DIR), Debian's stress-ng, xvfb and python3-ezdxf.
# Exit code 1 when any run did not end with every drawing placed once.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
batch=${1:-250}
compose=${2:-300}
bin=${TILOMER_BIN_DIR:-$root/build/bin}
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
command -v stress-ng >/dev/null || { echo "continuous_under_load: stress-ng is missing (apt-get install stress-ng)" >&2; exit 2; }

work=$(mktemp -d)
load=
cleanup() {
  [ -z "$load" ] || { kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The batch: small drawings of four kinds from the examples, and the script of the batch.
examples=$root/examples/drawings
mkdir -p "$work/batch/drawings" "$work/batch/host/bin" "$work/dxf"
cp "$bin/vekhost.exe" "$bin/VekLib.dll" "$bin/Tilomer.dll" "$work/batch/host/bin/"
cp "$examples/sheet-1to1.pls" "$work/batch/drawings/sheet.pls"
kinds=(bracket-a4 flange-a4 shaft-a4-lying cover-a3)
add="dialog add"
for i in $(seq 0 $((batch - 1))); do
  cp "$examples/${kinds[$((i % 4))]}.pls" "$work/batch/drawings/d$i.pls"
  add="$add drawings/d$i.pls"
done
printf 'open drawings/sheet.pls\nstart\nend\ndialog delete-all\n%s\ndialog arrange 1\ndialog dir 1\ndialog policy 2\ndialog ok\npoint 0 0\ndump out.json\n' \
  "$add" > "$work/batch/batch.vks"

# The DXF drawings: a plate with a hole, of a few sizes.
/usr/bin/python3 - "$work/dxf" "$compose" <<'EOF'
import sys
import ezdxf
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = 4
    w, h = 40 + 10 * (i % 5), 30 + 10 * (i % 3)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (w, 0), (w, h), (0, h)], close=True)
    msp.add_circle((w / 2, h / 2), 5 + i % 4)
    doc.saveas(f"{folder}/part-{i:03d}.dxf")
EOF

# Every drawing of the batch in the dump exactly once: each of its copies with all its segments.
batch_placed() {
  /usr/bin/python3 - "$work/batch" "$batch" <<'EOF'
import collections, json, os, re, sys
work, count = sys.argv[1], int(sys.argv[2])
try:
    dump = json.load(open(os.path.join(work, "out.json"), encoding="utf-8"))
except (OSError, ValueError):
    print("no dump"); sys.exit(1)
segments = collections.Counter()
for frame in dump["frames"]:
    for segment in frame["segments"]:
        if segment.get("source") and not segment.get("transient"):
            segments[re.split(r"[\\/]", segment["source"])[-1]] += 1
wrong = 0
for i in range(count):
    drawing = json.load(open(os.path.join(work, "drawings", f"d{i}.pls"), encoding="utf-8"))
    if segments.pop(f"d{i}.pls", 0) != sum(len(f["segments"]) for f in drawing["frames"]):
        wrong += 1
wrong += len(segments)
print(f"{count - wrong} of {count} placed once"); sys.exit(1 if wrong else 0)
EOF
}

failed=0
run() { # LOAD WHAT
  local how=$1 what=$2 start end code detail
  local -a prefix=()
  rm -f "$work/batch/out.json" "$work/batch/transcript.txt" "$work/errors.txt" "$work/out."*
  if [ "$how" = stress ]; then
    stress-ng --cpu $((2 * $(nproc))) --timeout 900s --quiet &
    load=$!
  elif [ "$how" = taskset ]; then
    prefix=(taskset -c 0,1)
  fi
  start=$(date +%s.%N)
  code=0
  if [ "$what" = batch ]; then
    (cd "$work/batch" && TILOMER_ISOLATE=continuous-under-load "${prefix[@]}" "$root/scripts/wine-run" \
      host/bin/vekhost.exe batch.vks --log transcript.txt >"$work/output.txt" 2>&1) || code=$?
  else
    TILOMER_BIN_DIR=$bin TILOMER_ISOLATE=continuous-under-load "${prefix[@]}" "$root/scripts/compose" \
      "$work/dxf" -o "$work/out.dxf" --policy 2 >"$work/output.txt" 2>"$work/errors.txt" || code=$?
  fi
  end=$(date +%s.%N)
  if [ -n "$load" ]; then kill "$load"; wait "$load" 2>/dev/null || true; load=; fi
  if [ "$what" = batch ]; then
    detail=$(batch_placed) || { [ "$code" -ne 0 ] || code=1; }
    grep -qx done "$work/batch/transcript.txt" || detail="$detail, no done"
    detail="$detail; $(grep -c '^typed: con' "$work/batch/transcript.txt") times typed: con"
  else
    detail=$(tail -n1 "$work/output.txt" 2>/dev/null)
    grep -q "^$compose of $compose drawings composed" "$work/output.txt" || { [ "$code" -ne 0 ] || code=1; }
  fi
  printf '%-8s %-8s %4d drawings  %7.1f s  exit %d  %s\n' "$what" "$how" \
    "$([ "$what" = batch ] && echo "$batch" || echo "$compose")" "$(echo "$end - $start" | bc)" "$code" "$detail"
  if [ "$code" -ne 0 ]; then
    failed=1
    # Why: vekhost's message, or the compose command's last word.
    { grep -h '^vekhost:' "$work/output.txt" || tail -n1 "$work/errors.txt"; } 2>/dev/null | sed 's/^/    /'
  fi
}

echo "continuous placement under load: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
for what in batch compose; do
  for how in as-is stress taskset; do
    run "$how" "$what"
  done
done
exit $failed
