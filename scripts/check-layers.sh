#!/usr/bin/env bash
# Checks that the layers of src/ only point down. Bottom to top:
#   core -> ui -> features -> app -> host
# A file may include from its own layer and the layers below it, never from
# one above. Prints every include that breaks this and fails; silent when
# all is well.
#   scripts/check-layers.sh [source root, default: the repository's src/]
set -euo pipefail
src="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}"
[ -d "$src/core" ] || { echo "check-layers: no core layer under $src" >&2; exit 2; }
cd "$src"
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
    --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.in' . |
  awk '
    BEGIN { n = split("core ui features app host", order, " "); for (i = 1; i <= n; i++) rank[order[i]] = i }
    {
      sub(/^\.\//, "")
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      # The first folder of the included path; other roots (Qt, the standard
      # library, moc files) are no layers.
      included = text
      sub(/^[^"]*"/, "", included)
      if (index(included, "/") == 0) next
      included = substr(included, 1, index(included, "/") - 1)
      from = file; sub(/\/.*/, "", from)
      if (!(included in rank) || !(from in rank)) next
      if (rank[included] > rank[from]) {
        gsub(/^[ \t]+/, "", text)
        bad[++count] = sprintf("  src/%s:%s: %s includes from %s: %s", file, line, from, included, text)
      }
    }
    END {
      if (count == 0) exit 0
      print "Layers point down only (core -> ui -> features -> app -> host); these includes point up:"
      for (i = 1; i <= count; i++) print bad[i]
      print "Move the included type down to the layer that uses it, or give the lower layer an interface of its own that the upper one implements."
      exit 1
    }'
