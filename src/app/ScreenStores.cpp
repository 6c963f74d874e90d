/*
 * Builds the store factory; scanStore_ reads the member services_ because the parameter is already
 * moved from.
 */
#include "app/ScreenStores.h"

namespace moravik {

ScreenStores::ScreenStores(Services services, QObject *parent)
    : QObject(parent), services_(std::move(services)),
      scanStore_(services_.desktop, services_.files) {}

} // namespace moravik
