#!/usr/bin/env bash
# Installs a fresh build into a temporary prefix, removes the build, and
# proves the installed copy alone serves a pkg-config consumer, a
# find_package consumer and the converter (with transliteration).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGI_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" --target ucs4le_big5 gi_host_installed generic_iconv_engine big5conv_installed cjkv_translit \
  >"$work/build.log" || { tail -40 "$work/build.log"; exit 1; }
cmake --install "$work/build" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
rm -rf "$work/build"

expect() { # expect NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected $2, got $3"; exit 1; fi
  echo "ok: $1"
}

cc -o "$work/pc" "$src/tests/install/pkgconfig_consumer.c" \
   $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs big5iconv) -Wl,-rpath,"$prefix/lib"
expect "pkg-config consumer" "41a440" "$("$work/pc")"

cmake -S "$src/tests/install/cmake_consumer" -B "$work/cm" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cm" >/dev/null
expect "find_package consumer" "41a4403f" "$("$work/cm/consumer")"

expect "installed converter" "41a440" "$(printf 'A\0\0\0\0\x4e\0\0' | "$prefix/bin/big5conv" | od -An -tx1 | tr -d ' \n')"
expect "installed converter, transliterated" "63616665204555520a" \
  "$(printf 'caf\xc3\xa9 \xe2\x82\xac\n' | "$prefix/bin/big5conv" -f UTF-8 --unmappable=translit | od -An -tx1 | tr -d ' \n')"
bash "$src/tests/install/readme-examples.sh" "$prefix/bin/big5conv" "$src/README.md"
bash "$src/tests/install/check-runpath.sh" "$prefix"
echo "installed copy: 6 checks passed"
