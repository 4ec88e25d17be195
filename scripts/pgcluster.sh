# A throw-away PostgreSQL cluster for the tests (sourced by scripts/test).
# pg_cluster_start sets PG_CLUSTER_PORT; pg_cluster_stop stops the server by
# its pid and removes the cluster's folder.
#
# The tests' server skips the flushes to disk (fsync, synchronous_commit and
# full_page_writes off): it is thrown away, and the tests run faster.
# `pg_cluster_start durable` (or PG_CLUSTER_MODE=durable) starts one that
# flushes every commit as a shop's server does: the benchmarks' figures are
# taken on that one.

PG_CLUSTER_DIR=""
PG_CLUSTER_PID=""
PG_CLUSTER_PORT=""

_pg_as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

_pg_port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pg_cluster_start() {
    local mode="${1:-${PG_CLUSTER_MODE:-test}}" flush
    case "$mode" in
    durable) flush="-c fsync=on -c synchronous_commit=on -c full_page_writes=on" ;;
    # No autovacuum either: its background ANALYZE holds a lock that a
    # test's own ANALYZE or ALTER TABLE (whose lock wait is kept short)
    # would time out on now and then.
    test) flush="-c fsync=off -c synchronous_commit=off -c full_page_writes=off -c autovacuum=off" ;;
    *)
        echo "pgcluster: unknown mode '$mode' (test or durable)" >&2
        return 1
        ;;
    esac
    local bin
    bin=$(pg_config --bindir 2>/dev/null || true)
    [ -x "$bin/initdb" ] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    # A short path: the server's socket path is limited to about 107 bytes.
    PG_CLUSTER_DIR=$(mktemp -d /tmp/bnpg.XXXXXX)
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres:postgres "$PG_CLUSTER_DIR"
    fi
    (cd "$PG_CLUSTER_DIR" && _pg_as_owner "$bin/initdb" -D "$PG_CLUSTER_DIR/data" -U postgres -A trust \
        -E UTF8 --locale=C.UTF-8 --no-sync >"$PG_CLUSTER_DIR/initdb.log" 2>&1) || {
        cat "$PG_CLUSTER_DIR/initdb.log" >&2
        return 1
    }
    local port tries=0
    port=$((20000 + RANDOM % 20000))
    while :; do
        if _pg_port_free "$port" &&
            (cd "$PG_CLUSTER_DIR" && _pg_as_owner "$bin/pg_ctl" -D "$PG_CLUSTER_DIR/data" \
                -l "$PG_CLUSTER_DIR/server.log" -w -t 30 -o "-p $port -k $PG_CLUSTER_DIR \
                -c listen_addresses=127.0.0.1 $flush -c max_connections=200" start >/dev/null 2>&1); then
            break
        fi
        tries=$((tries + 1))
        if [ "$tries" -ge 10 ]; then
            echo "pgcluster: the test server did not start" >&2
            cat "$PG_CLUSTER_DIR/server.log" >&2 2>/dev/null || true
            return 1
        fi
        port=$((20000 + RANDOM % 20000))
    done
    PG_CLUSTER_PID=$(head -1 "$PG_CLUSTER_DIR/data/postmaster.pid")
    PG_CLUSTER_PORT=$port
}

pg_cluster_stop() {
    if [ -n "$PG_CLUSTER_PID" ]; then
        # SIGINT is the server's fast shutdown.
        kill -INT "$PG_CLUSTER_PID" 2>/dev/null || true
        local i
        for i in $(seq 1 100); do
            kill -0 "$PG_CLUSTER_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$PG_CLUSTER_PID" 2>/dev/null || true
        PG_CLUSTER_PID=""
    fi
    if [ -n "$PG_CLUSTER_DIR" ]; then
        rm -rf "$PG_CLUSTER_DIR"
        PG_CLUSTER_DIR=""
    fi
}
