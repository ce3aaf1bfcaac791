#!/usr/bin/env bash
# scripts/demo run while another demo holds its demo folder: it hands over to
# the running one (same environment, no password) or says a demo is running,
# and deletes nothing. The running demo is played by a held lock, a hand-over
# file and a stand-in program that records how it was started.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
holder=""
finish() {
  status=$?
  if [ -n "$holder" ]; then
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

build="$work/build"
demo="$build/demo-home"
mkdir -p "$build/src/app" "$demo/documents"
echo "user data" >"$demo/documents/keep.txt"
cat >"$build/src/app/QuillstackPortal" <<'PROGRAM'
#!/usr/bin/env bash
{ echo "args=$*"; env | grep '^QS_' | sort; } >"$(dirname "$0")/started.txt"
PROGRAM
chmod +x "$build/src/app/QuillstackPortal"

# The running demo: holds the folder's lock for as long as it lives.
# (sleep itself holds it, so killing it ends the lock and nothing is left
# holding this script's output open.)
( exec 8>>"$demo.lock"; flock 8; exec sleep 300 ) >/dev/null 2>&1 &
holder=$!
for _ in $(seq 1 100); do
  flock -n "$demo.lock" true 2>/dev/null || break
  sleep 0.05
done
flock -n "$demo.lock" true 2>/dev/null && fail "the stand-in demo did not take the lock"

run_demo() {
  DISPLAY=:99 QS_DEMO_BUILD_DIR="$build" "$root/scripts/demo" "$@" 2>&1
}

# Still starting (no hand-over file yet): says so, starts nothing.
out=$(run_demo) || fail "exit status $? while a demo starts: $out"
grep -q "already starting or running" <<<"$out" || fail "no word of the running demo: $out"
[ -e "$build/src/app/started.txt" ] && fail "a second program started"
[ -f "$demo/documents/keep.txt" ] || fail "the running demo's folder was deleted"

# Running: hands over with the running demo's environment.
printf 'QS_KOBJ_PREFIX=%q\nQS_RUNTIME_DIR=%q\n' "qsdemo4242" "$demo/runtime" >"$demo/handover.env"
out=$(run_demo --again) || fail "exit status $? on hand-over: $out"
grep -q "already running" <<<"$out" || fail "no word of the running demo: $out"
started="$build/src/app/started.txt"
[ -f "$started" ] || fail "nothing was handed over"
grep -qx "args=--again" "$started" || fail "the arguments were not passed on: $(cat "$started")"
grep -qx "QS_KOBJ_PREFIX=qsdemo4242" "$started" || fail "not the running demo's environment: $(cat "$started")"
grep -qx "QS_RUNTIME_DIR=$demo/runtime" "$started" || fail "not the running demo's folder: $(cat "$started")"
grep -q "PASSWORD" "$started" && fail "a password went along: $(cat "$started")"
[ -f "$demo/documents/keep.txt" ] || fail "the running demo's folder was deleted"
echo "1 passed, 0 failed"
