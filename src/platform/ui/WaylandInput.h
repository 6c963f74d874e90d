#pragma once
// Qt 6.4's Wayland client crashes creating a text field when the compositor offers no seat
// (weston's headless backend, some kiosks): its compositor-side text input dereferences the
// missing input device. Without a seat there is no keyboard to type with anyway, so the
// program then takes text input on its own side, and the window starts.

#include <string>

namespace moravik {

enum class WaylandSeat { Offered, Missing, NoCompositor };

// Asks the compositor named by WAYLAND_DISPLAY (on a connection of its own) whether it offers
// a seat. Blocks until the compositor answers, as Qt's own connection would.
WaylandSeat waylandSeat();

// Call before the QApplication exists. When the program is about to open on Wayland and the
// compositor offers no seat, selects Qt's client-side input context (QT_IM_MODULE) and returns
// a line that says so; otherwise changes nothing and returns an empty text. A platform or input
// method the user chose is left alone.
std::string prepareWaylandInput();

} // namespace moravik
