/*
 * Writes byte counts and whole numbers in a locale's notation. size picks a unit by magnitude,
 * rounds, moves up one unit if rounding reached 1000, then passes the locale's text through
 * withoutTrailingZeros and repairGrouping; count needs only the grouping repair. The overloads
 * without a locale use the default QLocale.
 */
#include "common/Formatters.h"

#include <array>
#include <cmath>

namespace moravik::Formatters {

namespace {

struct Unit {
    const char *abbreviation;
    double multiple;
    int maxFractionDigits;
};

// The shared byte-count format: built once, on first use, and only read afterwards.
struct ByteFormat {
    std::array<Unit, 4> units{{
        {"KB", 1e3, 0},
        {"MB", 1e6, 1},
        {"GB", 1e9, 2},
        {"TB", 1e12, 2},
    }};
};

const ByteFormat &bytesFormat() {
    static const ByteFormat format; // thread-safe one-time initialisation
    return format;
}

QString withoutTrailingZeros(QString text, const QLocale &locale) {
    const QString point = locale.decimalPoint();
    const auto at = text.lastIndexOf(point);
    // Without a decimal point the zeros belong to the whole number, as in 100, and must stay.
    if (at < 0)
        return text;
    qsizetype end = text.size();
    while (end > at + point.size() && text.at(end - 1) == locale.zeroDigit().at(0))
        --end;
    // Only zeros followed the point, so it goes too: 2.00 becomes 2, while 2.50 becomes 2.5.
    if (end == at + point.size())
        end = at;
    text.truncate(end);
    return text;
}

// Qt 6.4 applies a locale's minimum grouping digits to the leading group of every number, so
// Spanish 1234567 comes out as "1234.567". The rule only spares four-digit numbers: split an
// over-long leading group like the ones after it ("1.234.567").
QString repairGrouping(const QString &number, const QLocale &locale) {
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty())
        return number;
    qsizetype start = 0;
    while (start < number.size() && !number.at(start).isDigit())
        ++start; // a sign
    qsizetype end = number.indexOf(locale.decimalPoint(), start);
    if (end < 0)
        end = number.size();
    QStringList groups = number.mid(start, end - start).split(separator);
    if (groups.size() < 2 || groups[0].size() <= groups[1].size())
        return number;
    const qsizetype width = groups[1].size();
    QStringList leading;
    QString head = groups[0];
    // For "1234.567" the width is 3: "234" is split off, "1" remains, and the groups join as
    // "1.234.567".
    while (head.size() > width) {
        leading.prepend(head.right(width));
        head.chop(width);
    }
    leading.prepend(head);
    groups.removeFirst();
    return number.left(start) + (leading + groups).join(separator) + number.mid(end);
}

} // namespace

QString size(std::int64_t bytes) {
    return size(bytes, QLocale());
}

QString size(std::int64_t bytes, const QLocale &locale) {
    const auto &units = bytesFormat().units;
    // Converted before the absolute value is taken, since the smallest int64 has no positive
    // counterpart.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    std::size_t u = 0;
    // Anything under 1e6 stays in KB, so 400 bytes come out as "0 KB".
    while (u + 1 < units.size() && magnitude >= units[u + 1].multiple)
        ++u;
    double value = magnitude / units[u].multiple;
    double scale = std::pow(10.0, units[u].maxFractionDigits);
    double rounded = std::round(value * scale) / scale;
    // 999,999 bytes are 999.999 KB, which rounds to 1000; taken again in MB they round to 1.
    if (rounded >= 1000.0 && u + 1 < units.size()) {
        ++u;
        value = magnitude / units[u].multiple;
        scale = std::pow(10.0, units[u].maxFractionDigits);
        rounded = std::round(value * scale) / scale;
    }
    // A negative value that rounded to zero gets no sign.
    if (bytes < 0 && rounded != 0.0)
        rounded = -rounded;
    const QString number = repairGrouping(
        withoutTrailingZeros(locale.toString(rounded, 'f', units[u].maxFractionDigits), locale),
        locale);
    return number + kNumberSpace + QLatin1String(units[u].abbreviation);
}

QString count(std::int64_t n) {
    return count(n, QLocale());
}

QString count(std::int64_t n, const QLocale &locale) {
    return repairGrouping(locale.toString(static_cast<qlonglong>(n)), locale);
}

} // namespace moravik::Formatters
