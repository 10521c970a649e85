#!/usr/bin/env bash
# Installs what is missing, builds the application and the demo server, starts the demo server
# on 127.0.0.1:8080 (the development address of the build) and then the application. Closing the
# application stops the server. Extra arguments go to the program (for example
# --screenshot out.png). TOVIX_NO_DEMO_SERVER=1 starts the application alone.
# --legacy-store (first argument) starts with a fresh profile folder holding a legacy store of an
# earlier release (tools/legacy_fixture), so the start shows its migration.
set -euo pipefail
cd "$(dirname "$0")/.."

legacy_store=0
if [[ "${1:-}" == "--legacy-store" ]]; then
  legacy_store=1
  shift
fi

bash tools/setup_deps.sh

cmake --preset release >/dev/null
# Only what this command runs: the program with its assets and the demo server.
cmake --build --preset release -j "${TOVIX_JOBS:-$(nproc)}" --target tovix_desktop tovix_assets tovix_demo_server tovix_fake_scale \
  tovix_legacy_fixture tovix_update_helper

if [[ "$legacy_store" == "1" ]]; then
  profile="$PWD/build/release/legacy_profile"
  rm -rf "$profile"
  mkdir -p "$profile"
  export USERPROFILE="$profile"
  ./build/release/bin/tovix_legacy_fixture
  echo "Legacy store written under $profile; the start migrates it (see the log)."
fi

# Helpers started below end with this script.
pids=()
stop_helpers() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}
trap stop_helpers EXIT

if [[ "${TOVIX_NO_DEMO_SERVER:-0}" != "1" ]]; then
  log="build/release/demo_server.log"
  ./build/release/bin/tovix_demo_server --port 8080 --fiscal-port 8092 >"$log" 2>&1 &
  server=$!
  pids+=("$server")
  # The server prints its ports once it listens; a port in use ends it at once.
  for _ in $(seq 1 100); do
    grep -q '^fiscal_port=' "$log" 2>/dev/null && break
    if ! kill -0 "$server" 2>/dev/null; then
      echo "The demo server did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "Demo server on http://127.0.0.1:8080 (log: $log). Sign in with the company dev:demo," \
       "phone 998901112233 and password demo1234."
  echo "Fake label scale on UDP 127.0.0.1:1111 (type 127.0.0.1 and port 1111 in the catalogue's label-scale upload)."
  # The updater's feed offers a newer release (the program itself as its package, so that
  # installing it changes nothing), not forced: the side menu's update button shows it.
  arch="$(uname -m)"
  [[ "$arch" == "x86_64" ]] && arch="x64"
  demo_post() { curl -fsS -o /dev/null -X POST "http://127.0.0.1:8080$1" "${@:2}"; }
  if demo_post "/demo/update/publish?channel=pilot-linux-${arch}&version=2.1.0-build.12&notes=Faster%20checkout" \
       --data-binary @build/release/bin/tovix_desktop &&
     demo_post /demo/update/policy -d '[{"platform": "windows", "channel": "pilot", "architecture": ["x64", "arm64"],
       "updatesEnabled": true, "isAutoDownload": false, "isForceUpdate": false, "allowDowngrade": false,
       "targetVersion": "2.1.0-build.12", "rollout": 100}]'; then
    echo "Update feed offers 2.1.0-build.12 (side menu's update button)."
  fi
fi

# The demo server answers the feature flags, so its quick-create flag turns on the product
# classifier and the unknown-barcode flow; alone, the program asks no flag service.
env_file="build/release/bin/.env"
if [[ -f "$env_file" ]]; then
  if [[ "${TOVIX_NO_DEMO_SERVER:-0}" != "1" ]]; then
    flags_url="http://127.0.0.1:8080/flags/frontend"
    flags_token="demo"
  else
    flags_url=""
    flags_token=""
  fi
  sed -i -e "s#^VITE_APP_UNLEASH_URL=.*#VITE_APP_UNLEASH_URL=${flags_url}#" \
    -e "s#^VITE_APP_UNLEASH_DEV_TOKEN=.*#VITE_APP_UNLEASH_DEV_TOKEN=${flags_token}#" "$env_file"
fi

if [[ "${TOVIX_FAKE_SCALE:-}" != "off" ]]; then
  scale_log="build/release/fake_scale.log"
  # shellcheck disable=SC2086
  ./build/release/bin/tovix_fake_scale ${TOVIX_FAKE_SCALE:---protocol pos2m --weight 1.250} >"$scale_log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 1 50); do
    grep -q '^device=' "$scale_log" 2>/dev/null && break
    sleep 0.1
  done
  scale_device="$(sed -n 's/^device=//p' "$scale_log" | head -n1)"
  if [[ -n "$scale_device" ]]; then
    export TOVIX_SCALE_PORTS="${scale_device}${TOVIX_SCALE_PORTS:+,$TOVIX_SCALE_PORTS}"
    echo "Fake checkout scale on $scale_device (${TOVIX_FAKE_SCALE:---protocol pos2m --weight 1.250})."
  fi
fi

# The environment file beside the program points the remote configuration, the updater's feed and
# the legacy version document at the demo server while it runs, and nowhere otherwise.
env_file="build/release/bin/.env"
set_env_key() {
  if grep -q "^$1=" "$env_file"; then
    sed -i "s|^$1=.*|$1=$2|" "$env_file"
  else
    echo "$1=$2" >>"$env_file"
  fi
}
if [[ -f "$env_file" ]]; then
  # The diagnostic archive ("Download logs") needs a password; the packaged template leaves it
  # empty, so the demo run writes a demo one unless one was set by hand.
  if ! grep -q '^LOG_ZIP_PASSWORD=.' "$env_file"; then set_env_key LOG_ZIP_PASSWORD "tovix-demo-logs"; fi
  if [[ "${TOVIX_NO_DEMO_SERVER:-0}" != "1" ]]; then
    set_env_key REMOTE_CONFIG_URL "http://127.0.0.1:8080/demo-config/remote"
    set_env_key UPDATE_FEED_URL "http://127.0.0.1:8080/demo-updates"
    set_env_key LEGACY_VERSION_URL "http://127.0.0.1:8080/demo-config/desktop_semantics.json"
  else
    set_env_key REMOTE_CONFIG_URL ""
    set_env_key UPDATE_FEED_URL ""
    set_env_key LEGACY_VERSION_URL ""
  fi
fi

./build/release/bin/tovix_desktop "$@"
