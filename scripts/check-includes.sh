#!/usr/bin/env bash
# Fails when an include climbs out of its folder ("../"): code reaches another layer only through
# the include roots its CMake target links (docs/architecture.md), never by a relative path.
# Usage: scripts/check-includes.sh [source root]  (folders named "fixtures" are test data, not read)
set -uo pipefail
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$ROOT" || exit 2

found=$(grep -rnE --exclude-dir=fixtures --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](\.\./|[^">]*/\.\./)' \
  src server tools bench tests 2>/dev/null)
if [ -n "$found" ]; then
  echo "Includes that climb out of their folder (include by the layer's folder name instead):"
  echo "$found"
  exit 1
fi
echo "no include climbs out of its folder"
