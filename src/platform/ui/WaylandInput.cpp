/*
 * Finds out whether the Wayland compositor announces a wl_seat and, when it does not, sets
 * QT_IM_MODULE for this process. prepareWaylandInput() checks the environment first, so
 * waylandSeat() connects only when its answer can matter. The registry listener reports back
 * through a bool on waylandSeat()'s stack.
 */
#include "platform/ui/WaylandInput.h"

#include <cstdlib>
#include <cstring>
#include <wayland-client.h>

namespace moravik {

namespace {

void onGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0)
        *static_cast<bool *>(data) = true;
}

// libwayland calls through the listener's entries, so this one must exist even with nothing to do.
void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

bool isSet(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

WaylandSeat waylandSeat() {
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr)
        return WaylandSeat::NoCompositor;
    bool seat = false;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &seat);
    // One roundtrip is enough: the globals are sent before its reply. A failure becomes
    // NoCompositor, never Missing.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        return WaylandSeat::NoCompositor;
    return seat ? WaylandSeat::Offered : WaylandSeat::Missing;
}

std::string prepareWaylandInput() {
    if (!isSet("WAYLAND_DISPLAY") || isSet("QT_IM_MODULE"))
        return {};
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    // Unset, empty or "wayland;xcb" goes on to the check; "xcb" alone stops here.
    if (platform != nullptr && *platform != '\0' && std::strstr(platform, "wayland") == nullptr)
        return {};
    if (waylandSeat() != WaylandSeat::Missing)
        return {};
    ::setenv("QT_IM_MODULE", "compose", 1);
    return "The Wayland compositor offers no seat (no keyboard or pointer): text input is "
           "handled by Moravik itself.";
}

} // namespace moravik
