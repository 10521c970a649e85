#!/usr/bin/env bash
# Builds every benchmark of bench/ (the ci preset), runs each at its stated size and writes
# docs/benchmarks.md: one table of each case's figure beside its bare yardstick and its aim.
#   bash tools/bench.sh            every benchmark at its stated size (about an hour or more)
#   bash tools/bench.sh --quick    smaller catalogues and stores where a benchmark takes a size
#   --no-build                     use the binaries already built
#   --bin DIR                      run the binaries of DIR instead of build/ci/bin (implies --no-build)
#   --only a,b                     run these benchmarks alone; their table goes to build/bench/benchmarks.md
#   --docs                         with --only: their rows and their run's line replace theirs in
#                                  docs/benchmarks.md (run it on a fresh clone: the doc holds what one measures)
# TOVIX_JOBS sets the build's jobs; TOVIX_BENCH_TIMEOUT the seconds a benchmark may take (3600);
# TOVIX_BENCH_NOTE a line the table carries under the machine (what was special about the run).
set -euo pipefail
cd "$(dirname "$0")/.."

command="bash tools/bench.sh${*:+ $*}"
quick=0
docs=0
build=1
bin="build/ci/bin"
only=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    --bin) bin="$2"; build=0; shift ;;
    --only) only="$2"; shift ;;
    --docs) docs=1 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

benches=(value_bench format_number_bench network_log_bench database_bench order_store_bench
  api_records_bench catalogue_bench sale_scan_bench all_sales_bench order_view_bench
  inbound_sync_bench first_load_bench main_road_bench legacy_store_bench legacy_product_bench
  legacy_migration_bench customers_bench debts_bench product_editor_bench scale_bench
  label_scale_bench returns_bench grocery_screen_bench price_tag_bench gs1_snapshot_bench
  diagnostics_bench diagnostic_export_bench product_import_bench catalog_page_bench local_wipe_bench queue_scan_bench)

if [[ "$build" == "1" ]]; then
  bash tools/setup_deps.sh
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j "${TOVIX_JOBS:-$(nproc)}" --target "${benches[@]}" tovix_assets shell_walkthrough_tests
fi

out="build/bench"
rm -rf "$out"
mkdir -p "$out"
# The benchmarks keep their files in temporary folders; the program's own folders go there too.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export QT_QPA_PLATFORM=offscreen

if [[ "$quick" == "1" ]]; then
  # The sizes the benchmarks take from the environment; the others run at their stated size.
  export TOVIX_BENCH_PRODUCTS=20000 TOVIX_BENCH_CUSTOMERS=5000 TOVIX_BENCH_ORDERS=10000 TOVIX_LEGACY_BENCH_SCALE=10
fi

started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
mode="stated sizes"
if [[ "$quick" == "1" ]]; then mode="--quick (products 20 000, customers 5 000, legacy orders 10 000, legacy migration a tenth); every other size as the table says"; fi

# A partial run leaves the documented table alone, unless told to put its rows there.
table="docs/benchmarks.md"
merge=()
if [[ -n "$only" && "$docs" == "1" ]]; then merge=(--merge); elif [[ -n "$only" ]]; then table="$out/benchmarks.md"; fi
# The preset the binaries were built with, from their build folder's cache.
build_desc="the \`ci\` preset (\`-Og\`; the legacy store and its two benchmarks at \`-O2\`)"
cache="$(dirname "$bin")/CMakeCache.txt"
if [[ -f "$cache" ]] && grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$cache" && ! grep -q '^CMAKE_CXX_FLAGS_RELEASE:STRING=-Og' "$cache"; then
  build_desc="the \`release\` preset (\`-O3\`)"
fi
# With the run pinned (taskset), the cores it had of the machine's.
cores="$(nproc) cores"
[[ "$(nproc)" != "$(nproc --all)" ]] && cores="$(nproc) of $(nproc --all) cores (pinned)"

# The table is written at the end, and also when the run is stopped: what ran is kept.
write_table() {
  local load_after
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  python3 tools/bench_table.py --results "$out" --out "$table" --date "$started" --mode "$mode" "${merge[@]}" \
    --command "$command" --build "$build_desc" --note "${TOVIX_BENCH_NOTE:-}" \
    --machine "$cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), load average $load_before at the start and $load_after at the end"
  echo "$table written (logs in $out)"
}
trap 'write_table; rm -rf "$home"; exit 130' INT TERM

for b in "${benches[@]}"; do
  if [[ -n "$only" && ",$only," != *",$b,"* ]]; then continue; fi
  echo "== $b"
  status=0
  timeout "${TOVIX_BENCH_TIMEOUT:-3600}" "$bin/$b" --benchmark_out="$out/$b.json" --benchmark_out_format=json \
    >"$out/$b.log" 2>&1 || status=$?
  echo "$status" >"$out/$b.status"
  tail -n 3 "$out/$b.log"
done
# The next sale after a payment on a slow line is timed on the real pages by the walkthrough.
w=shell_walkthrough_tests
if [[ -z "$only" || ",$only," == *",$w,"* ]]; then
  echo "== $w (SlowServerWalkthrough.EachPayment*)"
  status=0
  TOVIX_WALKTHROUGH_FIGURES="$PWD/$out/$w.json" QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/walkthrough/screen.json" \
    timeout "${TOVIX_BENCH_TIMEOUT:-3600}" "$bin/$w" --gtest_filter='SlowServerWalkthrough.EachPayment*' >"$out/$w.log" 2>&1 || status=$?
  echo "$status" >"$out/$w.status"
  grep '^next sale after a payment' "$out/$w.log" || tail -n 3 "$out/$w.log"
fi
write_table
