#pragma once

#include "settings/ComponentStream.h"

#include <optional>
#include <span>
#include <variant>
#include <vector>

// Binds a settings class's data members to their stored names, so that one table per class
// drives both writing and reading its component stream.
template <typename Object>
struct SettingsProperty {
    const char *name;
    std::variant<int Object::*, bool Object::*, QString Object::*, TColor Object::*, TFontStyles Object::*>
        member;
};

template <typename Object>
QByteArray writeSettingsObject(const Object &object, QByteArrayView className,
                               std::span<const SettingsProperty<Object>> table)
{
    std::vector<ComponentStream::Property> properties;
    properties.reserve(table.size());
    for (const SettingsProperty<Object> &entry : table) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(object.*member)>;
                properties.push_back({QByteArray(entry.name),
                                      ComponentStream::PropertyValue(std::in_place_type<Value>, object.*member)});
            },
            entry.member);
    }
    return ComponentStream::writeObject(className, properties);
}

// A fresh object with its defaults, overwritten by every property found in the stream; nothing
// when the stream cannot be read in full.
template <typename Object>
std::optional<Object> readSettingsObject(QByteArrayView data, QByteArrayView className,
                                         std::span<const SettingsProperty<Object>> table)
{
    using ComponentStream::PropertyKind;
    std::vector<ComponentStream::PropertyInfo> infos;
    infos.reserve(table.size());
    for (const SettingsProperty<Object> &entry : table) {
        static constexpr PropertyKind kinds[] = {PropertyKind::Integer, PropertyKind::Boolean,
                                                 PropertyKind::Text, PropertyKind::Colour,
                                                 PropertyKind::FontStyles};
        infos.push_back({entry.name, kinds[entry.member.index()]});
    }
    const auto values = ComponentStream::readObject(data, className, infos);
    if (!values)
        return std::nullopt;
    Object object;
    for (const ComponentStream::ReadProperty &read : *values) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(object.*member)>;
                object.*member = std::get<Value>(read.value);
            },
            table[read.index].member);
    }
    return object;
}
