#!/usr/bin/env bash
# The installed plug-in alone: iconv(3) from a C program built against the
# installed headers, and the iconv command with the installed converter to
# compare with, both with GCONV_PATH naming PREFIX/LIBDIR/big5iconv/gconv.
#   check-installed-gconv.sh PREFIX LIBDIR WORK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
prefix=$1 libdir=$2 work=$3
gconv="$prefix/$libdir/big5iconv/gconv"
for f in BIG5-GI.so gconv-modules; do
  [ -f "$gconv/$f" ] || { echo "FAIL: no $gconv/$f"; exit 1; }
done
mkdir -p "$work"
cc -o "$work/iconv_plugin_test" "$here/iconv_plugin_test.c" -I"$prefix/include/big5iconv" \
  -DGI_TEST_GCONV_DIR="\"$gconv\"" -DGI_TEST_MODULE="\"$prefix/$libdir/big5iconv/modules/UCS-4LE%BIG5.so\"" \
  -pthread -ldl
echo "== the installed gconv plug-in: iconv(3)"
"$work/iconv_plugin_test"
echo "== the installed gconv plug-in: the iconv command"
bash "$here/iconv_command_test.sh" "$gconv" "$prefix/bin/big5conv" "$src/samples/sample-zh-TW.utf8.txt"
