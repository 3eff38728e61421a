// Fuzz target for a prompt's message body, joined from texts of a hostile catalog: one that
// writes nothing (the buffer keeps the previous text), a text with its NUL, or the whole buffer
// with no NUL at all (NULs anywhere inside). The body is the longest layout the programs use,
// in buffers of their sizes and a small one that must cut.
// Input: for each fetch, a byte choosing what the catalog does, then its text.
// Invariants: the body and the title end with a NUL inside their buffers (which are heap blocks
// of exactly their size, so a byte written past them is caught), and the body is the fetched
// texts and their line feeds, in order, cut at its buffer's size minus one.
#include <cstring>
#include <memory>
#include <string>

#include "catalog.h"
#include "fuzz.h"
#include "prompt.h"

namespace {

using fuzz::check;

// The longest layout the programs use.
constexpr auto& kLayout = kContinueParts;

fuzz::Input* g_input = nullptr;

template <std::size_t N> void check_body(const std::string& expected) {
    using Body = char[N];
    const std::unique_ptr<Body[]> body(new Body[1]);
    std::memset(body[0], '#', N); // no NUL but the one the join writes
    LoadPromptBody(body[0], kLayout);
    const std::size_t length = strnlen(body[0], N);
    check(length < N, "body has no NUL inside its buffer");
    check(std::string(body[0], length) == expected.substr(0, N - 1),
          "body is not the fetched texts in order", std::string(body[0], length));
}

} // namespace

// The hostile catalog: what it does with each fetch is taken from the input.
extern "C" int CatalogGetText(catalog_dword, char* pszBuffer) CATALOG_NOEXCEPT {
    const std::uint8_t how = g_input->byte() % 3;
    if (how == 0) {
        return 0; // writes nothing
    }
    if (how == 1) {
        const std::string text = g_input->bytes(g_input->u16() % CATALOG_TEXT_MAX);
        std::memcpy(pszBuffer, text.c_str(), text.size() + 1);
        return 1;
    }
    std::string full = g_input->bytes(CATALOG_TEXT_MAX);
    full.resize(CATALOG_TEXT_MAX, 'z');
    std::memcpy(pszBuffer, full.data(), CATALOG_TEXT_MAX); // no NUL of its own
    return 1;
}

extern "C" int CatalogStartup(catalog_dword* pVersion) CATALOG_NOEXCEPT {
    *pVersion = 1;
    return 1;
}

extern "C" int CatalogSelectModule(const char*) CATALOG_NOEXCEPT {
    return 1;
}

namespace {

// The body the texts give, from a buffer of the catalog's size that the frame's rules govern:
// left as it was when nothing is written, its last byte a NUL after every fetch.
std::string expected_body(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    g_input = &in;
    std::string buffer(PROMPT_TEXT_SIZE, '\0');
    std::string body;
    for (const PromptPart& part : kLayout) {
        CatalogGetText(part.nNumber, buffer.data());
        buffer.back() = '\0';
        body += buffer.c_str();
        body += part.pszFollowedBy;
    }
    return body;
}

// One prompt's fetches as a fresh process makes them, into a body of N bytes, then the title.
template <std::size_t N>
void check_prompt(const std::uint8_t* data, std::size_t size, const std::string& expected) {
    fuzz::Input in(data, size);
    g_input = &in;
    std::memset(g_szPromptText, 0, sizeof g_szPromptText);
    OpenPromptCatalog("FUZZ");
    check_body<N>(expected);
    const char* title = LoadPromptText(PROMPT_TITLE);
    check(title == g_szPromptText && strnlen(title, PROMPT_TEXT_SIZE) < PROMPT_TEXT_SIZE,
          "title has no NUL inside its buffer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string expected = expected_body(data, size);
    check_prompt<4000>(data, size, expected);
    check_prompt<2000>(data, size, expected);
    check_prompt<64>(data, size, expected);
    g_input = nullptr;
    return 0;
}
