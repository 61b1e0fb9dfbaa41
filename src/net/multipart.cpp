/*
 * Builds multipart/form-data bodies. Each part holds a header and either a text body or a shared
 * memory body. writeMultipartBody first draws a random boundary that no part's header or body
 * contains, then writes every part and the closing delimiter to the stream. The overload without a
 * random source draws from one static generator, seeded once from std::random_device.
 */
#include "net/multipart.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace velorin {

CMimeMultiPart::CMimeMultiPart(std::string header, std::string text)
    : header_(std::move(header)), text_(std::move(text)) {}

CMimeMultiPart::CMimeMultiPart(std::string header, std::shared_ptr<CMemory> memory)
    : header_(std::move(header)), memory_(std::move(memory)) {}

// A memory body of size 0 falls back to the text body, which is empty for a part built from
// memory.
const uint8_t* CMimeMultiPart::getBody() const {
    if (memory_ && memory_->getSize() != 0) return memory_->getData();
    return reinterpret_cast<const uint8_t*>(text_.data());
}

uint32_t CMimeMultiPart::getBodySize() const {
    if (memory_ && memory_->getSize() != 0) return memory_->getSize();
    return static_cast<uint32_t>(text_.size());
}

namespace {

// Each '"' and '\' gets a '\' in front, so a"b is written as "a\"b".
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// Searches a part's raw bytes, which need not be text, for the delimiter.
bool holds(const uint8_t* bytes, size_t size, const std::string& needle) {
    const auto* end = bytes + size;
    return std::search(bytes, end, std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) != end;
}

}  // namespace

std::string makeFormDataHeader(const std::string& name, const std::string* fileName) {
    std::string header = "Content-Disposition: form-data; name=";
    appendQuoted(header, name);
    if (fileName) {
        header += "; filename=";
        appendQuoted(header, *fileName);
    }
    return header;
}

void writeMultipartBody(std::string& boundary, const std::shared_ptr<CBinaryStream>& stream,
                        const MultiPartList& parts, std::mt19937& random) {
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // sizeof kAlphabet counts the terminating NUL, so the highest index is sizeof - 2, the final
    // 'z'.
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    // Draws again until the delimiter, "--" and the 32 characters, appears in no part's body or
    // header.
    for (;;) {
        boundary.assign(32, ' ');
        for (char& c : boundary) c = kAlphabet[pick(random)];
        const std::string delimiter = "--" + boundary;
        const bool clash =
            std::any_of(parts.begin(), parts.end(), [&](const std::shared_ptr<CMimeMultiPart>& part) {
                return holds(part->getBody(), part->getBodySize(), delimiter) ||
                       part->getHeader().find(delimiter) != std::string::npos;
            });
        if (!clash) break;
    }
    const std::string delimiter = "--" + boundary;
    for (const std::shared_ptr<CMimeMultiPart>& part : parts) {
        stream->write(delimiter.data(), static_cast<uint32_t>(delimiter.size()));
        stream->write("\r\n", 2);
        stream->write(part->getHeader().data(), static_cast<uint32_t>(part->getHeader().size()));
        stream->write("\r\n\r\n", 4);
        if (part->getBodySize()) stream->write(part->getBody(), part->getBodySize());
        stream->write("\r\n", 2);
    }
    stream->write(delimiter.data(), static_cast<uint32_t>(delimiter.size()));
    stream->write("--\r\n", 4);
}

void writeMultipartBody(std::string& boundary, const std::shared_ptr<CBinaryStream>& stream,
                        const MultiPartList& parts) {
    static std::mt19937 random{std::random_device{}()};
    writeMultipartBody(boundary, stream, parts, random);
}

}  // namespace velorin
