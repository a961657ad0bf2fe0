#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the package's tests
# with PYTHONPATH naming the installed package directory alone, as the
# README tells a user: as this user and, when that is root, as nobody too.
#
#   check_installed.sh BUILD_DIR PACKAGE_DIR PYTHON WHOLE TEST_MODULE...
#
# PACKAGE_DIR is the package directory relative to the prefix; WHOLE is 1
# when the whole build is installed (and the tests expect transliteration
# and the installed converter), 0 for the component "python" alone.
set -euo pipefail
build=$1 package_dir=$2 python=$3 whole=$4
shift 4
tests_dir=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$tests_dir/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
if [ "$whole" = 1 ]; then
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
else
  cmake --install "$build" --prefix "$prefix" --component python >"$work/install.log" ||
    { cat "$work/install.log"; exit 1; }
fi
# The tests run from a directory of their own, away from the sources.
mkdir "$work/tests"
cp "$tests_dir"/*.py "$src/samples/sample-zh-TW.utf8.txt" "$src/docs/python.md" "$work/tests/"
site="$prefix/$package_dir"

vars=(PATH=/usr/bin:/bin PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1 PYTHONNOUSERSITE=1
      BIG5ICONV_TEST_EXPECT_TRANSLIT="$whole" BIG5ICONV_TEST_SAMPLE="$work/tests/sample-zh-TW.utf8.txt"
      BIG5ICONV_TEST_README="$work/tests/python.md")
if [ "$whole" = 1 ]; then
  vars+=(BIG5ICONV_TEST_BIG5CONV="$prefix/bin/big5conv")
fi
# A sanitizer's runtime, as the test runner preloads it for a sanitizer
# build.
for v in LD_PRELOAD ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
  if [ -n "${!v:-}" ]; then vars+=("$v=${!v}"); fi
done

check() { # check AS... : the README's line, where the package came from, the suite
  local as=("$@")
  local out
  out=$(cd "$work/tests" && "${as[@]}" env -i "${vars[@]}" "$python" -c "import big5iconv; print('中文'.encode('big5-gi'))")
  if [ "$out" != "b'\\xa4\\xa4\\xa4\\xe5'" ]; then
    echo "FAIL: the README's line printed: $out"
    exit 1
  fi
  (cd "$work/tests" && "${as[@]}" env -i "${vars[@]}" "$python" -c "
import sys, big5iconv, _big5iconv
for m in (big5iconv, _big5iconv):
    if not m.__file__.startswith(sys.argv[1] + '/'):
        sys.exit(m.__name__ + ' was imported from ' + m.__file__)
" "$site")
  (cd "$work/tests" && "${as[@]}" env -i "${vars[@]}" "$python" -B -m unittest "${modules[@]}")
}
modules=("$@")

echo "== as $(id -un), from $site"
check

# As nobody: the installed files are readable and loadable by anyone. The
# interpreter must be one nobody can run; when the one found lies where
# nobody cannot reach it (pyenv in root's home), the system's interpreter of the
# same ABI serves.
if [ "$(id -u)" = 0 ]; then
  nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod -R a+rX "$work"
  soabi() { "${nobody[@]}" env -i PATH=/usr/bin:/bin "$1" -c "import sysconfig; print(sysconfig.get_config_var('SOABI'))" 2>/dev/null; }
  want=$("$python" -c "import sysconfig; print(sysconfig.get_config_var('SOABI'))")
  system=/usr/bin/$("$python" -c "import sys; print('python%d.%d' % sys.version_info[:2])")
  ran=0
  for candidate in "$python" "$system"; do
    if [ -x "$candidate" ] && [ "$(soabi "$candidate")" = "$want" ]; then
      python=$candidate
      echo "== as nobody with $python, from $site"
      check "${nobody[@]}"
      ran=1
      break
    fi
  done
  [ "$ran" = 1 ] || echo "skipped as nobody: no interpreter for $want that nobody can run"
fi
echo "installed package: passed"
