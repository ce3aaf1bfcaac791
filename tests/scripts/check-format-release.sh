#!/usr/bin/env bash
# scripts/check-format runs only the clang-format release the tree is
# formatted with: another release (which breaks lines differently) or none
# at all is refused with the release it needs, never trusted.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A PATH with the script's tools and no clang-format of the machine's.
bin="$work/bin"
mkdir -p "$bin"
for tool in bash env find xargs grep nproc mktemp sort sed rm dirname; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
check() { PATH="$bin" "$bin/bash" "$root/scripts/check-format" 2>&1; }

# Another release that would pass every file as formatted.
cat >"$bin/clang-format" <<'FAKE'
#!/usr/bin/env bash
if [ "${1:-}" = "--version" ]; then echo "Debian clang-format version 19.1.7 (3)"; fi
exit 0
FAKE
chmod +x "$bin/clang-format"
out=$(check) && fail "clang-format 19 was used: $out"
grep -q "needs clang-format 14" <<<"$out" || fail "the needed release is not named: $out"
grep -q "19.1.7" <<<"$out" || fail "the release found is not named: $out"

rm "$bin/clang-format"
out=$(check) && fail "passed without any clang-format: $out"
grep -q "needs clang-format 14" <<<"$out" || fail "the needed release is not named: $out"

# The right release under its versioned name is found and used.
if real=$(command -v clang-format-14); then
  ln -s "$real" "$bin/clang-format-14"
  out=$(check) || fail "clang-format-14 refused: $out"
fi
echo "ok"
