#pragma once
// The one conversion of a byte count to text, used by every screen.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace moravik::Formatters {

// Decimal units, KB to TB only; no fraction digits for KB, at most one for MB, at most two for
// GB and TB, trailing zeros dropped; the locale's separators. A value that rounds up to 1,000 of
// a unit is written in the next unit ("1 MB", not "1,000 KB"). The number and its unit are
// joined by a no-break space (kNumberSpace), so a line never ends between "11.2" and "MB".
QString size(std::int64_t bytes);
QString size(std::int64_t bytes, const QLocale &locale);

// A whole number with the locale's digit grouping.
QString count(std::int64_t n);
QString count(std::int64_t n, const QLocale &locale);

// U+00A0, between a number and its unit or counted noun in composed texts: lines never break
// there.
inline constexpr QChar kNumberSpace{0x00A0};

} // namespace moravik::Formatters
