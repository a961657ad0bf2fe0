/* A transliteration module whose answers a test scripts: the result, the
 * reported length in bytes and up to 8 substitute values. It also counts its
 * calls, so a test can tell whether the engine asked it at all. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static int script_result;
static size_t script_len;
static uint32_t script_values[8];
static int script_calls;
static uint32_t script_last_input;

EXPORT void translit_script_set(int result, size_t len, const uint32_t *values, size_t count)
{
    script_result = result;
    script_len = len;
    memset(script_values, 0, sizeof script_values);
    if (count > 8) count = 8;
    if (count > 0) memcpy(script_values, values, count * sizeof(uint32_t));
    script_calls = 0;
}

EXPORT int translit_script_calls(void) { return script_calls; }
EXPORT uint32_t translit_script_last_input(void) { return script_last_input; }

EXPORT int transliterate(uint32_t *out, size_t *out_len, const uint32_t *in, size_t in_len)
{
    ++script_calls;
    script_last_input = in_len >= 4 ? in[0] : 0xFFFFFFFFu;
    memcpy(out, script_values, sizeof script_values);
    *out_len = script_len;
    return script_result;
}
