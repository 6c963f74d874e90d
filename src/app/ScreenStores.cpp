#include "app/ScreenStores.h"

namespace moravik {

ScreenStores::ScreenStores(DesktopServices &services, QObject *parent)
    : QObject(parent), services_(services) {}

} // namespace moravik
