// Finds the transliteration module: the fixed path the engine was built with,
// or the file beside the directory of the module that holds the engine, so
// that a build tree and an installation under any prefix each load their own.

#include "generic_iconv/translit_locate.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace gi {
namespace {

#ifndef GI_TRANSLIT_PATH
// The transliteration module, from the directory of the object holding the
// engine: the module directory's sibling "translit".
constexpr char beside_module[] = "../translit/cjkv_translit.so.1";

// The file that holds this code: a shared object's path as the loader opened
// it, or for a program the kernel's link to its file. Never the program's
// argv[0] (what dladdr reports for a program), which whoever starts a
// set-user-ID program chooses.
bool own_file(char (&file)[PATH_MAX])
{
    Dl_info info;
    link_map *map = nullptr;
    if (dladdr1(reinterpret_cast<void *>(&locate_translit_module), &info, reinterpret_cast<void **>(&map),
                RTLD_DL_LINKMAP) == 0 ||
        map == nullptr)
        return false;
    if (map->l_name != nullptr && map->l_name[0] != '\0') {
        if (std::strlen(map->l_name) >= sizeof file) return false;
        std::strcpy(file, map->l_name);
        return true;
    }
    const ssize_t n = readlink("/proc/self/exe", file, sizeof file - 1);
    if (n <= 0) return false;
    file[n] = '\0';
    return true;
}
#endif

// The path of the module to try, or false when there is none.
bool candidate(char (&path)[PATH_MAX])
{
#ifdef GI_TRANSLIT_PATH
    static_assert(sizeof GI_TRANSLIT_PATH <= PATH_MAX, "GI_TRANSLIT_PATH is too long");
    std::strcpy(path, GI_TRANSLIT_PATH);
    return true;
#else
    if (!own_file(path)) return false;
    char *slash = std::strrchr(path, '/');
    if (slash == nullptr) return false;
    const size_t dir_len = static_cast<size_t>(slash - path) + 1;
    if (dir_len + sizeof beside_module > sizeof path) return false;
    std::memcpy(path + dir_len, beside_module, sizeof beside_module);
    return true;
#endif
}

} // namespace

const char *locate_translit_module(translit_path &where)
{
    // A relative path would be looked up from the current directory, which
    // is not the installation's.
    if (!candidate(where.text) || where.text[0] != '/') return nullptr;
    // Only a regular file: opening a FIFO waits for a writer for ever, and a
    // directory or a device is no library. A file swapped for another after
    // this test can only come from someone who may write the directory, who
    // could as well put a library there.
    struct stat st;
    if (stat(where.text, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return where.text;
}

} // namespace gi
