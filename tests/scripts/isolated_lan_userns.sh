#!/usr/bin/env bash
# The private LAN made without root: the broadcast test of tests/lan in a user namespace (forced
# as root; chosen by the script itself for an unprivileged user), and what happens when the
# kernel allows no user namespace (sudo asked for root namespaces, or a clear refusal).
# Arguments: the source folder and the tst_isolatedlan program.
set -uo pipefail
src=$1
probe=$2
lan="$src/scripts/isolated-lan"
export ASAN_OPTIONS=detect_leaks=0
unset PANELFORGE_LAN_MODE
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
passed() { grep -q "Totals: 3 passed, 0 failed, 0 skipped" <<<"$1"; }

# 1. The user-namespace kind, whoever runs the suite.
out=$(PANELFORGE_LAN_MODE=userns "$lan" "$probe" 2>&1)
passed "$out" && echo "ok: broadcast stays inside the user-namespace LAN" || fail "user namespace LAN: $out"

# An unprivileged user: nobody when the suite runs as root, else the user running it.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if ! "${as_user[@]}" test -x "$probe" -a -x "$lan"; then
  echo "skip: the unprivileged user cannot reach the build"
  exit $status
fi

# 2. Without root, the script picks the user namespace by itself when the kernel allows it.
if "${as_user[@]}" unshare --user --map-root-user --net true 2>/dev/null; then
  out=$("${as_user[@]}" "$lan" "$probe" 2>&1)
  passed "$out" && echo "ok: an unprivileged user gets the LAN" || fail "unprivileged user: $out"
else
  echo "note: this kernel allows no unprivileged user namespace; the fallbacks below still run"
fi

# 3. No user namespace to be had (a stand-in unshare that always fails): sudo is asked for root
# namespaces, without waiting for a password when there is no terminal ...
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
chmod 755 "$fakes"
printf '#!/bin/sh\nexit 1\n' >"$fakes/unshare"
printf '#!/bin/sh\necho "sudo called: $*"\n' >"$fakes/sudo"
chmod 755 "$fakes/unshare" "$fakes/sudo"
out=$("${as_user[@]}" env PATH="$fakes:$PATH" "$lan" true </dev/null 2>&1)
if grep -q "asking sudo for root network namespaces" <<<"$out" \
  && grep -qF "sudo called: -E -n PANELFORGE_LAN_MODE=root $lan true" <<<"$out"; then
  echo "ok: falls back to sudo and root namespaces"
else
  fail "fallback to sudo: $out"
fi

# ... and a forced user namespace that cannot be had is refused with the reason, status 3.
out=$("${as_user[@]}" env PATH="$fakes:$PATH" PANELFORGE_LAN_MODE=userns "$lan" true 2>&1)
rc=$?
if [ $rc -eq 3 ] && grep -q "does not let this user make a user namespace" <<<"$out"; then
  echo "ok: a clear refusal when no kind of private LAN can be made"
else
  fail "refusal (status $rc): $out"
fi
exit $status
