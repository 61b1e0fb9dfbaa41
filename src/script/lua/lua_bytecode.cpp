#include "script/lua/lua_bytecode.h"

#include <cstdint>
#include <lua.hpp>
#include <vector>

namespace velorin {

namespace {

// The compiler refuses functions nested deeper than this, and Lua's loader stops there too.
constexpr int kMaxNesting = LUAI_MAXCCALLS;
constexpr size_t kHeaderSize = 12;

// Constant types as the compiled form writes them.
constexpr int kConstantNil = 0;
constexpr int kConstantBoolean = 1;
constexpr int kConstantNumber = 3;
constexpr int kConstantString = 4;

// The header this Lua writes: taken once from a dump of an empty chunk, so that it names the
// library's own type sizes rather than what this file was compiled with.
const std::string& expectedHeader(lua_State* L) {
    static std::string header;
    if (header.empty()) {
        std::string dump;
        if (luaL_loadstring(L, "") == 0) {
            lua_dump(L, appendLuaDump, &dump);
        }
        lua_pop(L, 1);
        if (dump.size() >= kHeaderSize) header = dump.substr(0, kHeaderSize);
    }
    return header;
}

class CChunkReader {
public:
    CChunkReader(std::string_view bytes, const std::string& header)
        : bytes_(bytes),
          intSize_(static_cast<unsigned char>(header[7])),
          sizeSize_(static_cast<unsigned char>(header[8])),
          instructionSize_(static_cast<unsigned char>(header[9])),
          numberSize_(static_cast<unsigned char>(header[10])) {}

    size_t left() const { return bytes_.size() - position_; }

    // Walks one function and everything nested in it. With `bodies`, each function's code (all of it
    // but the source name) is added there, the outer function before the ones nested in it.
    bool function(int depth, int& upvalues, std::string& error, std::vector<std::string_view>* bodies) {
        if (depth > kMaxNesting) return fail(error, "functions nested too deeply");
        if (string(error)) return true;  // source name
        const size_t bodyStart = position_;
        const size_t slot = bodies ? bodies->size() : 0;
        if (bodies) bodies->emplace_back();
        int64_t ignored = 0;
        if (integer(ignored) || integer(ignored)) return fail(error, "truncated function");  // line range
        if (left() < 4) return fail(error, "truncated function");
        upvalues = byteAt(0);
        const int maxStack = byteAt(3);
        position_ += 4;
        if (maxStack < 2) return fail(error, "bad stack size");

        size_t codeSize = 0;
        if (count(instructionSize_, codeSize, error)) return true;
        if (codeSize == 0) return fail(error, "function without code");
        position_ += codeSize * instructionSize_;

        size_t constants = 0;
        if (count(1, constants, error)) return true;
        for (size_t i = 0; i < constants; ++i) {
            if (left() < 1) return fail(error, "truncated constant");
            const int type = byteAt(0);
            ++position_;
            if (type == kConstantNil) continue;
            if (type == kConstantBoolean) {
                if (skip(1)) return fail(error, "truncated constant");
            } else if (type == kConstantNumber) {
                if (skip(numberSize_)) return fail(error, "truncated constant");
            } else if (type == kConstantString) {
                if (string(error)) return true;
            } else {
                return fail(error, "bad constant type");
            }
        }

        // Every nested function takes at least its source size, two integers and four bytes.
        size_t functions = 0;
        if (count(sizeSize_ + 2 * intSize_ + 4, functions, error)) return true;
        for (size_t i = 0; i < functions; ++i) {
            int nestedUpvalues = 0;
            if (function(depth + 1, nestedUpvalues, error, bodies)) return true;
        }

        size_t lines = 0;
        if (count(intSize_, lines, error)) return true;
        if (lines != 0 && lines != codeSize) return fail(error, "line table does not match the code");
        position_ += lines * intSize_;

        size_t locals = 0;
        if (count(sizeSize_ + 2 * intSize_, locals, error)) return true;
        for (size_t i = 0; i < locals; ++i) {
            if (string(error)) return true;
            if (skip(2 * intSize_)) return fail(error, "truncated local");
        }

        size_t names = 0;
        if (count(sizeSize_, names, error)) return true;
        if (names != static_cast<size_t>(upvalues)) return fail(error, "upvalue names do not match");
        for (size_t i = 0; i < names; ++i) {
            if (string(error)) return true;
        }
        if (bodies) (*bodies)[slot] = bytes_.substr(bodyStart, position_ - bodyStart);
        return false;
    }

private:
    static bool fail(std::string& error, const char* reason) {
        error = reason;
        return true;
    }

    int byteAt(size_t offset) const { return static_cast<unsigned char>(bytes_[position_ + offset]); }

    bool skip(size_t n) {
        if (left() < n) return true;
        position_ += n;
        return false;
    }

    // A little-endian unsigned number of `width` bytes; true when it does not fit the bytes or 64 bits.
    bool unsignedValue(size_t width, uint64_t& value) {
        if (width == 0 || width > 8 || left() < width) return true;
        value = 0;
        for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(byteAt(i)) << (8 * i);
        position_ += width;
        return false;
    }

    bool integer(int64_t& value) {
        uint64_t raw = 0;
        if (unsignedValue(intSize_, raw)) return true;
        // Sign-extend from the library's int width.
        const unsigned bits = 8 * intSize_;
        if (bits < 64 && (raw >> (bits - 1)) & 1) raw |= ~uint64_t{0} << bits;
        value = static_cast<int64_t>(raw);
        return false;
    }

    // A count of elements that take at least `elementSize` bytes each: never negative, never more
    // than the remaining bytes can hold.
    bool count(size_t elementSize, size_t& n, std::string& error) {
        int64_t value = 0;
        if (integer(value)) return fail(error, "truncated count");
        if (value < 0) return fail(error, "negative count");
        if (static_cast<uint64_t>(value) > left() / elementSize) return fail(error, "count past the end");
        n = static_cast<size_t>(value);
        return false;
    }

    // A string: its size (with the terminating zero, 0 for none), then its bytes.
    bool string(std::string& error) {
        uint64_t size = 0;
        if (unsignedValue(sizeSize_, size)) return fail(error, "truncated string");
        if (size > left()) return fail(error, "string past the end");
        if (size != 0 && bytes_[position_ + size - 1] != '\0') return fail(error, "unterminated string");
        position_ += size;
        return false;
    }

    std::string_view bytes_;
    size_t position_ = kHeaderSize;
    size_t intSize_;
    size_t sizeSize_;
    size_t instructionSize_;
    size_t numberSize_;
};

}  // namespace

int appendLuaDump(lua_State*, const void* data, size_t size, void* target) {
    try {
        static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    } catch (...) {
        return 1;  // stops the dump
    }
    return 0;
}

bool checkLuaBytecode(lua_State* L, std::string_view chunk, int& upvalues, std::string& error,
                      std::vector<std::string_view>* bodies) {
    const std::string& header = expectedHeader(L);
    if (header.size() != kHeaderSize) {
        error = "compiled functions are not available";
        return true;
    }
    if (chunk.size() < kHeaderSize || chunk.substr(0, kHeaderSize) != header) {
        error = "compiled function of another Lua";
        return true;
    }
    // Only little-endian chunks with 1..8-byte integers are walked; this Lua writes nothing else here.
    for (size_t i : {size_t{7}, size_t{8}, size_t{9}}) {
        const int width = static_cast<unsigned char>(header[i]);
        if (width < 1 || width > 8) {
            error = "compiled functions are not available";
            return true;
        }
    }
    if (header[6] != 1) {
        error = "compiled functions are not available";
        return true;
    }
    CChunkReader reader(chunk, header);
    if (reader.function(1, upvalues, error, bodies)) return true;
    if (reader.left() != 0) {
        error = "bytes after the compiled function";
        return true;
    }
    return false;
}

}  // namespace velorin
