"""Builds the package with CMake: the extension _big5iconv and the
transliteration module, from the repository this directory lies in, for the
interpreter that runs this script (pip's). In the package they lie as

    big5iconv/__init__.py
    big5iconv/lib/_big5iconv.<abi>.so          (imported as big5iconv.lib._big5iconv)
    big5iconv/translit/cjkv_translit.so.1      (../translit from the extension)

BIG5ICONV_CMAKE_BUILD_DIR names a CMake build directory to use (and keep)
instead of one under setuptools' temporary directory."""

import os
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def project_version():
    """The version of the CMake project, the package's version too."""
    try:
        with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
            found = re.search(r"project\(big5iconv VERSION ([0-9.]+)", f.read())
    except OSError:
        found = None
    if found is None:
        sys.exit(f"big5iconv: {ROOT} is not the big5iconv repository; the package builds from within it")
    return found.group(1)


class cmake_build_ext(build_ext):
    def build_extension(self, ext):
        build = os.environ.get("BIG5ICONV_CMAKE_BUILD_DIR") or os.path.join(self.build_temp, "cmake")
        build = os.path.abspath(build)
        configure = ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DGI_BUILD_TESTS=OFF",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            subprocess.run(configure, check=True)
        jobs = str(min(os.cpu_count() or 1, 8))
        subprocess.run(["cmake", "--build", build, "--target", "big5iconv_python", "cjkv_translit", "-j", jobs],
                       check=True)

        target = self.get_ext_fullpath(ext.name)
        package = os.path.dirname(os.path.dirname(target))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.makedirs(os.path.join(package, "translit"), exist_ok=True)
        shutil.copyfile(os.path.join(build, "python", "_big5iconv" + sysconfig.get_config_var("EXT_SUFFIX")), target)
        shutil.copyfile(os.path.join(build, "translit", "cjkv_translit.so.1"),
                        os.path.join(package, "translit", "cjkv_translit.so.1"))


setup(
    version=project_version(),
    ext_modules=[Extension("big5iconv.lib._big5iconv", sources=[])],
    cmdclass={"build_ext": cmake_build_ext},
)
