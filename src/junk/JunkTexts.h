#pragma once
// Every text the junk cleaner composes, so that its screen only binds.

#include "junk/JunkItem.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// `bytes` is what the Trash gives back once emptied; `shared` what the chosen items hold in
// files that keep another name outside them.
QString confirmationInformative(std::int64_t bytes, std::int64_t shared = 0);
QString confirmButton();
QString cancelButton();

// What a scan could not look at, said under the screen's title; "" when it missed nothing.
// Places are written from the home folder ("~/.cache"), each shortened to a bounded length,
// at most three of them named.
QString leftOut(const std::vector<std::string> &silentPlaces, bool leftoversUnchecked);

// The result of a confirmed cleaning; `vanished` counts the items that were no longer there.
QString cleanResult(std::size_t failures, std::size_t vanished = 0);

} // namespace moravik::JunkTexts
