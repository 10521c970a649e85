#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup_deps.sh

# Every tracked C++ file follows .clang-format; a file that differs fails the run
# (bash tools/format_check.sh --fix reformats it).
bash tools/format_check.sh

jobs="${TOVIX_JOBS:-$(nproc)}"
# Jobs that fit the memory free as a step starts, at most the jobs above: another build or test
# run beside this one holds memory too, and more compilers or tests than fit make the machine
# thrash or kill them. fit_jobs TENTHS_OF_A_GB_PER_JOB
fit_jobs() {
  local free_tenths n
  free_tenths=$(awk '/MemAvailable/ { print int($2 / 104857.6) }' /proc/meminfo)
  n=$((free_tenths / $1))
  [ "$n" -lt 1 ] && n=1
  [ "$n" -gt "$jobs" ] && n=$jobs
  echo "$n"
}
# A build that fails is tried once more at half its jobs: a compiler the kernel killed for memory
# is no fault of the code, and a real compile error fails the second time as well.
build_preset() {
  local preset=$1 n=$2
  cmake --build --preset "$preset" -j "$n" && return 0
  n=$(((n + 1) / 2))
  echo "the $preset build failed; once more at $n jobs, in case a compiler was killed for memory"
  cmake --build --preset "$preset" -j "$n"
}
start=$(date +%s)
# The benchmarks are built to keep them compiling, not run here: a machine of fewer than 8 cores,
# which has no time to spare for them, leaves them to the larger ones (TOVIX_BUILD_BENCH=1 builds
# them anyway).
bench=ON
[ "$(nproc)" -lt 8 ] && bench=OFF
case "${TOVIX_BUILD_BENCH:-}" in 1|ON|on) bench=ON ;; 0|OFF|off) bench=OFF ;; esac
# Below 8 cores the build's CPU time is its wall time: unity batches of three times the files and bytes
# (TOVIX_UNITY_SCALE=300) parse the headers their files share a third as often. Such a batch takes
# up to about 3.7 GB to compile, so only with 3 GB of memory or more per job; with 8 cores or more
# the batches as they are keep every core busy to the end.
mem_gb=$(awk '/MemTotal/ { print int($2 / 1048576) }' /proc/meminfo)
scale=100
[ "$(nproc)" -lt 8 ] && [ "$mem_gb" -ge $((3 * jobs)) ] && scale=300
scale="${TOVIX_UNITY_SCALE:-$scale}"
cmake --preset ci -DTOVIX_BUILD_BENCH=$bench -DTOVIX_UNITY_SCALE="$scale" >/dev/null
# The build's processor time (user and system, of every compiler and linker it waited for), which
# a loaded machine hardly changes, unlike the wall time of its steps; .ci/run holds it to its budget.
cpu_file=$(mktemp)
TIMEFORMAT='%U %S'
# Compilers running together take about 1.2 GB each (3 GB at the larger scale, chosen above for it).
build_jobs=$(fit_jobs $([ "$scale" -ge 300 ] && echo 30 || echo 12))
echo "build jobs: $build_jobs"
{ time build_preset ci "$build_jobs" 2>&3; } 3>&2 2>"$cpu_file"
built=$(date +%s)
read -r cpu_user cpu_sys <"$cpu_file" || true
rm -f "$cpu_file"
echo "build CPU: ${cpu_user:-n/a} s user, ${cpu_sys:-n/a} s system"
# Widgets draw offscreen; the walkthrough's "xvfb_" tests start an X server of their own (Xvfb)
# and draw there with the xcb platform.
export QT_QPA_PLATFORM=offscreen
# The tests' temporary folders (their SQLite files, homes and logs) in memory where the machine
# has room for them: the same files, without waiting for the disk at every commit. TOVIX_TEST_TMP
# names another folder; a small /dev/shm (a container's 64 MB) is left alone.
test_tmp="${TOVIX_TEST_TMP:-}"
if [ -z "$test_tmp" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm_free_mb=$(df -Pm /dev/shm | awk 'NR == 2 { print $4 }')
  [ "${shm_free_mb:-0}" -ge 4096 ] && test_tmp=/dev/shm
fi
if [ -n "$test_tmp" ]; then
  TMPDIR=$(mktemp -d "$test_tmp/tovix-tests.XXXXXX")
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
  echo "test files under $TMPDIR"
fi
# Each ctest pass writes its tests' durations to a JUnit file of its own; .ci/run adds them up.
junit_dir="$PWD/build/ci/Testing/junit"
rm -rf "$junit_dir" && mkdir -p "$junit_dir"
status=0
# A test program with its private X server and demo server holds up to about 0.8 GB.
test_jobs=$(fit_jobs 8)
echo "test jobs: $test_jobs"
ctest --preset ci -j "$test_jobs" --output-junit "$junit_dir/main.xml" || status=$?

# The tests that read the calendar once more with the machine's clock a little after the shop's
# midnight (the demo company's zone is +05:00, so its next day begins at 19:00 UTC): at 21:30 in
# a machine zone of UTC, and at 19:30 in New York, west of UTC. libfaketime shifts every process
# the tests start by the same offset. Offscreen only: the private X server does not come up
# under the preload.
calendar_tests='^(AllSales|SelectDateRange|SalesFilterPanel|ReceiptPreview|ClientDebt|ClientsDebt|RepaymentSplit|DebtsPeriodBar|PaymentBloc|DebtEditing|DebtDetails|CustomersWithDebt|DebtWrite|LostPayment|LostEdit|DebtPaymentOutcome|DebtRowMapping|ShopClock|DraftPostpone|Parking|DateSelect)[A-Za-z]*\.|^(OrderRepair|Debts|DebtsRepayments|SavesAndRights|Customers|GoodsReceipt)Walkthrough\.|^SaleWalkthrough\.TheAdministratorReturns'
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
if [ -f "$faketime_lib" ]; then
  for clock in "UTC 21:30" "America/New_York 19:30"; do
    zone=${clock% *}
    pass=$(echo "calendar_${zone##*/}" | tr 'A-Z' 'a-z')
    # The last such moment before now: files the kernel stamps with the real time then never look
    # older than the shifted clock says they are.
    at=$(TZ=$zone date -d "today ${clock#* }" +%s)
    [ "$at" -gt "$(date +%s)" ] && at=$(TZ=$zone date -d "yesterday ${clock#* }" +%s)
    offset=$((at - $(date +%s)))
    echo "calendar tests at $(TZ=$zone date -d "@$at" '+%Y-%m-%d %H:%M %Z') (machine clock shifted by ${offset} s)"
    TZ=$zone LD_PRELOAD=$faketime_lib FAKETIME="-$((-offset))" FAKETIME_DONT_FAKE_MONOTONIC=1 \
      ctest --preset ci -j "$(fit_jobs 8)" -R "$calendar_tests" -LE xvfb --output-junit "$junit_dir/$pass.xml" || status=$?
  done
else
  echo "calendar tests past the shop's midnight skipped: libfaketime is missing (tools/setup_deps.sh installs it)"
fi
finished=$(date +%s)

echo "build: $((built - start)) s, tests: $((finished - built)) s"

# The sale road once more under AddressSanitizer and UBSan (the `asan` presets: the sale,
# payment, sync, end-to-end, kill-loop and walkthrough tests, label "sanitize"). Its build costs
# about twice the CPU time of the one above, more than a machine of 2 cores has beside the normal
# run, so it runs by default where there are 8 cores or more; TOVIX_SANITIZE_TESTS=1 runs it
# anywhere, TOVIX_SANITIZE_TESTS=0 never.
cores=$(nproc)
sanitize="${TOVIX_SANITIZE_TESTS:-}"
if [ -z "$sanitize" ]; then
  if [ "$cores" -ge 8 ]; then sanitize=1; else sanitize=0; fi
fi
# Its build directory holds about 11 GB from scratch: with less room than that and a margin on the
# build disk it is skipped and says so, rather than failing the run half-way for want of space.
need_gb=14
if [ "$sanitize" = 1 ]; then
  have_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
  held_kb=0
  [ -d build/asan ] && held_kb=$(du -sk build/asan | awk '{ print $1 }')
  if [ $(((have_kb + held_kb) / 1048576)) -lt "$need_gb" ]; then
    echo "sanitizer run skipped: $((have_kb / 1048576)) GB free on the build disk, it needs $need_gb GB (less what build/asan already holds)"
    sanitize=0
  fi
fi
if [ "$sanitize" = 1 ]; then
  # A sanitized compiler of a unity file takes up to about 3.1 GB (GCC's own heap limits; 5 GB
  # with the larger heap of the other builds), but the ones running together about 2 GB each
  # (at 6 jobs at most 11.8 GB in use): one per 2.8 GB. The heavy ones are most of the build's
  # time, so a pool of their own beside more jobs for the light ones gains nothing.
  sjobs=$(fit_jobs 28)
  cmake --preset asan >/dev/null
  build_preset asan "$sjobs"
  sanitized=$(date +%s)
  # Its tests take much less: a sanitized test program holds up to about 1.2 GB, so one per 3 GB.
  tjobs=$(fit_jobs 30)
  mkdir -p build/asan/Testing/junit
  ctest --preset asan -j "$tjobs" --output-junit "$PWD/build/asan/Testing/junit/sanitize.xml" || status=$?
  echo "sanitizer build: $((sanitized - finished)) s, sanitizer tests: $(($(date +%s) - sanitized)) s"
elif [ -z "${TOVIX_SANITIZE_TESTS:-}" ] && [ "$cores" -lt 8 ]; then
  echo "sanitizer run skipped: $cores cores here, it runs by default with 8 or more (TOVIX_SANITIZE_TESTS=1 runs it anyway)"
fi
exit $status
