#include "platform/system/charset.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace velorin::platform {
namespace {

int g_gameCharset = 0;

class IconvHandle {
public:
    IconvHandle(const char* from, const char* to) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// The converter from `from` to `to`, in its initial state; null when iconv has none. Converters are
// kept, per thread (one must not be used by two at once): opening one costs more than converting
// most texts, and the engine converts its texts one by one.
IconvHandle* converter(const char* from, const char* to) {
    struct Kept {
        std::string from, to;
        std::unique_ptr<IconvHandle> handle;
    };
    // A game uses a few pairs; a bound keeps a thread that asks for many from holding them all.
    constexpr size_t kMostKept = 8;
    thread_local std::vector<Kept> kept;
    for (Kept& k : kept) {
        if (k.from != from || k.to != to) continue;
        iconv(k.handle->get(), nullptr, nullptr, nullptr, nullptr);
        return k.handle.get();
    }
    auto handle = std::make_unique<IconvHandle>(from, to);
    if (!handle->valid()) return nullptr;
    if (kept.size() == kMostKept) kept.erase(kept.begin());
    kept.push_back({from, to, std::move(handle)});
    return kept.back().handle.get();
}

// Runs iconv over `in`; on an invalid or incomplete sequence either stops (strict) or
// writes `replacement` and skips one input byte.
Outcome run(const std::string& in, const char* from, const char* to, std::string& out, bool strict,
            const std::string& replacement) {
    out.clear();
    IconvHandle* kept = converter(from, to);
    if (!kept) return Outcome::failure();
    IconvHandle& h = *kept;
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    bool failed = false;
    while (true) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        size_t r = iconv(h.get(), srcLeft ? &src : nullptr, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), dst - buf.data());
        if (r != static_cast<size_t>(-1)) {
            if (srcLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: a sequence that does not convert.
        if (strict) {
            failed = true;
            break;
        }
        out += replacement;
        ++src;
        --srcLeft;
        iconv(h.get(), nullptr, nullptr, nullptr, nullptr);
        if (srcLeft == 0) break;
    }
    // Flush any shift state (ISO-2022-JP ends in ASCII).
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    iconv(h.get(), nullptr, nullptr, &dst, &dstLeft);
    out.append(buf.data(), dst - buf.data());
    return Outcome::failureIf(failed);
}

}  // namespace

Outcome convertCharset(const std::string& in, const char* from, const char* to, std::string& out) {
    return run(in, from, to, out, true, std::string());
}

std::string convertCharsetLenient(const std::string& in, const char* from, const char* to,
                                  const std::string& replacement) {
    std::string out;
    // Only an unknown charset fails here, and it leaves `out` empty, which is the answer then.
    (void)run(in, from, to, out, false, replacement);
    return out;
}

const char* charsetName(int kind) {
    switch (kind) {
        case 1:
            return "EUC-JP";
        case 2:
            return "UTF-8";
        default:
            return "CP932";
    }
}

int gameCharset() { return g_gameCharset; }
void setGameCharset(int kind) { g_gameCharset = kind; }

std::string gameToUtf8(const std::string& text) {
    // Also for a UTF-8 game: the pass through the converter replaces invalid sequences.
    return convertCharsetLenient(text, charsetName(g_gameCharset), "UTF-8", "\xEF\xBF\xBD");
}

std::string utf8ToGame(const std::string& text) {
    if (g_gameCharset == 2) return text;
    return convertCharsetLenient(text, "UTF-8", charsetName(g_gameCharset), "?");
}

}  // namespace velorin::platform
