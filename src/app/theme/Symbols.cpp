/*
 * Turns a symbol name into its glyph's qrc URL through IconTable; `name` has to outlive the
 * lookup, which only views its bytes.
 */
#include "app/theme/Symbols.h"

#include "common/IconTable.h"

namespace moravik {

QUrl Symbols::source(const QString &symbol) const {
    const QByteArray name = symbol.toUtf8();
    const auto glyph = IconTable::glyph(std::string_view(name.constData(), name.size()));
    if (!glyph)
        return {};
    return QUrl(QStringLiteral("qrc:/Moravik/Theme/icons/") +
                QString::fromUtf8(glyph->data(), glyph->size()) + QStringLiteral(".svg"));
}

} // namespace moravik
