#!/usr/bin/env bash
# A terminate signal to the demo run (what scripts/run becomes once it has built: isolated-lan
# running run-demo) ends the program and the simulated unit within 5 s and removes the LAN;
# the program keeps its workspace on the way out. The same for an interrupt.
# Arguments: the source folder and the build folder.
set -uo pipefail
# Job control: a background job of a script would otherwise start with SIGINT ignored, as no
# run started from a terminal does.
set -m
src=$1
build=$2
export ASAN_OPTIONS=detect_leaks=0
export QT_QPA_PLATFORM=offscreen
unset PANELFORGE_LAN_MODE
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

running() { pgrep -f "$build/$1" >/dev/null; }

for sig in TERM INT; do
  home=$(mktemp -d)
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
    PANELFORGE_LAN_MODE=userns "$src/scripts/isolated-lan" "$src/scripts/run-demo" "$build" \
    --traffic-log "$home/traffic.jsonl" >"$home/run.log" 2>&1 &
  run=$!
  # Up and running: the window's discovery has had an answer from the simulated unit.
  for _ in $(seq 1 600); do
    running tools/vexlo-sim/vexlo-sim && grep -q discovery-reply "$home/traffic.jsonl" 2>/dev/null && break
    sleep 0.1
  done
  if ! running src/app/panelforge || ! running tools/vexlo-sim/vexlo-sim; then
    fail "$sig: the demo did not start: $(cat "$home/run.log")"
    kill -KILL $run 2>/dev/null
    continue
  fi
  kill -s "$sig" $run
  gone=0
  for _ in $(seq 1 50); do
    if ! kill -0 $run 2>/dev/null && ! running src/app/panelforge && ! running tools/vexlo-sim/vexlo-sim; then
      gone=1
      break
    fi
    sleep 0.1
  done
  if [ $gone -eq 1 ]; then
    echo "ok: SIG$sig to the run ends the program, the simulator and the LAN within 5 s"
  else
    fail "SIG$sig: still running after 5 s: $(pgrep -af "$build/(src/app/panelforge|tools/vexlo-sim)")"
    pkill -KILL -f "$build/src/app/panelforge"; pkill -KILL -f "$build/tools/vexlo-sim/vexlo-sim"
    kill -KILL $run 2>/dev/null
  fi
  wait $run 2>/dev/null
  if [ "$sig" = TERM ]; then
    # Panelforge ends on a terminate signal as on closing its window: the workspace is kept.
    if find "$home" -name '*.data' | grep -q .; then
      echo "ok: the workspace was kept"
    else
      fail "no workspace file after SIGTERM: $(find "$home" -type f | head)"
    fi
  fi
  rm -rf "$home"
done
exit $status
