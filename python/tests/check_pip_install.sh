#!/usr/bin/env bash
# The package as Python users install it, offline, with the system's build
# tools: in a fresh virtual environment, pip install --no-build-isolation
# ./python builds the extension for the venv's interpreter; the package
# imports, converts, transliterates, has its version and types; pip wheel
# makes a wheel of the same; under an interpreter it was not built for, the
# import says which one it was built for. From a copy of the sources, so
# that nothing is written beside them.
#
#   check_pip_install.sh SOURCE_DIR VERSION PYTHON...
#
# The first PYTHON with setuptools, wheel, pip and venv is used (exit 77,
# skipped, when none has them: python3-setuptools python3-wheel python3-pip
# python3-venv on Debian).
set -euo pipefail
src=$1 version=$2
shift 2

python=
for candidate in "$@"; do
  if [ -x "$candidate" ] && "$candidate" -c 'import setuptools, wheel, pip, venv, ensurepip' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "skipped: none of $* has setuptools, wheel, pip and venv"
  exit 77
fi
echo "== with $python"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/src")
else
  tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
fi
export BIG5ICONV_CMAKE_BUILD_DIR="$work/cmake" PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INDEX=1 PYTHONDONTWRITEBYTECODE=1

"$python" -m venv --system-site-packages "$work/venv"
venv_python="$work/venv/bin/python"
"$venv_python" -m pip install -q --no-build-isolation "$work/src/python" >"$work/pip.log" 2>&1 ||
  { cat "$work/pip.log"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }

# The issue's line, from a directory away from the sources; as nobody too.
line="import big5iconv; print(big5iconv.__version__, '中文'.encode('big5-gi'))"
want="$version b'\\xa4\\xa4\\xa4\\xe5'"
got=$(cd "$work" && "$venv_python" -c "$line")
[ "$got" = "$want" ] || fail "the import printed: $got (wanted $want)"
if [ "$(id -u)" = 0 ]; then
  chmod -R a+rX "$work"
  got=$(cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups "$venv_python" -c "$line")
  [ "$got" = "$want" ] || fail "as nobody, the import printed: $got"
fi
(cd "$work" && "$venv_python" - "$work/venv") <<'EOF' || fail "the installed package"
import os, sys
import big5iconv
package = os.path.dirname(big5iconv.__file__)
assert package.startswith(sys.argv[1] + "/"), f"imported from {package}"
for f in ("py.typed", "__init__.pyi"):
    assert os.path.exists(os.path.join(package, f)), f"no {f}"
assert big5iconv.translit_available(), "no transliteration module"
assert big5iconv.encode("café €", translit=True) == b"cafe EUR"
EOF

# A wheel of the same package.
"$venv_python" -m pip wheel -q --no-build-isolation --no-deps -w "$work/dist" "$work/src/python" >"$work/pip.log" 2>&1 ||
  { cat "$work/pip.log"; exit 1; }
"$venv_python" - "$work"/dist/big5iconv-"$version"-*.whl <<'EOF' || fail "the wheel"
import sys, sysconfig, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
for want in ("big5iconv/__init__.py", "big5iconv/__init__.pyi", "big5iconv/py.typed",
             "big5iconv/lib/_big5iconv" + sysconfig.get_config_var("EXT_SUFFIX"),
             "big5iconv/translit/cjkv_translit.so.1"):
    assert want in names, f"{want} not in {sorted(names)}"
EOF

# The package with an extension for another interpreter.
site=$("$venv_python" -c 'import os, big5iconv; print(os.path.dirname(os.path.dirname(big5iconv.__file__)))')
mkdir "$work/other"
cp -r "$site/big5iconv" "$work/other/"
mv "$work"/other/big5iconv/lib/_big5iconv.*.so "$work/other/big5iconv/lib/_big5iconv.cpython-399-x86_64-linux-gnu.so"
if message=$(cd "$work" && PYTHONPATH="$work/other" "$venv_python" -S -c 'import big5iconv' 2>&1); then
  fail "an extension for another interpreter was imported"
fi
case "$message" in
  *"built for cpython-399-x86_64-linux-gnu, not for this interpreter"*) ;;
  *) fail "the import said: $message" ;;
esac
echo "pip install, wheel and the wrong interpreter: passed"
