#pragma once
// How every list model names its roles for QML: after its Role enum, so the names are written
// once. "SizeTextRole" is "sizeText", "IsSelectedRole" is "isSelected".

#include <QByteArray>
#include <QHash>
#include <QMetaEnum>
#include <cctype>

namespace moravik::RoleNames {

template <class Role> QHash<int, QByteArray> of() {
    QHash<int, QByteArray> names;
    const QMetaEnum roles = QMetaEnum::fromType<Role>();
    for (int i = 0; i < roles.keyCount(); ++i) {
        QByteArray name(roles.key(i));
        if (name.endsWith("Role"))
            name.chop(4);
        if (!name.isEmpty())
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        names.insert(roles.value(i), name);
    }
    return names;
}

} // namespace moravik::RoleNames
