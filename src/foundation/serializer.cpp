#include "foundation/serializer.h"

#include <algorithm>
#include <cstring>

namespace velorin {

namespace {

std::vector<std::shared_ptr<ISerializerExtension>>& extensionList() {
    static std::vector<std::shared_ptr<ISerializerExtension>> list;
    return list;
}

// Bounds-checked little-endian reads from a block, for the scope table.
class CTableReader {
public:
    CTableReader(const uint8_t* data, uint32_t position, uint32_t end)
        : m_data(data), m_position(position), m_end(end) {}

    Outcome read(uint32_t& value) {
        if (m_end - m_position < 4 || m_position > m_end) {
            return Outcome::failure();
        }
        std::memcpy(&value, m_data + m_position, 4);
        m_position += 4;
        return Outcome::success();
    }
    uint32_t remaining() const { return m_position > m_end ? 0 : m_end - m_position; }
    uint32_t position() const { return m_position; }

private:
    const uint8_t* m_data;
    uint32_t m_position;
    uint32_t m_end;
};

}  // namespace

// ---- CScope ----

const int32_t* CSerializer::CScope::find(int32_t tag) const {
    auto it = std::lower_bound(
        m_tags.begin(), m_tags.end(), tag,
        [](const std::pair<int32_t, int32_t>& entry, int32_t key) { return entry.first < key; });
    return it != m_tags.end() && it->first == tag ? &it->second : nullptr;
}

void CSerializer::CScope::set(int32_t tag, int32_t position) {
    auto it = std::lower_bound(
        m_tags.begin(), m_tags.end(), tag,
        [](const std::pair<int32_t, int32_t>& entry, int32_t key) { return entry.first < key; });
    if (it != m_tags.end() && it->first == tag) {
        it->second = position;
    } else {
        m_tags.insert(it, {tag, position});
    }
}

void CSerializer::CScope::setRead(std::vector<std::pair<int32_t, int32_t>> tags) {
    // Of a tag recorded twice the first stays, as when the pairs are inserted one by one.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    tags.erase(std::unique(tags.begin(), tags.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               tags.end());
    m_tags = std::move(tags);
}

// ---- construction ----

CSerializer::CSerializer(int32_t minimumChunkSize)
    : m_stream(std::make_shared<CBinaryStream>(minimumChunkSize)) {
    m_openScopes.emplace_back();
}

void CSerializer::registerExtension(std::shared_ptr<ISerializerExtension> extension) {
    if (extension) {
        extensionList().push_back(std::move(extension));
    }
}

void CSerializer::offerToExtensions(const std::any& holder, bool saving) {
    for (const auto& extension : extensionList()) {
        if (saving ? extension->save(*this, holder) : extension->load(*this, holder)) {
            return;
        }
    }
}

void CSerializer::reset() {
    m_stream->clear();
    m_openScopes.clear();
    m_closedScopes.clear();
    m_nextScope = 0;
    m_openScopes.emplace_back();
    m_failed = false;
    m_dataEnd = 0;
}

// ---- writing ----

void CSerializer::markTag(int32_t tag, bool openScope) {
    int32_t position = static_cast<int32_t>(m_stream->tell());
    if (tag != 0 && !m_openScopes.empty()) {
        m_openScopes.back().set(tag, position);
    }
    if (openScope) {
        CScope& scope = m_openScopes.emplace_back();
        scope.start = static_cast<uint32_t>(position);
    }
}

void CSerializer::closeScope() {
    if (m_openScopes.empty()) {
        return;
    }
    m_closedScopes.push_back(std::move(m_openScopes.back()));
    m_openScopes.pop_back();
}

std::shared_ptr<CMemory> CSerializer::finish() {
    if (!m_openScopes.empty()) {
        uint32_t tablePosition = m_stream->tell();
        closeScope();
        uint32_t count = static_cast<uint32_t>(m_closedScopes.size());
        writeBytes(&count, 4);
        for (const CScope& scope : m_closedScopes) {
            writeBytes(&scope.start, 4);
            uint32_t tagCount = static_cast<uint32_t>(scope.getTags().size());
            writeBytes(&tagCount, 4);
            for (const auto& [tag, position] : scope.getTags()) {
                writeBytes(&tag, 4);
                writeBytes(&position, 4);
            }
        }
        writeBytes(&tablePosition, 4);
    }
    return m_stream->getBuffer();
}

// ---- reading ----

bool CSerializer::beginRead(std::shared_ptr<CMemory> buffer, int32_t mode) {
    m_mode = mode;
    m_openScopes.clear();
    m_closedScopes.clear();
    m_nextScope = 0;
    m_failed = false;
    m_dataEnd = 0;
    m_stream->setBuffer(buffer);
    bool failure = true;
    if (buffer && (buffer->getData() != nullptr || buffer->getSize() == 0)) {
        if (mode == MODE_TABLE_AT_END) {
            failure = beginReadTableAtEnd(*buffer).failed();
        } else if (mode == MODE_INLINE_TABLES) {
            failure = beginReadInlineTables(*buffer).failed();
        }
    }
    if (failure) {
        // Keep one root so that later calls stay harmless; every load reports failure.
        m_openScopes.assign(1, CScope());
        m_closedScopes.clear();
        m_dataEnd = 0;
        m_failed = true;
    }
    return failure;
}

Outcome CSerializer::beginReadTableAtEnd(const CMemory& buffer) {
    const uint32_t size = buffer.getSize();
    if (size < 16) {
        return Outcome::failure();  // even the root alone needs a 16-byte table
    }
    const uint32_t tableEnd = size - 4;
    uint32_t tablePosition;
    if (CTableReader(buffer.getData(), tableEnd, size).read(tablePosition).failed() ||
        tablePosition > tableEnd) {
        return Outcome::failure();
    }
    CTableReader reader(buffer.getData(), tablePosition, tableEnd);
    uint32_t count;
    // Every record takes at least 8 bytes.
    if (reader.read(count).failed() || count == 0 || count > reader.remaining() / 8) {
        return Outcome::failure();
    }
    std::vector<CScope> scopes(count);
    for (CScope& scope : scopes) {
        uint32_t tagCount;
        if (reader.read(scope.start).failed() || scope.start > tablePosition ||
            reader.read(tagCount).failed() || tagCount > reader.remaining() / 8) {
            return Outcome::failure();
        }
        std::vector<std::pair<int32_t, int32_t>> tags(tagCount);
        for (auto& [tag, position] : tags) {
            uint32_t rawTag = 0, rawPosition = 0;
            // The count was checked against the bytes left: both reads find theirs.
            (void)reader.read(rawTag);
            (void)reader.read(rawPosition);
            // A field lies inside the data, at or after the start of its object.
            if (rawPosition < scope.start || rawPosition > tablePosition) {
                return Outcome::failure();
            }
            tag = static_cast<int32_t>(rawTag);
            position = static_cast<int32_t>(rawPosition);
        }
        scope.setRead(std::move(tags));
    }
    // The table must fill the space up to the table position exactly; anything else is damage.
    if (reader.remaining() != 0) {
        return Outcome::failure();
    }
    // The root closes last. Taking it from its place in the table (not by its start) keeps its
    // tags when the first top-level value is an object, whose scope also starts at 0.
    if (scopes.back().start != 0) {
        return Outcome::failure();
    }
    m_openScopes.push_back(std::move(scopes.back()));
    scopes.pop_back();
    // Objects are entered in the order of their starts. Scopes with equal starts (empty objects
    // followed by another one) keep their closing order, which is then their writing order.
    std::stable_sort(scopes.begin(), scopes.end(),
                     [](const CScope& a, const CScope& b) { return a.start < b.start; });
    m_closedScopes = std::move(scopes);
    m_dataEnd = tablePosition;
    m_stream->seek(0);
    return Outcome::success();
}

Outcome CSerializer::beginReadInlineTables(const CMemory& buffer) {
    CScope& root = m_openScopes.emplace_back();
    root.start = 0;
    root.end = buffer.getSize();
    m_dataEnd = buffer.getSize();
    m_stream->seek(0);
    uint32_t tagCount;
    if (readCount(tagCount, 8).failed()) {
        return Outcome::failure();
    }
    const uint32_t dataStart = 4 + tagCount * 8;  // readCount bounded tagCount by the buffer
    return readTagTable(root, 0, tagCount, dataStart, root.end);
}

// Reads tagCount pairs of (tag, offset) and records each at base + offset; offsets must lie in
// [low, high]: after the table itself and inside the object.
Outcome CSerializer::readTagTable(CScope& scope, uint32_t base, uint32_t tagCount, uint32_t low,
                                  uint32_t high) {
    std::vector<std::pair<int32_t, int32_t>> tags(tagCount);
    for (auto& [tag, offset] : tags) {
        if (readBytes(&tag, 4).failed() || readBytes(&offset, 4).failed()) {
            return Outcome::failure();
        }
        if (offset < 0 || static_cast<uint32_t>(offset) < low || static_cast<uint32_t>(offset) > high) {
            m_failed = true;
            return Outcome::failure();
        }
    }
    for (auto& entry : tags) {
        entry.second = static_cast<int32_t>(base + static_cast<uint32_t>(entry.second));
    }
    scope.setRead(std::move(tags));
    return Outcome::success();
}

Outcome CSerializer::enterInlineScope() {
    // Header: signed end E, tag count M, M pairs (tag, offset); E and the offsets count from the
    // position of M.
    int32_t endOffset;
    uint32_t tagCount;
    if (readBytes(&endOffset, 4).failed()) {
        return Outcome::failure();
    }
    const uint32_t base = m_stream->tell();
    if (readCount(tagCount, 8).failed()) {
        return Outcome::failure();
    }
    const uint64_t headerSize = 4 + uint64_t(tagCount) * 8;
    const uint64_t end = uint64_t(base) + uint64_t(int64_t(endOffset) < 0 ? 0 : endOffset);
    // The object must hold its own table and lie inside the object around it; an end that points
    // backwards would make readers go round in circles.
    if (endOffset < 0 || uint64_t(endOffset) < headerSize || end > m_openScopes.back().end) {
        m_failed = true;
        return Outcome::failure();
    }
    CScope scope;
    scope.start = static_cast<uint32_t>(base + headerSize);
    scope.end = static_cast<uint32_t>(end);
    if (readTagTable(scope, base, tagCount, static_cast<uint32_t>(headerSize),
                     static_cast<uint32_t>(endOffset))
            .failed()) {
        return Outcome::failure();
    }
    m_openScopes.push_back(std::move(scope));
    return Outcome::success();
}

bool CSerializer::seekTag(int32_t tag, bool enterScope) {
    if (m_failed || m_openScopes.empty()) {
        return true;
    }
    if (tag != 0) {
        const int32_t* position = m_openScopes.back().find(tag);
        if (!position) {
            return true;
        }
        m_stream->seek(static_cast<uint32_t>(*position));
    }
    if (!enterScope) {
        return false;
    }
    if (m_openScopes.size() >= MAX_SCOPE_DEPTH) {
        m_failed = true;
        return true;
    }
    if (m_mode == MODE_INLINE_TABLES) {
        return enterInlineScope().failed();
    }
    // Scopes that start before this object belong to object fields the reader passed over (a
    // newer writer's fields, say); they are never entered.
    const uint32_t at = m_stream->tell();
    while (m_nextScope < m_closedScopes.size() && m_closedScopes[m_nextScope].start < at) {
        ++m_nextScope;
    }
    // An object found by its tag must start where the tag says; no scope left means the stream
    // holds fewer objects than the reader asks for.
    if (m_nextScope >= m_closedScopes.size() || (tag != 0 && m_closedScopes[m_nextScope].start != at)) {
        m_failed = true;
        return true;
    }
    CScope& scope = m_closedScopes[m_nextScope++];
    m_stream->seek(scope.start);
    m_openScopes.push_back(std::move(scope));
    return false;
}

void CSerializer::leaveScope() {
    // The root is never left: an unbalanced reader is a fault of the reader, not of the stream.
    if (m_openScopes.size() <= 1) {
        m_failed = true;
        return;
    }
    if (m_mode == MODE_INLINE_TABLES) {
        m_stream->seek(m_openScopes.back().end);
    }
    m_openScopes.pop_back();
}

Outcome CSerializer::readBytes(void* data, uint32_t size) {
    if (m_failed || remainingData() < size || m_stream->read(data, size)) {
        m_failed = true;
        return Outcome::failure();
    }
    return Outcome::success();
}

uint32_t CSerializer::remainingData() const {
    uint32_t position = m_stream->tell();
    return position >= m_dataEnd ? 0 : m_dataEnd - position;
}

Outcome CSerializer::readCount(uint32_t& count, uint32_t minimumElementSize) {
    count = 0;
    if (readBytes(&count, 4).failed()) {
        return Outcome::failure();
    }
    uint64_t limit = minimumElementSize != 0
                         ? remainingData() / minimumElementSize
                         : m_closedScopes.size() - std::min(m_nextScope, m_closedScopes.size());
    if (count > limit) {
        count = 0;
        m_failed = true;
        return Outcome::failure();
    }
    return Outcome::success();
}

void copyThrough(ISerializable& from, ISerializable& to) {
    CSerializer serializer;
    serializer.setRaw(true);
    serializer.save(from, 1);
    std::shared_ptr<CMemory> bytes = serializer.finish();
    serializer.reset();
    if (!serializer.setBuffer(bytes)) (void)serializer.load(to, 1);
}

}  // namespace velorin
