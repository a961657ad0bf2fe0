// Counts near SIZE_MAX: output room of SIZE_MAX, SIZE_MAX - 4096 and
// PTRDIFF_MAX + 1 over a real buffer just large enough for what the call
// writes, and (for _icv_iconvstr, whose text ends at its NUL) input lengths
// of the same sizes over a buffer that ends with the NUL. Each call gives
// what it gives with exact counts, writes nothing past its output and reads
// nothing past the NUL: every module with each of its kernels (as it lists
// them to tests) and its general path. Run under the sanitize preset, where
// forming a pointer past the end of the address space, or touching memory
// past the buffers, stops the test.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "tests/support/kernel_texts.h"
#include "tests/support/module_loader.h"

namespace {

using bytes = std::vector<unsigned char>;

const size_t HUGE_COUNTS[] = {SIZE_MAX, SIZE_MAX - 4096, static_cast<size_t>(PTRDIFF_MAX) + 1};
const uint32_t FLAGS[] = {STR_REPLACE_BAD, ILSEQ_TO_HEX | NONID_TO_HEX};

bytes file_bytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The form of a module's source: UTF-8, UCS-4LE, or the bytes of a Big5
// variant (BIG5, CP950, BIG5-HKSCS).
test::source source_of(const std::string &module)
{
    if (module.rfind("UTF-8%", 0) == 0) return test::source::utf8;
    return module.rfind("UCS-4LE%", 0) == 0 ? test::source::ucs4le : test::source::big5;
}

// Chinese prose in the module's source form (read as its bytes by the Big5
// variants), each character that ends a block or leaves a kernel but NUL
// (with NUL too where `with_nul`), and the prose again.
bytes text_for(const std::string &module, bool with_nul)
{
    const test::source from = source_of(module);
    const char *sample = from == test::source::utf8    ? GI_TEST_DATA "/zh-TW.utf8.txt"
                         : from == test::source::big5 ? GI_TEST_DATA "/zh-TW.big5"
                                                       : GI_TEST_DATA "/zh-TW.ucs4le";
    const bytes prose = file_bytes(sample);
    EXPECT_FALSE(prose.empty()) << sample;
    bytes t = prose;
    for (const auto &s : test::source_specials(from))
        if (with_nul || s.find_first_not_of(static_cast<unsigned char>(0)) != s.npos) t.insert(t.end(), s.begin(), s.end());
    t.insert(t.end(), prose.begin(), prose.end());
    return t;
}

// A string in the module's source form: text without NUL, then the NUL
// character that ends it.
bytes string_for(const std::string &module)
{
    bytes s = text_for(module, false);
    s.insert(s.end(), source_of(module) == test::source::ucs4le ? 4 : 1, 0);
    return s;
}

struct outcome {
    size_t result;
    int error;
    size_t in_used, out_used;
    bytes out;
};

constexpr size_t GUARD = 32;
constexpr unsigned char UNTOUCHED = 0xEE;

// One _icv_iconv call on in (a buffer of its own, exactly its size) into a
// buffer of `real` bytes and GUARD more, claiming `room`.
outcome one_call(const test::module &m, uint32_t flags, const bytes &text, size_t real, size_t room)
{
    void *cd = m.open_attr(static_cast<int>(flags), nullptr);
    EXPECT_NE(cd, GI_ICV_FAILED_HANDLE);
    const std::unique_ptr<unsigned char[]> in(new unsigned char[text.size()]);
    std::copy(text.begin(), text.end(), in.get());
    bytes buf(real + GUARD, UNTOUCHED);
    const char *ip = reinterpret_cast<const char *>(in.get());
    size_t il = text.size();
    char *op = reinterpret_cast<char *>(buf.data());
    size_t ol = room;
    errno = 0;
    outcome o{};
    o.result = m.iconv(cd, &ip, &il, &op, &ol);
    o.error = o.result == static_cast<size_t>(-1) ? errno : 0;
    o.in_used = text.size() - il;
    o.out_used = room - ol;
    EXPECT_EQ(reinterpret_cast<unsigned char *>(op) - buf.data(), static_cast<ptrdiff_t>(o.out_used));
    EXPECT_LE(o.out_used, real);
    for (size_t i = std::min(o.out_used, real); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], UNTOUCHED) << "written past the output, at " << i;
    o.out.assign(buf.begin(), buf.begin() + static_cast<long>(std::min(o.out_used, real)));
    m.close(cd);
    return o;
}

// One _icv_iconvstr call on the string (a buffer of exactly its size, which
// ends with its NUL) claiming `in_claim` bytes, into a buffer of `real`
// bytes and GUARD more claiming `room`.
outcome string_call(const test::module &m, uint32_t flags, const bytes &str, size_t in_claim, size_t real, size_t room)
{
    const std::unique_ptr<unsigned char[]> in(new unsigned char[str.size()]);
    std::copy(str.begin(), str.end(), in.get());
    bytes buf(real + GUARD, UNTOUCHED);
    size_t il = in_claim, ol = room;
    errno = 0;
    outcome o{};
    o.result = m.iconvstr(reinterpret_cast<const char *>(in.get()), &il, reinterpret_cast<char *>(buf.data()), &ol,
                          static_cast<int>(flags & STR_REPLACE_BAD));
    o.error = o.result == static_cast<size_t>(-1) ? errno : 0;
    o.in_used = in_claim - il;
    o.out_used = room - ol;
    EXPECT_LE(o.out_used, real);
    for (size_t i = std::min(o.out_used, real); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], UNTOUCHED) << "written past the output, at " << i;
    o.out.assign(buf.begin(), buf.begin() + static_cast<long>(std::min(o.out_used, real)));
    return o;
}

void expect_same(const outcome &huge, const outcome &exact)
{
    EXPECT_EQ(huge.result, exact.result);
    EXPECT_EQ(huge.error, exact.error);
    EXPECT_EQ(huge.in_used, exact.in_used);
    EXPECT_EQ(huge.out_used, exact.out_used);
    EXPECT_TRUE(huge.out == exact.out) << "the bytes differ";
}

// Every module of the build directory: FROM%TO and its file.
struct built_module {
    std::string name;
    std::string path;
};

std::vector<built_module> every_module()
{
    std::vector<built_module> v;
    for (const auto &e : std::filesystem::directory_iterator(GI_MODULE_DIR)) {
        const std::string file = e.path().filename().string();
        if (file.find('%') != std::string::npos) v.push_back({file.substr(0, file.size() - 3), e.path().string()});
    }
    return v;
}

// Calls check(m, name) for every module with each kernel it has that this
// CPU runs, and with the general path.
template <class Check> void for_each_kernel(Check check)
{
    for (const built_module &b : every_module()) {
        const test::module m(b.path);
        for (const test::module::kernel_name &k : m.kernels()) {
            if (!k.runs_here) continue;
            SCOPED_TRACE(b.name + ", kernel " + k.name);
            const test::kernel_scope scope(m, k.name.c_str());
            check(m, b.name);
        }
    }
}

TEST(HugeCounts, RoomNearSizeMaxGivesWhatExactRoomGives)
{
    for_each_kernel([](const test::module &m, const std::string &name) {
        const bytes text = text_for(name, true);
        for (uint32_t flags : FLAGS) {
            SCOPED_TRACE("flags " + std::to_string(flags));
            const size_t ample = 32 * text.size() + 64;
            const outcome exact = one_call(m, flags, text, ample, ample);
            EXPECT_EQ(exact.in_used, text.size());
            for (size_t room : HUGE_COUNTS) {
                SCOPED_TRACE("room " + std::to_string(room));
                expect_same(one_call(m, flags, text, exact.out_used, room), exact);
            }
        }
    });
}

TEST(HugeCounts, StringLengthNearSizeMaxEndsAtTheNul)
{
    for_each_kernel([](const test::module &m, const std::string &name) {
        const bytes str = string_for(name);
        const size_t nul = source_of(name) == test::source::ucs4le ? 4 : 1;
        for (uint32_t flags : FLAGS) {
            SCOPED_TRACE("flags " + std::to_string(flags));
            const size_t ample = 32 * str.size() + 64;
            const outcome exact = string_call(m, flags, str, str.size(), ample, ample);
            if (flags == STR_REPLACE_BAD) {
                EXPECT_EQ(exact.in_used, str.size() - nul) << "it stops in front of the NUL";
            }
            for (size_t claim : HUGE_COUNTS) {
                for (size_t room : {ample, claim}) {
                    SCOPED_TRACE("length " + std::to_string(claim) + ", room " + std::to_string(room));
                    expect_same(string_call(m, flags, str, claim, exact.out_used, room), exact);
                }
            }
        }
    });
}

} // namespace
