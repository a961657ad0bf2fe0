#!/usr/bin/env bash
# Installs a fresh build into a temporary prefix for each library directory
# (lib, lib64, lib/<multiarch> with the build configured for /usr), and with
# the platform's fixed transliteration path under DESTDIR, all as a normal
# user: started as root, as the user nobody, whose only writable place is
# its own directory in a temporary directory it cannot write, so that an
# install that writes outside its prefix fails. Then, with the build
# removed (and one tree moved), each installed tree alone serves what the
# README tells a user to paste (readme-transcripts.sh: the converter, the
# iconv command and iconv(3) through the plug-in, Python, the C and C++
# programs of examples/ built with pkg-config and a run path, the example
# module), a find_package consumer, and the converter with
# transliteration; every installed file lies under its prefix, and no run
# path has an empty or relative element. Started as root, it installs and
# checks once more as root. The uninstall target removes what an install
# wrote.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)

fail() { echo "FAIL: $*"; exit 1; }
expect() { # expect NAME EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: expected $2, got $3"
  echo "ok: $1"
}
hex() { od -An -tx1 | tr -d ' \n'; }

# build_and_install WORK LIBDIR PREFIX [CMAKE_ARG...]: (re)configures the
# build in WORK/build for LIBDIR, builds it, and installs it into PREFIX
# (under DESTDIR if set); every file the install wrote must lie there.
build_and_install() {
  local work=$1 libdir=$2 prefix=$3
  shift 3
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGI_BUILD_TESTS=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_ICU=ON -DCMAKE_INSTALL_LIBDIR="$libdir" "$@" >"$work/configure.log" ||
    { cat "$work/configure.log"; fail "configure for $libdir"; }
  cmake --build "$work/build" -j 8 >"$work/build.log" || { tail -40 "$work/build.log"; fail "build for $libdir"; }
  cmake --install "$work/build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "install into $prefix"; }
  # The manifest names the files without DESTDIR.
  local outside
  outside=$(awk -v p="$prefix/" 'index($0, p) != 1' "$work/build/install_manifest.txt")
  [ -z "$outside" ] || fail "installed outside ${DESTDIR:-}$prefix: $outside"
  while IFS= read -r file; do
    [ -f "${DESTDIR:-}$file" ] || fail "$file is not in ${DESTDIR:-}$prefix"
  done <"$work/build/install_manifest.txt"
  echo "ok: installed for $libdir into ${DESTDIR:-}$prefix ($(wc -l <"$work/build/install_manifest.txt") files, none outside)"
  # Every module the build makes, and no other.
  expect "the installed modules are the build's" "$(cd "$work/build/modules" && ls -- *%*.so)" \
    "$(cd "${DESTDIR:-}$prefix/$libdir/big5iconv/modules" && ls)"
}

# check_tree PREFIX LIBDIR WORK: what the installed tree alone does.
check_tree() {
  local prefix=$1 libdir=$2 work=$3
  echo "== the tree in $prefix (library directory $libdir)"
  [ -f "$prefix/$libdir/pkgconfig/big5iconv.pc" ] || fail "no $prefix/$libdir/pkgconfig/big5iconv.pc"
  export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"

  # What the README tells a user to paste, against this tree: the converter,
  # the iconv command and iconv(3) through the plug-in, Python, the C and C++
  # programs of examples/ built with pkg-config and a run path, and the
  # example module.
  (unset PKG_CONFIG_PATH && bash "$here/readme-transcripts.sh" "$prefix" "$libdir" "$work/readme") ||
    fail "the README's commands, with $prefix"

  # Every two installed modules, and the module the README builds with
  # pkg-config, loaded side by side with RTLD_GLOBAL in both orders; a module
  # beside the plug-in and the Python extension (where it is installed).
  c++ -std=c++20 -I"$src" -o "$work/side_by_side" "$src/tests/module/side_by_side.cpp" -ldl
  "$work/side_by_side" "$prefix/$libdir/big5iconv/modules" "$work/readme" >"$work/side_by_side.log" ||
    { cat "$work/side_by_side.log"; fail "modules side by side, with $prefix"; }
  echo "ok: $(tail -1 "$work/side_by_side.log")"
  if [ -d "$prefix/$libdir/big5iconv/python" ]; then
    (cd "$src/python/tests" && PYTHONPATH="$prefix/$libdir/big5iconv/python" python3 -B -m unittest -q test_side_by_side) ||
      fail "a module beside the plug-in and the Python extension, with $prefix"
  fi

  local libs
  libs="$(pkg-config --libs big5iconv) -Wl,-rpath,$(pkg-config --variable=libdir big5iconv)"
  # shellcheck disable=SC2046,SC2086
  cc -o "$work/pc" "$here/pkgconfig_consumer.c" $(pkg-config --cflags big5iconv) $libs
  expect "pkg-config consumer" "41a440" "$("$work/pc")"

  unset PKG_CONFIG_PATH

  # The package for find_package, with the README's C++ program beside the
  # consumer. CMake looks in lib64 as on the systems that use it (on Debian
  # it does not).
  echo 'set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB64_PATHS TRUE)' >"$work/lib64.cmake"
  cmake -S "$here/cmake_consumer" -B "$work/cm" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_PROJECT_INCLUDE="$work/lib64.cmake" \
    -DGI_README_PROGRAM="$src/examples/demo.cpp" >"$work/cm.log" || { cat "$work/cm.log"; fail "find_package"; }
  cmake --build "$work/cm" >>"$work/cm.log" || { cat "$work/cm.log"; fail "find_package consumer build"; }
  expect "find_package consumer" "41a4403f" "$("$work/cm/consumer")"
  expect "the README's C++ program" "$(printf 'A\\xA4@\n' | hex)" "$("$work/cm/readme" | hex)"

  expect "installed converter" "41a440" "$(printf 'A\0\0\0\0\x4e\0\0' | "$prefix/bin/big5conv" -f UCS-4LE | hex)"
  # The sample there and back through the installed modules of both
  # directions.
  expect "the sample to Big5 and back" "$(hex <"$src/samples/sample-zh-TW.utf8.txt")" \
    "$("$prefix/bin/big5conv" -f UTF-8 -t BIG5 "$src/samples/sample-zh-TW.utf8.txt" |
       "$prefix/bin/big5conv" -f BIG5 -t UTF-8 | hex)"
  expect "Big5 to UCS-4LE" "41000000004e0000" "$(printf 'A\xa4\x40' | "$prefix/bin/big5conv" -f BIG5 -t UCS-4LE | hex)"
  # The Python package, where the build found Python's headers:
  # transliteration found beside the (possibly moved) tree.
  if [ -d "$prefix/$libdir/big5iconv/python" ]; then
    expect "the Python package, transliterated" "b'cafe EUR'" \
      "$(PYTHONPATH="$prefix/$libdir/big5iconv/python" python3 -c "import big5iconv; print(big5iconv.encode('café €', translit=True))")"
  fi
  bash "$here/readme-examples.sh" "$prefix/bin/big5conv"
  bash "$here/check-runpath.sh" "$prefix"

  # ---- The plug-in for the C library's iconv (gconv/): iconv(3) and the
  # iconv command through the installed BIG5-GI.so alone.
  bash "$src/gconv/tests/check-installed-gconv.sh" "$prefix" "$libdir" "$work/gconv"
}

# as_user WORK: everything that a normal user does, in WORK.
as_user() {
  local work=$1 multiarch
  multiarch=$(cc -print-multiarch 2>/dev/null || true)
  local cases=("lib" "lib64" "lib/${multiarch:-x86_64-linux-gnu}")
  build_and_install "$work" lib "$work/p1"
  build_and_install "$work" lib64 "$work/p2"
  # As a distribution configures it: a build for /usr, installed elsewhere.
  build_and_install "$work" "${cases[2]}" "$work/p3" -DCMAKE_INSTALL_PREFIX=/usr

  # The platform's fixed path, for a system install: the transliteration
  # module goes to that path, here under DESTDIR, and the module loads it
  # from there alone.
  local fixed=/usr/lib/iconv/64/cjkv_translit.so.1
  DESTDIR="$work/stage" build_and_install "$work" lib /usr -DCMAKE_INSTALL_PREFIX=/usr -DGI_TRANSLIT_PATH="$fixed"
  [ -f "$work/stage$fixed" ] || fail "no $work/stage$fixed"
  [ ! -e "$work/stage/usr/lib/big5iconv/translit" ] || fail "a fixed path build installed a module beside modules/"
  echo "ok: the fixed path build installs the transliteration module at $fixed"
  if [ ! -e "$fixed" ]; then
    expect "fixed path: no transliteration before the system install" "3f" \
      "$(printf '\xe9\0\0\0' | "$work/stage/usr/bin/big5conv" -f UCS-4LE --unmappable=translit 2>"$work/stage.err" | hex)"
    grep -q "no transliteration module could be loaded" "$work/stage.err" || fail "fixed path: nothing said"
  fi

  # The README's uninstall: every file the install wrote goes, and with them
  # our directories; a file of someone else's in a shared one stays.
  touch "$work/stage/usr/bin/someone-else"
  DESTDIR="$work/stage" cmake --build "$work/build" --target uninstall >"$work/uninstall.log" ||
    { cat "$work/uninstall.log"; fail "uninstall"; }
  local left
  left=$(cd "$work/stage" && find . -type f ! -name someone-else)
  [ -z "$left" ] || fail "uninstall left files: $left"
  left=$(cd "$work/stage" && find . -type d -name big5iconv)
  [ -z "$left" ] || fail "uninstall left directories of ours: $left"
  [ -f "$work/stage/usr/bin/someone-else" ] || fail "uninstall removed a file it did not install"
  echo "ok: the uninstall target removed what the install wrote"

  # The first tree is checked where it was moved to.
  rm -rf "$work/build"
  mkdir "$work/moved"
  mv "$work/p1" "$work/moved/p1"
  local i=1 prefixes=("$work/moved/p1" "$work/p2" "$work/p3")
  for libdir in "${cases[@]}"; do
    mkdir "$work/check$i"
    check_tree "${prefixes[$((i - 1))]}" "$libdir" "$work/check$i"
    i=$((i + 1))
  done
}

if [ "${1:-}" = --as-user ]; then
  as_user "$2"
  exit
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$(id -u)" != 0 ]; then
  mkdir "$work/user"
  as_user "$work/user"
  echo "not root: installed and checked as $(id -un) only"
  exit
fi

# As root: the rest as nobody, which may write its own directory only. The
# sources are copied to where nobody can read them if it cannot where they
# are.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/user" "$@"; }
chmod 0755 "$work"
mkdir "$work/user"
if ! as_nobody true 2>/dev/null; then
  echo "the user nobody is not available (setpriv): installing and checking as root only"
  mkdir "$work/root"
  as_user "$work/root"
  exit
fi
chown nobody:nogroup "$work/user"
if ! as_nobody test -r "$src/CMakeLists.txt" || ! as_nobody test -x "$src/tests"; then
  mkdir "$work/src"
  (cd "$src" && tar --exclude=./build --exclude=./.git -cf - .) | tar -C "$work/src" -xf -
  chmod -R a+rX "$work/src"
  src="$work/src" here="$work/src/tests/install"
fi
echo "== as the user nobody"
as_nobody bash "$here/check-installed.sh" --as-user "$work/user"

echo "== as root"
mkdir "$work/root"
build_and_install "$work/root" lib "$work/root/prefix"
rm -rf "$work/root/build"
mkdir "$work/root/check"
check_tree "$work/root/prefix" lib "$work/root/check"
echo "installed and checked as nobody (each library directory) and as root"
