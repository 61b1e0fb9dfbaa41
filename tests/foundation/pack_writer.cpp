/*
 * Builds pack files byte by byte: buildPack writes an optional executable prefix, a three-byte
 * magic ending in the version digit, then either a fixed-width table (version 0) or a
 * length-prefixed index stream followed by the entry data (versions 1 to 9). buildIndexStream
 * writes that index with inline tables up to version 5 and with a trailing scope table from
 * version 6 on. buildPack calls it twice, once to learn its size and once with the real offsets.
 * Versions 3, 5, 7 and 9 XOR the index with a 20-byte key, and versions 4, 5, 8 and 9 XOR each
 * entry with the SHA-1 of the unscrambled index.
 */
#include "foundation/pack_writer.h"

#include <boost/uuid/detail/sha1.hpp>
#include <cstdio>

#include "foundation/pack_key.h"

namespace velorin::testing {
namespace {

// Appends v low byte first, so 0x01020304 becomes the bytes 04 03 02 01; every integer in a pack
// is written this way.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Overwrites four bytes already present in the same low-byte-first order; out must be at least pos
// + 4 long.
void set32(std::string& out, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 32-bit length followed by the raw bytes with no terminator, so embedded zero bytes survive.
void putText(std::string& out, const std::string& s) {
    put32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

std::array<uint8_t, 20> sha1(const std::string& bytes) {
    boost::uuids::detail::sha1 sha;
    sha.process_bytes(bytes.data(), bytes.size());
    boost::uuids::detail::sha1::digest_type w;
    sha.get_digest(w);
    std::array<uint8_t, 20> d;
    // The digest comes as five 32-bit words, each spread high byte first: a first word 0x01020304
    // gives d[0..3] = 01 02 03 04.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) d[4 * i + j] = static_cast<uint8_t>(w[i] >> (24 - 8 * j));
    return d;
}

// Versions 5 and 9 appear in both lists and so scramble both the index and the entries.
bool indexScrambled(int v) { return v == 3 || v == 5 || v == 7 || v == 9; }
bool entriesScrambled(int v) { return v == 4 || v == 5 || v == 8 || v == 9; }

// A small stand-in for an executable: "MZ", padding, and the field at offset 28.
std::string fakeExecutable() {
    // 96 bytes in all, so behind this prefix every pack offset is shifted by 96.
    std::string exe = "MZ";
    exe.resize(96, '\x90');
    set32(exe, 28, 0);
    return exe;
}

}  // namespace

std::string buildIndexStream(const std::vector<IndexRecord>& records, int version,
                             const std::string& storedName) {
    std::string s;
    // Up to version 5 each object carries its own header where it starts, so nothing is written
    // after the last record.
    if (version <= 5) {
        // Inline tables: the root's (empty) tag table first, then the map.
        put32(s, 0);
        put32(s, static_cast<uint32_t>(records.size()));
        for (const IndexRecord& r : records) {
            putText(s, r.path);
            // Version 1 has no object per record: the offset and size follow the path directly.
            if (version == 1) {
                put32(s, r.offset);
                put32(s, r.size);
                continue;
            }
            // Object header: the end relative to the position after it (tag count + fields), no tags.
            put32(s, static_cast<uint32_t>(4 + 4 + storedName.size() + 8));
            put32(s, 0);
            putText(s, storedName);
            put32(s, r.offset);
            put32(s, r.size);
        }
        return s;
    }
    // Scope table at the end: one scope per entry object (closed first), then the root.
    std::vector<uint32_t> starts;
    put32(s, static_cast<uint32_t>(records.size()));
    for (const IndexRecord& r : records) {
        putText(s, r.path);
        starts.push_back(static_cast<uint32_t>(s.size()));
        putText(s, storedName);
        put32(s, r.offset);
        put32(s, r.size);
    }
    uint32_t table = static_cast<uint32_t>(s.size());
    // The count includes the root, which comes last with start 0; every scope here has a tag count
    // of 0.
    put32(s, static_cast<uint32_t>(starts.size() + 1));
    for (uint32_t start : starts) {
        put32(s, start);
        put32(s, 0);
    }
    put32(s, 0);
    put32(s, 0);
    // The table's own position is always the last four bytes.
    put32(s, table);
    return s;
}

std::string buildPack(const std::vector<PackEntry>& entries, const PackOptions& options) {
    const int v = options.version;
    std::string out = options.exe == ExeHeader::None ? std::string() : fakeExecutable();
    // base is 0 without a prefix and 96 behind one; every absolute offset below includes it.
    const uint32_t base = static_cast<uint32_t>(out.size());
    // LastBytes leaves the 0 at offset 28 and appends base at the very end instead.
    if (options.exe == ExeHeader::Offset28) set32(out, 28, base);

    std::string head = "pf";
    head += static_cast<char>('0' + v);
    std::string data;
    if (v == 0) {
        // Magic 3, count 4, then 268 bytes per entry (260-byte name, offset, size): two entries
        // give 3 + 4 + 536 = 543, where the first entry's data begins.
        const size_t dataStart = 3 + 4 + entries.size() * 268;
        put32(head, static_cast<uint32_t>(entries.size()));
        for (const PackEntry& e : entries) {
            // Longer names are cut and shorter ones padded with zero bytes, so every record keeps
            // its 268-byte width.
            std::string name = e.path.substr(0, 260);
            name.resize(260, '\0');
            head += name;
            put32(head, static_cast<uint32_t>(dataStart + data.size()));  // relative to the base
            put32(head, static_cast<uint32_t>(e.data.size()));
            data += e.data;
        }
        out += head + data;
    } else {
        // The index size does not depend on the offsets, so lay it out once to learn where data starts.
        std::vector<IndexRecord> records;
        for (const PackEntry& e : entries)
            records.push_back({e.path, 0, static_cast<uint32_t>(e.data.size())});
        const size_t indexSize = buildIndexStream(records, v, options.storedName).size();
        // Absolute from the file start: base, the magic, the index-size field and the index; each
        // entry's data then follows the previous one.
        uint32_t offset = static_cast<uint32_t>(base + 3 + 4 + indexSize);  // absolute
        for (size_t i = 0; i < entries.size(); ++i) {
            records[i].offset = offset;
            offset += records[i].size;
        }
        std::string index = buildIndexStream(records, v, options.storedName);
        if (entriesScrambled(v)) {
            // The digest covers the index before it is scrambled below, and p restarts at 0 for
            // each entry, so byte p of every entry uses digest[p % 20].
            auto digest = sha1(index);
            for (const PackEntry& e : entries) {
                std::string bytes = e.data;
                for (size_t p = 0; p < bytes.size(); ++p)
                    bytes[p] = static_cast<char>(bytes[p] ^ digest[p % 20]);
                data += bytes;
            }
        } else {
            for (const PackEntry& e : entries) data += e.data;
        }
        if (indexScrambled(v)) {
            // A caller-supplied key overrides packIndexKey(); byte i of the whole index is XORed
            // with key[i % 20].
            const auto& key = options.hasKey ? options.key : packIndexKey();
            for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<char>(index[i] ^ key[i % 20]);
        }
        // The stored size is that of the index as written, scrambled or not.
        put32(head, static_cast<uint32_t>(index.size()));
        out += head + index + data;
    }
    if (options.exe == ExeHeader::LastBytes) put32(out, base);
    return out;
}

// Repeatable for a given seed: each step multiplies and adds fixed constants in wrapping 32-bit
// arithmetic and keeps the state's top 8 bits as the next byte.
std::string patternBytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

bool writeBytes(const std::string& osPath, const std::string& bytes) {
    std::FILE* f = std::fopen(osPath.c_str(), "wb");
    // True means failure, so a file that cannot be opened counts as a failed write.
    if (!f) return true;
    bool failed = std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size();
    // A failing close counts too, since buffered bytes may only be written then.
    failed |= std::fclose(f) != 0;
    return failed;
}

}  // namespace velorin::testing
