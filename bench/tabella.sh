#!/usr/bin/env bash
# The shop-scale table of figures in one run: every bench case behind it, on
# SQLite and on a durable PostgreSQL started for the run, each figure beside
# the bare keyed read and the bare commit its own bench measured in the same
# run. Builds nothing: build the benches first, as an optimised build:
#
#   BN_BUILD_DIR=$PWD/build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_warehouse \
#       bn_bench_statistiche bn_bench_tavoli bn_bench_sales bn_bench_startup bn_bench_ordini \
#       bn_bench_inventario bn_bench_strumenti bn_bench_importa_arrivi bn_bench_arrivi \
#       bn_bench_manutenzione bn_bench_save
#   bench/tabella.sh [-q] [-t] [-b BUILD_DIR] [-o OUT_DIR] [-s bench,bench...]
#
#   -b  the optimised build folder (default build-release)
#   -q  a quick run on smaller data (BN_BENCH_ARTICLES=20000, BN_BENCH_SCALE=50,
#       BN_BENCH_SALES=20000 unless already set); the figures to report are the
#       full scale's, the default
#   -o  where each bench's JSON and output are kept (default BUILD_DIR/tabella)
#   -s  only these benches (warehouse,sales,...), for trying the script out
#   -t  no run: the table again from the output folder's last results
#
# The data the benches make (catalogues, files) go to a temporary folder
# under the output folder, removed at the end with the server.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-release"
OUT=""
QUICK=0
SOLO_TABELLA=0
SOLO=""
while getopts "b:o:qs:th" opt; do
    case "$opt" in
    b) BUILD=$(cd "$OPTARG" && pwd) ;;
    o) OUT="$OPTARG" ;;
    q) QUICK=1 ;;
    s) SOLO=",$OPTARG," ;;
    t) SOLO_TABELLA=1 ;;
    *)
        sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
    esac
done
OUT="${OUT:-$BUILD/tabella}"
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

if [ "$QUICK" = 1 ]; then
    export BN_BENCH_ARTICLES="${BN_BENCH_ARTICLES:-20000}"
    export BN_BENCH_SCALE="${BN_BENCH_SCALE:-50}"
    export BN_BENCH_SALES="${BN_BENCH_SALES:-20000}"
fi

# The table: issue row | what | bench | case(s) | figure | goal. A case names
# its engine as {E} (SQLite, PostgreSQL) or {N} (0, 1); one without either
# runs on SQLite only. A second case after ";" is shown in brackets. The
# figure: p50 (the median, or the mean where a case keeps no samples), p99,
# then +counter for the counters shown beside it, +xcommit for the ratio to
# the bare commit.
RIGHE='1|warehouse window opened|warehouse|OpenWindow/{E}|p50|under 200 ms on both
2|statistics window opened, full scale|statistiche|BM_ApriFinestra/{N}|p50|under 200 ms
3|tables window made (menu, 20,000 customers)|tavoli|BM_LoadTables/{N}|p50|under 200 ms
4|sales screen opened with 20,000 customers|sales|{E}/OpenWith20000Customers|p50|under 200 ms
5|start to the main window, password hash at the shipped cost [at the least]|startup|StartupToMainWindow/{N}/17;StartupToMainWindow/{N}/10|p50|under 500 ms
6|one article'"'"'s movement history, 2,500 lines [50 lines]|warehouse|History2500Lines/{E};HistoryOfOneArticle/{E}|p50|under 100 ms, linear
7|whole-shop order proposal, 1M articles|ordini|SalesProposalShop/{E}|p50|under 5 s
8|stock replaced by a count of 200,000 rows (longest slice holding the tables)|inventario|Replacement/{E}|p50+lock_ms|the tills never wait more than a second
9a|10,000 prices saved|strumenti|{E}/PriceSave10000Rows|p50|within 3x SQLite
9b|a 2,000-row delivery file written|importa_arrivi|Write/{E}|p50|within 3x SQLite
10|a 100-row goods arrival closing an order (tables locked)|arrivi|ArrivalClosingOrder/{E}|p50+lock_p50_us|under 50 ms
11|history archive of a year (a till'"'"'s longest wait, longest slice)|manutenzione|ArchivoraOneYear|p50+till_wait_max_ms+slice_hold_max_ms|the tills never wait more than a second
12|the whole 1M-article price list (memory)|strumenti|{E}/PriceListWholeCatalogue|p50+rss_mb|under 300 MB
13|20-row sale saved, no register (x bare commit)|save|{E}/SaveDatabase|p50+xcommit|5x on both
14|scan into a 50-row sale, p99|sales|{E}/ScanInto50RowSale|p99|under 5 ms on both'

# Each bench's own yardsticks: bench | binary | bare keyed read | bare commit.
METRI='warehouse|bn_bench_warehouse|BareKeyedRead/{E}|BareCommit/{E}
statistiche|bn_bench_statistiche|BM_BareKeyedRead/{N}|BM_BareCommit/{N}
tavoli|bn_bench_tavoli|BM_BareKeyedRead/{N}|BM_BareCommit/{N}
sales|bn_bench_sales|{E}/BareKeyedRead|{E}/BareCommit
startup|bn_bench_startup|BareKeyedRead/{E}|BareCommit/{E}
ordini|bn_bench_ordini|BareKeyedRead/{E}|BareCommit/{E}
inventario|bn_bench_inventario|BareKeyedRead/{E}|BareCommit/{E}
strumenti|bn_bench_strumenti|{E}/BareKeyedRead|{E}/BareCommit
importa_arrivi|bn_bench_importa_arrivi|BareKeyedRead/{E}|BareCommit/{E}
arrivi|bn_bench_arrivi|BareKeyedRead/{E}|BareCommit/{E}
manutenzione|bn_bench_manutenzione|BareKeyedRead|BareCommit
save|bn_bench_save|{E}/BareKeyedRead|{E}/BareCommit'

# A case's names on both engines (one name when it runs on SQLite only).
nomi() {
    local c
    for c in ${1//;/ }; do
        case "$c" in
        *"{E}"* | *"{N}"*)
            local s=${c//\{E\}/SQLite} p=${c//\{E\}/PostgreSQL}
            echo "${s//\{N\}/0}"
            echo "${p//\{N\}/1}"
            ;;
        *) echo "$c" ;;
        esac
    done
}

BENCHES=()
declare -A BINARIO FILTRO
while IFS='|' read -r bench binario lettura commit; do
    [ -n "$SOLO" ] && [[ "$SOLO" != *",$bench,"* ]] && continue
    [ "$SOLO_TABELLA" = 1 ] || [ -x "$BUILD/bench/$binario" ] || {
        echo "tabella: $BUILD/bench/$binario is not built" >&2
        exit 1
    }
    casi=$( (
        nomi "$lettura"
        nomi "$commit"
        while IFS='|' read -r _ _ b c _ _; do
            if [ "$b" = "$bench" ]; then nomi "$c"; fi
        done <<<"$RIGHE"
    ) | paste -sd'|')
    BENCHES+=("$bench")
    BINARIO[$bench]=$binario
    # The names as registered; the runs add /iterations:N and /manual_time.
    FILTRO[$bench]="^($casi)(/|\$)"
done <<<"$METRI"

WORK=""
fine() {
    pg_cluster_stop || true
    if [ -n "$WORK" ]; then rm -rf "$WORK"; fi
}
trap fine EXIT
trap 'exit 130' INT TERM

# shellcheck source=scripts/pgcluster.sh
. "$ROOT/scripts/pgcluster.sh"
if [ "$SOLO_TABELLA" = 1 ]; then
    BENCHES=()
else
    pg_cluster_start durable
    : >"$OUT/durate.txt"
    {
        echo "Run from $(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?'):" \
            "durable PostgreSQL $(pg_config --version 2>/dev/null | awk '{print $2}'), scale:" \
            "BN_BENCH_ARTICLES=${BN_BENCH_ARTICLES:-default} BN_BENCH_SCALE=${BN_BENCH_SCALE:-default}" \
            "BN_BENCH_SALES=${BN_BENCH_SALES:-default}"
        echo "Load at the start: $(uptime)"
    } >"$OUT/intestazione.txt"
fi
export BN_TEST_PG="host=127.0.0.1 port=$PG_CLUSTER_PORT user=postgres"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

for bench in "${BENCHES[@]}"; do
    WORK=$(mktemp -d "$OUT/dati.XXXXXX")
    rm -f "$OUT/$bench.json"
    echo "tabella: $bench ..." >&2
    inizio=$(date +%s)
    esito=0
    (cd "$WORK" && TMPDIR="$WORK" "$BUILD/bench/${BINARIO[$bench]}" --benchmark_filter="${FILTRO[$bench]}" \
        --benchmark_out="$OUT/$bench.json" --benchmark_out_format=json >"$OUT/$bench.log" 2>&1) || esito=$?
    echo "$bench $(($(date +%s) - inizio)) $esito" >>"$OUT/durate.txt"
    rm -rf "$WORK"
    WORK=""
done

if [ "$SOLO_TABELLA" = 0 ]; then
    echo "Load at the end, $(date -u '+%H:%M UTC'): $(uptime)" >>"$OUT/intestazione.txt"
fi
{
    cat "$OUT/intestazione.txt" 2>/dev/null || true
    echo
    python3 - "$OUT" "$RIGHE" "$METRI" "$SOLO" <<'PY'
import json, os, re, sys

out, righe, metri, solo = sys.argv[1:5]
SUFFISSI = re.compile(r"(/(iterations:\d+|manual_time|real_time|threads:\d+|repeats:\d+))+$")
UNITA = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}

risultati, errori = {}, []
for riga in metri.splitlines():
    bench = riga.split("|")[0]
    try:
        with open(os.path.join(out, bench + ".json")) as f:
            dati = json.load(f)
    except (OSError, ValueError):
        continue
    for b in dati.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        nome = SUFFISSI.sub("", b["name"])
        risultati[(bench, nome)] = b
        if b.get("error_occurred"):
            errori.append(f"{bench} {nome}: {b.get('error_message', '')}")


def nome(caso, motore):
    if "{E}" not in caso and "{N}" not in caso:
        return caso if motore == "SQLite" else None
    return caso.replace("{E}", motore).replace("{N}", "0" if motore == "SQLite" else "1")


def us(b, campo="p50"):
    """A case's figure in microseconds: its median (or mean), or p99."""
    if b is None or b.get("error_occurred"):
        return None
    if campo == "p99":
        return b.get("p99_us")
    if "p50_us" in b:
        return b["p50_us"]
    return b["real_time"] * UNITA[b.get("time_unit", "ns")]


def tempo(v):
    if v is None:
        return "-"
    if v >= 1e6:
        return f"{v / 1e6:.2f} s"
    if v >= 1e3:
        return f"{v / 1e3:.1f} ms" if v < 1e5 else f"{v / 1e3:.0f} ms"
    return f"{v:.0f} µs" if v >= 100 else f"{v:.1f} µs"


ETICHETTE = {"lock_ms": "longest slice", "lock_p50_us": "locked", "till_wait_max_ms": "till waited",
             "slice_hold_max_ms": "longest slice"}


def extra(b, voce, commit):
    if b is None or b.get("error_occurred"):
        return None
    if voce == "xcommit":
        v = us(b)
        return f"{v / commit:.1f}x commit" if v and commit else None
    if voce not in b:
        return None
    v, etichetta = b[voce], ETICHETTE.get(voce, voce)
    if voce.endswith("_ms"):
        return f"{etichetta} {tempo(v * 1e3)}"
    if voce.endswith("_us"):
        return f"{etichetta} {tempo(v)}"
    if voce.endswith("_mb"):
        return f"{v:.0f} MB"
    return f"{etichetta} {v:g}"


metro = {r.split("|")[0]: r.split("|")[2:4] for r in metri.splitlines()}
print("| # | what | SQLite | PostgreSQL | goal | SQLite bare read / commit | PostgreSQL bare read / commit |")
print("|---|---|---|---|---|---|---|")
for riga in righe.splitlines():
    n, cosa, bench, casi, figura, meta = riga.split("|")
    if solo and f",{bench}," not in solo:
        continue
    casi = casi.split(";")
    voci = figura.split("+")
    celle, metri_celle = [], []
    for motore in ("SQLite", "PostgreSQL"):
        lettura = us(risultati.get((bench, nome(metro[bench][0], motore) or "")))
        commit = us(risultati.get((bench, nome(metro[bench][1], motore) or "")))
        metri_celle.append("-" if lettura is None and commit is None else f"{tempo(lettura)} / {tempo(commit)}")
        principale = nome(casi[0], motore)
        if principale is None:
            celle.append("-")
            continue
        b = risultati.get((bench, principale))
        if b is None:
            celle.append("not run")
            continue
        if b.get("error_occurred"):
            celle.append("failed")
            continue
        testo = tempo(us(b, voci[0]))
        altri = [e for e in (extra(b, v, commit) for v in voci[1:]) if e]
        if len(casi) > 1:
            b2 = risultati.get((bench, nome(casi[1], motore) or ""))
            if us(b2) is not None:
                altri.insert(0, tempo(us(b2)))
        if altri:
            testo += " (" + "; ".join(altri) + ")"
        celle.append(testo)
    print(f"| {n} | {cosa} | {celle[0]} | {celle[1]} | {meta} | {metri_celle[0]} | {metri_celle[1]} |")

print()
print("Each bench's run (data made and every case above, both engines):")
with open(os.path.join(out, "durate.txt")) as f:
    for riga in f:
        bench, secondi, esito = riga.split()
        s = int(secondi)
        print(f"- {bench}: {s // 60} min {s % 60} s" + ("" if esito == "0" else f" (ended with status {esito})"))
for e in errori:
    print(f"- failed: {e}")
PY
} | tee "$OUT/tabella.md"
