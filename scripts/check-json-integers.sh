#!/usr/bin/env bash
# Checks that no JSON real becomes an integer in src/ except through the
# checked helpers of core/common/json_number.h (jsonInteger, checkedInteger).
# Casting a real that does not fit the integer type is undefined behaviour,
# and one field from outside ("1e300") is enough. Finds a conversion to an
# integer type (static_cast, a functional or C-style cast, lround/llround,
# lrint/llrint) whose argument reads a JSON real (get<double>() or
# get<float>()), also across lines. Prints each and fails; silent when all
# is well.
#   scripts/check-json-integers.sh [source root, default: the repository's src/]
#   scripts/check-json-integers.sh --self-test
set -euo pipefail

scan() {
  local src="$1"
  [ -d "$src" ] || { echo "check-json-integers: no folder $src" >&2; exit 2; }
  find "$src" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 perl -e '
      my $int = qr{(?:(?:const\s+)?(?:unsigned\s+|signed\s+)?(?:int|long(?:\s+long)?|short|char)
                    |q(?:u)?int(?:8|16|32|64)?|qsizetype|qlonglong|qulonglong|uint|ulong|ushort
                    |(?:std::)?u?int(?:_fast|_least)?(?:8|16|32|64)_t|(?:std::)?size_t|(?:std::)?ptrdiff_t)}x;
      my $args = qr{(\((?:[^()]++|(?-1))*\))};
      my $bad = 0;
      for my $file (@ARGV) {
        open(my $in, "<", $file) or die "$file: $!";
        local $/; my $text = <$in>; close $in;
        # Comments say nothing; keep the line count.
        $text =~ s{//[^\n]*}{}g;
        $text =~ s{/\*.*?\*/}{ my $c = $&; $c =~ s/[^\n]//g; $c }gse;
        while ($text =~ m{(static_cast\s*<\s*$int\s*>\s*$args
                          |\b(?:std::)?l?l(?:round|rint)\s*$args
                          |(?<![\w:.>])$int\s*$args
                          |\(\s*$int\s*\)[^;,{}]*)}gx) {
          my ($whole, $at) = ($1, $-[1]);
          next unless $whole =~ /get\s*<\s*(?:double|float|long\s+double)\s*>\s*\(\s*\)/;
          my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
          (my $shown = $whole) =~ s/\s+/ /g;
          print "  $file:$line: $shown\n";
          $bad = 1;
        }
      }
      exit 0;
    ' > "$tmp/found"
  if [ -s "$tmp/found" ]; then
    echo "JSON numbers become integers through jsonInteger or checkedInteger (core/common/json_number.h); these convert a JSON real directly:"
    sed "s|$src/|src/|" "$tmp/found"
    return 1
  fi
  return 0
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

if [ "${1:-}" = "--self-test" ]; then
  # Each planted conversion must be found on its own; the clean file not at all.
  mkdir -p "$tmp/clean/a"
  cat > "$tmp/clean/a/clean.cpp" <<'CPP'
const std::optional<qint64> state = jsonInteger(body["state"], -1, 5, OutOfRange::refuse);
const std::optional<qint64> ms = checkedInteger(std::round(it->get<double>() * 1000.0), 0, max, OutOfRange::refuse);
const double seconds = it->get<double>();
const int count = static_cast<int>(list.size());
// static_cast<int>(value.get<double>()) in a comment is no conversion
const qint64 raw = value.get<std::int64_t>();
CPP
  planted=(
    'const qint64 state = static_cast<qint64>(std::trunc(body["state"].get<double>()));'
    'const auto ms = std::llround(it->get<double>() * 1000.0);'
    'theme.version = int(qMin(std::trunc(version->get<double>()), 1e9));'
    'const long n = (long)value.get<double>();'
    'const auto n = static_cast<std::uint32_t>(
        value.get<float>());'
    'const auto n = lrint(value.template get<double>());'
  )
  if ! (scan "$tmp/clean" >/dev/null); then
    echo "self-test: checked conversions were reported" >&2
    scan "$tmp/clean" >&2 || true
    exit 1
  fi
  index=0
  for line in "${planted[@]}"; do
    index=$((index + 1))
    rm -rf "$tmp/planted"; mkdir -p "$tmp/planted/a"
    cp "$tmp/clean/a/clean.cpp" "$tmp/planted/a/planted.cpp"
    printf '%s\n' "$line" >> "$tmp/planted/a/planted.cpp"
    if (scan "$tmp/planted" >/dev/null); then
      echo "self-test: planted conversion $index was not found: $line" >&2
      exit 1
    fi
  done
  echo "self-test passed"
  exit 0
fi

scan "${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}"
