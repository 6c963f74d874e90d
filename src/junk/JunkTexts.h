#pragma once
// Every text the junk cleaner composes, so that its screen only binds.

#include "junk/JunkItem.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace moravik::JunkTexts {

// The row's title: the entry's name as display text.
QString rowName(const JunkItem &item);

// The row's second line: the kind's label, " · ", the origin ("Caché · Editor").
QString rowDetail(const JunkItem &item);

// The folder that holds the entry, the home folder written "~" ("~/.config"): what tells apart
// two rows of one name, in the row's tooltip and for screen readers.
QString rowFolder(const JunkItem &item);

// The confirmation alert of a cleaning. The count is plain digits, with no singular form.
QString confirmationMessage(std::size_t count);
QString confirmationInformative(std::int64_t bytes);
QString confirmButton();
QString cancelButton();

// The result of a confirmed cleaning; `vanished` counts the items that were no longer there.
QString cleanResult(std::size_t failures, std::size_t vanished = 0);

} // namespace moravik::JunkTexts
