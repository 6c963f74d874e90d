/*
 * Maps each storage kind to its Spanish label and its icon name. Both switches have no default, so
 * a compiler can warn about a new kind left out. EnumTable<StorageKind> holds the same strings, so
 * a change here belongs there too.
 */
#include "storage/StorageKind.h"

namespace moravik {

std::string_view rawValue(StorageKind kind) {
    switch (kind) {
    case StorageKind::music:
        return "Música";
    case StorageKind::videos:
        return "Vídeos";
    case StorageKind::images:
        return "Imágenes";
    case StorageKind::documents:
        return "Documentos";
    case StorageKind::downloads:
        return "Descargas";
    case StorageKind::applications:
        return "Aplicaciones";
    case StorageKind::system:
        return "Sistema y otros";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "";
}

std::string_view icon(StorageKind kind) {
    switch (kind) {
    case StorageKind::music:
        return "music.note";
    case StorageKind::videos:
        return "film.fill";
    case StorageKind::images:
        return "photo.fill";
    case StorageKind::documents:
        return "doc.fill";
    case StorageKind::downloads:
        return "arrow.down.circle.fill";
    case StorageKind::applications:
        return "square.grid.2x2.fill";
    case StorageKind::system:
        return "gearshape.2.fill";
    }
    return "";
}

} // namespace moravik
