#!/usr/bin/env bash
# Checks that every whole-value regular expression of src/ is anchored with
# QRegularExpression::anchoredPattern. A pattern written as "^…$" is not
# whole-value in Qt: "$" also matches before a final line feed, so
# "name\n" passes a check meant to refuse it. Prints every such pattern and
# fails; silent when all is well.
#   scripts/check-whole-value-patterns.sh [source root, default: the repository's src/]
#   scripts/check-whole-value-patterns.sh --self-test
set -euo pipefail

scan() {
  local src="$1"
  [ -d "$src" ] || { echo "check-whole-value-patterns: no folder $src" >&2; exit 2; }
  find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 perl -ne '
      # A C++ string literal whose text starts with "^" and ends with an
      # unescaped "$" (an escaped one is "\\$" in the source).
      while (/"(\^(?:[^"\\]|\\.)*?)"/g) {
        my $text = $1;
        next unless $text =~ /\$\z/ && $text !~ /(?<!\\)\\\\\$\z/;
        print "  $ARGV:$.: \"$text\"\n";
        $bad = 1;
      }
      close ARGV if eof; # line numbers per file
    ' > "$tmp/found"
  if [ -s "$tmp/found" ]; then
    echo "Whole-value patterns are anchored with QRegularExpression::anchoredPattern (\"\$\" also matches before a final line feed); these use \"^...\$\":"
    sed "s|$src/|src/|" "$tmp/found"
    return 1
  fi
  return 0
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

if [ "${1:-}" = "--self-test" ]; then
  mkdir -p "$tmp/planted/a" "$tmp/clean/a"
  cat > "$tmp/planted/a/planted.cpp" <<'CPP'
static const QRegularExpression id(QStringLiteral("^[0-9]+-[0-9]+\\.png$"));
CPP
  cat > "$tmp/clean/a/clean.cpp" <<'CPP'
static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+-[0-9]+\\.png")));
static const QRegularExpression trailing(QStringLiteral("/+$"));
static const QRegularExpression literalDollar(QStringLiteral("^price\\$"));
CPP
  if (scan "$tmp/planted" >/dev/null); then
    echo "self-test: a planted \"^...\$\" pattern was not found" >&2
    exit 1
  fi
  if ! (scan "$tmp/clean" >/dev/null); then
    echo "self-test: anchored patterns were reported" >&2
    scan "$tmp/clean" >&2 || true
    exit 1
  fi
  echo "self-test passed"
  exit 0
fi

scan "${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}"
