#include "database/legacy_schema.h"

#include <QSet>

#include <algorithm>

namespace tovix::legacy {

const OffsetsTable& OffsetsMap::of(const LegacySchema& schema) const {
    const auto it = tables_.constFind(schema.id);
    if (it == tables_.constEnd()) throw LegacyStoreError("No offsets table for embedded type " + std::string(schema.name));
    return *it;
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
    map.set(root.id, sequentialTable(root));
    for (const LegacySchema* e : root.embeddedSchemas()) map.set(e->id, sequentialTable(*e));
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
                        std::vector<LegacyPropertySchema> properties, std::vector<LegacyIndexSchema> indexes) {
    LegacySchema schema;
    schema.name = name;
    schema.id = schemaIdOf(name);
    if (schema.id != declaredId)
        throw std::logic_error("Legacy schema " + std::string(name) + " declares id " + std::to_string(declaredId) +
                               ", its name gives " + std::to_string(schema.id));
    schema.embedded = embedded;
    schema.properties = std::move(properties);
    schema.indexes = std::move(indexes);
    for (const LegacyIndexSchema& index : schema.indexes)
        for (const LegacyIndexProperty& ip : index.properties)
            if (!schema.property(ip.name))
                throw std::logic_error("Index " + std::string(index.name) + " names no property of " + std::string(name));
    return schema;
}

}  // namespace schema_detail

}  // namespace tovix::legacy
