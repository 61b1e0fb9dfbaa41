#pragma once

#include <any>
#include <bit>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/binary_stream.h"
#include "foundation/memory.h"
#include "platform/outcome.h"

namespace velorin {

class CSerializer;

// Every persistent class. save writes the fields, each under a field tag fixed per class (0 for a
// field read back in sequence); load reads them in exactly the same order. A field whose tag the
// stream lacks keeps the value the object was constructed with.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void save(CSerializer& serializer) = 0;
    virtual void load(CSerializer& serializer) = 0;
};

// A plug-in for values that are not ISerializable. The holder carries a T* to the value (for
// saving too). Each returns true when it knows T and wrote or read the value; the first extension
// that accepts a value handles it.
class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;
    virtual bool save(CSerializer& serializer, const std::any& value) = 0;
    virtual bool load(CSerializer& serializer, const std::any& value) = 0;
};

// Specialise to std::true_type for a plain record type that the registered extensions write:
//   template <> struct velorin::TSerializedByExtension<CTextLayer::CTweenInfo> : std::true_type {};
// Its values, alone or inside containers, then go through CSerializer::registerExtension's list.
template <class T>
struct TSerializedByExtension : std::false_type {};

namespace serializer_detail {

template <class T>
struct TIsMap : std::false_type {};
template <class K, class V, class C, class A>
struct TIsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct TIsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

template <class T>
struct TIsSet : std::false_type {};
template <class K, class C, class A>
struct TIsSet<std::set<K, C, A>> : std::true_type {};
template <class K, class H, class E, class A>
struct TIsSet<std::unordered_set<K, H, E, A>> : std::true_type {};

template <class T>
struct TIsSequence : std::false_type {};
template <class V, class A>
struct TIsSequence<std::vector<V, A>> : std::true_type {};
template <class V, class A>
struct TIsSequence<std::deque<V, A>> : std::true_type {};
template <class V, class A>
struct TIsSequence<std::list<V, A>> : std::true_type {};

template <class T>
struct TIsPair : std::false_type {};
template <class A, class B>
struct TIsPair<std::pair<A, B>> : std::true_type {};

template <class T>
struct TPointee {
    using type = void;
};
template <class T>
struct TPointee<std::shared_ptr<T>> {
    using type = T;
};
template <class T, class D>
struct TPointee<std::unique_ptr<T, D>> {
    using type = T;
};

template <class T>
inline constexpr bool isObject = std::is_base_of_v<ISerializable, T>;
template <class T>
inline constexpr bool isObjectPointer =
    !std::is_void_v<typename TPointee<T>::type> && isObject<typename TPointee<T>::type>;
template <class T>
inline constexpr bool isExtensionValue = TSerializedByExtension<T>::value;
// Values written inside an object scope of their own.
template <class T>
inline constexpr bool isScoped = isObject<T> || isObjectPointer<T> || isExtensionValue<T>;

template <class T>
constexpr uint32_t scalarSize() {
    if constexpr (std::is_enum_v<T>) {
        return scalarSize<std::underlying_type_t<T>>();
    } else if constexpr (std::is_same_v<T, bool>) {
        return 1;
    } else if constexpr (std::is_same_v<T, float>) {
        return 4;
    } else if constexpr (std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 4)) {
        return sizeof(T);
    } else {
        return 0;
    }
}
template <class T>
inline constexpr bool isScalar = scalarSize<T>() != 0;

template <class T>
inline constexpr bool isText = std::is_convertible_v<const T&, std::string_view> && !isScalar<T>;

template <class>
inline constexpr bool alwaysFalse = false;

}  // namespace serializer_detail

// Writes and reads typed values under small integer field tags over a CBinaryStream.
//
// Stream forms: mode 0 (MODE_TABLE_AT_END, the only one written) holds the field data, then the
// table of object scopes and its position in the last 4 bytes; mode 1 (MODE_INLINE_TABLES, read
// only) has a tag table in front of the root and of every object; raw (setRaw) holds the values
// in sequence with no tags and no scopes, followed by a table holding only the root.
//
// Reading never trusts the stream: every count, length, position and scope record is checked
// against the bytes there are. A damaged stream sets the failure flag (failed()); from then on
// every load returns at once and leaves its destination alone.
class CSerializer {
public:
    enum MODE : int32_t { MODE_TABLE_AT_END = 0, MODE_INLINE_TABLES = 1 };

    // Deeper nesting than this on reading is treated as damage, so that hostile streams cannot
    // exhaust the stack.
    static constexpr size_t MAX_SCOPE_DEPTH = 1024;

    // One object's index: where its data begins and where each tagged field of it begins.
    class CScope {
    public:
        uint32_t start = 0;
        // Inline-table streams only: where the object's data ends.
        uint32_t end = 0;

        // The position recorded for the tag, or null.
        const int32_t* find(int32_t tag) const;
        // Records the tag; a tag written twice keeps the later position.
        void set(int32_t tag, int32_t position);
        // Replaces the tags by pairs read from a stream, in stream order.
        void setRead(std::vector<std::pair<int32_t, int32_t>> tags);
        // The (tag, position) pairs in ascending tag order.
        const std::vector<std::pair<int32_t, int32_t>>& getTags() const { return m_tags; }

    private:
        std::vector<std::pair<int32_t, int32_t>> m_tags;
    };

    explicit CSerializer(int32_t minimumChunkSize = CBinaryStream::DEFAULT_MINIMUM_CHUNK_SIZE);

    CSerializer(const CSerializer&) = delete;
    CSerializer& operator=(const CSerializer&) = delete;

    // ---- writing ----

    // Writes a value under the field tag (0: untagged). Supported values: bool, 8-bit and 32-bit
    // integers and enums, float, text (std::string or anything convertible to std::string_view),
    // std::pair, std::map, std::unordered_map, std::set, std::unordered_set, std::vector,
    // std::deque, std::list (nested freely), ISerializable objects, shared_ptr and unique_ptr to
    // them (an empty pointer writes an empty object), and TSerializedByExtension types.
    template <class T>
    void save(const T& value, int32_t tag = 0);

    // Records the tag at the current position in the current scope (tag 0 records nothing), then,
    // when openScope, opens a new scope starting at the current position.
    void markTag(int32_t tag, bool openScope);
    // Closes the current scope: its record goes behind the records already closed.
    void closeScope();
    // Closes the root scope, appends the scope table and its position and returns the whole
    // stream as one block.
    std::shared_ptr<CMemory> finish();

    bool isRaw() const { return m_raw; }
    void setRaw(bool raw) { m_raw = raw; }

    // Appends an extension to the process-wide list (nothing removes one).
    static void registerExtension(std::shared_ptr<ISerializerExtension> extension);

    // ---- reading ----

    // Starts reading the block in the given mode. True on failure (a damaged or missing table);
    // the failure flag is then set as well.
    [[nodiscard]] bool beginRead(std::shared_ptr<CMemory> buffer, int32_t mode);
    // beginRead in mode 0.
    [[nodiscard]] bool setBuffer(std::shared_ptr<CMemory> buffer) {
        return beginRead(std::move(buffer), MODE_TABLE_AT_END);
    }

    // Reads a value written by save under the same tag. Returns true when nothing was read: the
    // field is missing (the value keeps what it held) or the stream is damaged (failed() is then
    // set). Containers are cleared and refilled; of two equal map or set keys the first read stays.
    // Object fields must be read in the order they were written (their scopes are matched by
    // position); object fields the reader does not know are passed over. Loading a pointer makes a
    // new object.
    template <class T>
    bool load(T& value, int32_t tag = 0);

    // Moves to the field of that tag (tag 0: stays where it is) and, when enterScope, enters the
    // object scope that starts there. True when the field is missing or the scope is damaged.
    [[nodiscard]] bool seekTag(int32_t tag, bool enterScope);
    // Leaves the current object scope (inline tables: continues after the object's end).
    void leaveScope();

    // Empties the stream and the scopes and opens a fresh root scope; mode and raw stay.
    void reset();

    // True once the stream was found damaged.
    bool failed() const { return m_failed; }
    // Lets an object's load report data it cannot accept.
    void markFailed() { m_failed = true; }

    int32_t getMode() const { return m_mode; }
    const std::shared_ptr<CBinaryStream>& getStream() const { return m_stream; }

private:
    void writeBytes(const void* data, uint32_t size) { m_stream->write(data, size); }
    // Reads from the data part of the stream; a failure (the bytes are not there) sets the failure
    // flag too.
    [[nodiscard]] Outcome readBytes(void* data, uint32_t size);
    uint32_t remainingData() const;
    // Reads an element count and checks that that many elements of the given minimum size can
    // still be in the stream (0: elements that take no bytes but one scope each).
    [[nodiscard]] Outcome readCount(uint32_t& count, uint32_t minimumElementSize);
    [[nodiscard]] Outcome enterInlineScope();
    [[nodiscard]] Outcome readTagTable(CScope& scope, uint32_t base, uint32_t tagCount, uint32_t low,
                                       uint32_t high);
    [[nodiscard]] Outcome beginReadTableAtEnd(const CMemory& buffer);
    [[nodiscard]] Outcome beginReadInlineTables(const CMemory& buffer);
    void offerToExtensions(const std::any& holder, bool saving);

    template <class T>
    void writeValue(const T& value);
    template <class T>
    void readValue(T& value);
    template <class T>
    void saveScopedBody(const T& value);
    template <class T>
    bool loadScoped(T& value, int32_t tag);
    template <class T>
    uint32_t minimumEncodedSize() const;

    int32_t m_mode = MODE_TABLE_AT_END;
    std::shared_ptr<CBinaryStream> m_stream;
    bool m_raw = false;
    bool m_failed = false;
    std::vector<CScope> m_openScopes;
    // Writing: scopes in the order they closed. Reading in mode 0: the object scopes ascending by
    // start, of which those before m_nextScope were entered or passed over.
    std::vector<CScope> m_closedScopes;
    size_t m_nextScope = 0;
    // Reading: end of the field data (the scope table's position in mode 0).
    uint32_t m_dataEnd = 0;
};

// ---- template definitions ----

template <class T>
void CSerializer::save(const T& value, int32_t tag) {
    if constexpr (serializer_detail::isScoped<T>) {
        if (!m_raw) {
            markTag(tag, true);
        }
        saveScopedBody(value);
        if (!m_raw) {
            closeScope();
        }
    } else {
        if (!m_raw) {
            markTag(tag, false);
        }
        writeValue(value);
    }
}

template <class T>
void CSerializer::saveScopedBody(const T& value) {
    using namespace serializer_detail;
    if constexpr (isObject<T>) {
        // save is not const by interface; objects do not change while they write themselves.
        const_cast<T&>(value).save(*this);
    } else if constexpr (isObjectPointer<T>) {
        if (value) {
            saveScopedBody(*value);
        }
    } else {
        std::any holder(const_cast<T*>(&value));
        offerToExtensions(holder, true);
    }
}

template <class T>
void CSerializer::writeValue(const T& value) {
    using namespace serializer_detail;
    static_assert(std::endian::native == std::endian::little, "the stream is little-endian");
    if constexpr (isScalar<T>) {
        if constexpr (std::is_same_v<T, bool>) {
            uint8_t byte = value ? 1 : 0;
            writeBytes(&byte, 1);
        } else {
            writeBytes(&value, scalarSize<T>());
        }
    } else if constexpr (isText<T>) {
        std::string_view text(value);
        uint32_t length = static_cast<uint32_t>(text.size());
        writeBytes(&length, 4);
        writeBytes(text.data(), length);
    } else if constexpr (TIsPair<T>::value) {
        save(value.first, 0);
        save(value.second, 0);
    } else if constexpr (TIsMap<T>::value || TIsSet<T>::value || TIsSequence<T>::value) {
        uint32_t count = static_cast<uint32_t>(value.size());
        writeBytes(&count, 4);
        if constexpr (TIsMap<T>::value) {
            for (const auto& element : value) {
                save(element.first, 0);
                save(element.second, 0);
            }
        } else {
            for (const auto& element : value) {
                save(static_cast<const typename T::value_type&>(element), 0);
            }
        }
    } else {
        static_assert(alwaysFalse<T>, "this type has no serializer encoding");
    }
}

template <class T>
bool CSerializer::load(T& value, int32_t tag) {
    if (m_failed) {
        return true;
    }
    if constexpr (serializer_detail::isScoped<T>) {
        return loadScoped(value, tag);
    } else {
        if (!m_raw && seekTag(tag, false)) {
            return true;
        }
        readValue(value);
        return m_failed;
    }
}

template <class T>
bool CSerializer::loadScoped(T& value, int32_t tag) {
    using namespace serializer_detail;
    if constexpr (isObjectPointer<T>) {
        using Pointee = typename TPointee<T>::type;
        if constexpr (std::is_default_constructible_v<Pointee> && !std::is_abstract_v<Pointee>) {
            T fresh(new Pointee());
            if (load(*fresh, tag)) {
                return true;
            }
            value = std::move(fresh);
            return false;
        } else {
            // Nothing tells which class to make: only an existing object can be read into.
            if (!value) {
                m_failed = true;
                return true;
            }
            return load(*value, tag);
        }
    } else {
        if (!m_raw && seekTag(tag, true)) {
            return true;
        }
        if constexpr (isObject<T>) {
            value.load(*this);
        } else {
            std::any holder(&value);
            offerToExtensions(holder, false);
        }
        if (!m_raw) {
            leaveScope();
        }
        return m_failed;
    }
}

template <class T>
void CSerializer::readValue(T& value) {
    using namespace serializer_detail;
    if constexpr (isScalar<T>) {
        if constexpr (std::is_same_v<T, bool>) {
            uint8_t byte;
            if (readBytes(&byte, 1).ok()) {
                value = byte != 0;
            }
        } else {
            T read;
            if (readBytes(&read, scalarSize<T>()).ok()) {
                value = read;
            }
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        uint32_t length;
        if (readCount(length, 1).failed()) {
            return;
        }
        value.resize(length);
        // A short read has set the failure flag, which the caller reads.
        (void)readBytes(value.data(), length);
    } else if constexpr (TIsPair<T>::value) {
        if (!load(value.first, 0)) {
            load(value.second, 0);
        }
    } else if constexpr (TIsMap<T>::value || TIsSet<T>::value || TIsSequence<T>::value) {
        value.clear();
        uint32_t count;
        if (readCount(count, minimumEncodedSize<typename T::value_type>()).failed()) {
            return;
        }
        for (uint32_t i = 0; i < count && !m_failed; ++i) {
            if constexpr (TIsMap<T>::value) {
                typename T::key_type key{};
                typename T::mapped_type mapped{};
                if (load(key, 0) || load(mapped, 0)) {
                    return;
                }
                // Streams hold keys in ascending order: the hint makes each insertion constant time.
                value.emplace_hint(value.end(), std::move(key), std::move(mapped));
            } else if constexpr (TIsSet<T>::value || std::is_same_v<typename T::value_type, bool>) {
                typename T::value_type element{};
                if (load(element, 0)) {
                    return;
                }
                if constexpr (TIsSet<T>::value) {
                    value.emplace_hint(value.end(), std::move(element));
                } else {
                    value.push_back(element);
                }
            } else {
                // Built in place: objects need not be movable, and fields the stream lacks keep
                // their constructed values.
                value.emplace_back();
                load(value.back(), 0);
            }
        }
    } else {
        static_assert(alwaysFalse<T>, "this type has no serializer encoding (texts load into std::string)");
    }
}

template <class T>
uint32_t CSerializer::minimumEncodedSize() const {
    using namespace serializer_detail;
    if constexpr (isScoped<T>) {
        // Raw objects are at least one field; inline-table objects carry an 8-byte header; scopes
        // of mode 0 objects bound their number instead.
        return m_raw ? 1 : (m_mode == MODE_INLINE_TABLES ? 8 : 0);
    } else if constexpr (isScalar<T>) {
        return scalarSize<T>();
    } else if constexpr (TIsPair<T>::value) {
        return minimumEncodedSize<std::remove_const_t<typename T::first_type>>() +
               minimumEncodedSize<typename T::second_type>();
    } else {
        return 4;  // a text length or a container count
    }
}

// One pass over a record's fields in either direction: a record lists its fields once, with
// field(), and the same list writes them (a save) or reads them back (a load).
class CFieldTransfer {
public:
    CFieldTransfer(CSerializer& serializer, bool saving) : serializer_(serializer), saving_(saving) {}

    // Writes the value under the tag, or reads it back (a field the stream lacks keeps its value).
    template <class T>
    void field(T& value, int32_t tag = 0) {
        if (saving_) {
            serializer_.save(value, tag);
        } else {
            (void)serializer_.load(value, tag);
        }
    }
    bool isSaving() const { return saving_; }
    CSerializer& getSerializer() { return serializer_; }

private:
    CSerializer& serializer_;
    bool saving_;
};

// A persistent class whose save and load are one list of fields (transfer).
class ITransferable : public ISerializable {
public:
    void save(CSerializer& serializer) override {
        CFieldTransfer fields(serializer, true);
        transfer(fields);
    }
    void load(CSerializer& serializer) override {
        CFieldTransfer fields(serializer, false);
        transfer(fields);
    }

protected:
    virtual void transfer(CFieldTransfer& fields) = 0;
};

// Copies a persistent object into another through an untagged stream of its own, so that the
// target takes the saved form with its own load rules (its character set, its own display).
void copyThrough(ISerializable& from, ISerializable& to);

}  // namespace velorin
