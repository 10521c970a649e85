#include "database/legacy_schema.h"

#include <QSet>

#include <algorithm>

namespace tovix::legacy {

void OffsetsMap::set(std::int64_t schemaId, OffsetsTable table) { put(schemaId, {std::move(table), false}); }

void OffsetsMap::set(const LegacySchema& schema, OffsetsTable table) {
    const bool built = !schema.builtTable.empty() && std::equal(table.begin(), table.end(), schema.builtTable.begin(), schema.builtTable.end());
    put(schema.id, {std::move(table), built});
}

void OffsetsMap::put(std::int64_t schemaId, Layout layout) {
    for (Entry& e : entries_)
        if (e.id == schemaId) {
            e.layout = std::move(layout);
            return;
        }
    entries_.push_back({schemaId, std::move(layout)});
    std::size_t size = 8;
    while (size < 2 * entries_.size()) size *= 2;
    index_.assign(size, 0);
    for (std::size_t at = 0; at < entries_.size(); ++at) {
        std::size_t i = slotOf(entries_[at].id, size - 1);
        while (index_[i] != 0) i = (i + 1) & (size - 1);
        index_[i] = std::uint32_t(at + 1);
    }
}

void OffsetsMap::failMissing(const LegacySchema& schema) {
    throw LegacyStoreError("No offsets table for embedded type " + std::string(schema.name));
}

const LegacyPropertySchema* LegacySchema::property(std::string_view propertyName) const {
    for (const LegacyPropertySchema& p : properties)
        if (p.name == propertyName) return &p;
    return nullptr;
}

std::vector<const LegacySchema*> LegacySchema::embeddedSchemas() const {
    std::vector<const LegacySchema*> out;
    QSet<std::int64_t> seen{id};
    std::vector<const LegacySchema*> pending{this};
    while (!pending.empty()) {
        const LegacySchema* s = pending.back();
        pending.pop_back();
        for (const LegacyPropertySchema& p : s->properties) {
            if (!p.target) continue;
            const LegacySchema* t = p.target();
            if (seen.contains(t->id)) continue;
            seen.insert(t->id);
            out.push_back(t);
            pending.push_back(t);
        }
    }
    return out;
}

OffsetsTable sequentialTable(const LegacySchema& schema) {
    OffsetsTable table;
    std::uint32_t at = 2;
    for (const LegacyPropertySchema& p : schema.properties) {
        table.push_back(at);
        at += slotWidth(p.type);
    }
    table.push_back(at);
    return table;
}

OffsetsMap sequentialOffsets(const LegacySchema& root) {
    OffsetsMap map;
    map.set(root, sequentialTable(root));
    for (const LegacySchema* e : root.embeddedSchemas()) map.set(*e, sequentialTable(*e));
    return map;
}

namespace schema_detail {

void throwTooDeep() { throw LegacyFormatError("Object nested too deep to be stored"); }

void sortAndNumber(std::vector<LegacyPropertySchema>& properties) {
    // Code-unit order of the names: the field names are ASCII, where byte order is that order.
    std::sort(properties.begin(), properties.end(),
              [](const LegacyPropertySchema& a, const LegacyPropertySchema& b) { return a.name < b.name; });
    for (std::size_t i = 0; i < properties.size(); ++i) properties[i].id = int(i);
}

LegacySchema makeSchema(std::string_view name, std::int64_t declaredId, bool embedded,
                        std::vector<LegacyPropertySchema> properties, std::vector<LegacyIndexSchema> indexes,
                        decltype(LegacySchema::readInto) readInto, std::span<const std::uint32_t> builtTable) {
    LegacySchema schema;
    schema.name = name;
    schema.id = schemaIdOf(name);
    if (schema.id != declaredId)
        throw std::logic_error("Legacy schema " + std::string(name) + " declares id " + std::to_string(declaredId) +
                               ", its name gives " + std::to_string(schema.id));
    schema.embedded = embedded;
    schema.properties = std::move(properties);
    schema.indexes = std::move(indexes);
    schema.readInto = readInto;
    schema.builtTable = builtTable;
    // The fast read of a new store's records stands on the two agreeing.
    const OffsetsTable sequential = sequentialTable(schema);
    if (!std::equal(sequential.begin(), sequential.end(), builtTable.begin(), builtTable.end()))
        throw std::logic_error("Legacy schema " + std::string(name) + ": the built table differs from the sequential one");
    for (const LegacyIndexSchema& index : schema.indexes)
        for (const LegacyIndexProperty& ip : index.properties)
            if (!schema.property(ip.name))
                throw std::logic_error("Index " + std::string(index.name) + " names no property of " + std::string(name));
    return schema;
}

}  // namespace schema_detail

}  // namespace tovix::legacy
