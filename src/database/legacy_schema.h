#pragma once

// Schemas of the legacy object store and the one codec that serves them all. A legacy class is
// a plain struct described with TOVIX_VALUE; TOVIX_LEGACY_EMBEDDED or TOVIX_LEGACY_COLLECTION
// turns that field list into its property table:
//   - property ids: the field names in ascending UTF-16 code-unit order (upper case first);
//   - stored type from the field's type: bool, qint64, double, QString, QList<QString>, a legacy
//     class (object) or a list of one (object list), each plain or std::optional; an enum
//     (TOVIX_ENUM) is stored as its value's name, and a stored text that names no value reads
//     as null;
//   - the target schema of object and object-list fields;
//   - the read default: an optional field reads null as absent, a plain field takes the value
//     the class's own initialiser gives it (a long initialised to the null marker is the plain
//     read: the stored eight bytes as they are). A plain field is always written present.
// The schema id is XXH3 of the name and is checked against the constant the declaration gives.
//
// The four codec operations of every type (estimateSize, serialize, deserialize,
// deserializeProp) are templates over that table; nested objects always use the offsets table
// of their own type, taken from the map of tables that the store hands out.

#include "core/value/maybe_shared.h"
#include "core/value/value.h"
#include "database/legacy_record.h"
#include "database/legacy_repeats.h"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <QHash>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tovix::legacy {

struct LegacySchema;

// Slot offset of every property by id, then the static size.
using OffsetsTable = std::vector<std::uint32_t>;

inline std::uint32_t staticSizeOf(const OffsetsTable& table) { return table.back(); }

// Offsets table of every type of an open store, by schema id. Every nested object of every
// record looks its table up here, so the lookup is a probe of a small open-addressed index.
class OffsetsMap {
public:
    // A type's table, and whether it is the one this build gives the type in a new store (slots
    // side by side in id order): records of such a type are read with their slots known when the
    // code was built.
    struct Layout {
        OffsetsTable table;
        bool built = false;
    };

    // A table that is read as it is, whatever it holds.
    void set(std::int64_t schemaId, OffsetsTable table);
    // The type's table, marked as built when it is the one this build gives the type.
    void set(const LegacySchema& schema, OffsetsTable table);
    bool contains(std::int64_t schemaId) const { return find(schemaId) != nullptr; }
    // A type without a table is a programming fault: the operation stops.
    TOVIX_LEGACY_HOT const OffsetsTable& of(const LegacySchema& schema) const { return layoutOf(schema).table; }
    TOVIX_LEGACY_HOT const Layout& layoutOf(const LegacySchema& schema) const;
    // Whether table is this map's own table of the type and that is the built one.
    TOVIX_LEGACY_HOT bool isBuilt(const LegacySchema& schema, const OffsetsTable& table) const;

private:
    struct Entry {
        std::int64_t id;
        Layout layout;
    };
    void put(std::int64_t schemaId, Layout layout);
    TOVIX_LEGACY_HOT static std::size_t slotOf(std::int64_t id, std::size_t mask) {
        return std::size_t((std::uint64_t(id) * 0x9E3779B97F4A7C15ULL) >> 40) & mask;
    }
    TOVIX_LEGACY_HOT const Layout* find(std::int64_t schemaId) const {
        if (index_.empty()) return nullptr;
        const std::size_t mask = index_.size() - 1;
        for (std::size_t i = slotOf(schemaId, mask);; i = (i + 1) & mask) {
            const std::uint32_t at = index_[i];
            if (at == 0) return nullptr;
            if (entries_[at - 1].id == schemaId) return &entries_[at - 1].layout;
        }
    }
    [[noreturn]] static void failMissing(const LegacySchema& schema);

    std::vector<Entry> entries_;
    // Position in entries_ plus one by hashed id, 0 for a free slot; never more than half full.
    std::vector<std::uint32_t> index_;
};

enum class IndexType { Value,
                       Hash,
                       HashElements };

struct LegacyIndexProperty {
    std::string_view name;
    IndexType type = IndexType::Value;
    bool caseSensitive = true;
};

struct LegacyIndexSchema {
    std::string_view name;
    bool unique = false;
    bool replace = false;
    std::vector<LegacyIndexProperty> properties;
    std::int64_t id() const { return schemaIdOf(name); }
};

struct LegacyPropertyOps {
    std::size_t (*estimate)(const void* object, const OffsetsMap& map, int depth);
    void (*write)(const void* object, LegacyRecordWriter& writer, std::uint32_t slot, const OffsetsMap& map);
    void (*read)(void* object, const LegacyRecordReader& reader, std::uint32_t slot, const OffsetsMap& map);
};

struct LegacyPropertySchema {
    int id = 0;
    std::string_view name;
    StoredType type = StoredType::String;
    // The embedded type of an object or object-list property.
    const LegacySchema* (*target)() = nullptr;
    LegacyPropertyOps ops{};
};

struct LegacySchema {
    std::string_view name;
    std::int64_t id = 0;
    bool embedded = true;
    std::vector<LegacyPropertySchema> properties;  // by id
    std::vector<LegacyIndexSchema> indexes;        // collections only
    // deserializeInto of the type (which reads over whatever the object holds, as refillInto),
    // made in the type's own source file: a read of a whole record runs the codec as that file
    // was built, whichever file asks for it.
    void (*readInto)(void* object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map) = nullptr;
    // The table this build gives the type in a new store, known when the code was built.
    std::span<const std::uint32_t> builtTable;

    const LegacyPropertySchema* property(std::string_view propertyName) const;
    // Every embedded type reachable from the properties, each once, nested ones included.
    std::vector<const LegacySchema*> embeddedSchemas() const;
};

inline const OffsetsMap::Layout& OffsetsMap::layoutOf(const LegacySchema& schema) const {
    if (const Layout* layout = find(schema.id)) return *layout;
    failMissing(schema);
}

inline bool OffsetsMap::isBuilt(const LegacySchema& schema, const OffsetsTable& table) const {
    const Layout* layout = find(schema.id);
    return layout && layout->built && &layout->table == &table;
}

// Slots side by side in id order from byte 2: the layout a new store gives a type.
OffsetsTable sequentialTable(const LegacySchema& schema);
// That layout for the type and every type it embeds.
OffsetsMap sequentialOffsets(const LegacySchema& root);

// The schema of a legacy class, found by argument-dependent lookup on a `const T*` tag.
template <class T>
const LegacySchema& schemaOf() {
    return tovixLegacySchema(static_cast<const T*>(nullptr));
}

namespace schema_detail {

template <class T, class = void>
struct HasSchema : std::false_type {};
template <class T>
struct HasSchema<T, std::void_t<decltype(tovixLegacySchema(static_cast<const T*>(nullptr)))>> : std::true_type {};

// Every kind of optional field (std::optional, Maybe, MaybeBoxed, MaybeShared) is told by the
// value facility's one trait.
template <class T> struct Unwrap {
    using type = T;
    static constexpr bool optional = false;
};
template <class T>
requires value_detail::IsOptional<T>::value struct Unwrap<T> {
    using type = typename T::value_type;
    static constexpr bool optional = true;
};
template <class T> struct ListOf { static constexpr bool value = false; };
template <class T> struct ListOf<QList<T>> {
    static constexpr bool value = true;
    using element = T;
};

// An enumeration stored as the name of its value (TOVIX_ENUM gives the names).
template <class V>
constexpr bool isStoredEnum = std::is_enum_v<V>&& boost::describe::has_describe_enumerators<V>::value;

template <class V>
constexpr StoredType storedTypeOf() {
    if constexpr (std::is_same_v<V, bool>) return StoredType::Bool;
    else if constexpr (std::is_same_v<V, qint64>) return StoredType::Long;
    else if constexpr (std::is_same_v<V, double>) return StoredType::Double;
    else if constexpr (std::is_same_v<V, QString>) return StoredType::String;
    else if constexpr (isStoredEnum<V>) return StoredType::String;
    else if constexpr (std::is_same_v<V, QList<QString>>) return StoredType::StringList;
    else if constexpr (ListOf<V>::value) {
        static_assert(HasSchema<typename ListOf<V>::element>::value, "list element is not a legacy class");
        return StoredType::ObjectList;
    } else {
        static_assert(HasSchema<V>::value, "field type has no stored form");
        return StoredType::Object;
    }
}

// The stored text of an enumeration value, made once for each value.
template <class E>
const QString& enumStoredName(E value) {
    using Enumerators = boost::describe::describe_enumerators<E>;
    static const std::array<QString, boost::mp11::mp_size<Enumerators>::value> names = [] {
        std::array<QString, boost::mp11::mp_size<Enumerators>::value> out;
        std::size_t i = 0;
        boost::mp11::mp_for_each<Enumerators>([&](auto D) { out[i++] = QString::fromLatin1(D.name); });
        return out;
    }();
    static const QString none;
    std::size_t i = 0;
    const QString* found = &none;
    boost::mp11::mp_for_each<Enumerators>([&](auto D) {
        if (D.value == value && found == &none) found = &names[i];
        ++i;
    });
    return *found;
}

// The value whose name is exactly the stored text; any other text is no value.
template <class E>
std::optional<E> enumFromStoredName(const QString& text) {
    std::optional<E> out;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
        if (!out && text == QLatin1String(D.name)) out = D.value;
    });
    return out;
}

// The same on the stored UTF-8 bytes, without making a text.
template <class E>
std::optional<E> enumFromStoredBytes(std::span<const std::uint8_t> bytes) {
    std::optional<E> out;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
        if (!out && text == std::string_view(D.name)) out = D.value;
    });
    return out;
}

// Fields that are never stored, whatever they hold: TOVIX_LEGACY_WRITE_ABSENT(C, field).
template <class T, auto P, class = void>
struct WrittenAbsent : std::false_type {};
template <class T, auto P>
struct WrittenAbsent<T, P, std::void_t<decltype(tovixLegacyWriteAbsent(static_cast<const T*>(nullptr), ::tovix::FieldTag<P>{}))>>
    : std::true_type {};

// Object and object-list fields whose stored blocks mostly repeat across records, read through
// the repeated blocks in scope: TOVIX_LEGACY_SHARE_REPEATS(C, field).
template <class T, auto P, class = void>
struct SharesRepeats : std::false_type {};
template <class T, auto P>
struct SharesRepeats<T, P, std::void_t<decltype(tovixLegacyShareRepeats(static_cast<const T*>(nullptr), ::tovix::FieldTag<P>{}))>>
    : std::true_type {};

// Text fields that mostly hold a text of an object field of the same record (an order line's
// product id and name, as its product copy holds them): TOVIX_LEGACY_TEXT_LIKE(C, field, object,
// text). They are read after the record's other fields, and share that text when they read as it.
template <class T, auto P, class = void>
struct TextLike : std::false_type {};
template <class T, auto P>
struct TextLike<T, P, std::void_t<decltype(tovixLegacyTextLike(static_cast<const T*>(nullptr), ::tovix::FieldTag<P>{}))>>
    : std::true_type {
    static const QString* of(const T& object) { return tovixLegacyTextLike(&object, ::tovix::FieldTag<P>{}); }
};

// out (an optional of any kind) read from a block that may repeat: a copy of the kept read of
// the same bytes, or decode(value) into out's value, kept when it succeeds. The table keeps the
// field as it is typed, so a shared box or list is handed out whole.
template <class Out, class Decode>
void readRepeated(Out& out, RepeatedBlocks& blocks, std::span<const std::uint8_t> bytes, int depth, Decode&& decode) {
    const auto probe = blocks.probe<Out>(bytes, depth);
    if (probe.hit) {
        out = *probe.hit;
        return;
    }
    // A box held elsewhere too (by the table, for one) is not copied to be read over.
    if constexpr (requires { out.isDetached(); })
        if (out && !out.isDetached()) out.reset();
    decode(out ? *out : out.emplace());
    blocks.keep(probe, bytes, depth, out);
}

[[noreturn]] void throwTooDeep();

// A scalar field that already holds the value, to the bit, is left unwritten: a page read over
// the objects of the page before then leaves their unchanged cache lines clean.
template <class Field, class R>
TOVIX_LEGACY_HOT void keepOrSet(Field& field, std::optional<R> read) {
    using S = typename Field::value_type;
    static_assert(sizeof(S) == sizeof(R));
    using Bits = std::conditional_t<sizeof(S) == 1, std::uint8_t, std::uint64_t>;
    if (field.has_value() == read.has_value() && (!read || std::bit_cast<Bits>(*field) == std::bit_cast<Bits>(*read))) return;
    field = read;
}

template <class V>
TOVIX_LEGACY_HOT const V* presentOf(const V& v) { return &v; }
template <class O>
requires value_detail::IsOptional<O>::value
    TOVIX_LEGACY_HOT const typename O::value_type*
    presentOf(const O& v) { return v ? &*v : nullptr; }

}  // namespace schema_detail

// depth counts the objects that hold this one: past the nesting cap a type that holds itself
// fails as its read would.
template <class T> std::size_t estimateSize(const T& object, const OffsetsTable& table, const OffsetsMap& map, int depth = 0);
template <class T> void serialize(const T& object, LegacyRecordWriter& writer, const OffsetsTable& table, const OffsetsMap& map);
template <class T> T deserialize(std::int64_t key, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map);
// Fills a freshly made object in place (nested objects and list elements are read this way, so
// no large value is moved around).
template <class T> void deserializeInto(T& object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map);
// The same over an object that holds anything (an earlier read, as a page read again keeps it):
// every property is set, so the object ends exactly as deserializeInto leaves a fresh one, and
// damage fails as it does there. Texts, lists and nested objects that nothing else holds keep
// their storage, and a text that already reads as stored is left alone.
template <class T> void refillInto(T& object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map);

namespace schema_detail {

// A nested object or list element read over in place with its type's layout from the map.
template <class T>
void readNested(T& object, const LegacyRecordReader& reader, const OffsetsMap::Layout& layout, const OffsetsMap& map);

template <class M> struct MemberOf;
template <class C, class F> struct MemberOf<F C::*> { using type = F; };

// The operations of one field P of T (P may name a member of a base of T).
template <class T, auto P>
struct FieldOps {
    using F = typename MemberOf<decltype(P)>::type;
    using V = typename Unwrap<F>::type;
    static constexpr StoredType type = storedTypeOf<V>();

    TOVIX_LEGACY_HOT static const V* get(const void* object) { return presentOf(static_cast<const T*>(object)->*P); }

    // The class's own initial value of the field, made once.
    static const F& defaultOf() {
        static const T defaults{};
        return defaults.*P;
    }

    static std::size_t estimate(const void* object, const OffsetsMap& map, int depth) {
        const V* v = get(object);
        if (!v) return 0;
        if constexpr (isStoredEnum<V>) return estimateText(enumStoredName(*v));
        else if constexpr (type == StoredType::String) return estimateText(*v);
        else if constexpr (type == StoredType::StringList) return estimateTextList(*v);
        else if constexpr (type == StoredType::Object) return 3 + estimateSize(*v, map.of(schemaOf<V>()), map, depth + 1);
        else if constexpr (type == StoredType::ObjectList) {
            using E = typename ListOf<V>::element;
            const OffsetsTable& table = map.of(schemaOf<E>());
            std::size_t sum = 3 + 3 * std::size_t(v->size());
            for (const E& e : *v) sum += estimateSize(e, table, map, depth + 1);
            return sum;
        } else return 0;
    }

    static void write(const void* object, LegacyRecordWriter& w, std::uint32_t slot, const OffsetsMap& map) {
        const V* v = WrittenAbsent<T, P>::value ? nullptr : get(object);
        if constexpr (type == StoredType::Bool) w.writeBool(slot, v ? std::optional<bool>(*v) : std::nullopt);
        else if constexpr (type == StoredType::Long) w.writeLong(slot, v ? std::optional<qint64>(*v) : std::nullopt);
        else if constexpr (type == StoredType::Double) w.writeDouble(slot, v ? std::optional<double>(*v) : std::nullopt);
        else if constexpr (isStoredEnum<V>) {
            if (!v) return w.writeNull(slot);
            w.writeString(slot, &enumStoredName(*v));
        } else if constexpr (type == StoredType::String) w.writeString(slot, v);
        else if constexpr (type == StoredType::StringList) w.writeStringList(slot, v);
        else if constexpr (type == StoredType::Object) {
            if (!v) return w.writeNull(slot);
            const OffsetsTable& table = map.of(schemaOf<V>());
            w.writeObject(slot, staticSizeOf(table), [&](LegacyRecordWriter& nested) { serialize(*v, nested, table, map); });
        } else {
            using E = typename ListOf<V>::element;
            if (!v) return w.writeNull(slot);
            const OffsetsTable& table = map.of(schemaOf<E>());
            w.writeObjectList(slot, std::size_t(v->size()), staticSizeOf(table),
                              [&](std::size_t i, LegacyRecordWriter& nested) { serialize(v->at(qsizetype(i)), nested, table, map); });
        }
    }

    // out: the field (an optional of V of either kind) or, for a plain field, a std::optional.
    template <class Out>
    TOVIX_LEGACY_HOT static void readInto(Out& out, const LegacyRecordReader& r, std::uint32_t slot, const OffsetsMap& map) {
        if constexpr (type == StoredType::Bool) out = r.readBool(slot);
        else if constexpr (type == StoredType::Long) out = r.readLong(slot);
        else if constexpr (type == StoredType::Double) out = r.readDouble(slot);
        else if constexpr (isStoredEnum<V>) {
            const auto bytes = r.readStringBytes(slot);
            if (!bytes) return out.reset();
            out = enumFromStoredBytes<V>(*bytes);
            // A text that names no value reads as null, but damaged bytes still fail the read.
            if (!out) decodeUtf8(*bytes);
        } else if constexpr (type == StoredType::String) r.readStringInto(out, slot);
        else if constexpr (type == StoredType::StringList) r.readStringListInto(out, slot);
        else if constexpr (type == StoredType::Object) {
            auto nested = r.readObject(slot);
            if (!nested) return out.reset();
            const OffsetsMap::Layout& layout = map.layoutOf(schemaOf<V>());
            if constexpr (SharesRepeats<T, P>::value) {
                if (RepeatedBlocks* blocks = RepeatedBlocks::current()) {
                    out.reset();
                    return readRepeated(out, *blocks, nested->bytes(), nested->depth(),
                                        [&](V& value) { readNested(value, *nested, layout, map); });
                }
            }
            readNested(out.emplace(), *nested, layout, map);
        } else {
            using E = typename ListOf<V>::element;
            const OffsetsMap::Layout& layout = map.layoutOf(schemaOf<E>());
            auto cursor = r.readObjectList(slot);
            if (!cursor) return out.reset();
            auto readList = [&](V& list) {
                // Made with every property absent: what a null entry reads as.
                list = V(qsizetype(cursor->count()));
                for (E& element : list)
                    if (auto nested = cursor->next()) readNested(element, *nested, layout, map);
            };
            if constexpr (SharesRepeats<T, P>::value) {
                RepeatedBlocks* blocks = RepeatedBlocks::current();
                if (const auto block = blocks ? cursor->blockBytes() : std::nullopt)
                    return readRepeated(out, *blocks, *block, r.depth(), readList);
            }
            readList(out.emplace());
        }
    }

    static void read(void* object, const LegacyRecordReader& r, std::uint32_t slot, const OffsetsMap& map) {
        F& field = static_cast<T*>(object)->*P;
        if constexpr (Unwrap<F>::optional) {
            readInto(field, r, slot, map);
        } else {
            // A plain field takes the class's own initial value when the stored one is null.
            std::optional<V> value;
            readInto(value, r, slot, map);
            if (value) field = std::move(*value);
            else field = defaultOf();
        }
    }

    // read() over a field that may hold anything, as deserializeInto's loop reads a fresh one:
    // the same check of the slot first, then the same reads, and a field without a stored value
    // set to what a fresh object holds.
    // Known: the slot lies inside the record's static part (see LegacyRecordReader).
    template <bool Known>
    TOVIX_LEGACY_HOT static void refill(void* object, const LegacyRecordReader& r, std::uint32_t slot, const OffsetsMap& map) {
        F& field = static_cast<T*>(object)->*P;
        // An optional scalar or text is set by its one read, which tests the slot as
        // holdsValue would and reads null as absent.
        if constexpr (Unwrap<F>::optional && !isStoredEnum<V>) {
            if constexpr (type == StoredType::Bool) return keepOrSet(field, r.template readBool<Known>(slot));
            else if constexpr (type == StoredType::Long) return keepOrSet(field, r.template readLong<Known>(slot));
            else if constexpr (type == StoredType::Double) return keepOrSet(field, r.template readDouble<Known>(slot));
            else if constexpr (type == StoredType::String && TextLike<T, P>::value)
                return r.template refillStringLike<Known>(field, slot, TextLike<T, P>::of(*static_cast<const T*>(object)));
            else if constexpr (type == StoredType::String) return r.template refillStringInto<Known>(field, slot);
            else if constexpr (type == StoredType::StringList) return r.refillStringListInto(field, slot);
        }
        if (!r.template holdsValue<Known>(slot, type)) {
            if constexpr (type == StoredType::ObjectList) map.of(schemaOf<typename ListOf<V>::element>());
            if constexpr (Unwrap<F>::optional) field.reset();
            else field = defaultOf();
            return;
        }
        if constexpr (!Unwrap<F>::optional || isStoredEnum<V> || type == StoredType::Bool || type == StoredType::Long ||
                      type == StoredType::Double) {
            read(object, r, slot, map);
        } else if constexpr (type == StoredType::String) {
            r.refillStringInto(field, slot);
        } else if constexpr (type == StoredType::StringList) {
            r.refillStringListInto(field, slot);
        } else if constexpr (type == StoredType::Object) {
            auto nested = r.template readObject<Known>(slot);
            if (!nested) return field.reset();
            const OffsetsMap::Layout& layout = map.layoutOf(schemaOf<V>());
            if constexpr (SharesRepeats<T, P>::value) {
                if (RepeatedBlocks* blocks = RepeatedBlocks::current())
                    return readRepeated(field, *blocks, nested->bytes(), nested->depth(),
                                        [&](V& value) { readNested(value, *nested, layout, map); });
            }
            readNested(field ? *field : field.emplace(), *nested, layout, map);
        } else {
            using E = typename ListOf<V>::element;
            // A list held elsewhere too is read as into a fresh field, and so is one that may
            // repeat: a kept read is handed out whole, not read over.
            if (!field || !field->isDetached()) return readInto(field, r, slot, map);
            if constexpr (SharesRepeats<T, P>::value)
                if (RepeatedBlocks::current()) return readInto(field, r, slot, map);
            const OffsetsMap::Layout& layout = map.layoutOf(schemaOf<E>());
            auto cursor = r.template readObjectList<Known>(slot);
            if (!cursor) return field.reset();
            V& list = *field;
            list.resize(qsizetype(cursor->count()));
            for (E& element : list) {
                if (auto nested = cursor->next()) readNested(element, *nested, layout, map);
                else element = E{};
            }
        }
    }
};

void sortAndNumber(std::vector<LegacyPropertySchema>& properties);

template <class T>
using MembersOf = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;

template <class T>
std::vector<LegacyPropertySchema> propertiesOf() {
    std::vector<LegacyPropertySchema> out;
    boost::mp11::mp_for_each<MembersOf<T>>([&](auto D) {
        using Desc = decltype(D);
        using Ops = FieldOps<T, Desc::pointer>;
        LegacyPropertySchema p;
        p.name = Desc::name;
        p.type = Ops::type;
        if constexpr (Ops::type == StoredType::Object) p.target = [] { return &schemaOf<typename Ops::V>(); };
        else if constexpr (Ops::type == StoredType::ObjectList) p.target = [] { return &schemaOf<typename ListOf<typename Ops::V>::element>(); };
        p.ops = {&Ops::estimate, &Ops::write, &Ops::read};
        out.push_back(p);
    });
    sortAndNumber(out);
    return out;
}

// Builds the schema once; a computed id that differs from the declared one is a fault of the
// declaration.
LegacySchema makeSchema(std::string_view name, std::int64_t declaredId, bool embedded,
                        std::vector<LegacyPropertySchema> properties, std::vector<LegacyIndexSchema> indexes,
                        decltype(LegacySchema::readInto) readInto, std::span<const std::uint32_t> builtTable);

template <class T>
void readObjectInto(void* object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map);

// The position of each field of T in the property table (by id): the field names in the order
// sortAndNumber gives them.
template <class T>
constexpr auto fieldsInIdOrder() {
    using Members = MembersOf<T>;
    constexpr std::size_t n = boost::mp11::mp_size<Members>::value;
    std::array<std::string_view, n> names{};
    std::size_t i = 0;
    boost::mp11::mp_for_each<Members>([&](auto D) { names[i++] = decltype(D)::name; });
    std::array<std::size_t, n> order{};
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    return order;
}
template <class T>
inline constexpr auto kIdOrder = fieldsInIdOrder<T>();

// The table sequentialTable gives T, made when the code is built.
template <class T>
constexpr auto builtTableOf() {
    using Members = MembersOf<T>;
    std::array<std::uint32_t, kIdOrder<T>.size() + 1> table{};
    std::uint32_t at = 2;
    boost::mp11::mp_for_each<boost::mp11::mp_iota_c<kIdOrder<T>.size()>>([&](auto id) {
        using D = boost::mp11::mp_at_c<Members, kIdOrder<T>[decltype(id)::value]>;
        table[decltype(id)::value] = at;
        at += slotWidth(FieldOps<T, D::pointer>::type);
    });
    table.back() = at;
    return table;
}
template <class T>
inline constexpr auto kBuiltTable = builtTableOf<T>();

template <class T>
constexpr bool hasTextLike() {
    bool any = false;
    boost::mp11::mp_for_each<MembersOf<T>>([&](auto D) { any = any || TextLike<T, decltype(D)::pointer>::value; });
    return any;
}

// Every field of T read over in place in id order, unrolled: no call through the property
// table. Known: the record's static part holds the built table's slots, which then stand in
// for the ones given.
template <class T, bool Known>
void refillFields(T& object, const LegacyRecordReader& reader, const std::uint32_t* slots, const OffsetsMap& map) {
    using Members = MembersOf<T>;
    // The texts like another field's after every other field, so that the object they take after
    // is read already.
    auto pass = [&](auto likePass) {
        boost::mp11::mp_for_each<boost::mp11::mp_iota_c<kIdOrder<T>.size()>>([&](auto id) {
            constexpr std::size_t i = decltype(id)::value;
            constexpr auto pointer = boost::mp11::mp_at_c<Members, kIdOrder<T>[i]>::pointer;
            if constexpr (TextLike<T, pointer>::value == std::remove_cvref_t<decltype(likePass)>::value) {
                using Ops = FieldOps<T, pointer>;
                if constexpr (Known) Ops::template refill<true>(&object, reader, kBuiltTable<T>[i], map);
                else Ops::template refill<false>(&object, reader, slots[i], map);
            }
        });
    };
    pass(std::false_type{});
    if constexpr (hasTextLike<T>()) pass(std::true_type{});
}

template <class T>
TOVIX_LEGACY_HOT bool readsBuilt(const LegacyRecordReader& reader) {
    return reader.staticSize() >= kBuiltTable<T>.back();
}

template <class T>
void readNested(T& object, const LegacyRecordReader& reader, const OffsetsMap::Layout& layout, const OffsetsMap& map) {
    if (layout.built && readsBuilt<T>(reader)) refillFields<T, true>(object, reader, nullptr, map);
    else refillFields<T, false>(object, reader, layout.table.data(), map);
}

}  // namespace schema_detail

template <class T>
std::size_t estimateSize(const T& object, const OffsetsTable& table, const OffsetsMap& map, int depth) {
    if (depth > kMaxNesting) schema_detail::throwTooDeep();
    std::size_t size = staticSizeOf(table);
    const auto& properties = schemaOf<T>().properties;
    for (const LegacyPropertySchema *p = properties.data(), *end = p + properties.size(); p != end; ++p)
        size += p->ops.estimate(&object, map, depth);
    return size;
}

template <class T>
void serialize(const T& object, LegacyRecordWriter& writer, const OffsetsTable& table, const OffsetsMap& map) {
    const auto& properties = schemaOf<T>().properties;
    const std::uint32_t* slots = table.data();
    for (const LegacyPropertySchema *p = properties.data(), *end = p + properties.size(); p != end; ++p)
        p->ops.write(&object, writer, slots[p->id], map);
}

template <class T>
void deserializeInto(T& object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map) {
    // A fresh object is read by the same unrolled field reads as one read over: its fields hold
    // nothing to keep, so each null slot costs one test and no call through the property table.
    refillInto(object, reader, table, map);
}

// The read driven by the property table alone, one call per property through its operations:
// the reference the unrolled reads are held to.
template <class T>
void deserializeByTable(T& object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map) {
    const auto& properties = schemaOf<T>().properties;
    const std::uint32_t* slots = table.data();
    for (const LegacyPropertySchema *p = properties.data(), *end = p + properties.size(); p != end; ++p) {
        const std::uint32_t slot = slots[p->id];
        if (reader.holdsValue(slot, p->type)) p->ops.read(&object, reader, slot, map);
        // A list read needs its element's table even when the list is null: a map without it
        // fails every read of the holder, not only those of records that hold the list.
        else if (p->type == StoredType::ObjectList) map.of(*p->target());
    }
}

template <class T>
T deserialize(std::int64_t /*key*/, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map) {
    T object{};
    schemaOf<T>().readInto(&object, reader, table, map);
    return object;
}

template <class T>
void refillInto(T& object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map) {
    // The map's own built table of T is read with the slots known at build time; any other
    // table (an older store's, a record of an older and smaller type) slot by slot.
    if (map.isBuilt(schemaOf<T>(), table) && schema_detail::readsBuilt<T>(reader))
        schema_detail::refillFields<T, true>(object, reader, nullptr, map);
    else
        schema_detail::refillFields<T, false>(object, reader, table.data(), map);
}

template <class T>
void schema_detail::readObjectInto(void* object, const LegacyRecordReader& reader, const OffsetsTable& table, const OffsetsMap& map) {
    deserializeInto(*static_cast<T*>(object), reader, table, map);
}

// One property as the caller's type R (the field's own type, or std::optional of its value for a
// Maybe field): exactly what deserialize puts in that field. An id the type does not have fails
// with "Unknown property with id N"; a type R other than the field's is a type error.
template <class R, class T>
R deserializeProp(const LegacyRecordReader& reader, int id, std::uint32_t slot, const OffsetsMap& map) {
    const auto& properties = schemaOf<T>().properties;
    if (id < 0 || std::size_t(id) >= properties.size()) throwUnknownProperty(id);
    const LegacyPropertySchema& p = properties[std::size_t(id)];
    T object{};
    p.ops.read(&object, reader, slot, map);
    std::optional<R> out;
    boost::mp11::mp_for_each<schema_detail::MembersOf<T>>([&](auto D) {
        using Desc = decltype(D);
        using F = std::remove_cvref_t<decltype(object.*Desc::pointer)>;
        using Value = typename schema_detail::Unwrap<F>::type;
        if constexpr (std::is_same_v<F, R> || (schema_detail::Unwrap<F>::optional && std::is_same_v<std::optional<Value>, R>)) {
            if (std::string_view(Desc::name) == p.name) out.emplace(std::move(object.*Desc::pointer));
        }
    });
    if (!out) throw LegacyStoreError("Property " + std::string(p.name) + " is not of the requested type");
    return std::move(*out);
}

// The text form "T{a: 1, b: null}" without the named fields: secrets never reach a log line.
template <class T>
QString textFormWithout(const T& v, std::initializer_list<std::string_view> hidden) {
    QString out = QString::fromLatin1(schemaOf<T>().name.data(), qsizetype(schemaOf<T>().name.size())) + QLatin1Char('{');
    bool first = true;
    boost::mp11::mp_for_each<schema_detail::MembersOf<T>>([&](auto D) {
        if (std::find(hidden.begin(), hidden.end(), std::string_view(D.name)) != hidden.end()) return;
        if (!first) out += QStringLiteral(", ");
        first = false;
        out += QLatin1String(D.name) + QStringLiteral(": ") + value_detail::textOf(v.*D.pointer);
    });
    return out + QLatin1Char('}');
}

// A whole record of T in a buffer of its own (tests, single puts).
template <class T>
QByteArray encodeRecord(const T& object, const OffsetsTable& table, const OffsetsMap& map) {
    QByteArray bytes(qsizetype(estimateSize(object, table, map)), Qt::Uninitialized);
    LegacyRecordWriter writer(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size())), staticSizeOf(table));
    serialize(object, writer, table, map);
    bytes.truncate(qsizetype(writer.usedBytes()));
    return bytes;
}

template <class T>
T decodeRecord(std::span<const std::uint8_t> bytes, const OffsetsTable& table, const OffsetsMap& map) {
    return deserialize<T>(0, LegacyRecordReader(bytes), table, map);
}

inline std::span<const std::uint8_t> byteView(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

}  // namespace tovix::legacy

// In the class's header: the schema is defined once, in its source file, by one of the two below.
#define TOVIX_LEGACY_SCHEMA(C) const ::tovix::legacy::LegacySchema& tovixLegacySchema(const C*);

// The usual legacy class: its fields, the text form "C{a: 1, b: null}" and its schema.
#define TOVIX_LEGACY_VALUE(C, ...) \
    TOVIX_VALUE(C, __VA_ARGS__)    \
    TOVIX_TEXT_STYLE(C, Braces)    \
    TOVIX_LEGACY_SCHEMA(C)
// The same for a class whose first fields come from a described base.
#define TOVIX_LEGACY_VALUE_EXTENDS(C, BASE, ...) \
    TOVIX_VALUE_EXTENDS(C, BASE, __VA_ARGS__)    \
    TOVIX_TEXT_STYLE(C, Braces)                  \
    TOVIX_LEGACY_SCHEMA(C)

// An embedded type: its name and schema id (checked against XXH3 of the name).
#define TOVIX_LEGACY_EMBEDDED(C, ID)                                                                    \
    const ::tovix::legacy::LegacySchema& tovixLegacySchema(const C*) {                                  \
        static const ::tovix::legacy::LegacySchema schema = ::tovix::legacy::schema_detail::makeSchema( \
            #C, ID, true, ::tovix::legacy::schema_detail::propertiesOf<C>(), {},                        \
            &::tovix::legacy::schema_detail::readObjectInto<C>,                                         \
            ::tovix::legacy::schema_detail::kBuiltTable<C>);                                            \
        return schema;                                                                                  \
    }

// A field written as absent whatever it holds (it is still read like any other).
#define TOVIX_LEGACY_WRITE_ABSENT(C, FIELD) \
    [[maybe_unused]] constexpr bool tovixLegacyWriteAbsent(const C*, ::tovix::FieldTag<&C::FIELD>) { return true; }

// An object or object-list field whose stored blocks mostly repeat across records (an order
// line's product copy): a read in a scope of repeated blocks hands out a copy of an earlier read
// of the same bytes.
#define TOVIX_LEGACY_SHARE_REPEATS(C, FIELD) \
    [[maybe_unused]] constexpr bool tovixLegacyShareRepeats(const C*, ::tovix::FieldTag<&C::FIELD>) { return true; }

// A text field that mostly reads as TEXT of the object field OBJECT of the same record.
#define TOVIX_LEGACY_TEXT_LIKE(C, FIELD, OBJECT, TEXT)                                                     \
    [[maybe_unused]] inline const QString* tovixLegacyTextLike(const C* o, ::tovix::FieldTag<&C::FIELD>) { \
        const auto* object = ::tovix::legacy::schema_detail::presentOf(o->OBJECT);                         \
        return object ? ::tovix::legacy::schema_detail::presentOf(object->TEXT) : nullptr;                 \
    }

// A collection: as an embedded type, plus its indexes; its objects give their key by isarId().
#define TOVIX_LEGACY_COLLECTION(C, ID, ...)                                                             \
    const ::tovix::legacy::LegacySchema& tovixLegacySchema(const C*) {                                  \
        static const ::tovix::legacy::LegacySchema schema = ::tovix::legacy::schema_detail::makeSchema( \
            #C, ID, false, ::tovix::legacy::schema_detail::propertiesOf<C>(), {__VA_ARGS__},            \
            &::tovix::legacy::schema_detail::readObjectInto<C>,                                         \
            ::tovix::legacy::schema_detail::kBuiltTable<C>);                                            \
        return schema;                                                                                  \
    }
