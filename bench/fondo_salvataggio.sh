#!/usr/bin/env bash
# How fast a durable PostgreSQL can take a sale's save at all, with no till
# in the way: the statements of one save of bn_bench_save, taken from the
# server's log, replayed by pgbench in one pipelined round trip on prepared
# plans, beside the bare commit on the same database. Then the same on a copy
# of that database where every case-blind text column of the save's tables is
# a plain text compared byte by byte: what folding every key would give at
# best. Each figure is a median over alternated rounds.
#
#   BN_BUILD_DIR=$PWD/build-release BN_BUILD_TYPE=Release scripts/build --target bn_bench_save
#   bench/fondo_salvataggio.sh [-b BUILD_DIR] [-r ROUNDS]
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-release"
ROUNDS=3
while getopts "b:r:h" opt; do
    case "$opt" in
    b) BUILD=$(cd "$OPTARG" && pwd) ;;
    r) ROUNDS="$OPTARG" ;;
    *)
        sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
        exit 2
        ;;
    esac
done

# shellcheck source=../scripts/pgcluster.sh
. "$ROOT/scripts/pgcluster.sh"
WORK=$(mktemp -d /tmp/bnfondo.XXXXXX)
trap 'pg_cluster_stop || true; rm -rf "$WORK"' EXIT
pg_cluster_start durable
PGBIN=$(dirname "$(ls /usr/lib/postgresql/*/bin/pgbench | sort -V | tail -1)")
PSQL=(psql -X -q -h 127.0.0.1 -p "$PG_CLUSTER_PORT" -U postgres)
"${PSQL[@]}" -c "ALTER SYSTEM SET log_min_duration_statement = 0" -c "SELECT pg_reload_conf()" >/dev/null

export BN_TEST_PG="host=127.0.0.1 port=$PG_CLUSTER_PORT user=postgres"
(cd "$WORK" && HOME="$WORK" XDG_CONFIG_HOME="$WORK/.config" QT_QPA_PLATFORM=offscreen BN_BENCH_KEEP=1 \
    "$BUILD/bench/bn_bench_save" --benchmark_filter='PostgreSQL/(BareCommit|SaveDatabase)/' \
    >"$WORK/bench.txt" 2>&1)
"${PSQL[@]}" -c "ALTER SYSTEM RESET log_min_duration_statement" -c "SELECT pg_reload_conf()" >/dev/null
DB=$(sed -n 's/.*Initial Catalog=\([^;]*\);.*/\1/p' "$WORK/bench.txt" | tail -1)
[ -n "$DB" ] || { cat "$WORK/bench.txt" >&2; exit 1; }

# The last complete save in the log, its parameters written in; the sale's
# id is pgbench's, so that every replay writes a document of its own.
python3 - "$PG_CLUSTER_DIR/server.log" >"$WORK/save.sql" <<'EOF'
import re, sys
righe = open(sys.argv[1], encoding='utf-8', errors='replace').read().split('\n')
voci = []
for r in righe:
    if re.match(r'^\d{4}-\d\d-\d\d ', r):
        voci.append(r)
    elif voci:
        voci[-1] += '\n' + r
inizi = [i for i, v in enumerate(voci) if re.search(r'execute \S+: INSERT INTO LOCKS', v)]
frasi = []
for i in range(inizi[-2], len(voci)):
    m = re.search(r'execute \S+: (.*)', voci[i], re.S)
    if not m:
        continue
    sql = m.group(1).strip().replace('\n', ' ')
    par = {}
    if i + 1 < len(voci) and 'DETAIL:  parameters:' in voci[i + 1]:
        for p in re.finditer(r"\$(\d+) = (NULL|'(?:[^']|'')*')", voci[i + 1].split('parameters: ', 1)[1]):
            par[int(p.group(1))] = p.group(2)
    tanti = lambda v: 'array_fill(:id::int, ARRAY[%d])' % len(v.strip("'{}").split(','))
    if sql.startswith('INSERT INTO MOVIMENTI_TESTATE'):
        par[max(par)] = ':id'
    elif sql.startswith('INSERT INTO FIDPUNTICLI'):
        par[4] = ':id'
    elif sql.startswith('INSERT INTO CASSA'):
        par[9] = tanti(par[9])
    elif sql.startswith('INSERT INTO MOVIMENTI_RIGHE'):
        par[2] = tanti(par[2])
    frasi.append(re.sub(r'\$(\d+)', lambda m: par[int(m.group(1))], sql))
    if frasi[-1] == 'COMMIT':
        break
print(r'\set id random(100000000, 2000000000)')
print(r'\startpipeline')
# The lock rows go in a commit of their own that does not wait for the disk.
print('BEGIN;')
print('SET LOCAL synchronous_commit = off;')
print(frasi[0] + ';')
print('COMMIT;')
for f in frasi[1:]:
    print(f + ';')
print(r'\endpipeline')
EOF
echo 'UPDATE BENCH_COMMIT SET N = N + 1 WHERE ID = 1;' >"$WORK/commit.sql"
sed 's/CAST(CHIESTI.CODICE AS citext)/CHIESTI.CODICE/' "$WORK/save.sql" >"$WORK/save_testo.sql"

"${PSQL[@]}" -c "CREATE DATABASE fondo_testo TEMPLATE $DB"
"${PSQL[@]}" -d fondo_testo -Atc "SELECT format('ALTER TABLE %I ALTER COLUMN %I TYPE text COLLATE \"C\";', \
    c.relname, a.attname) FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT \
    a.attisdropped JOIN pg_type t ON t.oid = a.atttypid WHERE c.relkind = 'r' AND c.relname IN \
    ('movimenti_testate', 'movimenti_righe', 'cassa', 'magazzino', 'fidpunticli', 'locks', 'articoli', 'clifor') \
    AND (t.typname LIKE 'bn\_%' OR t.typname = 'citext')" >"$WORK/testo.sql"
"${PSQL[@]}" -d fondo_testo -f "$WORK/testo.sql"

media() { # script database transactions
    (cd "$WORK" && "$PGBIN/pgbench" -h 127.0.0.1 -p "$PG_CLUSTER_PORT" -U postgres -n -M prepared -f "$WORK/$1" \
        -t "$3" "$2" 2>&1) | sed -n 's/^latency average = \([0-9.]*\) ms/\1/p'
}
for r in $(seq "$ROUNDS"); do
    echo "commit $(media commit.sql "$DB" 1000) save $(media save.sql "$DB" 500) \
commit_testo $(media commit.sql fondo_testo 1000) save_testo $(media save_testo.sql fondo_testo 500)"
done >"$WORK/giri.txt"
python3 - "$WORK/giri.txt" "$(cut -d' ' -f1 /proc/loadavg)" <<'EOF'
import statistics, sys
giri = [dict(zip(r.split()[::2], map(float, r.split()[1::2]))) for r in open(sys.argv[1]) if r.strip()]
m = {k: statistics.median(g[k] for g in giri) for k in giri[0]}
print('rounds %d, load %s' % (len(giri), sys.argv[2]))
print('bare commit              %.3f ms' % m['commit'])
print('save replayed            %.3f ms  %.1fx commit' % (m['save'], m['save'] / m['commit']))
print('bare commit, plain texts %.3f ms' % m['commit_testo'])
print('save replayed, plain     %.3f ms  %.1fx commit' % (m['save_testo'], m['save_testo'] / m['commit_testo']))
EOF
